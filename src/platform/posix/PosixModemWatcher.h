#pragma once
// Waits in TIOCMIWAIT for a change of CTS, DSR, carrier detect or ring. That ioctl blocks
// without a descriptor to wake it, so Cancel interrupts the waiting thread with a signal whose
// handler does nothing (installed once, without restarting the call).

#include <condition_variable>
#include <mutex>

#include <pthread.h>

#include "platform/SerialDriver.h"

namespace platform {

class PosixModemWatcher : public SerialModemWatcher {
public:
    explicit PosixModemWatcher(int portFd);

    bool Wait() override;
    // Returns once a Wait under way has ended.
    void Cancel() override;

private:
    const int m_portFd;
    std::mutex m_mutex;
    std::condition_variable m_left;
    bool m_cancelled = false;
    bool m_waiting = false;
    pthread_t m_waiter{};
};

}  // namespace platform
