#include "platform/posix/TerminalInfo.h"

#include <io.h>
#include <windows.h>

namespace platform {

namespace {

// The program writes UTF-8; the console shows it as such from the start. (This file is part
// of every program that asks about its terminal, so the setting comes with it.)
const bool g_consoleUtf8 = SetConsoleOutputCP(CP_UTF8) != FALSE;

}  // namespace

bool IsTerminal(int fd) {
    return _isatty(fd) != 0;
}

int TerminalColumns(int fd) {
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace platform
