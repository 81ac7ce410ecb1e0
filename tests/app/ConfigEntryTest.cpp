// Opening the port and bringing a simulated device into configuration mode, end to end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "texts/Texts.h"
#include "serial/CSerial.h"
#include "support/DialogFixture.h"
#include "support/FakeSerialDriver.h"

namespace apptest {
namespace {

class ConfigEntryTest : public DialogFixture {
protected:
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    // What the device received, without the boot keys sent before the first command.
    std::string CommandsReceived() {
        const std::string received = sim().Received();
        return received.substr(received.find_first_not_of('s'));
    }
    // Waits until the log and what the device received stay unchanged for a while: nothing
    // acts any more.
    bool Settles() {
        std::string log = Log();
        std::string received = sim().Received();
        for (int round = 0; round < 3; ++round) {
            platform::SleepMs(200);
            if (Log() != log || sim().Received() != received) return false;
        }
        return true;
    }
    // Opens the port on a unit with these faults and waits until it has received reached.
    bool OpenAndWaitFor(const SimFaults& faults, const std::string& reached,
                        const JobTimings& timings = ShortTimings()) {
        SimOptions options = QuickSimOptions();
        options.faults = faults;
        return StartDialog(kEnglish, timings) && StartSimulator(options) && ClickOpen() &&
               WaitUntil([&] { return sim().Received().find(reached) != std::string::npos; });
    }
    // Opens the port on a unit that never answers and waits until the entry job sent its
    // first AT test, where the job now hangs until its time-out.
    bool OpenOnSilentUnit(const JobTimings& timings = ShortTimings()) {
        SimFaults silent;
        silent.silent = true;
        return OpenAndWaitFor(silent, "at\r", timings);
    }
    // Opens the port on a unit that booted long ago and so ignores the boot key, and waits
    // until it has received keys of them: the entry job then waits for ever.
    bool OpenOnWorkingUnit(size_t keys) {
        SimOptions options = QuickSimOptions();
        options.powerOn = SimPowerOn::Start;
        options.bootWindowMs = 0;
        return StartDialog() && StartSimulator(options) &&
               sim().WaitForState(SimPowerState::Working, kLongMs) && ClickOpen() &&
               WaitUntil([&] { return sim().Received().size() >= keys; });
    }
};

struct RoadCase {
    uint16_t langId;
    std::string opened;  // format, %s the port text
    std::string entered;
    std::string closeCaption;
};

TEST_F(ConfigEntryTest, TypicalRoadFillsTheFormInBothLanguages) {
    const RoadCase cases[] = {
        {kEnglish, "Port(%s)Opened，please repower device\r\nwaitting for repower...\r\n",
         "          Enter configure status sucessfully\r\nTest AT\r\nTest AT sucessfully\r\n"
         "loading ...\r\n\r\n\r\n",
         "Close COM"},
        {kChinese, "串口(%s)已打开，请重新上电设备\r\n正在等待设备上电后进入配置状态...\r\n",
         "          成功进入配置状态\r\n测试AT\r\n测试AT成功\r\n正在装载设备的配置参数 "
         "...\r\n\r\n\r\n",
         "关闭串口"},
    };
    for (const RoadCase& c : cases) {
        SCOPED_TRACE(c.langId);
        ASSERT_TRUE(StartDialog(c.langId));
        ASSERT_TRUE(StartSimulator());
        ASSERT_TRUE(OpenPortAndEnterConfig()) << Log();

        std::string opened = c.opened;
        opened.replace(opened.find("%s"), 2, SimPath());
        const std::string log = Log();
        ASSERT_EQ(log.substr(0, opened.size() + c.entered.size()), opened + c.entered);
        // Then the report as collected, and its line end.
        const std::string report = log.substr(opened.size() + c.entered.size());
        EXPECT_NE(report.find("Access Point Name:"), std::string::npos);
        EXPECT_EQ(report.substr(report.size() - 6), "OK\r\n\r\n");

        EXPECT_EQ(CommandsReceived(), "at\rat+noecho\rat\rat+show\r");
        EXPECT_FALSE(sim().EchoOn());
        const SimParameters p = sim().Parameters();
        EXPECT_EQ(user().Text(IDC_EDIT_RETRY), std::to_string(p.retryTimes));
        EXPECT_EQ(user().Text(IDC_EDIT_BYTEINTERVAL), std::to_string(p.byteIntervalMs));
        EXPECT_EQ(user().Text(IDC_COMBO_BAUD), std::to_string(p.baudRate));
        EXPECT_EQ(user().Text(IDC_COMBO_WORKMODE), p.workMode);
        EXPECT_EQ(user().Text(IDC_COMBO_SERMODE), p.serialMode);
        EXPECT_EQ(user().CurSel(IDC_COMBO_DEBUGLEVEL), p.debugLevel);
        EXPECT_EQ(user().Check(IDC_CHECK_HEXSMS), p.hexSms);
        EXPECT_EQ(user().IsEnabled(IDC_CHECK_ENCODEHEX), p.hexSms != 0);
        EXPECT_EQ(user().CurSel(IDC_COMBO_KEYREAD), p.keyEnable);
        EXPECT_EQ(user().Text(IDC_EDIT_KEYVALUE), p.keyValue);
        EXPECT_EQ(std::string(g_ParamTable[PARAM_RETRY].value), std::to_string(p.retryTimes));
        EXPECT_EQ(user().Text(IDC_BUTTON_OPEN), c.closeCaption);

        user().Click(IDC_BUTTON_OPEN);
        EXPECT_EQ(Log().substr(log.size()), ">>> COM Closed \r\n");
        DestroyDialog();
        std::memset(g_ParamTable, 0, sizeof g_ParamTable);
    }
}

struct OpenFailureCase {
    std::string portText;
    std::string help;  // the line after the failure line
};

TEST_F(ConfigEntryTest, OpenFailureLogsWhyAndKeepsTheCaption) {
    const OpenFailureCase cases[] = {
        {"", ""},
        {"COM", ""},
        {"COM0", ""},
        {"COMx5", ""},
        {"/nonexistent/ttyQ0", "/nonexistent/ttyQ0: The port does not exist\r\n"},
        {"COM999", "COM999 → /dev/ttyS998: The port does not exist\r\n"},
    };
    ASSERT_TRUE(StartDialog());
    for (const OpenFailureCase& c : cases) {
        SCOPED_TRACE(c.portText);
        user().Click(IDC_BUTTON_CLEAR);
        ASSERT_TRUE(ClickOpen(c.portText));
        EXPECT_EQ(Log(), ">>>Open COM failed,pls check COM...\r\n" + c.help);
        EXPECT_EQ(user().Text(IDC_BUTTON_OPEN), "Open");
        EXPECT_FALSE(dialog().IsJobRunning());
    }

    // A port that another program holds (here another port object) names the likely culprit.
    ASSERT_TRUE(StartSimulator());
    CSerial holder;
    ASSERT_TRUE(holder.Open(sim().PortPath(), 115200, 8, NOPARITY, ONESTOPBIT));
    user().Click(IDC_BUTTON_CLEAR);
    ASSERT_TRUE(ClickOpen(sim().PortPath()));
    EXPECT_EQ(Log(),
              ">>>Open COM failed,pls check COM...\r\n" + sim().PortPath() +
                  ": The port is held by another program (for instance ModemManager)\r\n");
    EXPECT_FALSE(dialog().IsJobRunning());
}

TEST_F(ConfigEntryTest, APortRefusedForLackOfDescriptorsNamesTheLimit) {
    auto driver = std::make_shared<FakeSerialDriver>();
    driver->FailOpens(OpenFailure::TooManyOpenFiles);
    ASSERT_TRUE(StartDialogOn(driver));
    ASSERT_TRUE(ClickOpen("COM3"));
    EXPECT_EQ(Log(), ">>>Open COM failed,pls check COM...\r\nCOM3 → /dev/ttyS2: too many open "
                     "files (ulimit -n)\r\n");
}

TEST_F(ConfigEntryTest, WaitingForTheDeviceGreysExactlyTheFiveButtonsAndSendsS) {
    ASSERT_TRUE(OpenOnWorkingUnit(3));
    EXPECT_EQ(sim().Received().find_first_not_of('s'), std::string::npos);

    for (const auto& control : dialog().GetTemplate()->controls) {
        if (control.id == IDC_STATIC) continue;
        const bool busyButton = control.id == IDOK || control.id == IDCANCEL ||
                                control.id == IDC_BUTTON_CLEAR || control.id == IDC_BUTTON_LOAD ||
                                control.id == IDC_BUTTON_FACTORY;
        EXPECT_EQ(user().IsEnabled(control.id), !busyButton) << control.id;
    }
    // Quit, Esc and the close box cannot end the dialog under the job.
    user().PressEsc();
    user().ClickCloseBox();
    EXPECT_TRUE(user().IsVisible());
    EXPECT_FALSE(dialog().IsEnded());
}

struct CloseStageCase {
    const char* stage;
    SimFaults faults;
    std::string reached;  // what the device has received once the job is in the stage
};

TEST_F(ConfigEntryTest, ClosingAtAnyStageEndsTheJobQuietly) {
    SimFaults silent;
    silent.silent = true;
    SimFaults noEchoUnanswered;
    noEchoUnanswered.ignore = {"at+noecho"};
    SimFaults reportUnanswered;
    reportUnanswered.ignore = {"at+show"};
    const CloseStageCase cases[] = {
        {"first AT test", silent, "at\r"},
        {"echo off", noEchoUnanswered, "at+noecho\r"},
        {"report", reportUnanswered, "at+show\r"},
    };
    JobTimings timings = ShortTimings();
    timings.firstTestMs = timings.noEchoMs = timings.secondTestMs = 5000;
    timings.reportMs = 20000;
    for (const CloseStageCase& c : cases) {
        SCOPED_TRACE(c.stage);
        ASSERT_TRUE(OpenAndWaitFor(c.faults, c.reached, timings))
            << Log() << "\nthe unit received: " << testing::PrintToString(sim().Received());
        const uint64_t closedAt = platform::NowMs();
        ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
        ASSERT_TRUE(WaitIdle());
        // Far sooner than any time-out of the stage.
        EXPECT_LT(platform::NowMs() - closedAt, 4000u);
        const std::string log = Log();
        EXPECT_EQ(log.substr(log.size() - 17), ">>> COM Closed \r\n");
        EXPECT_EQ(Count(log, ">>> COM Closed"), 1u);
        EXPECT_EQ(log.find("failed"), std::string::npos);
        EXPECT_TRUE(Settles());
        EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "");
        EXPECT_EQ(user().Text(IDC_BUTTON_OPEN), "Open COM");
        DestroyDialog();
    }
}

TEST_F(ConfigEntryTest, ClosingWhileWaitingForTheDeviceStopsTheBootKeys) {
    ASSERT_TRUE(OpenOnWorkingUnit(2));
    user().Click(IDC_BUTTON_OPEN);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Settles());
    EXPECT_TRUE(user().IsEnabled(IDOK));
}

