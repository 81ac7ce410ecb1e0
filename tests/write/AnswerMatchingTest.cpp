// Every confirmation is the unit's own answer to the command it confirms: against a unit that
// answers a little late, a leftover "OK" of one step never completes a later one, the echo of
// a command is never its answer, and a report is taken whole.

#include <gtest/gtest.h>

#include <string>

#include "app/Texts.h"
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

}  // namespace
