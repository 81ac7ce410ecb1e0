#pragma once
// The folders the port lists read beside the device manager's list of devices. The defaults
// are the live system; tests point them at a fake tree (and fake the devices with a testbed
// of the device manager).

#include <string>

namespace ports {

struct PortRoots {
    std::string dev = "/dev";  // where serial/by-id holds the stable names
    std::string proc = "/proc";
    std::string runtime;  // where simulators register; empty: the per-user runtime folder
};

}  // namespace ports
