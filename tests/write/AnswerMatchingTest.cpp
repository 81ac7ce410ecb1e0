// Every confirmation is the unit's own answer to the command it confirms: against a unit that
// answers a little late, a leftover "OK" of one step never completes a later one, the echo of
// a command is never its answer, and a report is taken whole.

#include <gtest/gtest.h>

#include <string>

#include "texts/Texts.h"
#include "write/WriteJobFixture.h"

namespace {

using apptest::kEnglish;
using writetest::WriteJobFixture;

// Long enough for a late unit on a loaded machine; refusals end at the time-out.
JobTimings PatientTimings() {
    JobTimings timings = writetest::QuickWriteTimings();
    timings.writeMs = 2000;
    timings.factoryMs = 2000;
    return timings;
}

// A unit at the line's pace that answers 100 ms after each command and refuses command.
SimOptions LateUnitRefusing(const char* command) {
    SimOptions options = apptest::QuickSimOptions();
    options.pace = true;
    options.latencyMs = 100;
    if (command != nullptr) options.faults.errorOn = {command};
    return options;
}

class AnswerMatchingTest : public WriteJobFixture {
protected:
    bool StartLateUnit(const SimOptions& options, const JobTimings& timings = PatientTimings()) {
        return StartConfigured(kEnglish, timings, options);
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(AnswerMatchingTest, RefusedWriteIsNeverConfirmedByALeftoverOk) {
    ASSERT_TRUE(StartLateUnit(LateUnitRefusing("AT+IPR")));
    const SimParameters before = sim().Parameters();
    ASSERT_TRUE(user().Retype(IDC_COMBO_BAUD, "9600"));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogSince(), "at+ipr=9600\r\nset baud rate failed\r\n\r\n");
    EXPECT_EQ(sim().Parameters().baudRate, before.baudRate);
    EXPECT_EQ(Stored(PARAM_BAUDRATE), std::to_string(before.baudRate));
}

TEST_F(AnswerMatchingTest, EachWriteGetsItsOwnAnswer) {
    ASSERT_TRUE(StartLateUnit(LateUnitRefusing("AT+KEYVAL")));
    const SimParameters before = sim().Parameters();
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, before.retryTimes == 5 ? "6" : "5"));
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, "1234"));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_NE(LogSince().find("set retry times sucessfully"), std::string::npos) << LogSince();
    EXPECT_NE(LogSince().find("set key value failed"), std::string::npos) << LogSince();
    EXPECT_EQ(sim().Parameters().keyValue, before.keyValue);
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), before.keyValue);
}

TEST_F(AnswerMatchingTest, RefusedFactoryResetIsNotReportedAsDone) {
    ASSERT_TRUE(StartLateUnit(LateUnitRefusing("AT+FACTORY")));
    Mark();
    ASSERT_TRUE(RunJob(IDC_BUTTON_FACTORY));
    EXPECT_EQ(LogSince().find("Factory Success"), std::string::npos) << LogSince();
    EXPECT_EQ(Count(WireSince(), "at+show\r"), 0u);
}

TEST_F(AnswerMatchingTest, ReportIsTakenWholeUpToItsClosingOk) {
    ASSERT_TRUE(StartLateUnit(LateUnitRefusing(nullptr)));
    const std::string log = Log();
    const size_t apn = log.find("Access Point Name:");
    ASSERT_NE(apn, std::string::npos);
    // The lines after the access point's, and the closing "OK" line as the report's last.
    EXPECT_NE(log.find("Server Port:", apn), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nOK\r", apn), std::string::npos) << log;
    EXPECT_EQ(Count(log, "Access Point Name:"), 1u);
}

TEST_F(AnswerMatchingTest, ReportShorterThan100CharactersFailsToLoad) {
    SimOptions options = LateUnitRefusing(nullptr);
    options.faults.reportSize = 99;
    // Each answer in one piece: at the line's pace the last line end of the previous answer
    // may still trail in behind the next command, which is no leftover "OK" but one more byte.
    options.pace = false;
    JobTimings timings = PatientTimings();
    timings.reportMs = 600;
    ASSERT_TRUE(StartDialog(kEnglish, timings) && StartSimulator(options) && ClickOpen());
    ASSERT_TRUE(WaitForLog(txt::kEnterLoadFailed.Pick())) << Log();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "");
}

TEST_F(AnswerMatchingTest, EchoOfTheCommandIsNotItsAnswer) {
    // The unit never answers the echo-off command, so it keeps echoing what it receives.
    SimOptions options = LateUnitRefusing("AT+KEYVAL");
    options.faults.ignore = {"AT+NOECHO"};
    JobTimings timings = PatientTimings();
    timings.noEchoMs = 300;
    ASSERT_TRUE(StartLateUnit(options, timings));
    ASSERT_TRUE(sim().EchoOn());
    const std::string keyBefore = sim().Parameters().keyValue;
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, "OK12"));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogSince(), "AT+KEYVAL=OK12\r\nset key value failed\r\n\r\n");
    EXPECT_EQ(sim().Parameters().keyValue, keyBefore);
}

