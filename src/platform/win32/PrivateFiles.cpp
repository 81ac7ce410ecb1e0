/*
 * Creates folders and opens files for writing. The functions share no state, and each sets error,
 * with the path in it, only when it fails.
 */
#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

// A folder made under the user's profile inherits an access list for that user (and the
// administrators) only; no mode is set here.

bool MakeFolders(const std::string& path, std::string& error) {
    std::error_code failure;
    // The return value is false for folders that already exist, so success is judged by failure
    // and is_directory instead.
    std::filesystem::create_directories(std::filesystem::u8path(path), failure);
    if (!failure && std::filesystem::is_directory(std::filesystem::u8path(path), failure))
        return true;
    error = "cannot create " + path + ": " + failure.message();
    return false;
}

NewFolder MakeNewPrivateFolder(const std::string& path, std::string& error) {
    std::error_code failure;
    if (std::filesystem::create_directory(std::filesystem::u8path(path), failure))
        return NewFolder::Made;
    // False without an error: the folder was there already.
    if (!failure) return NewFolder::Exists;
    error = "cannot create " + path + ": " + failure.message();
    return NewFolder::Failed;
}

std::FILE* OpenPrivateFile(const std::string& path, bool exclusive, std::string& error) {
    // With exclusive, an existing file makes the open fail; without it, the file is emptied.
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | (exclusive ? _O_EXCL : _O_TRUNC);
    const int fd = _open(path.c_str(), flags, _S_IREAD | _S_IWRITE);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        // _fdopen takes over fd only on success. Closed after errno is read, since _close may
        // change it.
        if (fd >= 0) _close(fd);
    }
    return file;
}

}  // namespace platform
