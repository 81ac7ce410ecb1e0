#pragma once
// The ports as the ports command prints them: one line per port, the path first and what is
// known about it in brackets (a simulator's process and link, what a built-in port is), or,
// with --json, one object per port.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "ports/PortInfo.h"

namespace cli {

// "/dev/pts/3 (Quenlo DTU simulator, pid 4242, link /tmp/dtu0)", "/dev/ttyS0 (built-in serial
// port)", in the run's language; the path comes first, alone before " (".
std::string PortLine(const ports::PortInfo& port, bool chinese = false);

// {"path", "description", "kind"}, then "pid" and "link" for a simulator.
nlohmann::ordered_json PortToJson(const ports::PortInfo& port);

}  // namespace cli
