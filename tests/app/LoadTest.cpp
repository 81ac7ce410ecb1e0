// The Load job and the job gate, end to end against a simulated device.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/DialogFixture.h"

namespace apptest {
namespace {

class LoadTest : public DialogFixture {};

TEST_F(LoadTest, LoadLogsTheReportAndShowsTheDevicesNewValues) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(OpenPortAndEnterConfig());
    SimParameters changed = sim().Parameters();
    changed.retryTimes = 7;
    changed.workMode = "CSD";
    changed.hexSms = 1;
    changed.keyValue = "K3y";
    sim().SetParameters(changed);
    user().Click(IDC_BUTTON_CLEAR);

    ASSERT_TRUE(user().Click(IDC_BUTTON_LOAD));
    ASSERT_TRUE(WaitIdle());
    const std::string log = Log();
    EXPECT_EQ(log.find("Access Point Name:"), log.rfind("Access Point Name:"));
    EXPECT_EQ(log.substr(log.size() - 6), "OK\r\n\r\n");
    EXPECT_EQ(log.find("loading"), std::string::npos);
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "7");
    EXPECT_EQ(user().Text(IDC_COMBO_WORKMODE), "CSD");
    EXPECT_EQ(user().Check(IDC_CHECK_HEXSMS), 1);
    EXPECT_TRUE(user().IsEnabled(IDC_CHECK_ENCODEHEX));
    EXPECT_EQ(user().Text(IDC_EDIT_KEYVALUE), "K3y");
    EXPECT_EQ(std::string(g_ParamTable[PARAM_WORK_MODE].value), "CSD");
}

TEST_F(LoadTest, LoadWithThePortClosedSaysToOpenItAndLeavesTheFormAlone) {
    ASSERT_TRUE(StartDialog());
    user().Retype(IDC_EDIT_RETRY, "4");
    ASSERT_TRUE(user().Click(IDC_BUTTON_LOAD));
    // Said at once: no job, no grey buttons.
    EXPECT_FALSE(dialog().IsJobRunning());
    for (const int id : {IDOK, IDCANCEL, IDC_BUTTON_CLEAR, IDC_BUTTON_LOAD, IDC_BUTTON_FACTORY}) {
        EXPECT_TRUE(user().IsEnabled(id)) << id;
    }
    EXPECT_EQ(Log(), "The port is not open: open the port first; nothing was sent\r\n");
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "4");
    EXPECT_EQ(dialog().m_pEnterThread.load(), 0u);
}

// A unit whose reports are cut too short to be shown: every Load fails.
SimOptions UnitWithShortReports() {
    SimOptions options = QuickSimOptions();
    options.faults.reportSize = 60;
    return options;
}

TEST_F(LoadTest, ChineseFailureLineEndsWithAnEmptyLine) {
    ASSERT_TRUE(StartDialog(kChinese));
    ASSERT_TRUE(StartSimulator(UnitWithShortReports()));
    ASSERT_TRUE(ClickOpen());
    ASSERT_TRUE(WaitIdle());
    user().Click(IDC_BUTTON_CLEAR);
    ASSERT_TRUE(user().Click(IDC_BUTTON_LOAD));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Log(), "装载DTU设备的配置参数失败\r\n\r\n");
}

// Reports that never complete: 400 characters hold the first ten lines (baud rate 115200 among
// them, the retry count not), 60 characters none.
TEST_F(LoadTest, ShortReportIsShownAfterTheTimeOutAndTooShortOneFails) {
    struct Case {
        size_t reportSize;
        bool shown;
    };
    for (const Case c : {Case{400, true}, Case{60, false}}) {
        SCOPED_TRACE(c.reportSize);
        std::memset(g_ParamTable, 0, sizeof g_ParamTable);
        SimOptions options = QuickSimOptions();
        options.faults.reportSize = c.reportSize;
        ASSERT_TRUE(StartDialog());
        ASSERT_TRUE(StartSimulator(options));
        user().Retype(IDC_EDIT_RETRY, "42");
        ASSERT_TRUE(ClickOpen());
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Log().find("loading failed\r\n") == std::string::npos, c.shown) << Log();
        // The configuration-mode job parsed and showed what came, or left both alone.
        EXPECT_EQ(std::string(g_ParamTable[PARAM_BAUDRATE].value), c.shown ? "115200" : "");
        EXPECT_EQ(std::string(g_ParamTable[PARAM_RETRY].value), c.shown ? "No Exist" : "");
        EXPECT_EQ(user().Text(IDC_EDIT_RETRY), c.shown ? "No Exist" : "42");

        // The Load job's own short report: the same rule.
        SimParameters changed = sim().Parameters();
        changed.baudRate = 9600;
        sim().SetParameters(changed);
        user().Retype(IDC_EDIT_RETRY, "43");
        user().Click(IDC_BUTTON_CLEAR);
        ASSERT_TRUE(user().Click(IDC_BUTTON_LOAD));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Log() == "loading failed\r\n", !c.shown) << Log();
        EXPECT_EQ(std::string(g_ParamTable[PARAM_BAUDRATE].value), c.shown ? "9600" : "");
        EXPECT_EQ(user().Text(IDC_COMBO_BAUD), c.shown ? "9600" : "");
        EXPECT_EQ(user().Text(IDC_EDIT_RETRY), c.shown ? "No Exist" : "43");
        DestroyDialog();
    }
}

TEST_F(LoadTest, ClicksQueuedBeforeTheButtonsGreyStartOneJob) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(StartSimulator(UnitWithShortReports()));
    ASSERT_TRUE(ClickOpen());
    ASSERT_TRUE(WaitIdle());
    user().Click(IDC_BUTTON_CLEAR);
    // Two clicks that were both queued before the first one was handled.
    const uintptr_t click = MakeCommandWParam(IDC_BUTTON_LOAD, platform::BN_CLICKED);
    ASSERT_TRUE(dialog().PostMessage(platform::WM_COMMAND, click));
    ASSERT_TRUE(dialog().PostMessage(platform::WM_COMMAND, click));
    ASSERT_TRUE(WaitUntil([&] { return dialog().IsJobRunning(); }));
    ASSERT_TRUE(WaitIdle());
    platform::SleepMs(300);
    EXPECT_FALSE(dialog().IsJobRunning());
    EXPECT_EQ(Log(), "loading failed\r\n");
}

TEST_F(LoadTest, ClosingThePortDuringLoadParsesNothing) {
    JobTimings timings = ShortTimings();
    timings.reportMs = 20000;
    ASSERT_TRUE(StartDialog(kEnglish, timings));
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(OpenPortAndEnterConfig());
    const std::string stored = g_ParamTable[PARAM_RETRY].value;
    user().Retype(IDC_EDIT_RETRY, "9");
    // The unit is cut off, so the next report never comes.
    sim().Stop();
    ASSERT_TRUE(WaitForLog("Device disconnected"));
    user().Click(IDC_BUTTON_CLEAR);
    ASSERT_TRUE(user().Click(IDC_BUTTON_LOAD));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));  // close while the job waits
    ASSERT_TRUE(WaitIdle(10000));                // well before the report's time-out
    const std::string log = Log();
    EXPECT_NE(log.find(">>> COM Closed \r\n"), std::string::npos);
    EXPECT_NE(log.find("loading failed\r\n"), std::string::npos);
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "9");
    EXPECT_EQ(std::string(g_ParamTable[PARAM_RETRY].value), stored);
    EXPECT_NE(stored, "No Exist");
}

}  // namespace
}  // namespace apptest
