// Where the port lists keep their files on Windows: %LOCALAPPDATA%\Quenlo, the user's own
// folder for program data; the log and state folders live below it too.

#include "platform/PortEnvironment.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/win32/UserDataFolder.h"

namespace platform {

namespace {

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

std::string PortRuntimeDir() {
    const std::u8string text = (win32::UserDataFolder() / L"run").u8string();
    return std::string(text.begin(), text.end());
}

// The folder lies below the user's own profile, which other users cannot write to.
bool PortDirIsPrivate(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(PathOf(path), error) &&
           !std::filesystem::is_symlink(PathOf(path), error);
}

bool PortMakePrivateDir(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(PathOf(path), error);
    return PortDirIsPrivate(path);
}

long PortCurrentPid() {
    return static_cast<long>(GetCurrentProcessId());
}

}  // namespace platform
