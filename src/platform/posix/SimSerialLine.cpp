/*
 * Serves an opened serial device as a line without ever blocking in a transfer: Wait sleeps in
 * poll, and Read and Write then move what they can. Open hands out a line only once its wake
 * descriptor, device and raw settings are all in place. After HangUp the object stays usable, but
 * transfers report failure.
 */
#include "platform/posix/SimSerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/SimLineIo.h"

std::unique_ptr<SimLine> OpenSimSerialDevice(const std::string& path, std::string& error) {
    return SimSerialLine::Open(path, error);
}

std::unique_ptr<SimSerialLine> SimSerialLine::Open(const std::string& path, std::string& error) {
    std::unique_ptr<SimSerialLine> line(new SimSerialLine(path));
    if (!line->m_wake.Valid()) {
        error = SimSystemError("eventfd");
        return nullptr;
    }
    line->m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line->m_fd < 0) {
        error = SimSystemError(path);
        return nullptr;
    }
    // Returning here destroys the line, whose destructor closes the descriptor.
    if (!line->Configure(error)) return nullptr;
    return line;
}

SimSerialLine::~SimSerialLine() {
    HangUp();
}

bool SimSerialLine::Configure(std::string& error) {
    termios settings{};
    if (tcgetattr(m_fd, &settings) != 0) {
        error = SimSystemError(m_path + " is not a serial device");
        return false;
    }
    MakeSimLineRaw(settings);
    if (tcsetattr(m_fd, TCSANOW, &settings) != 0) {
        error = SimSystemError(m_path);
        return false;
    }
    // Drops bytes queued before the raw settings took effect.
    tcflush(m_fd, TCIOFLUSH);
    return true;
}

SimLine::Ready SimSerialLine::Wait(int timeoutMs, bool wantWrite) {
    Ready ready;
    // After HangUp the entry's fd is -1, which poll skips, so only a wake-up or the timeout ends
    // the wait.
    pollfd fds[2] = {{m_wake.Fd(), POLLIN, 0}, SimLinePollEntry(m_fd, wantWrite)};
    if (!PollSimLine(m_wake, fds, 2, timeoutMs, ready)) return ready;
    // An unplugged adapter reports a hang-up or an error for good.
    ready.failed = (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return ready;
}

long SimSerialLine::Read(char* buffer, size_t size) {
    if (m_fd < 0) return -1;
    return SimTransferResult(read(m_fd, buffer, size), false);
}

long SimSerialLine::Write(const char* data, size_t size) {
    if (m_fd < 0) return -1;
    return SimTransferResult(write(m_fd, data, size), false);
}

void SimSerialLine::DiscardUnread() {
    if (m_fd >= 0) tcflush(m_fd, TCOFLUSH);
}

// Closing drops DTR, which is what a host with modem-line monitoring sees of a unit gone away.
void SimSerialLine::HangUp() {
    if (m_fd >= 0) close(m_fd);
    // Marks the line closed, so the destructor's second HangUp cannot close a descriptor number
    // reused elsewhere.
    m_fd = -1;
}
