#include "platform/DeviceIdentity.h"

#include <algorithm>
#include <cctype>

namespace platform {

std::string DeviceKey(const std::string& portName) {
    // COM names are not case-sensitive, and "\\.\COM12" is the same port as "COM12".
    std::string key = portName.rfind("\\\\.\\", 0) == 0 ? portName.substr(4) : portName;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

}  // namespace platform
