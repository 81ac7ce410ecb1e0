/*
 * Holds the steps a polled line needs: raw settings, poll entries, the wait itself and the reading
 * of its results. A caller puts the wake entry first and the line's last, and gets would-block and
 * interruption back as "nothing yet" rather than as failure.
 */
#include "platform/posix/SimLineIo.h"

#include <cerrno>
#include <cstring>

std::string SimSystemError(const std::string& what) {
    const int error = errno;  // before anything below can change it
    return what + ": " + std::strerror(error);
}

void MakeSimLineRaw(termios& settings) {
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    // cfmakeraw leaves stop bits and flow control as it found them, so a previous user's settings
    // must be cleared here.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD | CS8;
}

pollfd SimLinePollEntry(int fd, bool wantWrite) {
    if (fd < 0) return {-1, 0, 0};
    return {fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
}

bool PollSimLine(SimWakeFd& wake, pollfd* fds, nfds_t count, int timeoutMs, SimLine::Ready& ready) {
    if (poll(fds, count, timeoutMs) < 0) {
        ready.failed = errno != EINTR;
        return false;
    }
    if (fds[0].revents & POLLIN) wake.Drain();
    const pollfd& line = fds[count - 1];
    ready.readable = (line.revents & POLLIN) != 0;
    ready.writable = (line.revents & POLLOUT) != 0;
    return true;
}

long SimTransferResult(ssize_t done, bool hostMayBeGone) {
    if (done >= 0) return done;
    if (errno == EAGAIN || errno == EINTR) return 0;
    return (hostMayBeGone && errno == EIO) ? 0 : -1;
}
