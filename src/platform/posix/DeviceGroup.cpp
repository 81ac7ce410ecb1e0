/*
 * Turns a path into the name of the group that owns it, following links; a failed stat or group
 * lookup gives an empty string.
 */
#include "platform/DeviceGroup.h"

#include <grp.h>
#include <sys/stat.h>

#include <vector>

namespace platform {

std::string DeviceGroupName(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->gr_name == nullptr) {
        return {};
    }
    // The name lies in buffer, so it is copied into the result before buffer goes.
    return found->gr_name;
}

}  // namespace platform
