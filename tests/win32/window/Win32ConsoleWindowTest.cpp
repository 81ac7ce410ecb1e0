// The Windows window's console under wine: Up and Down in its command line walk the commands
// entered, as in a terminal, with the cursor at the end of the one recalled. No dialog runs
// here: every command is refused, stays in the line, and is kept in the history all the same.

#include "desktop-win32/Win32ConsoleWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/win32/WideText.h"

namespace {

using desktop::UnitConsole;
using desktop::Win32ConsoleWindow;

constexpr int kCommandLine = 103;  // the command line's control id

class Win32ConsoleWindowTest : public testing::Test {
protected:
    void SetUp() override {
        window.Open(nullptr);
        ASSERT_NE(window.Handle(), nullptr);
        line = GetDlgItem(window.Handle(), kCommandLine);
        ASSERT_NE(line, nullptr);
    }
    void Key(WPARAM key) { SendMessageW(line, WM_KEYDOWN, key, 0); }
    void SetLine(const std::string& text) { SetWindowTextW(line, platform::Widen(text).c_str()); }
    std::string Line() const {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(line)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(line, text.data(), int(text.size()))));
        return platform::Narrow(text);
    }
    std::pair<DWORD, DWORD> Selection() const {
        DWORD start = 0, end = 0;
        SendMessageW(line, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    UnitConsole console;
    Win32ConsoleWindow window{console};
    HWND line = nullptr;
};

TEST_F(Win32ConsoleWindowTest, UpAndDownWalkTheCommandsEnteredAndComeBackToTheLineTyped) {
    for (const char* command : {"at+csq", "  ati ", "ati", "AT+APN=\"某网\""}) {
        SetLine(command);
        Key(VK_RETURN);
    }
    EXPECT_EQ(console.History().Size(), 3u);  // trimmed, and the same command once
    SetLine("AT+");
    const std::pair<WPARAM, const char*> walk[] = {
        {VK_UP, "AT+APN=\"某网\""}, {VK_UP, "ati"},   {VK_UP, "at+csq"},
        {VK_UP, "at+csq"},          {VK_DOWN, "ati"}, {VK_DOWN, "AT+APN=\"某网\""},
        {VK_DOWN, "AT+"},           {VK_DOWN, "AT+"}, {VK_UP, "AT+APN=\"某网\""},
    };
    for (const auto& [key, shown] : walk) {
        Key(key);
        EXPECT_EQ(Line(), shown);
    }
    // The cursor after the last character (two Chinese ones among them), where typing goes on.
    const DWORD length = static_cast<DWORD>(GetWindowTextLengthW(line));
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(Selection(), std::make_pair(length, length));
}

}  // namespace