// ----- Units whose answers come late, in odd shapes, or not at all -----

// The echo-off command is answered after its time-out: its late "OK" pays its own try, and the
// write that the unit refuses stays refused.
TEST_F(AnswerMatchingTest, LateEntryAnswerNeverConfirmsARefusedWrite) {
    SimOptions options = LateUnitRefusing("AT+RETRY");
    options.faults.latencyOn = {"AT+NOECHO=700"};
    JobTimings timings = PatientTimings();
    timings.noEchoMs = 500;
    ASSERT_TRUE(StartLateUnit(options, timings)) << Log();
    const int before = sim().Parameters().retryTimes;
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, before == 5 ? "6" : "5"));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_NE(LogSince().find("set retry times failed"), std::string::npos) << LogSince();
    EXPECT_EQ(LogSince().find("sucessfully"), std::string::npos) << LogSince();
    EXPECT_EQ(sim().Parameters().retryTimes, before);
}

TEST_F(AnswerMatchingTest, LateEntryAnswerNeverConfirmsARefusedFactoryReset) {
    SimOptions options = LateUnitRefusing("AT+FACTORY");
    options.faults.latencyOn = {"AT+NOECHO=700"};
    JobTimings timings = PatientTimings();
    timings.noEchoMs = 500;
    ASSERT_TRUE(StartLateUnit(options, timings)) << Log();
    Mark();
    ASSERT_TRUE(RunJob(IDC_BUTTON_FACTORY));
    EXPECT_EQ(LogSince().find("Factory Success"), std::string::npos) << LogSince();
    EXPECT_EQ(Count(WireSince(), "at+show\r"), 0u);
}

// A write answered after its time-out is not confirmed, and its late "OK" never confirms the
// next write, which the unit refuses.
TEST_F(AnswerMatchingTest, WriteAnsweredAfterItsTimeOutConfirmsNothingLater) {
    SimOptions options = LateUnitRefusing("AT+KEYVAL");
    options.faults.latencyOn = {"AT+RETRY=700"};
    JobTimings timings = PatientTimings();
    timings.writeMs = 500;
    ASSERT_TRUE(StartLateUnit(options, timings)) << Log();
    const SimParameters before = sim().Parameters();
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, before.retryTimes == 5 ? "6" : "5"));
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, "K1"));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_NE(LogSince().find("set retry times failed"), std::string::npos) << LogSince();
    EXPECT_NE(LogSince().find("set key value failed"), std::string::npos) << LogSince();
    EXPECT_EQ(LogSince().find("set key value sucessfully"), std::string::npos) << LogSince();
    EXPECT_EQ(sim().Parameters().keyValue, before.keyValue);
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), before.keyValue);
}

struct OddEchoCase {
    const char* name;
    size_t echoCut;
    bool echoUpper;
    const char* keyValue;
};

class OddEchoTest : public AnswerMatchingTest, public testing::WithParamInterface<OddEchoCase> {};

// The unit keeps its echo on and echoes oddly: no echo is ever taken for an answer.
TEST_P(OddEchoTest, EchoIsNeverTheAnswer) {
    SimOptions options = LateUnitRefusing("AT+KEYVAL");
    options.faults.ignore = {"AT+NOECHO"};
    options.faults.echoCut = GetParam().echoCut;
    options.faults.echoUpper = GetParam().echoUpper;
    JobTimings timings = PatientTimings();
    timings.noEchoMs = 300;
    ASSERT_TRUE(StartLateUnit(options, timings)) << Log();
    const std::string keyBefore = sim().Parameters().keyValue;
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, GetParam().keyValue));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_NE(LogSince().find("set key value failed"), std::string::npos) << LogSince();
    EXPECT_EQ(sim().Parameters().keyValue, keyBefore);
}

const OddEchoCase kOddEchoes[] = {
    {"FirstTwoCharactersMissing", 2, false, "OK12"},
    {"UpperCased", 0, true, "ok12"},
};

INSTANTIATE_TEST_SUITE_P(Echoes, OddEchoTest, testing::ValuesIn(kOddEchoes),
                         writetest::CaseName<OddEchoCase>);

