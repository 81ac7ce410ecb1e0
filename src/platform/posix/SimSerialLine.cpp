#include "platform/posix/SimSerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::unique_ptr<SimLine> OpenSimSerialDevice(const std::string& path, std::string& error) {
    return SimSerialLine::Open(path, error);
}

std::unique_ptr<SimSerialLine> SimSerialLine::Open(const std::string& path, std::string& error) {
    std::unique_ptr<SimSerialLine> line(new SimSerialLine(path));
    if (!line->m_wake.Valid()) {
        error = std::string("eventfd: ") + std::strerror(errno);
        return nullptr;
    }
    line->m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line->m_fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!line->Configure(error)) return nullptr;
    return line;
}

SimSerialLine::~SimSerialLine() {
    HangUp();
}

bool SimSerialLine::Configure(std::string& error) {
    termios settings{};
    if (tcgetattr(m_fd, &settings) != 0) {
        error = m_path + " is not a serial device: " + std::strerror(errno);
        return false;
    }
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD | CS8;
    if (tcsetattr(m_fd, TCSANOW, &settings) != 0) {
        error = m_path + ": " + std::strerror(errno);
        return false;
    }
    tcflush(m_fd, TCIOFLUSH);
    return true;
}

SimLine::Ready SimSerialLine::Wait(int timeoutMs, bool wantWrite) {
    Ready ready;
    pollfd fds[2] = {{m_wake.Fd(), POLLIN, 0}, {-1, 0, 0}};
    if (m_fd >= 0) fds[1] = {m_fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
    if (poll(fds, 2, timeoutMs) < 0) {
        ready.failed = errno != EINTR;
        return ready;
    }
    if (fds[0].revents & POLLIN) m_wake.Drain();
    ready.readable = (fds[1].revents & POLLIN) != 0;
    ready.writable = (fds[1].revents & POLLOUT) != 0;
    // An unplugged adapter reports a hang-up or an error for good.
    ready.failed = (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return ready;
}

long SimSerialLine::Read(char* buffer, size_t size) {
    if (m_fd < 0) return -1;
    const ssize_t got = read(m_fd, buffer, size);
    if (got >= 0) return got;
    return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
}

long SimSerialLine::Write(const char* data, size_t size) {
    if (m_fd < 0) return -1;
    const ssize_t put = write(m_fd, data, size);
    if (put >= 0) return put;
    return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
}

void SimSerialLine::DiscardUnread() {
    if (m_fd >= 0) tcflush(m_fd, TCOFLUSH);
}

// Closing drops DTR, which is what a host with modem-line monitoring sees of a unit gone away.
void SimSerialLine::HangUp() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}
