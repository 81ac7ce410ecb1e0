/*
 * Turns SIGINT and SIGTERM into a flag and a byte in a pipe, so that the response runs outside the
 * handler. Flag and pipe are shared by the whole process: the constructor makes the pipe before it
 * installs the handler, and the destructor ends the watcher thread, restores the old handlers and
 * only then closes the pipe. CallOnRaise starts that thread, which sleeps on this pipe and on a
 * second one that StopCalling writes to.
 */
#include "platform/InterruptSignal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> g_raised{false};  // lock-free, so the handler may set it
int g_pipe[2] = {-1, -1};
struct sigaction g_previousInt {};
struct sigaction g_previousTerm {};

void OnSignal(int /*number*/) {
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    g_raised.store(true);
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        // A full pipe already wakes the waiter; the result is of no use here.
        [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

InterruptSignal::InterruptSignal() {
    static_assert(std::atomic<bool>::is_always_lock_free);
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
}

InterruptSignal::~InterruptSignal() {
    StopCalling();
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    for (int& fd : g_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

bool InterruptSignal::Raised() const {
    return g_raised.load();
}

void InterruptSignal::CallOnRaise(std::function<void()> onRaised) {
    if (m_watcher.joinable() || g_pipe[0] < 0) return;
    if (pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        m_stopPipe[0] = m_stopPipe[1] = -1;
        return;
    }
    m_watcher = std::thread([this, fn = std::move(onRaised)] { Watch(fn); });
}

void InterruptSignal::StopCalling() {
    if (m_watcher.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(m_stopPipe[1], &byte, 1);
        // join waits for a callback under way, so onRaised must not call StopCalling itself.
        m_watcher.join();
    }
    for (int& fd : m_stopPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void InterruptSignal::Watch(const std::function<void()>& onRaised) const {
    for (;;) {
        pollfd fds[2] = {{g_pipe[0], POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // No time-out: a signal or the destructor ends the sleep.
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        // The stop is looked at first: a signal that comes together with it is not reported.
        if ((fds[1].revents & POLLIN) != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        char drained[64];
        // The pipe does not block, so this ends once it is empty; signals pending together give
        // one call.
        while (read(g_pipe[0], drained, sizeof drained) > 0) {
        }
        if (Raised()) onRaised();
    }
}
