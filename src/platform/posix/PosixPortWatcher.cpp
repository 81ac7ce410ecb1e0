/*
 * Lets one thread sleep until a terminal has input or room, or until another thread rings.
 * WaitInput uses the epoll set built in Create, while WaitWritable polls the same two descriptors
 * afresh, because the set does not ask for output room. Both return a mask of reasons, and 0 after
 * a time-out or a signal, so callers must be ready to wait again. They share one eventfd: a ring
 * drained by one is gone for the other.
 */
#include "platform/posix/PosixPortWatcher.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<PosixPortWatcher> PosixPortWatcher::Create(int portFd) {
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (wakeFd >= 0 && epollFd >= 0) {
        // Edge-triggered input: an arrival is reported once, and input left unread does not
        // make the waiter spin. Hang-up and errors are always reported.
        epoll_event portEvent{};
        portEvent.events = EPOLLIN | EPOLLET;
        portEvent.data.fd = portFd;
        epoll_event wakeEvent{};
        wakeEvent.events = EPOLLIN;
        wakeEvent.data.fd = wakeFd;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, portFd, &portEvent) == 0 &&
            epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &wakeEvent) == 0) {
            return std::unique_ptr<PosixPortWatcher>(new PosixPortWatcher(portFd, epollFd, wakeFd));
        }
    }
    // Reached when any step failed; either descriptor may exist without the other.
    if (wakeFd >= 0) close(wakeFd);
    if (epollFd >= 0) close(epollFd);
    return nullptr;
}

PosixPortWatcher::PosixPortWatcher(int portFd, int epollFd, int wakeFd)
    : m_portFd(portFd), m_epollFd(epollFd), m_wakeFd(wakeFd) {}

// The port descriptor stays open: it belongs to whoever called Create.
PosixPortWatcher::~PosixPortWatcher() {
    close(m_epollFd);
    close(m_wakeFd);
}

unsigned PosixPortWatcher::WaitInput(int timeoutMs) {
    epoll_event events[2];
    const int n = epoll_wait(m_epollFd, events, 2, timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0) return errno == EINTR ? 0 : kPortGone;  // a broken wait must not spin
    unsigned woke = 0;
    for (int i = 0; i < n; ++i) {
        // Level-triggered, unlike the port: without the drain each later wait would return at
        // once.
        if (events[i].data.fd == m_wakeFd) {
            DrainWake();
            woke |= kPortWoken;
        } else if ((events[i].events & (EPOLLHUP | EPOLLERR)) != 0) {
            woke |= kPortGone;
        } else if ((events[i].events & EPOLLIN) != 0) {
            woke |= kPortInput;
        }
    }
    return woke;
}

unsigned PosixPortWatcher::WaitWritable(int timeoutMs) {
    pollfd fds[2] = {{m_portFd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
    const int n = poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0) return errno == EINTR ? 0 : kPortGone;
    unsigned woke = 0;
    if ((fds[1].revents & POLLIN) != 0) {
        DrainWake();
        woke |= kPortWoken;
    }
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) woke |= kPortGone;
    if ((fds[0].revents & POLLOUT) != 0) woke |= kPortWritable;
    return woke;
}

// The counter keeps the ring until it is read, so a Wake made before a wait still ends that wait.
void PosixPortWatcher::Wake() {
    const uint64_t one = 1;
    // Fails only when the counter is already huge, and then a wake is pending anyway.
    [[maybe_unused]] const ssize_t ignored = write(m_wakeFd, &one, sizeof one);
}

// One read takes the whole count: after three rings it yields 3 and leaves 0, so they end one wait
// together.
void PosixPortWatcher::DrainWake() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t ignored = read(m_wakeFd, &count, sizeof count);
}

}  // namespace platform