TEST_F(ConfigEntryTest, QuickReopeningRunsOnlyTheNewOpeningsJob) {
    // A silent unit keeps the first job in its first AT test; were the closing taken for a reply
    // it would go on to the echo-off command.
    JobTimings timings = ShortTimings();
    timings.firstTestMs = 5000;
    ASSERT_TRUE(OpenOnSilentUnit(timings));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));  // close
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));  // and open again at once
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "Enter configure status") == 2; })) << Log();
    platform::SleepMs(1000);
    EXPECT_EQ(sim().Received().find("at+noecho"), std::string::npos);
    EXPECT_EQ(Count(Log(), "Enter configure status"), 2u);
    EXPECT_TRUE(dialog().IsJobRunning());
    EXPECT_FALSE(user().IsEnabled(IDOK));
    user().Click(IDC_BUTTON_OPEN);
    ASSERT_TRUE(WaitIdle());
}

// A unit that restarts after it was configured is noticed: the tool answers its prompt and
// reads its report again, once.
TEST_F(ConfigEntryTest, RestartOfAConfiguredUnitIsEnteredAgainOnce) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(OpenPortAndEnterConfig());
    const size_t mark = Log().size();
    sim().PowerCycle();
    ASSERT_TRUE(WaitUntil([&] {
        return Log().find("Access Point Name:", mark) != std::string::npos;
    }));
    ASSERT_TRUE(WaitIdle());
    const std::string log = Log().substr(mark);
    EXPECT_EQ(log.rfind("the unit restarted\r\n          Enter configure status sucessfully\r\n", 0),
              0u)
        << log;
    EXPECT_EQ(Count(log, "Access Point Name:"), 1u);
    EXPECT_EQ(sim().PowerState(), SimPowerState::Configuring);
}

