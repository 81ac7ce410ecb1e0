#include "ports/PortReturn.h"

#include <algorithm>

#include "platform/DeviceIdentity.h"

namespace ports {

std::optional<std::string> ReturnedPath(const PortIdentity& identity,
                                        const std::vector<PortInfo>& ports) {
    if (identity.path.empty()) return std::nullopt;
    // Resolved now: a link or a stable name points at the device that is there now.
    const std::string key = platform::DeviceKey(identity.path);
    const bool named = std::any_of(ports.begin(), ports.end(), [&](const PortInfo& port) {
        return port.path == identity.path || port.link == identity.path ||
               port.target == identity.path || platform::DeviceKey(port.path) == key;
    });
    if (named) return identity.path;
    if (identity.serialNumber.empty()) return std::nullopt;
    // The same device under another node: the node it had was still held when it came back.
    const auto same = std::find_if(ports.begin(), ports.end(), [&](const PortInfo& port) {
        return port.serialNumber == identity.serialNumber;
    });
    if (same == ports.end()) return std::nullopt;
    return same->path;
}

}  // namespace ports
