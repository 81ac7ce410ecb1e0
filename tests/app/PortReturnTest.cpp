// A unit with its own USB port: its port goes away when it is switched off and comes back when
// it is switched on. While its boot prompt is awaited the dialog waits for the port and opens
// it again when it is back; after that a port that goes away is the device gone.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ports/PortWatcher.h"
#include "ports/SimulatorRegistry.h"
#include "support/DialogFixture.h"
#include "support/FakeSerialDriver.h"
#include "texts/Texts.h"

namespace fs = std::filesystem;

namespace apptest {
namespace {

// Links and registers the simulated unit's port as the simulator program does, so that the
// machine's port list (a watcher over a folder of this test's own) shows it come and go.
class RegisteredPort : public SimObserver {
public:
    explicit RegisteredPort(const ports::PortRoots& roots)
        : m_registry(roots), m_link(roots.runtime + "/dtu0") {}
    const std::string& Link() const { return m_link; }
    void Follow(const std::string& path) {
        std::lock_guard lock(m_mutex);
        Place(path);
    }
    void OnPortChanged(const std::string& path) override {
        std::lock_guard lock(m_mutex);
        Place(path);
    }

private:
    void Place(const std::string& path) {
        std::error_code error;
        fs::remove(m_link, error);
        if (path.empty()) {
            m_registry.Unregister("unit");
            return;
        }
        fs::create_symlink(path, m_link, error);
        m_registry.Register("unit", path, "Simulated DTU", m_link);
    }

    std::mutex m_mutex;
    ports::SimulatorRegistry m_registry;
    std::string m_link;
};

class PortReturnTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        std::string pattern = (fs::temp_directory_path() / "return-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_roots.dev = pattern;
        m_roots.runtime = pattern;
        m_port = std::make_unique<RegisteredPort>(m_roots);
        UsePortReturnSource([roots = m_roots] { return std::make_unique<ports::PortWatcher>(roots); });
    }
    void TearDown() override {
        DialogFixture::TearDown();
        std::error_code error;
        fs::remove_all(m_roots.runtime, error);
    }

    // A unit whose port follows its power, off for offTimeMs at a power cycle. No boot key
    // goes out on the dialog's timer: the unit keeps waiting in its boot window until a key
    // comes some other way.
    bool StartUnitAndOpen(uint32_t offTimeMs) {
        SimOptions options = QuickSimOptions();
        options.portFollowsPower = true;
        options.offTimeMs = offTimeMs;
        JobTimings timings = ShortTimings();
        timings.bootKeyPeriodMs = 600000;
        if (!StartDialog(kEnglish, timings) || !StartSimulator(options, m_port.get())) return false;
        m_port->Follow(SimPath());
        return ClickOpen(m_port->Link()) && WaitForLog("waitting for repower");
    }

    ports::PortRoots m_roots;
    std::unique_ptr<RegisteredPort> m_port;
};

// Switched off and on while its boot prompt is awaited: the dialog says so, waits, opens the
// port again as soon as it is back and sends a boot key at once (the timer would send none),
// and the form is filled without a touch.
TEST_F(PortReturnTest, AUnitSwitchedOffDuringTheBootWaitIsOpenedAgainAndEntered) {
    ASSERT_TRUE(StartUnitAndOpen(300));
    EXPECT_EQ(sim().Received(), "");
    sim().PowerCycle();
    ASSERT_TRUE(WaitForLog("Access Point Name:")) << Log();
    ASSERT_TRUE(WaitIdle());
    const std::string log = Log();
    const size_t away = log.find("The DTU went away (" + m_port->Link() +
                                 "); waiting for it to come back...\r\n");
    ASSERT_NE(away, std::string::npos) << log;
    EXPECT_NE(log.find("Port(" + m_port->Link() + ")Opened", away), std::string::npos) << log;
    EXPECT_EQ(log.find("Device disconnected"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "Enter configure status sucessfully"), 1u) << log;
    EXPECT_EQ(sim().PowerState(), SimPowerState::Configuring);
    EXPECT_EQ(user().Text(IDC_BUTTON_OPEN), "Close COM");
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "3");
}

