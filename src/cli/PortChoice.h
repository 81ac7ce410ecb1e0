#pragma once
// Which port the command line opens: the one given (COMn or a device path, as typed into the
// port box), or else the only simulator or USB serial device present.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceIdentity.h"
#include "ports/PortInfo.h"

namespace cli {

struct PortChoice {
    std::string port;   // the port box text; empty when no port could be chosen
    std::string error;  // why not, listing the candidates
};

// Built-in UARTs do not count as candidates: most machines have some whether or not a unit is
// connected to them, so they are opened only when named. The error is in the run's language.
PortChoice ChoosePort(const std::optional<std::string>& given,
                      const std::vector<ports::PortInfo>& found, bool chinese = false);

// The ports a run on many units opens: every port given, or with all every candidate found
// that is not a device given already. Ports are compared as devices (deviceKey: the same text
// for every name of one device), so that no unit gets two dialogs. Empty, with error set, when
// a port is empty or two given names are one device (naming both), or when all finds none.
struct PortsChoice {
    std::vector<std::string> ports;
    std::string error;
};
using DeviceKeyOf = std::function<std::string(const std::string& port)>;
PortsChoice ChoosePorts(const std::vector<std::string>& given, bool all,
                        const std::vector<ports::PortInfo>& found,
                        const DeviceKeyOf& deviceKey = platform::DeviceKey,
                        bool chinese = false);

// The candidates among found: what all takes.
std::vector<std::string> CandidatePorts(const std::vector<ports::PortInfo>& found);

}  // namespace cli
