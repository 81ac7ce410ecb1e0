#include "platform/TerminalInfo.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

int TerminalColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool EnableTerminalEscapes(int fd) {
    return IsTerminal(fd);
}

bool NewlineWritesCrLf() {
    return false;
}

}  // namespace platform