// One more "OK" line after the report, landing inside the next write's wait or, on a busy
// machine, inside the report itself (where an "OK" before the report's own is report text):
// the write that the unit refuses is not confirmed either way.
TEST_F(AnswerMatchingTest, StrayOkAfterTheReportNeverConfirmsARefusedWrite) {
    SimOptions options = LateUnitRefusing("AT+RETRY");
    options.faults.extraOkAfterMs = 300;
    JobTimings timings = PatientTimings();
    timings.pauseMs = 400;
    ASSERT_TRUE(StartLateUnit(options, timings)) << Log();
    const int before = sim().Parameters().retryTimes;
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, before == 5 ? "6" : "5"));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogSince().find("sucessfully"), std::string::npos) << LogSince();
    EXPECT_NE(LogSince().find("set retry times failed"), std::string::npos) << LogSince();
    EXPECT_EQ(sim().Parameters().retryTimes, before);
}

struct ReportShapeCase {
    const char* name;
    size_t reportSize;
    bool nul;
    size_t fragment;
};

class ReportShapeTest : public AnswerMatchingTest,
                        public testing::WithParamInterface<ReportShapeCase> {};

// Long, short, NUL-laden and slowly dripping reports are read whole: every value the unit
// holds reaches the table.
TEST_P(ReportShapeTest, EveryValueIsRead) {
    SimOptions options = apptest::QuickSimOptions();
    options.faults.reportSize = GetParam().reportSize;
    options.faults.nul = GetParam().nul;
    options.faults.fragmentSize = GetParam().fragment;
    options.faults.fragmentGapMs = 2;
    JobTimings timings = PatientTimings();
    timings.reportMs = 1000;  // from the last byte: a report dripping for longer is still read
    ASSERT_TRUE(StartLateUnit(options, timings)) << Log();
    EXPECT_EQ(Log().find("loading failed"), std::string::npos) << Log();
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), sim().Parameters().keyValue);
    EXPECT_EQ(Stored(PARAM_RETRY), std::to_string(sim().Parameters().retryTimes));
    EXPECT_EQ(Stored(PARAM_SMS_CENTER), sim().Parameters().smsCenter);
    // Shown once: a line end that comes after the closing "OK" is no more report.
    const std::string log = Log();
    size_t shown = 0;
    for (size_t at = log.find("Access Point Name:"); at != std::string::npos;
         at = log.find("Access Point Name:", at + 1))
        ++shown;
    EXPECT_EQ(shown, 1u) << log;
}

const ReportShapeCase kReportShapes[] = {
    {"FiveThousandCharacters", 5000, false, 0},
    {"ThirtyThousandCharacters", 30000, false, 0},
    {"NulBytes", 0, true, 0},
    {"OneByteAtATime", 0, false, 1},
};

INSTANTIATE_TEST_SUITE_P(Reports, ReportShapeTest, testing::ValuesIn(kReportShapes),
                         writetest::CaseName<ReportShapeCase>);

// ----- A unit that restarts -----

TEST_F(AnswerMatchingTest, RestartWhileIdleIsLoggedAndTheReportIsReadAgain) {
    ASSERT_TRUE(StartLateUnit(LateUnitRefusing(nullptr)));
    Mark();
    sim().PowerCycle();
    ASSERT_TRUE(WaitForLog("the unit restarted\r\n")) << Log();
    ASSERT_TRUE(apptest::WaitUntil([&] { return Count(LogSince(), "Access Point Name:") == 1; }))
        << LogSince();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Count(LogSince(), "No Exist"), 0u) << LogSince();
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), sim().Parameters().keyValue);
}

// The unit restarts while a write waits: the save goes on once the unit is in configuration
// mode again, with what still differs from what was asked.
TEST_F(AnswerMatchingTest, RestartDuringASaveGoesOnWithWhatStillDiffers) {
    SimOptions options = LateUnitRefusing(nullptr);
    options.faults.latencyOn = {"AT+RETRY=600"};
    ASSERT_TRUE(StartLateUnit(options));
    const int retry = sim().Parameters().retryTimes == 5 ? 6 : 5;
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, std::to_string(retry)));
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, "K7"));
    Mark();
    ASSERT_TRUE(user().Click(IDOK));
    ASSERT_TRUE(apptest::WaitUntil(
        [&] { return WireSince().find("AT+RETRY=") != std::string::npos; }));
    sim().PowerCycle();
    ASSERT_TRUE(WaitForLog("the unit restarted\r\n")) << Log();
    ASSERT_TRUE(apptest::WaitUntil([&] { return sim().Parameters().keyValue == "K7"; }))
        << LogSince();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(sim().Parameters().retryTimes, retry);
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), "K7");
    EXPECT_NE(LogSince().find("set key value sucessfully"), std::string::npos) << LogSince();
    // The unit took the retry count before it restarted: it is not sent again.
    EXPECT_EQ(Count(WireSince(), "AT+RETRY="), 1u) << WireSince();
    EXPECT_EQ(Count(WireSince(), "AT+KEYVAL="), 1u) << WireSince();
}

}  // namespace
