#include "cli/PortChoice.h"

#include <algorithm>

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
    std::string error = "several ports found; choose one with --port, or take them all with --all:";
    for (const ports::PortInfo* port : candidates)
        error += "\n  " + port->Label();
    return {{}, error};
}

std::vector<std::string> CandidatePorts(const std::vector<ports::PortInfo>& found) {
    std::vector<std::string> paths;
    for (const ports::PortInfo& port : found) {
        if (IsCandidate(port)) paths.push_back(port.path);
    }
    return paths;
}

PortsChoice ChoosePorts(const std::vector<std::string>& given, bool all,
                        const std::vector<ports::PortInfo>& found) {
    std::vector<std::string> ports = given;
    if (all) {
        for (const std::string& path : CandidatePorts(found)) {
            if (std::find(ports.begin(), ports.end(), path) == ports.end()) ports.push_back(path);
        }
        if (ports.empty()) return {{}, "no simulator or USB serial device found"};
    }
    for (size_t i = 0; i < ports.size(); ++i) {
        if (ports[i].empty()) return {{}, "--port is empty"};
        if (std::find(ports.begin(), ports.begin() + static_cast<long>(i), ports[i]) !=
            ports.begin() + static_cast<long>(i))
            return {{}, "--port " + ports[i] + " is given twice"};
    }
    return {ports, {}};
}

}  // namespace cli
