#include "cli/PortChoice.h"

namespace cli {

namespace {

bool IsCandidate(const ports::PortInfo& port) {
    return port.kind != ports::PortInfo::Kind::Uart;
}

}  // namespace

PortChoice ChoosePort(const std::optional<std::string>& given,
                      const std::vector<ports::PortInfo>& found) {
    if (given) {
        if (given->empty()) return {{}, "--port is empty"};
        return {*given, {}};
    }
    std::vector<const ports::PortInfo*> candidates;
    for (const ports::PortInfo& port : found) {
        if (IsCandidate(port)) candidates.push_back(&port);
    }
    if (candidates.size() == 1) return {candidates.front()->path, {}};
    if (candidates.empty())
        return {{}, "no simulator or USB serial device found; name the port with --port"};
    std::string error = "several ports found; choose one with --port:";
    for (const ports::PortInfo* port : candidates)
        error += "\n  " + port->Label();
    return {{}, error};
}

}  // namespace cli
