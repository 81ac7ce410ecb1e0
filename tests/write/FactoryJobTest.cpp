// The Factory command end to end against a simulated unit: the reset, its log lines, the
// reload that follows a confirmed reset and the busy state across both jobs.

#include <gtest/gtest.h>

#include <string>

#include "params/ParamTexts.h"
#include "write/WriteJobFixture.h"

namespace {

using apptest::kChinese;
using apptest::kEnglish;
using writetest::CaseName;
using writetest::WriteJobFixture;

// A unit configured away from its factory settings, so that the reload shows a difference.
SimParameters ConfiguredUnit() {
    SimParameters p = SimParameters::Factory();
    p.retryTimes = 7;
    p.keyValue = "999";
    return p;
}

class FactoryJobTest : public WriteJobFixture {
protected:
    bool StartConfiguredUnit(uint16_t langId, const JobTimings& timings,
                             const SimOptions& options) {
        if (!StartDialog(langId, timings) || !StartSimulator(options)) return false;
        sim().SetParameters(ConfiguredUnit());
        return OpenPortAndEnterConfig() && user().Text(IDC_EDIT_RETRY) == "7";
    }
};

struct FactoryLanguageCase {
    const char* name;
    uint16_t langId;
    std::string start;
    std::string success;
};

class FactoryConfirmedTest : public FactoryJobTest,
                             public testing::WithParamInterface<FactoryLanguageCase> {};

TEST_P(FactoryConfirmedTest, LogsReplyAndReloadsWithoutFreeingTheButtons) {
    const FactoryLanguageCase& c = GetParam();
    SimOptions options = apptest::QuickSimOptions();
    options.latencyMs = 250;  // the reload waits a while for its report
    ASSERT_TRUE(StartConfiguredUnit(c.langId, writetest::QuickWriteTimings(), options));

    Mark();
    ASSERT_TRUE(user().Click(IDC_BUTTON_FACTORY));
    // The buttons come back only once the reload has shown the unit's new settings; a gap
    // between the reset and the reload would show them enabled while the report is awaited.
    ASSERT_TRUE(apptest::WaitUntil([this] { return user().IsEnabled(IDOK); }));
    const std::string log = LogSince();
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "3");
    EXPECT_EQ(user().Text(IDC_EDIT_KEYVALUE), "123456");
    EXPECT_EQ(Stored(PARAM_RETRY), "3");
    ASSERT_TRUE(WaitIdle());

    ASSERT_EQ(log.rfind(c.start, 0), 0u) << log;
    const std::string afterStart = log.substr(c.start.size());
    EXPECT_EQ(afterStart.rfind("\r\nOK", 0), 0u) << log;
    const size_t success = afterStart.find(c.success);
    ASSERT_NE(success, std::string::npos) << log;
    EXPECT_EQ(afterStart.substr(success - 2, 2), "\r\n");  // the reply copy's own line end
    EXPECT_NE(afterStart.find("Access Point Name:", success), std::string::npos) << log;
    EXPECT_EQ(WireSince(), "at+factory\rat+show\r");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, FactoryConfirmedTest,
    testing::Values(FactoryLanguageCase{"English", kEnglish, "AT+FACTORY...\r\n",
                                        "Factory Success ，Now Loading ..[AT+SHOW]...\r\n"},
                    FactoryLanguageCase{"Chinese", kChinese,
                                        "正在恢复出厂配置 AT+FACTORY...\r\n\r\n",
                                        "恢复出厂配置成功,开始加载参数..\r\n\r\n"}),
    CaseName<FactoryLanguageCase>);

TEST_F(FactoryJobTest, SilentUnitGetsNoLoad) {
    ASSERT_TRUE(StartConfiguredUnit(kEnglish, writetest::QuickWriteTimings(),
                                    writetest::UnitIgnoring("AT+FACTORY")));

    Mark();
    ASSERT_TRUE(RunJob(IDC_BUTTON_FACTORY));
    EXPECT_EQ(LogSince(), "AT+FACTORY...\r\n");
    EXPECT_EQ(WireSince(), "at+factory\r");
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "7");
    EXPECT_EQ(Stored(PARAM_RETRY), "7");
}

TEST_F(FactoryJobTest, PortClosedBeforehandSendsNothing) {
    ASSERT_TRUE(
        StartConfiguredUnit(kEnglish, writetest::QuickWriteTimings(), apptest::QuickSimOptions()));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));

    Mark();
    ASSERT_TRUE(RunJob(IDC_BUTTON_FACTORY));
    EXPECT_EQ(LogSince(), "The port is not open: open the port first; nothing was sent\r\n");
    EXPECT_EQ(WireSince(), "");
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "7");
}

TEST_F(FactoryJobTest, ClosingThePortWhileWaitingIsNoConfirmedReset) {
    JobTimings timings = writetest::QuickWriteTimings();
    timings.factoryMs = 60000;  // only the closing can end the wait in time
    ASSERT_TRUE(StartConfiguredUnit(kEnglish, timings, writetest::UnitIgnoring("AT+FACTORY")));

    Mark();
    ASSERT_TRUE(user().Click(IDC_BUTTON_FACTORY));
    ASSERT_TRUE(apptest::WaitUntil([this] { return WireSince() == "at+factory\r"; }));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(LogSince(), "AT+FACTORY...\r\n>>> COM Closed \r\n");
    EXPECT_EQ(WireSince(), "at+factory\r");
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "7");
}

// A confirmed reset whose reload does not come: the values held before are no longer the
// unit's. The form and the table say so, and Save sends nothing of them.
TEST_F(FactoryJobTest, AConfirmedResetWithoutItsReloadLeavesTheTableStale) {
    JobTimings timings = writetest::QuickWriteTimings();
    timings.pauseMs = 60000;  // only the closing ends the pause before the reload
    ASSERT_TRUE(StartConfiguredUnit(kEnglish, timings, apptest::QuickSimOptions()));
    ASSERT_FALSE(dialog().ParamsStale());

    Mark();
    ASSERT_TRUE(user().Click(IDC_BUTTON_FACTORY));
    // The unit's "OK" came (nothing is owed any more): the pause before the reload runs.
    ASSERT_TRUE(apptest::WaitUntil([this] { return WireSince() == "at+factory\r"; }));
    ASSERT_TRUE(apptest::WaitUntil([this] { return dialog().m_exchange.OwedCount() == 0; }));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
    ASSERT_TRUE(WaitIdle());

    EXPECT_TRUE(dialog().ParamsStale());
    EXPECT_NE(LogSince().find(txt::kFactoryDone.english), std::string::npos) << LogSince();
    EXPECT_NE(LogSince().find(txt::kParamsStale.english), std::string::npos) << LogSince();
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "");
    EXPECT_EQ(user().Text(IDC_EDIT_KEYVALUE), "");
    EXPECT_EQ(user().CurSel(IDC_COMBO_WORKMODE), -1);
    EXPECT_EQ(Stored(PARAM_RETRY), kParamMissing);

    // Reopened and loaded, the table is the unit's again.
    ASSERT_TRUE(ClickOpen() && WaitIdle());
    EXPECT_FALSE(dialog().ParamsStale());
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "3");
}

}  // namespace
