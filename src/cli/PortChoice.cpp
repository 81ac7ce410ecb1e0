/*
 * Turns the port names given and the scanned port list into what to open, or into an error text
 * for the user. One filter, IsCandidate, serves both the automatic single choice and the taking of
 * every port, so the two agree on which devices count. Names given by the user skip that filter,
 * which is how a built-in UART can still be opened.
 */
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
        // An empty name is an error and does not fall back to the automatic choice below.
        if (given->empty()) return {{}, "--port is empty"};
        return {*given, {}};
    }
    // Points into found, which outlives this call, so no PortInfo is copied.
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
                        const std::vector<ports::PortInfo>& found, const DeviceKeyOf& deviceKey) {
    std::vector<std::string> ports;
    std::vector<std::string> keys;  // of ports, in the same order
    for (const std::string& port : given) {
        if (port.empty()) return {{}, "--port is empty"};
        const std::string key = deviceKey(port);
        const auto same = std::find(keys.begin(), keys.end(), key);
        if (same != keys.end()) {
            // The position in keys is also the position in ports, so both vectors must grow
            // together. Two different names with one key, such as a device path and a link to it,
            // give the "are one device" error; the same text twice gives "is given twice".
            const std::string& first = ports[static_cast<size_t>(same - keys.begin())];
            if (first == port) return {{}, "--port " + port + " is given twice"};
            return {{}, "--port " + first + " and --port " + port + " are one device"};
        }
        ports.push_back(port);
        keys.push_back(key);
    }
    // Without all, an empty given returns no ports and no error either.
    if (!all) return {ports, {}};
    for (const std::string& path : CandidatePorts(found)) {
        const std::string key = deviceKey(path);
        // Unlike a repeated given name, a candidate already taken is passed over silently.
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        ports.push_back(path);
        keys.push_back(key);
    }
    if (ports.empty()) return {{}, "no simulator or USB serial device found"};
    return {ports, {}};
}

}  // namespace cli
