/*
 * Maps each setting to registry values and back. The public methods choose the value names and
 * interpret the content; the private read, write and remove methods make the registry calls, each
 * through a Key object that lives for that one call. Nothing is cached: the object holds only the
 * key's path, so a read sees what was stored last, even by another process. A failed read comes
 * back as nullopt, while a failed write or removal is not reported.
 */
#include "platform/win32/RegistrySettings.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>

namespace platform::win32 {

namespace {

constexpr const wchar_t* kPortValue = L"LastPort";
constexpr const wchar_t* kLeftValue = L"WindowLeft";
constexpr const wchar_t* kTopValue = L"WindowTop";
constexpr const wchar_t* kLanguageValue = L"Language";
constexpr const wchar_t* kEnglish = L"en";
constexpr const wchar_t* kChinese = L"zh";

// Texts between UTF-8 and the registry's UTF-16, through the library's own conversion.
std::wstring WideOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

std::string Utf8Of(const std::wstring& wide) {
    const std::u8string text = std::filesystem::path(wide).u8string();
    return std::string(text.begin(), text.end());
}

// Each kind asks for just the right it needs. Only CreateAndChange makes a missing key; with the
// other two it stays missing and Get() is null.
enum class Access { Read, Change, CreateAndChange };

// An open key, closed when it goes; Get() is null when it could not be opened.
class Key {
public:
    Key(const std::wstring& path, Access access) {
        const LONG result =
            access == Access::CreateAndChange
                ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &m_key, nullptr)
                : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0,
                                access == Access::Read ? KEY_QUERY_VALUE : KEY_SET_VALUE, &m_key);
        // One mark for failure, whatever the call left in m_key, so the destructor closes only a
        // key that was really opened.
        if (result != ERROR_SUCCESS) m_key = nullptr;
    }
    ~Key() {
        if (m_key != nullptr) RegCloseKey(m_key);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

}  // namespace

RegistrySettings::RegistrySettings(std::wstring keyPath) : m_keyPath(std::move(keyPath)) {}

std::optional<std::string> RegistrySettings::LastPort() const {
    const std::optional<std::wstring> port = ReadText(kPortValue);
    // ReadText cuts at the first zero, so a value holding nothing but zeros counts as empty here
    // too.
    if (!port || port->empty()) return std::nullopt;
    return Utf8Of(*port);
}

void RegistrySettings::SetLastPort(const std::string& port) {
    if (!port.empty()) WriteText(kPortValue, WideOf(port));
}

std::optional<ScreenPoint> RegistrySettings::WindowPosition() const {
    const std::optional<int> left = ReadNumber(kLeftValue);
    const std::optional<int> top = ReadNumber(kTopValue);
    // Half a position is of no use: if either number is missing, both are dropped.
    if (!left || !top) return std::nullopt;
    return ScreenPoint{*left, *top};
}

void RegistrySettings::SetWindowPosition(ScreenPoint position) {
    WriteNumber(kLeftValue, position.x);
    WriteNumber(kTopValue, position.y);
}

LanguageChoice RegistrySettings::Language() const {
    const std::optional<std::wstring> language = ReadText(kLanguageValue);
    // An empty optional equals no text, so a missing value falls through to System, as does any
    // other text, such as "fr" or "EN".
    if (language == kEnglish) return LanguageChoice::English;
    if (language == kChinese) return LanguageChoice::Chinese;
    return LanguageChoice::System;
}

void RegistrySettings::SetLanguage(LanguageChoice choice) {
    switch (choice) {
        case LanguageChoice::System:
            // System is stored as the absence of the value, which Language() reads back as System.
            Remove(kLanguageValue);
            break;
        case LanguageChoice::English:
            WriteText(kLanguageValue, kEnglish);
            break;
        case LanguageChoice::Chinese:
            WriteText(kLanguageValue, kChinese);
            break;
    }
}

// Asks for type and size first, then fetches the text into a buffer of that size. If the value
// grows beyond the buffer between the two calls, the second one fails and the result is nullopt.
std::optional<std::wstring> RegistrySettings::ReadText(const wchar_t* name) const {
    const Key key(m_keyPath, Access::Read);
    DWORD type = 0;
    DWORD size = 0;
    if (key.Get() == nullptr ||
        RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    // One character more than reported, which also makes room for an odd byte count: 9 bytes give
    // 4 + 1 characters, 10 bytes of room.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    // The stored text may or may not end in a zero: it ends at the first one.
    text.resize(size / sizeof(wchar_t));
    // "COM3" stored with its zero arrives as 5 characters and is cut at index 4; stored without
    // one it arrives as 4, no zero is found and it stays whole.
    const size_t end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    return text;
}

std::optional<int> RegistrySettings::ReadNumber(const wchar_t* name) const {
    const Key key(m_keyPath, Access::Read);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    // A longer value does not fit and makes the query fail; the size test turns away a shorter
    // one, which would fill only part of the number.
    if (key.Get() == nullptr ||
        RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return std::nullopt;
    // Back through the signed type, so that a stored 4294965376 becomes -1920 again.
    return static_cast<int>(static_cast<int32_t>(value));
}

void RegistrySettings::WriteText(const wchar_t* name, const std::wstring& value) const {
    const Key key(m_keyPath, Access::CreateAndChange);
    if (key.Get() == nullptr) return;
    // The size is in bytes and includes the terminating zero, which REG_SZ data should carry: "en"
    // is stored as 6 bytes.
    RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void RegistrySettings::WriteNumber(const wchar_t* name, int value) const {
    const Key key(m_keyPath, Access::CreateAndChange);
    if (key.Get() == nullptr) return;
    // A negative coordinate wraps to its 32-bit pattern, -1920 to 4294965376, which ReadNumber
    // reverses.
    const DWORD stored = static_cast<DWORD>(static_cast<uint32_t>(value));
    RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                   sizeof stored);
}

// Opened with Change, so that removing a value does not create the key. A missing key or value
// already is the wanted state.
void RegistrySettings::Remove(const wchar_t* name) const {
    const Key key(m_keyPath, Access::Change);
    if (key.Get() != nullptr) RegDeleteValueW(key.Get(), name);
}

}  // namespace platform::win32
