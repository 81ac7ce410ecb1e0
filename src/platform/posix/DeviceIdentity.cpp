#include "platform/DeviceIdentity.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

namespace platform {

std::string DeviceKey(const std::string& portName) {
    struct stat info {};
    // stat follows links: every name of a character device ends at its device number.
    if (stat(portName.c_str(), &info) == 0 && S_ISCHR(info.st_mode))
        return "device " + std::to_string(static_cast<unsigned long long>(info.st_rdev));
    const std::unique_ptr<char, decltype(&free)> real(realpath(portName.c_str(), nullptr), &free);
    return real ? "path " + std::string(real.get()) : "name " + portName;
}

}  // namespace platform
