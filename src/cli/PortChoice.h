#pragma once
// Which port the command line opens: the one given (COMn or a device path, as typed into the
// port box), or else the only simulator or USB serial device present.

#include <optional>
#include <string>
#include <vector>

#include "ports/PortInfo.h"

namespace cli {

struct PortChoice {
    std::string port;   // the port box text; empty when no port could be chosen
    std::string error;  // why not, listing the candidates
};

// Built-in UARTs do not count as candidates: most machines have some whether or not a unit is
// connected to them, so they are opened only when named.
PortChoice ChoosePort(const std::optional<std::string>& given,
                      const std::vector<ports::PortInfo>& found);

// The ports a run on many units opens: every port given, or with all every candidate found (a
// stable by-id name stands for its device, so no unit is opened twice). Empty, with error set,
// when a port is given twice or empty, or when all finds none.
struct PortsChoice {
    std::vector<std::string> ports;
    std::string error;
};
PortsChoice ChoosePorts(const std::vector<std::string>& given, bool all,
                        const std::vector<ports::PortInfo>& found);

// The candidates among found: what all takes.
std::vector<std::string> CandidatePorts(const std::vector<ports::PortInfo>& found);

}  // namespace cli
