#include "cli/DialogDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Kernel.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessDialogViewFactory.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "sim/DtuSimulator.h"
#include "sim/SimLine.h"
#include "support/DialogFixture.h"
#include "support/FakeSerialDriver.h"

namespace {

// The driver against a port on which no unit ever answers: it waits for the boot prompt.
class DialogDriverWaitTest : public testing::Test {
protected:
    void SetUp() override {
        platform::InstallWindowSystem(&m_ui);
        platform::InstallDialogViewFactory(&m_viewFactory);
        std::string error;
        m_line = OpenSimPty(error);
        ASSERT_TRUE(m_line) << error;
    }
    void TearDown() override {
        platform::InstallDialogViewFactory(nullptr);
        m_ui.Stop();
        platform::InstallWindowSystem(nullptr);
    }

    cli::DriverSettings Settings(uint32_t configTimeoutMs) {
        cli::DriverSettings settings;
        settings.portText = m_line->Path();
        settings.langId = apptest::kEnglish;
        settings.configTimeoutMs = configTimeoutMs;
        settings.timings = apptest::ShortTimings();
        // How often the driver looks whether the user asked to stop: once per wake-up.
        settings.interrupted = [this] {
            ++m_looks;
            return m_stopAsked.load();
        };
        return settings;
    }

    platform::HeadlessWindowSystem m_ui;
    platform::HeadlessDialogViewFactory m_viewFactory;
    std::unique_ptr<SimLine> m_line;
    std::atomic<int> m_looks{0};
    std::atomic<bool> m_stopAsked{false};
};

TEST_F(DialogDriverWaitTest, SleepsUntilTheTimeOutWithoutLookingOnAClock) {
    cli::DialogDriver driver(Settings(300));
    EXPECT_EQ(driver.OpenAndLoad(), cli::ExitCode::NoConfigMode);
    // The start and the end of the wait, and a wake-up or two from the opening itself; a
    // driver polling every few milliseconds looks dozens of times in 300 ms.
    EXPECT_LE(m_looks.load(), 5);
}

TEST_F(DialogDriverWaitTest, ACtrlCWakesTheWait) {
    cli::DialogDriver driver(Settings(apptest::kLongMs * 10));
    platform::Thread user = platform::Thread::Start([this] {
        while (m_looks.load() == 0)
            platform::SleepMs(1);
        platform::SleepMs(50);
        m_stopAsked = true;
        platform::WakeWaiters();  // what the program's signal watcher does
    });
    EXPECT_EQ(driver.OpenAndLoad(), cli::ExitCode::Interrupted);
    EXPECT_TRUE(user.Join(apptest::kLongMs));
    EXPECT_LE(m_looks.load(), 5);
}

TEST_F(DialogDriverWaitTest, AMessageBoxOfTheDialogIsALineOfItsOwnLog) {
    auto serial = std::make_shared<FakeSerialDriver>();
    serial->FailWatchPortFromCall(2);  // the port opens; its thread cannot watch it
    cli::DriverSettings settings = Settings(300);
    std::mutex logMutex;
    std::string log;
    settings.onLog = [&](const std::string& text) {
        std::lock_guard lock(logMutex);
        log += text;
    };
    settings.serialDriver = serial;
    testing::internal::CaptureStderr();
    {
        cli::DialogDriver driver(settings);
        driver.OpenAndLoad();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::lock_guard lock(logMutex);
    // A line of its own, before or after the dialog's lines on the opening.
    const size_t line = log.find("SetCommMask failed\r\n");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_TRUE(line == 0 || log[line - 1] == '\n') << log;
}

// A unit that announces configuration mode and then answers nothing, on a dialog whose own
// tries of "at" end long before the time-out: the same code as a unit that never announced.
TEST(DialogDriverSilentTest, AUnitThatNeverAnswersHasNoConfigurationModeWhenTheJobGivesUpFirst) {
    platform::HeadlessWindowSystem ui;
    platform::InstallWindowSystem(&ui);
    platform::HeadlessDialogViewFactory views;
    platform::InstallDialogViewFactory(&views);
    SimOptions options = apptest::QuickSimOptions();
    options.faults.silent = true;
    DtuSimulator unit(options);
    ASSERT_TRUE(unit.Start()) << unit.LastError();
    {
        cli::DriverSettings settings;
        settings.portText = unit.PortPath();
        settings.langId = apptest::kEnglish;
        settings.timings = apptest::ShortTimings();
        settings.timings.firstTestTries = 1;
        settings.timings.noEchoTries = 1;
        settings.timings.secondTestTries = 1;
        settings.configTimeoutMs = apptest::kLongMs * 10;
        cli::DialogDriver driver(settings);
        EXPECT_EQ(driver.OpenAndLoad(), cli::ExitCode::NoConfigMode);
        EXPECT_EQ(driver.StageReached(), cli::EntryStage::ConfigMode);
    }
    unit.Stop();
    platform::InstallDialogViewFactory(nullptr);
    ui.Stop();
    platform::InstallWindowSystem(nullptr);
}

}  // namespace
