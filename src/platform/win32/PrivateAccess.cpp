#include "platform/win32/PrivateAccess.h"

#include <sddl.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace platform::win32 {

namespace {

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

std::string SystemMessage(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

// Full control for this user and the system only, as a descriptor's text; inherit: the same
// for everything made inside. Empty when the user cannot be read.
std::wstring PrivateAccessList(bool inherit) {
    const std::wstring sid = CurrentUserSid();
    if (sid.empty()) return {};
    const std::wstring flags = inherit ? L"OICI" : L"";
    return L"D:P(A;" + flags + L";FA;;;" + sid + L")(A;" + flags + L";FA;;;SY)";
}

}  // namespace

PrivateDescriptor::PrivateDescriptor(bool inherit) {
    const std::wstring sddl = PrivateAccessList(inherit);
    if (!sddl.empty())
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                             &m_descriptor, nullptr);
}

PrivateDescriptor::~PrivateDescriptor() {
    LocalFree(m_descriptor);
}

bool PrivateDescriptor::ApplyTo(const std::filesystem::path& path) const {
    return m_descriptor != nullptr &&
           SetFileSecurityW(path.c_str(),
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            m_descriptor);
}

bool WritePrivateFile(const std::filesystem::path& path, const std::string& content,
                      std::string& error) {
    const PrivateDescriptor descriptor(false);
    if (descriptor.Get() == nullptr) {
        error = "this user's access list could not be made";
        return false;
    }
    // Written beside the file and put in its place once whole: a failed write leaves the
    // file the user had.
    std::filesystem::path part = path;
    part += L".part";
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    const HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemMessage(GetLastError());
        return false;
    }
    // A file left by an earlier failure keeps its own list on CREATE_ALWAYS: narrowed here,
    // before the content goes in.
    bool written = GetLastError() != ERROR_ALREADY_EXISTS || descriptor.ApplyTo(part);
    size_t done = 0;
    while (written && done < content.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
        DWORD wrote = 0;
        written = WriteFile(file, content.data() + done, chunk, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    written = written && FlushFileBuffers(file);
    if (!written) error = SystemMessage(GetLastError());
    CloseHandle(file);
    if (written && !MoveFileExW(part.c_str(), path.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = SystemMessage(GetLastError());
        written = false;
    }
    if (!written) DeleteFileW(part.c_str());
    return written;
}

}  // namespace platform::win32
