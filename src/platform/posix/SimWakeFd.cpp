#include "platform/posix/SimWakeFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

SimWakeFd::SimWakeFd() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SimWakeFd::~SimWakeFd() {
    if (m_fd >= 0) close(m_fd);
}

void SimWakeFd::Wake() {
    const uint64_t one = 1;
    // A full counter already means "wake"; nothing else can go wrong here.
    [[maybe_unused]] ssize_t written = write(m_fd, &one, sizeof one);
}

void SimWakeFd::Drain() {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(m_fd, &count, sizeof count);
}
