#pragma once
// Sleeps until the machine's list of serial ports may have changed. Nothing is polled: the
// waiting thread sleeps until the system reports a change or Wake() rings.
// On Linux: a tty device came or went (the device manager's monitor), the simulators'
// registration folder changed (inotify), or a listed simulator's process ended (a process
// descriptor), all in one poll() with an eventfd that Wake() rings.
// On Windows: the system's device notices (WM_DEVICECHANGE) to a hidden window of the thread
// that calls Wait, pumped there while it waits on an event that Wake() sets.

#include <memory>
#include <string>
#include <vector>

namespace platform {

class PortChangeWaiter {
public:
    enum class Outcome { Changed, Woken, Failed };

    // nullptr when the system's notices of devices or the means to wake cannot be had. A
    // simulator folder that cannot be watched (it does not exist) leaves the rest working.
    static std::unique_ptr<PortChangeWaiter> Create(const std::string& simulatorFolder);
    ~PortChangeWaiter();
    PortChangeWaiter(const PortChangeWaiter&) = delete;
    PortChangeWaiter& operator=(const PortChangeWaiter&) = delete;

    // Returns after a change (all the changes pending then are consumed together), after
    // Wake(), or at once when waiting fails. processIds: processes whose end is a change.
    // Always from the same thread, which may be another than the one that made the waiter.
    Outcome Wait(const std::vector<long>& processIds);
    // Ends the current or the next Wait with Woken; callable from any thread.
    void Wake();

private:
    // What each system needs to wait: defined beside the system's Wait.
    struct State;

    explicit PortChangeWaiter(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

}  // namespace platform
