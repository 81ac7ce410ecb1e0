#pragma once
// Follows the machine's serial ports while a program runs: reports the whole list at once and
// again each time a device or a simulator comes or goes. Its thread sleeps until the system
// reports a change (see platform::PortChangeWaiter); nothing is polled.

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ports/PortInfo.h"
#include "ports/PortListSource.h"
#include "ports/PortRoots.h"

namespace platform {
class PortChangeWaiter;
}

namespace ports {

class PortWatcher final : public PortListSource {
public:
    explicit PortWatcher(PortRoots roots = {});
    ~PortWatcher() override;  // stops
    PortWatcher(const PortWatcher&) = delete;
    PortWatcher& operator=(const PortWatcher&) = delete;

    // Calls listener on the watcher's own thread: once at once with the present list, then
    // with the whole new list after each change. Where the system cannot report changes (no
    // device monitor), the present list is all it reports. False for a second Start while
    // running.
    bool Start(Listener listener) override;
    // Returns when no call of the listener runs any more. Not from within the listener.
    void Stop() override;

private:
    void Run(Listener listener);

    PortRoots m_roots;
    std::unique_ptr<platform::PortChangeWaiter> m_waiter;
    std::thread m_thread;
};

}  // namespace ports
