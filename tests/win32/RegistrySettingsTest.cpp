// The window's remembered settings in the registry, under wine: what is written reads back
// in a later run, what is missing or of another type reads as not remembered, and the values
// have the names and types that the key documents.

#include "platform/win32/RegistrySettings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::LanguageChoice;
using platform::win32::RegistrySettings;
using platform::win32::ScreenPoint;

class RegistrySettingsTest : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str()); }

    void PutRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    // The value's type, or REG_NONE when it is absent.
    DWORD TypeOf(const wchar_t* name) {
        DWORD type = REG_NONE;
        if (RegGetValueW(HKEY_CURRENT_USER, m_key.c_str(), name, RRF_RT_ANY, &type, nullptr,
                         nullptr) != ERROR_SUCCESS)
            return REG_NONE;
        return type;
    }

    const std::wstring m_key = L"Software\\Quenlo-test-" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(RegistrySettingsTest, NothingRememberedAtFirst) {
    const RegistrySettings settings(m_key);
    EXPECT_EQ(settings.LastPort(), std::nullopt);
    EXPECT_EQ(settings.WindowPosition(), std::nullopt);
    EXPECT_EQ(settings.Language(), LanguageChoice::System);
    // Reading makes no key.
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(RegistrySettingsTest, WhatIsWrittenReadsBackInALaterRun) {
    {
        RegistrySettings settings(m_key);
        settings.SetLastPort("COM12");
        settings.SetLastPort("");                 // not remembered: the last real port stays
        settings.SetWindowPosition({-1200, -5});  // a screen left of and above the main one
        settings.SetLanguage(LanguageChoice::Chinese);
    }
    const RegistrySettings later(m_key);
    EXPECT_EQ(later.LastPort(), "COM12");
    EXPECT_EQ(later.WindowPosition(), (ScreenPoint{-1200, -5}));
    EXPECT_EQ(later.Language(), LanguageChoice::Chinese);

    EXPECT_EQ(TypeOf(L"LastPort"), static_cast<DWORD>(REG_SZ));
    DWORD top = 0;
    DWORD size = sizeof top;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, m_key.c_str(), L"WindowTop", RRF_RT_REG_DWORD,
                           nullptr, &top, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(top, 0xFFFFFFFBu);

    RegistrySettings settings(m_key);
    for (const LanguageChoice choice :
         {LanguageChoice::English, LanguageChoice::Chinese, LanguageChoice::System}) {
        settings.SetLanguage(choice);
        EXPECT_EQ(settings.Language(), choice) << static_cast<int>(choice);
    }
    // The system's language is no value at all.
    EXPECT_EQ(TypeOf(L"Language"), static_cast<DWORD>(REG_NONE));
}

TEST_F(RegistrySettingsTest, ValuesOfAnotherShapeAreNotRemembered) {
    const DWORD number = 3;
    const wchar_t text[] = L"fr";
    PutRaw(L"LastPort", REG_DWORD, &number, sizeof number);
    PutRaw(L"WindowLeft", REG_DWORD, &number, sizeof number);  // without WindowTop
    PutRaw(L"Language", REG_SZ, text, sizeof text);
    const RegistrySettings settings(m_key);
    EXPECT_EQ(settings.LastPort(), std::nullopt);
    EXPECT_EQ(settings.WindowPosition(), std::nullopt);
    EXPECT_EQ(settings.Language(), LanguageChoice::System);

    PutRaw(L"WindowTop", REG_SZ, text, sizeof text);
    EXPECT_EQ(settings.WindowPosition(), std::nullopt);
    // A text stored without its closing zero still reads whole.
    PutRaw(L"LastPort", REG_SZ, L"COM7", 4 * sizeof(wchar_t));
    EXPECT_EQ(settings.LastPort(), "COM7");
}

TEST_F(RegistrySettingsTest, TheProgramsKeyIsSoftwareQuenlo) {
    HKEY key = nullptr;
    const bool existed =
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Quenlo", 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (existed) RegCloseKey(key);
    RegistrySettings settings;
    const std::optional<std::string> saved = settings.LastPort();
    settings.SetLastPort("COM4");
    wchar_t port[16] = {};
    DWORD size = sizeof port;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Quenlo", L"LastPort", RRF_RT_REG_SZ,
                           nullptr, port, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(port), L"COM4");
    if (saved) {
        settings.SetLastPort(*saved);
    } else if (existed) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Quenlo", L"LastPort");
    } else {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quenlo");
    }
}

}  // namespace
