#include "platform/TerminalInfo.h"

#include <io.h>
#include <windows.h>

#include <mutex>

namespace platform {

namespace {

// The program writes UTF-8; the console shows it as such from the start. (This file is part
// of every program that asks about its terminal, so the setting comes with it.)
const bool g_consoleUtf8 = SetConsoleOutputCP(CP_UTF8) != FALSE;

HANDLE ConsoleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The console's mode as it was before escape sequences were turned on, put back at exit: the
// console belongs to the shell that started the program.
class SavedConsoleMode {
public:
    void Save(HANDLE console, DWORD mode) {
        std::lock_guard lock(m_mutex);
        if (m_console != nullptr) return;
        m_console = console;
        m_mode = mode;
    }
    ~SavedConsoleMode() {
        std::lock_guard lock(m_mutex);
        if (m_console != nullptr) SetConsoleMode(m_console, m_mode);
    }

private:
    std::mutex m_mutex;  // guards the members below
    HANDLE m_console = nullptr;
    DWORD m_mode = 0;
};

SavedConsoleMode g_savedMode;

}  // namespace

bool IsTerminal(int fd) {
    // _isatty also holds for NUL and other character devices; a console has a console mode.
    DWORD mode = 0;
    return _isatty(fd) != 0 && GetConsoleMode(ConsoleOf(fd), &mode) != FALSE;
}

int TerminalColumns(int fd) {
    const HANDLE console = ConsoleOf(fd);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

bool EnableTerminalEscapes(int fd) {
    const HANDLE console = ConsoleOf(fd);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    // Consoles before Windows 10 refuse the flag.
    if (!SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return false;
    g_savedMode.Save(console, mode);
    return true;
}

bool NewlineWritesCrLf() {
    return true;
}

}  // namespace platform
