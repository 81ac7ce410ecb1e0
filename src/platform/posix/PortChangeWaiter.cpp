/*
 * Blocks a thread in one poll() over a wake counter, a udev monitor, a folder watch and a
 * descriptor for each listed process it can open. Create sets up the first three, which last as
 * long as the State; Wait opens the process descriptors anew and closes them before it returns. A
 * wake is reported ahead of changes, which then stay queued for the next Wait. Otherwise monitor
 * and folder are drained together, and the caller learns that something changed but not what.
 */
#include "platform/PortChangeWaiter.h"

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

// The descriptor becomes readable when the process ends; on failure the result is -1 with errno
// set.
int OpenProcessFd(long processId) {
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
}

void CloseAll(const std::vector<pollfd>& fds, size_t from) {
    for (size_t i = from; i < fds.size(); ++i) close(fds[i].fd);
}

}  // namespace

// Members start as null or -1, so the destructor can clean up wherever Create stops.
struct PortChangeWaiter::State {
    State() = default;
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    bool OpenMonitor();
    void DrainMonitor();
    void DrainFolder();
    bool DrainWake();

    udev* udevContext = nullptr;
    udev_monitor* monitor = nullptr;
    int folderFd = -1;
    int wakeFd = -1;
};

PortChangeWaiter::PortChangeWaiter(std::unique_ptr<State> state) : m_state(std::move(state)) {}

std::unique_ptr<PortChangeWaiter> PortChangeWaiter::Create(const std::string& simulatorFolder) {
    auto state = std::make_unique<State>();
    state->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wakeFd < 0 || !state->OpenMonitor()) return nullptr;
    state->folderFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (state->folderFd >= 0 &&
        inotify_add_watch(state->folderFd, simulatorFolder.c_str(), kFolderEvents) < 0) {
        close(state->folderFd);
        // poll skips a negative descriptor and DrainFolder returns at once, so -1 simply switches
        // the folder watch off.
        state->folderFd = -1;
    }
    return std::unique_ptr<PortChangeWaiter>(new PortChangeWaiter(std::move(state)));
}

PortChangeWaiter::~PortChangeWaiter() = default;

PortChangeWaiter::State::~State() {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    if (udevContext != nullptr) udev_unref(udevContext);
    if (folderFd >= 0) close(folderFd);
    if (wakeFd >= 0) close(wakeFd);
}

bool PortChangeWaiter::State::OpenMonitor() {
    udevContext = udev_new();
    if (udevContext == nullptr) return false;
    // Events from the device manager come once it has made the device's node and links; where
    // no device manager runs (a container), the kernel's own events are all there is.
    const char* source = access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
    monitor = udev_monitor_new_from_netlink(udevContext, source);
    return monitor != nullptr &&
           udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) >= 0 &&
           udev_monitor_enable_receiving(monitor) >= 0;
}

PortChangeWaiter::Outcome PortChangeWaiter::Wait(const std::vector<long>& processIds) {
    std::vector<pollfd> fds = {{m_state->wakeFd, POLLIN, 0},
                               {udev_monitor_get_fd(m_state->monitor), POLLIN, 0},
                               {m_state->folderFd, POLLIN, 0}};
    // Entries 0 to 2 belong to the State and stay open. With two process ids the list has five
    // entries, and CloseAll closes 3 and 4.
    constexpr size_t kFirstProcess = 3;
    for (long processId : processIds) {
        const int fd = OpenProcessFd(processId);
        // A process that has already ended is a change that happened before the wait.
        if (fd < 0 && errno == ESRCH) {
            CloseAll(fds, kFirstProcess);
            return Outcome::Changed;
        }
        // A process that cannot be opened for another reason is left out, and its end goes
        // unnoticed by this wait.
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    int ready = 0;
    do {
        ready = poll(fds.data(), fds.size(), -1);
    } while (ready < 0 && errno == EINTR);
    // Closing leaves the revents already stored in the array, which are read below.
    CloseAll(fds, kFirstProcess);
    if (ready < 0) return Outcome::Failed;
    if (fds[0].revents != 0 && m_state->DrainWake()) return Outcome::Woken;
    m_state->DrainMonitor();
    m_state->DrainFolder();
    return Outcome::Changed;
}

void PortChangeWaiter::Wake() {
    const uint64_t one = 1;
    // The counter adds up: three calls before a Wait make it 3, and the single read in DrainWake
    // takes it back to 0, so they give one Woken.
    [[maybe_unused]] ssize_t written = write(m_state->wakeFd, &one, sizeof one);
}

bool PortChangeWaiter::State::DrainWake() {
    uint64_t count = 0;
    return read(wakeFd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

void PortChangeWaiter::State::DrainMonitor() {
    // The monitor's socket does not block: each call takes one pending event, or none.
    while (udev_device* device = udev_monitor_receive_device(monitor)) {
        // Each device received carries a reference that must be dropped here.
        udev_device_unref(device);
    }
}

void PortChangeWaiter::State::DrainFolder() {
    if (folderFd < 0) return;
    alignas(inotify_event) char buffer[4096];
    while (read(folderFd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace platform
