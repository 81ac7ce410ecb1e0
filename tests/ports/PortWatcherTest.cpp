#include "ports/PortWatcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "ports/SimulatorRegistry.h"
#include "ports/UdevTestbed.h"

namespace fs = std::filesystem;
using ports::PortInfo;

namespace {

// The lists a watcher reported, in order, for the test thread to take one by one.
class ReportedLists {
public:
    void Add(const std::vector<PortInfo>& ports) {
        std::lock_guard lock(m_mutex);
        m_lists.push_back(ports);
        m_changed.notify_all();
    }
    // The next list reported; nullopt when none comes within a generous bound.
    std::optional<std::vector<PortInfo>> Next() {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return !m_lists.empty(); })) {
            return std::nullopt;
        }
        std::vector<PortInfo> next = std::move(m_lists.front());
        m_lists.pop_front();
        return next;
    }
    size_t Pending() {
        std::lock_guard lock(m_mutex);
        return m_lists.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<PortInfo>> m_lists;
};

// The paths of a reported list; a list that never came reads as such, never as an empty one.
std::vector<std::string> Paths(const std::optional<std::vector<PortInfo>>& ports) {
    if (!ports) return {"(no list reported)"};
    std::vector<std::string> paths;
    for (const PortInfo& port : *ports) paths.push_back(port.path);
    return paths;
}

class PortWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "watch-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        roots.dev = (m_root / "dev").string();
        roots.runtime = (m_root / "run").string();
        fs::create_directories(roots.dev);
        fs::create_directories(roots.runtime);
        fs::permissions(roots.runtime, fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(fs::path(roots.dev) / "pts7") << "";
    }
    void TearDown() override {
        watcher.reset();
        fs::remove_all(m_root);
    }
    void StartWatching() {
        watcher = std::make_unique<ports::PortWatcher>(roots);
        ASSERT_TRUE(watcher->Start([this](const std::vector<PortInfo>& ports) { lists.Add(ports); }));
    }
    // A registration as a simulator writes it, for the process given.
    void RegisterSimulator(const std::string& name, pid_t processId) {
        const fs::path temporary = fs::path(roots.runtime) / ("." + name + ".tmp");
        std::ofstream(temporary) << roots.dev << "/pts7\nSimulated DTU\n" << processId << "\n";
        fs::rename(temporary, fs::path(roots.runtime) / (name + ".port"));
    }

    UdevTestbed udev;
    fs::path m_root;
    ports::PortRoots roots;
    ReportedLists lists;
    std::unique_ptr<ports::PortWatcher> watcher;
};

TEST_F(PortWatcherTest, FollowsAUsbAdapterPluggedInAndOut) {
    udev.AddPlatformTty("ttyS0", "4");
    StartWatching();
    EXPECT_EQ(Paths(lists.Next()), std::vector<std::string>{"/dev/ttyS0"});

    const std::string adapter = udev.PlugUsbAdapter("ttyUSB0", "1-2", "A10K3Z");
    const auto plugged = lists.Next();
    EXPECT_EQ(Paths(plugged), (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyS0"}));
    ASSERT_TRUE(plugged.has_value());
    EXPECT_EQ(plugged->front().serialNumber, "A10K3Z");

    udev.Unplug(adapter);
    EXPECT_EQ(Paths(lists.Next()), std::vector<std::string>{"/dev/ttyS0"});
}

TEST_F(PortWatcherTest, FollowsASimulatorRegisteringAndLeaving) {
    StartWatching();
    EXPECT_EQ(Paths(lists.Next()), std::vector<std::string>{});

    RegisterSimulator("dtusim-1", getpid());
    EXPECT_EQ(Paths(lists.Next()), std::vector<std::string>{roots.dev + "/pts7"});

    ports::SimulatorRegistry(roots).Unregister("dtusim-1");
    EXPECT_EQ(Paths(lists.Next()), std::vector<std::string>{});
}

// A child process that waits to be killed; killed and reaped at the latest when the test ends.
struct SleepingChild {
    SleepingChild() : pid(fork()) {
        if (pid == 0) {
            pause();
            _exit(0);
        }
    }
    ~SleepingChild() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    const pid_t pid;
};

TEST_F(PortWatcherTest, DropsASimulatorKilledWithoutUnregistering) {
    SleepingChild child;
    const pid_t simulator = child.pid;
    ASSERT_GT(simulator, 0);
    RegisterSimulator("dtusim-2", simulator);
    StartWatching();
    EXPECT_EQ(Paths(lists.Next()), std::vector<std::string>{roots.dev + "/pts7"});

    // Not reaped yet: the ended process stays a zombie, which is no running simulator.
    kill(simulator, SIGKILL);
    EXPECT_EQ(Paths(lists.Next()), std::vector<std::string>{});
}

TEST_F(PortWatcherTest, EventsThatChangeNoPortReportNothing) {
    StartWatching();
    EXPECT_EQ(Paths(lists.Next()), std::vector<std::string>{});
    // A file that is no registration, then a virtual terminal: the list stays the same.
    std::ofstream(fs::path(roots.runtime) / "notes.txt") << "x";
    const std::string terminal = udev.Add("tty", "tty5", "", {}, {{"DEVNAME", "/dev/tty5"}});
    udev.Unplug(terminal);
    RegisterSimulator("dtusim-3", getpid());  // the next real change
    EXPECT_EQ(Paths(lists.Next()), std::vector<std::string>{roots.dev + "/pts7"});
    EXPECT_EQ(lists.Pending(), 0u);
}

TEST_F(PortWatcherTest, StopEndsTheWatchAndASecondStartIsRefused) {
    StartWatching();
    EXPECT_FALSE(watcher->Start([](const std::vector<PortInfo>&) {}));
    watcher->Stop();
    const size_t before = lists.Pending();
    RegisterSimulator("dtusim-4", getpid());
    watcher->Stop();  // a second Stop is harmless
    EXPECT_EQ(lists.Pending(), before);
}

}  // namespace
