#pragma once
// What the window remembers between runs on Windows: the last port, where the window stood and
// the language the user picked, as values of this user's registry key HKCU\Software\Quenlo
// (the same shape as desktop::DesktopSettings on Linux):
//   LastPort    REG_SZ     "COM3"
//   WindowLeft  REG_DWORD  the window's top-left corner on the desktop, as signed 32-bit
//   WindowTop   REG_DWORD  numbers (a screen left of the main one has negative coordinates)
//   Language    REG_SZ     "en" or "zh"; absent: the system's language
// A value that is missing or of another type reads as not remembered. Writing is best effort:
// a key that cannot be written loses the setting, never the program.
//
// Threads: each call opens the key and closes it again; calls may come from any thread.

#include <optional>
#include <string>

#include "platform/LanguageChoice.h"

namespace platform::win32 {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

class RegistrySettings {
public:
    // keyPath: below HKEY_CURRENT_USER (tests use a key of their own).
    explicit RegistrySettings(std::wstring keyPath = L"Software\\Quenlo");

    std::optional<std::string> LastPort() const;
    // An empty port is not remembered.
    void SetLastPort(const std::string& port);

    std::optional<ScreenPoint> WindowPosition() const;
    void SetWindowPosition(ScreenPoint position);

    LanguageChoice Language() const;
    void SetLanguage(LanguageChoice choice);

private:
    std::optional<std::wstring> ReadText(const wchar_t* name) const;
    std::optional<int> ReadNumber(const wchar_t* name) const;
    void WriteText(const wchar_t* name, const std::wstring& value) const;
    void WriteNumber(const wchar_t* name, int value) const;
    void Remove(const wchar_t* name) const;

    std::wstring m_keyPath;
};

}  // namespace platform::win32
