#pragma once
// Follows the machine's serial ports while a program runs: reports the whole list at once and
// again each time a device or a simulator comes or goes. Its thread sleeps until the system
// reports a change (see platform::PortChangeWaiter); nothing is polled.

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ports/PortInfo.h"
#include "ports/PortRoots.h"

namespace platform {
class PortChangeWaiter;
}

namespace ports {

class PortWatcher {
public:
    using Listener = std::function<void(const std::vector<PortInfo>& ports)>;

    explicit PortWatcher(PortRoots roots = {});
    ~PortWatcher();  // stops
    PortWatcher(const PortWatcher&) = delete;
    PortWatcher& operator=(const PortWatcher&) = delete;

    // Calls listener on the watcher's own thread: once at once with the present list, then
    // with the whole new list after each change. False when watching cannot start (the
    // listener is then called never); a second Start while running is refused too.
    bool Start(Listener listener);
    // Returns when no call of the listener runs any more. Not from within the listener.
    void Stop();

private:
    void Run(Listener listener);

    PortRoots m_roots;
    std::unique_ptr<platform::PortChangeWaiter> m_waiter;
    std::thread m_thread;
};

}  // namespace ports
