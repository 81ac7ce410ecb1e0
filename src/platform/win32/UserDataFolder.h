#pragma once
// %LOCALAPPDATA%\Quenlo: this user's own folder for the program's data on this machine (the
// session logs, the port lists' files). The system's temporary folder stands in when the
// variable is unset.

#include <filesystem>

namespace platform::win32 {

std::filesystem::path UserDataFolder();

}  // namespace platform::win32
