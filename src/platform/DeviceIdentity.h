#pragma once
// Which device a port name stands for, so that two names of one device (a symbolic link, a
// stable by-id name, a second spelling) are known to be one before either is opened.

#include <string>

namespace platform {

// A text equal for every name of one device: on POSIX the device number of the node the name
// resolves to, or its real path when it is no device node, or the name itself when it does
// not exist; on Windows the COM name in capitals without a "\\.\" prefix.
std::string DeviceKey(const std::string& portName);

}  // namespace platform
