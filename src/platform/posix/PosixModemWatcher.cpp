#include "platform/posix/PosixModemWatcher.h"

#include <cerrno>
#include <chrono>
#include <csignal>

#include <sys/ioctl.h>

namespace platform {

namespace {

void IgnoreSignal(int) {}

// A real-time signal whose only job is to make a blocked ioctl return EINTR.
int WakeSignal() {
    static const int signal = [] {
        const int number = SIGRTMIN + 2;
        struct sigaction action {};
        action.sa_handler = IgnoreSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the ioctl must return
        sigaction(number, &action, nullptr);
        return number;
    }();
    return signal;
}

}  // namespace

PosixModemWatcher::PosixModemWatcher(int portFd) : m_portFd(portFd) {
    WakeSignal();
}

bool PosixModemWatcher::Wait() {
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled) return false;
        m_waiting = true;
        m_waiter = pthread_self();
    }
    int result = 0;
    do {
        result = ioctl(m_portFd, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RNG);
    } while (result != 0 && errno == EINTR && ![this] {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }());
    std::lock_guard lock(m_mutex);
    m_waiting = false;
    m_left.notify_all();
    return result == 0 && !m_cancelled;
}

void PosixModemWatcher::Cancel() {
    std::unique_lock lock(m_mutex);
    m_cancelled = true;
    // The signal may land just before the waiter enters the ioctl; send it again until the
    // waiter has left.
    while (m_waiting) {
        pthread_kill(m_waiter, WakeSignal());
        m_left.wait_for(lock, std::chrono::milliseconds(10));
    }
}

}  // namespace platform
