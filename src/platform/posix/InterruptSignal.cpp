#include "platform/posix/InterruptSignal.h"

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

bool InterruptSignal::WaitMs(uint32_t ms) const {
    if (Raised()) return true;
    if (g_pipe[0] < 0) {
        usleep(ms * 1000u);
        return Raised();
    }
    pollfd waiter{g_pipe[0], POLLIN, 0};
    poll(&waiter, 1, static_cast<int>(ms));
    return Raised();
}
