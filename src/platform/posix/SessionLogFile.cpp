// The session log's POSIX side: a folder of mode 0700 and files of mode 0600.

#include "platform/SessionLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// Each new folder is made for this user only; the last one is narrowed even when it existed.
bool MakeFolderForUserOnly(const std::string& path) {
    // Every prefix that ends before a slash, then the whole path.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string partial = path.substr(0, end);
        if (partial.back() != '/' && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos) break;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if ((info.st_mode & 0777) != 0700) return ::chmod(path.c_str(), 0700) == 0;
    return true;
}

}  // namespace

std::string SessionLogFile::DefaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/quenlo";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/state/quenlo";
}

bool SessionLogFile::MakePrivateFolder(const std::string& path) {
    return MakeFolderForUserOnly(path);
}

int SessionLogFile::CreatePrivateFile(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
}

bool SessionLogFile::WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

void SessionLogFile::CloseFile(int fd) {
    ::close(fd);
}

long SessionLogFile::ProcessId() {
    return static_cast<long>(::getpid());
}

}  // namespace platform
