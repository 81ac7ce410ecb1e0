#include "platform/posix/PortChangeWaiter.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

namespace {

// Registrations are written under a temporary name and renamed into place; removing one and
// writing one are what matter.
constexpr uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_DELETE_SELF;

int OpenProcessFd(long processId) {
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
}

void CloseAll(const std::vector<pollfd>& fds, size_t from) {
    for (size_t i = from; i < fds.size(); ++i) close(fds[i].fd);
}

}  // namespace

std::unique_ptr<PortChangeWaiter> PortChangeWaiter::Create(const std::string& simulatorFolder) {
    std::unique_ptr<PortChangeWaiter> waiter(new PortChangeWaiter());
    waiter->m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (waiter->m_wakeFd < 0 || !waiter->OpenMonitor()) return nullptr;
    waiter->m_folderFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (waiter->m_folderFd >= 0 &&
        inotify_add_watch(waiter->m_folderFd, simulatorFolder.c_str(), kFolderEvents) < 0) {
        close(waiter->m_folderFd);
        waiter->m_folderFd = -1;
    }
    return waiter;
}

PortChangeWaiter::~PortChangeWaiter() {
    if (m_monitor != nullptr) udev_monitor_unref(m_monitor);
    if (m_udev != nullptr) udev_unref(m_udev);
    if (m_folderFd >= 0) close(m_folderFd);
    if (m_wakeFd >= 0) close(m_wakeFd);
}

bool PortChangeWaiter::OpenMonitor() {
    m_udev = udev_new();
    if (m_udev == nullptr) return false;
    // Events from the device manager come once it has made the device's node and links; where
    // no device manager runs (a container), the kernel's own events are all there is.
    const char* source = access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
    m_monitor = udev_monitor_new_from_netlink(m_udev, source);
    return m_monitor != nullptr &&
           udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) >= 0 &&
           udev_monitor_enable_receiving(m_monitor) >= 0;
}

PortChangeWaiter::Outcome PortChangeWaiter::Wait(const std::vector<long>& processIds) {
    std::vector<pollfd> fds = {{m_wakeFd, POLLIN, 0},
                               {udev_monitor_get_fd(m_monitor), POLLIN, 0},
                               {m_folderFd, POLLIN, 0}};
    constexpr size_t kFirstProcess = 3;
    for (long processId : processIds) {
        const int fd = OpenProcessFd(processId);
        // A process that has already ended is a change that happened before the wait.
        if (fd < 0 && errno == ESRCH) {
            CloseAll(fds, kFirstProcess);
            return Outcome::Changed;
        }
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    int ready = 0;
    do {
        ready = poll(fds.data(), fds.size(), -1);
    } while (ready < 0 && errno == EINTR);
    CloseAll(fds, kFirstProcess);
    if (ready < 0) return Outcome::Failed;
    if (fds[0].revents != 0 && DrainWake()) return Outcome::Woken;
    DrainMonitor();
    DrainFolder();
    return Outcome::Changed;
}

void PortChangeWaiter::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(m_wakeFd, &one, sizeof one);
}

bool PortChangeWaiter::DrainWake() {
    uint64_t count = 0;
    return read(m_wakeFd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

void PortChangeWaiter::DrainMonitor() {
    // The monitor's socket does not block: each call takes one pending event, or none.
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        udev_device_unref(device);
    }
}

void PortChangeWaiter::DrainFolder() {
    if (m_folderFd < 0) return;
    alignas(inotify_event) char buffer[4096];
    while (read(m_folderFd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace platform
