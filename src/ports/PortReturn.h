#pragma once
// Which device a port stood for, and where that device is once it is back: a unit with its own
// USB port disappears when it is switched off and comes back when it is switched on, under the
// same stable name, maybe under another device node.

#include <optional>
#include <string>
#include <vector>

#include "ports/PortInfo.h"

namespace ports {

struct PortIdentity {
    std::string path;          // the device path that was opened (a link, a stable name, a node)
    std::string serialNumber;  // the USB serial number of its device; empty when it has none
};

// What is known of the device at path while it is present: on Linux the serial number the
// device manager knows for it, on Windows nothing beyond the COM name.
PortIdentity IdentityOf(const std::string& path);

// The path to open for the device of identity when the list of present ports shows it: the
// path itself when it names a listed port (the port, a link to it, its stable name), else a
// listed port with the same serial number; nothing while it is not there.
std::optional<std::string> ReturnedPath(const PortIdentity& identity,
                                        const std::vector<PortInfo>& ports);

}  // namespace ports
