#pragma once
// Sleeps until the machine's list of serial ports may have changed: a tty device came or went
// (the device manager's monitor), the simulators' registration folder changed (inotify), or a
// listed simulator's process ended (a process descriptor). Nothing is polled: the thread sleeps
// in one poll() over these descriptors and an eventfd that Wake() rings.

#include <memory>
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace platform {

class PortChangeWaiter {
public:
    enum class Outcome { Changed, Woken, Failed };

    // nullptr when neither the device monitor nor the wake descriptor can be made. A folder
    // that cannot be watched (it does not exist) leaves the device monitor working.
    static std::unique_ptr<PortChangeWaiter> Create(const std::string& simulatorFolder);
    ~PortChangeWaiter();
    PortChangeWaiter(const PortChangeWaiter&) = delete;
    PortChangeWaiter& operator=(const PortChangeWaiter&) = delete;

    // Returns after a change (all the changes pending then are consumed together), after
    // Wake(), or at once when waiting fails. processIds: processes whose end is a change.
    Outcome Wait(const std::vector<long>& processIds);
    // Ends the current or the next Wait with Woken; callable from any thread.
    void Wake();

private:
    PortChangeWaiter() = default;
    bool OpenMonitor();
    void DrainMonitor();
    void DrainFolder();
    bool DrainWake();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_folderFd = -1;
    int m_wakeFd = -1;
};

}  // namespace platform
