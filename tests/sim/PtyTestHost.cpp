/*
 * Opens a port as a raw, non-blocking terminal and gathers what arrives in one buffer. The waits
 * go through ReadOnce, which polls for the time left and appends one chunk; the callers then
 * search the whole buffer, so a marker split over two reads is still found. A hangup ends the
 * waits early and stays noted until the next successful Open.
 */
#include "PtyTestHost.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PtyTestHost::~PtyTestHost() {
    Close();
}

bool PtyTestHost::Open(const std::string& path) {
    Close();
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return false;
    termios settings{};
    tcgetattr(m_fd, &settings);
    // Raw mode keeps the terminal from echoing or translating line ends, which would spoil the
    // exact answers the tests compare.
    cfmakeraw(&settings);
    tcsetattr(m_fd, TCSANOW, &settings);
    m_hangup = false;
    return true;
}

void PtyTestHost::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool PtyTestHost::Send(const std::string& text) {
    return m_fd >= 0 && write(m_fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool PtyTestHost::ReadOnce(int timeoutMs) {
    pollfd fd{m_fd, POLLIN, 0};
    if (m_fd < 0 || poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(m_fd, buffer, sizeof buffer);
    if (got > 0) {
        m_collected.append(buffer, static_cast<size_t>(got));
        return true;
    }
    // A hangup counts only when nothing could be read, so output sent before the line dropped is
    // collected first.
    if (fd.revents & (POLLHUP | POLLERR)) m_hangup = true;
    return false;
}

bool PtyTestHost::ReadUntil(const std::string& marker, uint32_t timeoutMs) {
    const int64_t end = NowMs() + timeoutMs;
    while (m_collected.find(marker) == std::string::npos) {
        const int64_t left = end - NowMs();
        if (left <= 0 || m_hangup) return false;
        ReadOnce(static_cast<int>(left));
    }
    return true;
}

void PtyTestHost::ReadFor(uint32_t ms) {
    const int64_t end = NowMs() + ms;
    for (int64_t left = ms; left > 0 && !m_hangup; left = end - NowMs()) {
        ReadOnce(static_cast<int>(left));
    }
}

std::string PtyTestHost::Command(const std::string& line, uint32_t timeoutMs) {
    // An old "OK" left in the buffer would end the wait before the new answer.
    Clear();
    Send(line + "\r");
    const int64_t end = NowMs() + timeoutMs;
    while (m_collected.find("OK\r\n") == std::string::npos &&
           m_collected.find("ERROR\r\n") == std::string::npos) {
        const int64_t left = end - NowMs();
        if (left <= 0 || m_hangup) break;
        ReadOnce(static_cast<int>(left));
    }
    return m_collected;
}