TEST_F(ConfigEntryTest, BootPromptStartsExactlyOneJobOnceArmed) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(OpenPortAndEnterConfig());
    // As after a failed Load followed by a completed reply: no job marked, matcher idle.
    dialog().m_pEnterThread = 0;
    dialog().m_RxBuf.SetExpect(EXPECT_NONE);
    user().Click(IDC_BUTTON_CLEAR);
    sim().PowerCycle();
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Access Point Name:") != std::string::npos; }));
    ASSERT_TRUE(WaitIdle());
    const std::string log = Log();
    EXPECT_EQ(log.rfind("the unit restarted\r\n          Enter configure status sucessfully\r\n"
                        "Test AT\r\n",
                        0),
              0u)
        << log;
    EXPECT_EQ(Count(log, "Enter configure status"), 1u);
    EXPECT_EQ(Count(log, "Access Point Name:"), 1u);
}

TEST_F(ConfigEntryTest, DeviceGoingAwayIsLoggedOnceAndFailsTheJobAtOnce) {
    // Time-outs that outlast the test: only the device's going away can end the tries.
    JobTimings timings = ShortTimings();
    timings.firstTestMs = timings.noEchoMs = timings.secondTestMs = 600000;
    ASSERT_TRUE(OpenOnSilentUnit(timings));
    sim().Stop();
    ASSERT_TRUE(WaitForLog("Device disconnected, please close the port\r\n"));
    // No try waits on the dead line; the user then closes the port.
    ASSERT_TRUE(WaitForLog("Test AT failed\r\n"));
    ASSERT_TRUE(WaitIdle());
    user().Click(IDC_BUTTON_OPEN);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Device disconnected"), 1u);
    EXPECT_EQ(log.substr(log.size() - 17), ">>> COM Closed \r\n");
    EXPECT_EQ(user().Text(IDC_BUTTON_OPEN), "Open COM");
}

// A port that went away takes no boot key: the timer stops rather than waking the program
// five times a second for nothing.
TEST_F(ConfigEntryTest, DeviceGoingAwayStopsTheBootKeys) {
    ASSERT_TRUE(OpenOnWorkingUnit(2));
    sim().Stop();
    ASSERT_TRUE(WaitForLog("Device disconnected, please close the port\r\n"));
    // KillTimer tells whether the timer was still running.
    bool wasRunning = true;
    platform::Ui().Invoke(
        [&] { wasRunning = platform::Ui().KillTimer(dialog().GetSafeHwnd(), kBootKeyTimerId); });
    EXPECT_FALSE(wasRunning);
}

TEST_F(ConfigEntryTest, DestroyingTheDialogUnderARunningJobEndsIt) {
    JobTimings timings = ShortTimings();
    timings.firstTestMs = 20000;
    ASSERT_TRUE(OpenOnSilentUnit(timings));
    const uint64_t start = platform::NowMs();
    DestroyDialog();
    EXPECT_LT(platform::NowMs() - start, 10000u);
    EXPECT_TRUE(sim().WaitForState(SimPowerState::Off, kLongMs));
}

}  // namespace
}  // namespace apptest
