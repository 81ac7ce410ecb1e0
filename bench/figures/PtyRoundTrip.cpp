/*
 * Times single bytes sent from the master side of a pseudo-terminal to an echoing thread on the
 * slave side and back, and returns the median. The calling thread waits for each answer with poll,
 * the echoing thread for input with epoll. They share the stop flag, and both descriptors stay
 * open until the thread is joined.
 */
#include "figures/PtyRoundTrip.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "figures/ProcessUsage.h"

namespace {

constexpr int kWaitMs = 1000;       // a round trip that takes longer is lost, not waited for
constexpr useconds_t kGapUs = 100;  // between round trips, as between a unit's answers

// The other side: answers each byte with one byte until stop is set and a byte wakes it.
void Echo(int fd, const std::atomic<bool>& stop) {
    const int epollFd = epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    // Edge-triggered: only new input wakes the thread, so the loop below reads until the
    // non-blocking read fails; a byte left behind would raise no event of its own.
    event.events = EPOLLIN | EPOLLET;
    event.data.fd = fd;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
    char buffer[64];
    while (!stop) {
        epoll_event woke{};
        if (epoll_wait(epollFd, &woke, 1, kWaitMs) <= 0) continue;
        while (read(fd, buffer, sizeof buffer) > 0) {
            if (!stop && write(fd, "y", 1) != 1) break;
        }
    }
    close(epollFd);
}

}  // namespace

uint64_t PtyRoundTripP50Us(size_t rounds) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0) close(master);
        return 0;
    }
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios raw{};
    if (slave < 0 || tcgetattr(slave, &raw) != 0) {
        if (slave >= 0) close(slave);
        close(master);
        return 0;
    }
    // Without raw mode the terminal would hold the byte back until a line end and echo it to the
    // master as a false answer.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::atomic<bool> stop{false};
    std::thread echo([&] { Echo(slave, stop); });
    std::vector<uint64_t> trips;
    char buffer[64];
    for (size_t i = 0; i < rounds; ++i) {
        const uint64_t startUs = MonotonicUs();
        if (write(master, "x", 1) != 1) break;
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, kWaitMs) != 1 || read(master, buffer, sizeof buffer) <= 0) continue;
        trips.push_back(MonotonicUs() - startUs);
        usleep(kGapUs);
    }
    stop = true;
    // Written after stop is set, this byte ends epoll_wait at once instead of after up to kWaitMs.
    [[maybe_unused]] const ssize_t woken = write(master, "q", 1);
    echo.join();
    close(slave);
    close(master);
    if (trips.empty()) return 0;
    // Only the middle element needs its sorted place: index 500 of 1000 trips.
    std::nth_element(trips.begin(), trips.begin() + static_cast<std::ptrdiff_t>(trips.size() / 2),
                     trips.end());
    return trips[trips.size() / 2];
}
