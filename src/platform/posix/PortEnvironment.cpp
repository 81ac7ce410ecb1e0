/*
 * Names a folder for the current user, makes it if needed and accepts it only when it is private,
 * and gives the process id.
 */
#include "platform/PortEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string PortRuntimeDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls through to /tmp, where the user id keeps users
    // apart, as in /tmp/quenlo-1000.
    if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/quenlo";
    return "/tmp/quenlo-" + std::to_string(static_cast<unsigned long>(getuid()));
}

bool PortDirIsPrivate(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link in the folder's place is refused.
    if (lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool PortMakePrivateDir(const std::string& path) {
    if (mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) return false;
    return PortDirIsPrivate(path);
}

long PortCurrentPid() {
    return static_cast<long>(getpid());
}

}  // namespace platform
