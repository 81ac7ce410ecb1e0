// The built-in demo unit: the dialog reads and writes it over the in-memory line exactly as a
// unit on a port, and the serial driver that offers it leaves every other port to the driver
// it wraps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/DialogDriver.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessDialogViewFactory.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "ports/DemoPort.h"
#include "profile/SlotAssignment.h"
#include "sim/DemoSerialDriver.h"
#include "support/DialogFixture.h"
#include "support/FakeSerialDriver.h"

namespace {

std::string ValueOf(const std::vector<profile::ParamRow>& rows, const std::string& name) {
    for (const profile::ParamRow& row : rows) {
        if (row.name == name) return row.value;
    }
    return "(missing)";
}

SimOptions QuickUnit() {
    SimOptions options;
    options.pace = false;
    options.latencyMs = 0;
    return options;
}

class DemoUnitTest : public testing::Test {
protected:
    void SetUp() override {
        platform::InstallWindowSystem(&m_ui);
        platform::InstallDialogViewFactory(&m_viewFactory);
    }
    void TearDown() override {
        platform::InstallDialogViewFactory(nullptr);
        m_ui.Stop();
        platform::InstallWindowSystem(nullptr);
    }

    cli::DriverSettings Settings(const std::string& portText) {
        cli::DriverSettings settings;
        settings.portText = portText;
        settings.langId = apptest::kEnglish;
        settings.timings = apptest::ShortTimings();
        settings.serialDriver = m_demo;
        return settings;
    }

    platform::HeadlessWindowSystem m_ui;
    platform::HeadlessDialogViewFactory m_viewFactory;
    std::shared_ptr<FakeSerialDriver> m_wrapped = std::make_shared<FakeSerialDriver>();
    std::shared_ptr<DemoSerialDriver> m_demo =
        std::make_shared<DemoSerialDriver>(m_wrapped, QuickUnit());
};

// Read, write, and read again after the port was closed: the unit keeps what it was given.
TEST_F(DemoUnitTest, TheDialogReadsAndWritesTheUnitAndItKeepsTheValues) {
    std::vector<profile::SlotAssignment> assignments;
    std::string error;
    ASSERT_TRUE(profile::ParseAssignments({"byte-interval=321"}, assignments, error)) << error;
    {
        cli::DialogDriver driver(Settings("demo"));
        ASSERT_EQ(driver.OpenAndLoad(), cli::ExitCode::Ok) << driver.Error();
        EXPECT_EQ(ValueOf(driver.Params(), "key-value"),
                  m_demo->Unit()->Parameters().keyValue);
        EXPECT_EQ(driver.Save(assignments), cli::ExitCode::Ok) << driver.Error();
        driver.ClosePort();
    }
    EXPECT_EQ(m_demo->Unit()->Parameters().byteIntervalMs, 321);
    cli::DialogDriver again(Settings(std::string(ports::kDemoPortEntry)));
    ASSERT_EQ(again.OpenAndLoad(), cli::ExitCode::Ok) << again.Error();
    EXPECT_EQ(ValueOf(again.Params(), "byte-interval"), "321");
    EXPECT_TRUE(m_wrapped->OpenedPaths().empty()) << "the demo unit needs no port of the machine";
}

TEST(DemoSerialDriver, OtherPortsGoToTheWrappedDriver) {
    auto wrapped = std::make_shared<FakeSerialDriver>();
    DemoSerialDriver demo(wrapped, QuickUnit());
    OpenFailure failure = OpenFailure::Other;
    const platform::SerialPortHandle port = demo.Open("/dev/ttyUSB0", failure);
    ASSERT_NE(port, platform::kNoSerialPort);
    EXPECT_EQ(wrapped->OpenedPaths(), std::vector<std::string>{"/dev/ttyUSB0"});
    EXPECT_EQ(demo.Write(port, "at\r", 3), 3);
    EXPECT_EQ(wrapped->Written(), "at\r");
    demo.Close(port);
    EXPECT_EQ(wrapped->Closes(), 1);
    EXPECT_EQ(demo.Unit(), nullptr) << "the unit starts only when it is opened";
}

// One opening at a time, as an exclusive port; a handle of a closed opening reaches nothing.
TEST(DemoSerialDriver, TheLineIsExclusiveAndAClosedHandleIsDead) {
    DemoSerialDriver demo(std::make_shared<FakeSerialDriver>(), QuickUnit());
    OpenFailure failure = OpenFailure::Other;
    const std::string path(ports::kDemoDevicePath);
    const platform::SerialPortHandle first = demo.Open(path, failure);
    ASSERT_NE(first, platform::kNoSerialPort);
    EXPECT_EQ(demo.Open(path, failure), platform::kNoSerialPort);
    EXPECT_EQ(failure, OpenFailure::Busy);
    auto watcher = demo.WatchPort(first);
    ASSERT_TRUE(watcher);
    demo.Close(first);
    EXPECT_NE(watcher->WaitInput(apptest::kLongMs) & platform::kPortGone, 0u);
    EXPECT_EQ(demo.Write(first, "s", 1), -1);

    const platform::SerialPortHandle second = demo.Open(path, failure);
    ASSERT_NE(second, platform::kNoSerialPort);
    EXPECT_NE(second, first);
    uint32_t count = 0;
    EXPECT_FALSE(demo.InputCount(first, count));
    EXPECT_TRUE(demo.InputCount(second, count));
    demo.Close(second);
}

// The boot prompt arrives as new input once; unread, it is not reported again, and a wake
// ends a wait at once.
TEST(DemoSerialDriver, InputIsReportedOnceAsItArrives) {
    SimOptions options = QuickUnit();
    options.bootWindowMs = 60000;  // the prompt waits: nothing more comes
    DemoSerialDriver demo(std::make_shared<FakeSerialDriver>(), options);
    OpenFailure failure = OpenFailure::Other;
    const platform::SerialPortHandle port = demo.Open(std::string(ports::kDemoDevicePath), failure);
    ASSERT_NE(port, platform::kNoSerialPort);
    auto watcher = demo.WatchPort(port);
    ASSERT_TRUE(watcher);
    uint32_t queued = 0;
    ASSERT_TRUE(apptest::WaitUntil([&] {
        return (watcher->WaitInput(100) & platform::kPortInput) != 0 &&
               demo.InputCount(port, queued) && queued > 0;
    }));
    // Drain the boot text as it comes; then nothing new arrives.
    std::string got;
    char buffer[256];
    while (watcher->WaitInput(200) & platform::kPortInput) {
        long n = 0;
        while ((n = demo.Read(port, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    }
    long n = 0;
    while ((n = demo.Read(port, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(watcher->WaitInput(50), 0u);
    watcher->Wake();
    EXPECT_EQ(watcher->WaitInput(apptest::kLongMs), platform::kPortWoken);
    demo.Close(port);
}

}  // namespace
