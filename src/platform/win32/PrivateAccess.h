#pragma once
// Files and folders that only this user (and the system) may open: session logs and the copies
// the user saves of them may hold the units' phone numbers and keys. The access list admits
// this user and the system only and inherits nothing from above.

#include <windows.h>

#include <filesystem>
#include <string>

namespace platform::win32 {

// A security descriptor with full control for this user and the system only (inherit: the same
// for everything made inside), freed with LocalFree.
class PrivateDescriptor {
public:
    explicit PrivateDescriptor(bool inherit);
    ~PrivateDescriptor();
    PrivateDescriptor(const PrivateDescriptor&) = delete;
    PrivateDescriptor& operator=(const PrivateDescriptor&) = delete;

    // nullptr when no descriptor could be made.
    PSECURITY_DESCRIPTOR Get() const { return m_descriptor; }
    // Not handed down to child processes.
    SECURITY_ATTRIBUTES Attributes() const {
        return {sizeof(SECURITY_ATTRIBUTES), m_descriptor, FALSE};
    }
    // Replaces path's access list by this one.
    bool ApplyTo(const std::filesystem::path& path) const;

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
};

// Writes content to path, in place of the file there once all is written, readable by this
// user only (whatever list the replaced file had). False, with the system's reason in error,
// and the file as it was, on failure.
bool WritePrivateFile(const std::filesystem::path& path, const std::string& content,
                      std::string& error);

}  // namespace platform::win32