// The wait holds the buttons grey and the open button closes; closing ends the wait, and the
// port that comes back afterwards is left alone.
TEST_F(PortReturnTest, ClosingThePortWhileTheUnitIsAwayEndsTheWait) {
    ASSERT_TRUE(StartUnitAndOpen(1500));
    sim().PowerCycle();
    ASSERT_TRUE(WaitForLog("waiting for it to come back")) << Log();
    EXPECT_TRUE(dialog().IsJobRunning());
    EXPECT_FALSE(user().IsEnabled(IDOK));
    EXPECT_EQ(user().Text(IDC_BUTTON_OPEN), "Close COM");
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(user().Text(IDC_BUTTON_OPEN), "Open COM");
    ASSERT_TRUE(sim().WaitForState(SimPowerState::Booting, kLongMs));
    ASSERT_TRUE(WaitUntil([&] { return !sim().PortPath().empty(); }));
    // Nothing reopens it: no host comes, and no key reaches the unit.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sim().Received(), "");
    const std::string log = Log();
    EXPECT_EQ(Count(log, ")Opened"), 1u) << log;
    EXPECT_NE(log.find(">>> COM Closed \r\n"), std::string::npos) << log;
}

// Once the unit is in configuration mode, its port going away is the device gone, and the port
// that comes back is not opened again.
TEST_F(PortReturnTest, APortThatGoesAwayAfterTheEntryIsTheDeviceGone) {
    SimOptions options = QuickSimOptions();
    options.portFollowsPower = true;
    options.offTimeMs = 300;
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(StartSimulator(options, m_port.get()));
    m_port->Follow(SimPath());
    ASSERT_TRUE(ClickOpen(m_port->Link()));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(Log().find("Access Point Name:"), std::string::npos) << Log();
    sim().PowerCycle();
    ASSERT_TRUE(WaitForLog("Device disconnected, please close the port\r\n")) << Log();
    ASSERT_TRUE(sim().WaitForState(SimPowerState::Booting, kLongMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string log = Log();
    EXPECT_EQ(log.find("went away"), std::string::npos) << log;
    EXPECT_EQ(Count(log, ")Opened"), 1u) << log;
    EXPECT_EQ(sim().PowerState(), SimPowerState::Booting) << "no key reached the new port";
}


// The lists of ports as the test tells them, to whichever watch is following (each following
// makes a source of its own); each list comes from a thread of its own, as a watcher's.
class ScriptedPorts {
public:
    ports::PortReturnWatch::SourceFactory Factory() {
        return [this] { return std::make_unique<Source>(*this); };
    }
    void Report(const std::vector<ports::PortInfo>& ports) {
        std::thread([&] {
            std::lock_guard lock(m_mutex);
            if (m_listener) m_listener(ports);
        }).join();
    }

private:
    class Source : public ports::PortListSource {
    public:
        explicit Source(ScriptedPorts& owner) : m_owner(owner) {}
        bool Start(Listener listener) override {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_listener = std::move(listener);
            return true;
        }
        void Stop() override {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_listener = nullptr;
        }

    private:
        ScriptedPorts& m_owner;
    };

    std::mutex m_mutex;  // guards m_listener; held while it runs
    ports::PortListSource::Listener m_listener;
};

// A list that still shows the port (made before its going was seen, or while the device is
// still being set up) is tried: the port does not open, and the wait goes on until a later
// list shows it and it opens. The boot key goes out at once then, not a timer's period later.
TEST_F(PortReturnTest, APortListedButNotThereIsTriedAgainAtTheNextList) {
    ScriptedPorts lists;
    UsePortReturnSource(lists.Factory());
    auto driver = std::make_shared<FakeSerialDriver>();
    JobTimings timings = ShortTimings();
    timings.bootKeyPeriodMs = 600000;
    ASSERT_TRUE(StartDialogOn(driver, timings));
    ASSERT_TRUE(ClickOpen("COM3"));
    ASSERT_TRUE(driver->WaitForInputWaits(1));
    const std::string device = driver->OpenedPaths().at(0);
    driver->FailOpens(OpenFailure::NotPresent);
    driver->Vanish();
    ASSERT_TRUE(WaitForLog("The DTU went away (COM3); waiting for it to come back...\r\n"));
    ports::PortInfo listed;
    listed.path = device;
    lists.Report({listed});
    ASSERT_TRUE(WaitUntil([&] { return driver->OpenedPaths().size() == 2u; }));
    EXPECT_TRUE(dialog().IsJobRunning());
    EXPECT_EQ(user().Text(IDC_BUTTON_OPEN), "Close COM");
    EXPECT_EQ(Count(Log(), ")Opened"), 1u) << Log();

    driver->FailOpens(OpenFailure::None);
    driver->Reappear();
    lists.Report({listed});
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "Port(COM3)Opened") == 2u; })) << Log();
    EXPECT_EQ(driver->OpenedPaths(), (std::vector<std::string>{device, device, device}));
    EXPECT_TRUE(WaitUntil([&] { return driver->Written() == "s"; })) << driver->Written();
    EXPECT_TRUE(dialog().IsJobRunning()) << "the unit's announcement is awaited again";
}

}  // namespace
}  // namespace apptest
