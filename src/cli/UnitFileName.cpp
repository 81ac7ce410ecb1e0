#include "cli/UnitFileName.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace cli {

namespace {

// What stands for the port in a name: its path below /dev (or Windows's device namespace, or
// the root) with each "/" or "\" as "-": "ttyUSB0", "pts-3", "serial-by-id-usb-...", "COM12".
std::string PortPart(std::string port) {
    for (const std::string_view prefix : {"\\\\.\\", "//./", "/dev/"}) {
        if (port.rfind(prefix, 0) == 0) {
            port.erase(0, prefix.size());
            break;
        }
    }
    port.erase(0, port.find_first_not_of("/\\"));
    std::replace(port.begin(), port.end(), '/', '-');
    std::replace(port.begin(), port.end(), '\\', '-');
    // A part of only dots would make a hidden name on Linux.
    if (port.empty() || port.find_first_not_of('.') == std::string::npos) port.insert(0, "port");
    return port;
}

// The text with each character that a Windows file name cannot hold as "_".
std::string FileNameText(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            c = '_';
    }
    return text;
}

// Windows opens its device instead of a file of this name, whatever the extension.
bool IsDeviceName(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    base.erase(base.find_last_not_of(' ') + 1);
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end()) return true;
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
           std::isdigit(static_cast<unsigned char>(base[3]));
}

}  // namespace

std::string UnitFileStem(const std::string& port, const std::string& identity) {
    const std::string portPart = FileNameText(PortPart(port));
    std::string stem = identity.empty() ? portPart + "-unit" : FileNameText(identity) + "-" + portPart;
    // Built anew rather than inserted into: mingw-w64 GCC 12 at -O3 warns of an overlap there.
    if (IsDeviceName(stem)) stem = "_" + stem;
    return stem;
}

}  // namespace cli
