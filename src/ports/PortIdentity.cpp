// What Linux knows of the device behind a port: its USB serial number, from the device manager.

#include "platform/posix/UdevTtyDevices.h"
#include "ports/PortReturn.h"

namespace ports {

PortIdentity IdentityOf(const std::string& path) {
    PortIdentity identity{path, {}};
    if (const std::optional<platform::TtyDeviceRecord> device = platform::TtyDeviceOf(path))
        identity.serialNumber = device->serialNumber;
    return identity;
}

}  // namespace ports
