#include "platform/posix/PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/posix/SimLineIo.h"

std::unique_ptr<SimLine> OpenSimPty(std::string& error) {
    return PtyLine::Open(error);
}

std::unique_ptr<PtyLine> PtyLine::Open(std::string& error) {
    std::unique_ptr<PtyLine> line(new PtyLine());
    if (!line->Create(error)) return nullptr;
    return line;
}

PtyLine::~PtyLine() {
    CloseAll();
}

bool PtyLine::Create(std::string& error) {
    if (!m_wake.Valid()) {
        error = SimSystemError("eventfd");
        return false;
    }
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        error = SimSystemError("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        error = SimSystemError("ptsname");
        return false;
    }
    m_path = name;
    // Opening the slave once also puts the master into the "nobody there" (POLLHUP) state that
    // the presence check relies on; a never-opened slave does not report it.
    if (!MakeSlaveRaw(error)) return false;
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0 || inotify_add_watch(m_inotify, m_path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        error = SimSystemError("inotify");
        return false;
    }
    m_hostPresent = CheckHostPresent();
    m_openCount = m_hostPresent ? 1 : 0;
    return true;
}

// A real unit's line carries bytes unchanged: no echo, no CR/LF translation, no line editing,
// whatever the host does or fails to set up. The settings stay with the pseudo-terminal.
bool PtyLine::MakeSlaveRaw(std::string& error) {
    const int slave = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        error = SimSystemError("open pseudo-terminal slave");
        return false;
    }
    termios settings{};
    bool ok = tcgetattr(slave, &settings) == 0;
    if (ok) {
        MakeSimLineRaw(settings);
        ok = tcsetattr(slave, TCSANOW, &settings) == 0;
    }
    if (!ok) error = SimSystemError("raw mode");
    close(slave);
    return ok;
}

bool PtyLine::CheckHostPresent() const {
    if (m_master < 0) return false;
    pollfd master{m_master, 0, 0};
    return poll(&master, 1, 0) >= 0 && (master.revents & POLLHUP) == 0;
}

// Reads the pending open and close events in order and tells whether the last opener closed
// the slave at some point among them.
bool PtyLine::ReadOpenCloseEvents() {
    bool left = false;
    alignas(inotify_event) char events[1024];
    ssize_t got = 0;
    while ((got = read(m_inotify, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event{};
            std::memcpy(&event, events + at, sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (event.mask & IN_OPEN) ++m_openCount;
            if ((event.mask & IN_CLOSE) && m_openCount > 0 && --m_openCount == 0) left = true;
        }
    }
    return left;
}

SimLine::Ready PtyLine::Wait(int timeoutMs, bool wantWrite) {
    Ready ready;
    // The master only counts while a host is there: without one it reports POLLHUP at once.
    pollfd fds[3] = {{m_wake.Fd(), POLLIN, 0},
                     {m_inotify, POLLIN, 0},
                     SimLinePollEntry(m_hostPresent ? m_master : -1, wantWrite)};
    if (!PollSimLine(m_wake, fds, 3, timeoutMs, ready)) return ready;
    if ((fds[1].revents & POLLIN) || (fds[2].revents & (POLLHUP | POLLERR))) {
        const bool left = (fds[1].revents & POLLIN) && ReadOpenCloseEvents();
        const bool present = CheckHostPresent();
        ready.hostReturned = left && present && m_hostPresent;
        m_hostPresent = present;
        // The poll result is the truth; the count only has to notice a return while present.
        m_openCount = present ? std::max(m_openCount, 1) : 0;
    }
    return ready;
}

long PtyLine::Read(char* buffer, size_t size) {
    if (m_master < 0) return -1;
    // EIO: the host closed the slave; the presence check reports that separately.
    return SimTransferResult(read(m_master, buffer, size), true);
}

long PtyLine::Write(const char* data, size_t size) {
    if (m_master < 0) return -1;
    return SimTransferResult(write(m_master, data, size), true);
}

void PtyLine::DiscardUnread() {
    if (m_master < 0 || m_hostPresent) return;
    // Only the slave side can flush what waits for the host; its open and close come back
    // through inotify and are drained here so they do not look like a host.
    const int slave = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) return;
    tcflush(slave, TCIFLUSH);
    close(slave);
    ReadOpenCloseEvents();  // our own open and close, which are no host
    m_hostPresent = CheckHostPresent();
    m_openCount = m_hostPresent ? 1 : 0;
    // A host that opened the port meanwhile had its open event drained with ours: wake the
    // next Wait, so the serving loop looks at the presence again instead of sleeping on.
    if (m_hostPresent) Wake();
}

void PtyLine::HangUp() {
    if (m_master >= 0) close(m_master);
    m_master = -1;
    m_hostPresent = false;
}

void PtyLine::CloseAll() {
    HangUp();
    if (m_inotify >= 0) close(m_inotify);
    m_inotify = -1;
}
