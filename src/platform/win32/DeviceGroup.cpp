#include "platform/DeviceGroup.h"

namespace platform {

// Windows gives serial ports to no group: a port is refused because another program holds it.
std::string DeviceGroupName(const std::string& /*path*/) {
    return {};
}

}  // namespace platform
