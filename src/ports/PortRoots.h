#pragma once
// The folders the port lists are read from. The defaults are the live system; tests point
// them at a fake tree.

#include <string>

namespace ports {

struct PortRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
    std::string proc = "/proc";
    std::string runtime;  // where simulators register; empty: the per-user runtime folder
};

}  // namespace ports
