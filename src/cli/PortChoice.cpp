/*
 * Picks the ports to open from those named and those found. A named port is taken whatever its
 * kind, while found ones must pass IsCandidate, so choosing one port and choosing many agree on
 * what counts. A failure comes back as a message beside an empty result.
 */
#include "cli/PortChoice.h"

#include <algorithm>

#include "cli/CliTexts.h"
#include "cli/PortListing.h"

namespace cli {

namespace {

bool IsCandidate(const ports::PortInfo& port) {
    return port.kind != ports::PortInfo::Kind::Uart;
}

}  // namespace

PortChoice ChoosePort(const std::optional<std::string>& given,
                      const std::vector<ports::PortInfo>& found, bool chinese) {
    if (given) {
        // An empty name differs from no name at all: it is an error and does not fall back to the
        // search.
        if (given->empty()) return {{}, InLanguage(ctxt::kPortEmpty, chinese)};
        return {*given, {}};
    }
    std::vector<const ports::PortInfo*> candidates;
    for (const ports::PortInfo& port : found) {
        if (IsCandidate(port)) candidates.push_back(&port);
    }
    if (candidates.size() == 1) return {candidates.front()->path, {}};
    if (candidates.empty()) return {{}, InLanguage(ctxt::kNoPortFound, chinese)};
    std::string error = InLanguage(ctxt::kSeveralPorts, chinese);
    for (const ports::PortInfo* port : candidates)
        error += "\n  " + PortLine(*port, chinese);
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
                        const std::vector<ports::PortInfo>& found, const DeviceKeyOf& deviceKey,
                        bool chinese) {
    std::vector<std::string> ports;
    std::vector<std::string> keys;  // of ports, in the same order
    for (const std::string& port : given) {
        if (port.empty()) return {{}, InLanguage(ctxt::kPortEmpty, chinese)};
        const std::string key = deviceKey(port);
        const auto same = std::find(keys.begin(), keys.end(), key);
        if (same != keys.end()) {
            // ports and keys grow together, so the index of a key finds the name first given for
            // that device. The same text twice and two names of one device get different messages.
            const std::string& first = ports[static_cast<size_t>(same - keys.begin())];
            if (first == port) return {{}, Fill(ctxt::kPortTwice, chinese, {port})};
            return {{}, Fill(ctxt::kPortsOneDevice, chinese, {first, port})};
        }
        ports.push_back(port);
        keys.push_back(key);
    }
    if (!all) return {ports, {}};
    for (const std::string& path : CandidatePorts(found)) {
        const std::string key = deviceKey(path);
        // A repeat is skipped here without an error, since the search can find a port that was
        // also named. Recording each key below also drops a second path to one device among those
        // found.
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        ports.push_back(path);
        keys.push_back(key);
    }
    // Ports named along with all are enough: finding no further candidate fails only when none was
    // given.
    if (ports.empty()) return {{}, InLanguage(ctxt::kNoPortsFound, chinese)};
    return {ports, {}};
}

}  // namespace cli
