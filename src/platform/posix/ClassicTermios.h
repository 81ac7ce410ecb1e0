#pragma once
// A terminal's settings through the classic interface (tcgetattr, tcsetattr), for systems that
// refuse the termios2 requests: user-mode emulators translate only the classic ones. Only the
// standard speeds (B110 ... B4000000) can be set this way. Kept apart from the termios2 code:
// glibc's <termios.h> and the kernel's <asm/termbits.h> cannot meet in one file.

#include <memory>

#include "platform/SerialDriver.h"

namespace platform {

class ClassicTermios {
public:
    ClassicTermios();
    ~ClassicTermios();
    ClassicTermios(const ClassicTermios&) = delete;
    ClassicTermios& operator=(const ClassicTermios&) = delete;

    // Reads the terminal's settings; false, with errno set, when that fails.
    bool Read(int fd);
    // Writes back the settings read, changed only by ClearHangupOnClose.
    bool Write(int fd) const;
    // Closing the port must not drop DTR, which would hang up or reset the device.
    void ClearHangupOnClose();

    // Raw mode with the given line; false when the rate has no standard code or a call fails.
    static bool SetLine(int fd, const SerialLineSettings& line);

private:
    struct Settings;
    std::unique_ptr<Settings> m_settings;
};

}  // namespace platform
