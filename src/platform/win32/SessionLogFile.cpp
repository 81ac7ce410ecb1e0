// The session log's Windows side: %LOCALAPPDATA%\Quenlo\logs. The folder and each file have
// an access list that admits this user and the system only and inherits nothing from above.
// Names are wide (a profile folder may have a Chinese name); a file is a C runtime descriptor
// over the system's handle, whose writes go straight to the system, unbuffered.

#include "platform/posix/SessionLogFile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <vector>

#include "platform/win32/UserDataFolder.h"

namespace platform {

namespace {

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The user this process runs as, as "S-1-5-21-…"; empty when it cannot be read.
std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!read) return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return {};
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// Full control for this user and the system only; inherit: the same for everything made
// inside. Nothing comes from the parent (other users, administrators' groups).
std::wstring PrivateAccessList(bool inherit) {
    const std::wstring sid = CurrentUserSid();
    if (sid.empty()) return {};
    const std::wstring flags = inherit ? L"OICI" : L"";
    return L"D:P(A;" + flags + L";FA;;;" + sid + L")(A;" + flags + L";FA;;;SY)";
}

// A security descriptor made from an access list, freed with LocalFree.
class Descriptor {
public:
    explicit Descriptor(const std::wstring& sddl) {
        if (!sddl.empty())
            ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                 &m_descriptor, nullptr);
    }
    ~Descriptor() { LocalFree(m_descriptor); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    PSECURITY_DESCRIPTOR Get() const { return m_descriptor; }
    // Not handed down to child processes.
    SECURITY_ATTRIBUTES Attributes() const {
        return {sizeof(SECURITY_ATTRIBUTES), m_descriptor, FALSE};
    }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
};

// A real folder: a link (junction, symbolic link) would lead the logs, and the narrowing of
// its access list, somewhere else. The attributes are the entry's own, not its target's.
bool IsRealFolder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Made anew with the private list, or narrowed to it when it existed.
bool MakeFolderForCurrentUserOnly(const std::filesystem::path& folder) {
    const Descriptor descriptor(PrivateAccessList(true));
    if (descriptor.Get() == nullptr) return false;
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    if (CreateDirectoryW(folder.c_str(), &attributes)) return IsRealFolder(folder);
    return GetLastError() == ERROR_ALREADY_EXISTS && IsRealFolder(folder) &&
           SetFileSecurityW(folder.c_str(),
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            descriptor.Get());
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
    const Descriptor descriptor(PrivateAccessList(false));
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
