#pragma once
// The group that owns a device file, for telling a user which group lets them use a port.

#include <string>

namespace platform {

// The name of the group owning path; empty when it cannot be found out.
std::string DeviceGroupName(const std::string& path);

}  // namespace platform
