#pragma once
// Waits on one terminal descriptor: edge-triggered epoll for new input, poll for room to
// write, and an eventfd that other threads ring to end a wait.

#include "platform/SerialDriver.h"

namespace platform {

class PosixPortWatcher : public SerialPortWatcher {
public:
    // nullptr when the descriptors for waiting cannot be made.
    static std::unique_ptr<PosixPortWatcher> Create(int portFd);
    ~PosixPortWatcher() override;
    PosixPortWatcher(const PosixPortWatcher&) = delete;
    PosixPortWatcher& operator=(const PosixPortWatcher&) = delete;

    unsigned WaitInput(int timeoutMs) override;
    unsigned WaitWritable(int timeoutMs) override;
    void Wake() override;

private:
    PosixPortWatcher(int portFd, int epollFd, int wakeFd);
    void DrainWake();

    const int m_portFd;
    const int m_epollFd;
    const int m_wakeFd;
};

}  // namespace platform
