/*
 * Reads the serial number and the composite-interface mark out of a Windows device instance ID,
 * from its text alone. The ID must split at backslashes into three parts; the first, in any letter
 * case, picks the rule.
 */
#include "platform/win32/UsbInstanceId.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform::win32 {

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces are kept, so the count is one more than the separators.
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

std::string UsbSerialNumber(const std::string& instanceId) {
    const std::vector<std::string> parts = Split(instanceId, '\\');
    if (parts.size() != 3) return {};
    const std::string enumerator = Upper(parts[0]);
    if (enumerator == "USB") {
        if (IsUsbInterface(instanceId) || parts[2].empty()) return {};
        // An & marks an ID that Windows made up for a device without a serial number, such as
        // 5&1C2D&0&2.
        return parts[2].find('&') == std::string::npos ? parts[2] : std::string();
    }
    if (enumerator == "FTDIBUS") {
        // VID_0403+PID_6001+A10K3ZA: the serial number, then the letter of the chip's port.
        const std::vector<std::string> hardware = Split(parts[1], '+');
        // Two characters at least, so that something is left once the port letter goes: A10K3ZA
        // gives A10K3Z.
        if (hardware.size() != 3 || hardware[2].size() < 2 ||
            !std::isalpha(static_cast<unsigned char>(hardware[2].back()))) {
            return {};
        }
        return hardware[2].substr(0, hardware[2].size() - 1);
    }
    return {};
}

// True for IDs like USB\VID_1A86&PID_55D2&MI_00\6&1C2D&0&0.
bool IsUsbInterface(const std::string& instanceId) {
    const std::vector<std::string> parts = Split(instanceId, '\\');
    return parts.size() == 3 && Upper(parts[0]) == "USB" &&
           Upper(parts[1]).find("&MI_") != std::string::npos;
}

}  // namespace platform::win32
