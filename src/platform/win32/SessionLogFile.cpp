// The session log's Windows side: %LOCALAPPDATA%\Quenlo\logs. The folder and each file have
// the private access list (PrivateAccess.h).
// Names are wide (a profile folder may have a Chinese name); a file is a C runtime descriptor
// over the system's handle, whose writes go straight to the system, unbuffered.

#include "platform/SessionLogFile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "platform/win32/PrivateAccess.h"
#include "platform/win32/UserDataFolder.h"

namespace platform {

namespace {

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A real folder: a link (junction, symbolic link) would lead the logs, and the narrowing of
// its access list, somewhere else. The attributes are the entry's own, not its target's.
bool IsRealFolder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Made anew with the private list, or narrowed to it when it existed.
bool MakeFolderForCurrentUserOnly(const std::filesystem::path& folder) {
    const win32::PrivateDescriptor descriptor(true);
    if (descriptor.Get() == nullptr) return false;
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    if (CreateDirectoryW(folder.c_str(), &attributes)) return IsRealFolder(folder);
    return GetLastError() == ERROR_ALREADY_EXISTS && IsRealFolder(folder) &&
           descriptor.ApplyTo(folder);
}

}  // namespace

std::string SessionLogFile::DefaultFolder() {
    const std::u8string text = (win32::UserDataFolder() / L"logs").u8string();
    return std::string(text.begin(), text.end());
}

bool SessionLogFile::MakePrivateFolder(const std::string& folder) {
    const std::filesystem::path path = PathOf(folder).lexically_normal();
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    return MakeFolderForCurrentUserOnly(path);
}

// The file gets the private list itself rather than trusting the folder's to be inherited.
// Others may read it (Save log as… copies it while it is open) and remove it (another run
// keeping the newest files), as on POSIX.
int SessionLogFile::CreatePrivateFile(const std::string& path) {
    const win32::PrivateDescriptor descriptor(false);
    if (descriptor.Get() == nullptr) return -1;
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    const HANDLE file = CreateFileW(PathOf(path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) CloseHandle(file);
    return fd;
}

bool SessionLogFile::WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const size_t chunk = std::min<size_t>(data.size() - done, INT_MAX);
        const int written = _write(fd, data.data() + done, static_cast<unsigned>(chunk));
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

void SessionLogFile::CloseFile(int fd) {
    _close(fd);
}

long SessionLogFile::ProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

}  // namespace platform
