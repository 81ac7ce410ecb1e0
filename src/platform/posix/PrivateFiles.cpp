/*
 * Makes folders and files that only their owner can use, and describes a failure in the error
 * text. Both folder functions go through MakeOne, which leaves the mode of an existing folder
 * alone; OpenPrivateFile also tightens a regular file that was there before.
 */
#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Reads errno, so call it before close or any other call that may change it.
std::string Failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir under the umask, then the mode asked for; only for a folder made by this call.
NewFolder MakeOne(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), kPrivateFolder) != 0) {
        if (errno == EEXIST) return NewFolder::Exists;
        error = Failure("cannot create", path);
        return NewFolder::Failed;
    }
    if (::chmod(path.c_str(), kPrivateFolder) != 0) {
        error = Failure("cannot make private", path);
        return NewFolder::Failed;
    }
    return NewFolder::Made;
}

}  // namespace

bool MakeFolders(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no folder named";
        return false;
    }
    // Parents come first: "/a/b" gives "/a", then at npos the whole "/a/b". The search starts at 1
    // to pass a leading slash, and a part ending in a slash, as in "a//b", is skipped as already
    // handled.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string partial = path.substr(0, end);
        if (!partial.empty() && partial.back() != '/' &&
            MakeOne(partial, error) == NewFolder::Failed)
            return false;
        if (end == std::string::npos) break;
    }
    // MakeOne reports Exists for a plain file too, so the end result is checked to be a folder.
    if (IsFolder(path)) return true;
    error = "cannot create " + path + ": " + std::strerror(ENOTDIR);
    return false;
}

NewFolder MakeNewPrivateFolder(const std::string& path, std::string& error) {
    return MakeOne(path, error);
}

std::FILE* OpenPrivateFile(const std::string& path, bool exclusive, std::string& error) {
    // exclusive fails when the path exists; otherwise an existing file is emptied.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, kPrivateFile);
    if (fd < 0) {
        error = Failure("cannot write", path);
        return nullptr;
    }
    struct stat info {};
    // The mode given to open counts only for a new file, so an existing one gets 0600 here.
    // Anything but a regular file, such as /dev/null, keeps its mode.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, kPrivateFile) != 0) {
        error = Failure("cannot make private", path);
        ::close(fd);
        return nullptr;
    }
    // From here on the stream owns the descriptor, and fclose closes both; it is closed by hand
    // only when fdopen fails.
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        error = Failure("cannot write", path);
        ::close(fd);
    }
    return file;
}

}  // namespace platform
