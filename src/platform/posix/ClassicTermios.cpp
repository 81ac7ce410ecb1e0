/*
 * Keeps one termios snapshot per object: Read fills it, ClearHangupOnClose edits it and Write puts
 * it back, so Read has to succeed first. SetLine leaves the snapshot alone and works on settings
 * it reads itself.
 */
#include "platform/posix/ClassicTermios.h"

#include <termios.h>

#include "platform/posix/TerminalLineFlags.h"

namespace platform {

struct ClassicTermios::Settings {
    termios settings{};
};

ClassicTermios::ClassicTermios() : m_settings(std::make_unique<Settings>()) {}

ClassicTermios::~ClassicTermios() = default;

bool ClassicTermios::Read(int fd) {
    return tcgetattr(fd, &m_settings->settings) == 0;
}

bool ClassicTermios::Write(int fd) const {
    return tcsetattr(fd, TCSANOW, &m_settings->settings) == 0;
}

void ClassicTermios::ClearHangupOnClose() {
    m_settings->settings.c_cflag &= ~HUPCL;
}

bool ClassicTermios::SetLine(int fd, const SerialLineSettings& line) {
    const auto speed = terminal_line::StandardSpeedCode<speed_t>(line.baud);
    // Code 0 is also B0, which tells a terminal to hang up, so it must not go on as a speed.
    if (speed == 0) return false;
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    terminal_line::MakeRaw(t, line);
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace platform
