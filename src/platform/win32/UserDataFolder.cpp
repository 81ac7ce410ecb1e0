#include "platform/win32/UserDataFolder.h"

#include <windows.h>

#include <string>

namespace platform::win32 {

std::filesystem::path UserDataFolder() {
    // Asked twice: the first call tells the length, however long the profile's path is.
    const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    std::wstring value(size, L'\0');
    if (size == 0 || GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), size) != size - 1)
        return std::filesystem::temp_directory_path() / L"Quenlo";
    value.resize(size - 1);
    return std::filesystem::path(value) / L"Quenlo";
}

}  // namespace platform::win32
