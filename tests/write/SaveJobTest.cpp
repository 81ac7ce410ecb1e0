// The Save command end to end: the form's entries against the values read from a simulated
// unit, the commands on the wire, the log lines and the stored values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Texts.h"
#include "write/WriteJobFixture.h"

namespace {

using apptest::kChinese;
using apptest::kEnglish;
using writetest::CaseName;
using writetest::WriteJobFixture;

class SaveJobTest : public WriteJobFixture {
protected:
    // A unit that never answers the retry write, a write wait that only the test can end in
    // time, and two edits: the retry count, written first, and the key value after it.
    bool StartWithRetryUnanswered() {
        JobTimings timings = writetest::QuickWriteTimings();
        timings.writeMs = 60000;
        return StartConfigured(kEnglish, timings, writetest::UnitIgnoring("AT+RETRY")) &&
               user().Retype(IDC_EDIT_RETRY, "5") && user().Retype(IDC_EDIT_KEYVALUE, "654321");
    }
};

TEST_F(SaveJobTest, NothingChangedSendsAndLogsNothing) {
    ASSERT_TRUE(StartConfigured());
    ASSERT_NO_FATAL_FAILURE(ExpectSaveDoesNothing());
    for (int id : {IDOK, IDC_BUTTON_CLEAR, IDC_BUTTON_LOAD, IDCANCEL, IDC_BUTTON_FACTORY}) {
        EXPECT_TRUE(user().IsEnabled(id)) << id;
    }
}

// Right after start nothing has been read: every stored value is empty, the key-read box has
// no selection, and the port is closed. Only what the user changed is tried, and it fails.
TEST_F(SaveJobTest, BeforeAnyReportOnlyTheUsersEditIsTried) {
    ASSERT_TRUE(StartDialog(kEnglish, writetest::QuickWriteTimings()));
    ASSERT_EQ(user().CurSel(IDC_COMBO_KEYREAD), -1);
    ASSERT_TRUE(Save());
    EXPECT_EQ(Log(), "");

    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "5"));
    ASSERT_TRUE(Save());
    EXPECT_EQ(Log(), "at+retry=5\r\nset retry times failed\r\n\r\n");
    EXPECT_EQ(Stored(PARAM_RETRY), "");
}

struct LanguageCase {
    const char* name;
    uint16_t langId;
    std::string success;
};

class SaveOneFieldTest : public WriteJobFixture,
                         public testing::WithParamInterface<LanguageCase> {};

TEST_P(SaveOneFieldTest, WritesOnlyTheChangedSlotOnce) {
    ASSERT_TRUE(StartConfigured(GetParam().langId));
    ASSERT_EQ(user().Text(IDC_EDIT_RETRY), "3");
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "5"));

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogSince(), "at+retry=5\r\n" + GetParam().success);
    EXPECT_EQ(WireSince(), "AT+RETRY=5\r");
    EXPECT_EQ(sim().Parameters().retryTimes, 5);
    EXPECT_EQ(Stored(PARAM_RETRY), "5");
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "5");

    ASSERT_NO_FATAL_FAILURE(ExpectSaveDoesNothing());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SaveOneFieldTest,
    testing::Values(LanguageCase{"English", kEnglish, "set retry times sucessfully\r\n\r\n"},
                    LanguageCase{"Chinese", kChinese, "设置重试次数成功\r\n\r\n"}),
    CaseName<LanguageCase>);

// How an entry is compared, echoed, sent and stored. The unit starts from its factory settings:
// debug level "1", work mode "SMSCLI", retry "3", byte interval "100".
struct EntryCase {
    const char* name;
    int controlId;
    std::string typed;
    int slot;
    std::string log;   // added by the save; empty: nothing
    std::string wire;  // received by the unit
    std::string stored;
};

class SaveEntryRuleTest : public WriteJobFixture, public testing::WithParamInterface<EntryCase> {};

TEST_P(SaveEntryRuleTest, ComparesEchoesSendsAndStores) {
    const EntryCase& c = GetParam();
    ASSERT_TRUE(StartConfigured());
    ASSERT_TRUE(user().Retype(c.controlId, c.typed));

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogSince(), c.log);
    EXPECT_EQ(WireSince(), c.wire);
    EXPECT_EQ(Stored(c.slot), c.stored);
    EXPECT_EQ(user().Text(c.controlId), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SaveEntryRuleTest,
    testing::Values(
        EntryCase{"DebugLeadingZeroIsTheSameNumber", IDC_COMBO_DEBUGLEVEL, "01", PARAM_DEBUG_LEVEL,
                  "", "", "1"},
        EntryCase{"DebugEchoesTheNumber", IDC_COMBO_DEBUGLEVEL, "2x", PARAM_DEBUG_LEVEL,
                  "at+debug=2\r\nset debug sucessfully\r\n\r\n", "at+debug=2\r", "2x"},
        EntryCase{"RetryEchoesTextSendsNumber", IDC_EDIT_RETRY, "7x", PARAM_RETRY,
                  "at+retry=7x\r\nset retry times sucessfully\r\n\r\n", "AT+RETRY=7\r", "7x"},
        EntryCase{"ByteIntervalWithUnit", IDC_EDIT_BYTEINTERVAL, "250ms", PARAM_BYTE_INTERVAL,
                  "at+bytint=250ms\r\nset bytes interval sucessfully\r\n\r\n", "at+byteint=250\r",
                  "250ms"},
        EntryCase{"RetryExactTextComparison", IDC_EDIT_RETRY, "03", PARAM_RETRY,
                  "at+retry=03\r\nset retry times sucessfully\r\n\r\n", "AT+RETRY=3\r", "03"},
        EntryCase{"WorkModeHoldingStoredValue", IDC_COMBO_WORKMODE, "SMSCLI2", PARAM_WORK_MODE, "",
                  "", "SMSCLI"},
        EntryCase{"WorkModeOther", IDC_COMBO_WORKMODE, "CSD", PARAM_WORK_MODE,
                  "at+mode=CSD\r\nset work mode sucessfully\r\n\r\n", "AT+MODE=CSD\r", "CSD"},
        EntryCase{"EmptySmsCenter", IDC_EDIT_SMSCENTER, "", PARAM_SMS_CENTER,
                  "at+csca=\r\nset center phone sucessfully\r\n\r\n", "AT+CSCA=\r", ""},
        EntryCase{"LongestSendableValue", IDC_EDIT_SMSCENTER, std::string(100, '1'),
                  PARAM_SMS_CENTER,
                  "at+csca=" + std::string(100, '1') + "\r\nset center phone failed\r\n\r\n",
                  "AT+CSCA=" + std::string(100, '1') + "\r", "+15550100100"}),
    CaseName<EntryCase>);

TEST_F(SaveJobTest, EmptyStoredWorkModeIsNeverSent) {
    ASSERT_TRUE(StartConfigured());
    g_ParamTable[PARAM_WORK_MODE].value[0] = '\0';
    ASSERT_TRUE(user().SelectItem(IDC_COMBO_WORKMODE, 3));

    ASSERT_NO_FATAL_FAILURE(ExpectSaveDoesNothing());
}

// Stored values that the form cannot show: the controls keep what they showed before (or
// nothing), which says nothing about the unit. Only a control the user changes is written.
struct UnshownCase {
    const char* name;
    SimParameters unit;
    size_t reportSize;  // > 0: the report is cut short at this length
};

SimParameters OddUnit() {
    SimParameters p = SimParameters::Factory();
    p.workMode = "GPRS";
    p.serialMode = "7X2";
    p.debugLevel = 5;
    p.hexSms = 2;
    p.showPhoneNo = 2;
    return p;
}

class SaveUnshownValueTest : public WriteJobFixture,
                             public testing::WithParamInterface<UnshownCase> {};

TEST_P(SaveUnshownValueTest, IsWrittenOnlyOnceTheUserChangesItsControl) {
    const UnshownCase& c = GetParam();
    JobTimings timings = writetest::QuickWriteTimings();
    timings.reportMs = 500;
    SimOptions options = apptest::QuickSimOptions();
    options.faults.reportSize = c.reportSize;
    ASSERT_TRUE(StartDialog(kEnglish, timings) && StartSimulator(options));
    sim().SetParameters(c.unit);
    ASSERT_TRUE(ClickOpen() && WaitIdle());
    ASSERT_NE(user().Text(IDC_EDIT_RETRY), "");

    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "4"));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(WireSince(), "AT+RETRY=4\r") << LogSince();

    ASSERT_TRUE(user().SelectItem(IDC_COMBO_DEBUGLEVEL, 1));
    ASSERT_TRUE(user().SelectItem(IDC_COMBO_WORKMODE, 3));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(WireSince(), "AT+MODE=" + user().Text(IDC_COMBO_WORKMODE) + "\rat+debug=1\r")
        << LogSince();
}

INSTANTIATE_TEST_SUITE_P(Save, SaveUnshownValueTest,
                         testing::Values(UnshownCase{"ValuesOutsideTheLists", OddUnit(), 0},
                                         UnshownCase{"ReportCutShort", SimParameters::Factory(),
                                                     110}),
                         CaseName<UnshownCase>);

TEST_F(SaveJobTest, EncodeHexIsExaminedOnlyInHexSmsMode) {
    ASSERT_TRUE(StartConfigured());
    ASSERT_EQ(user().Check(IDC_CHECK_HEXSMS), BST_UNCHECKED);
    dialog().m_checkEncodeHex.SetCheck(BST_CHECKED);  // greyed for the user, set by the program

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(WireSince(), "");

    ASSERT_TRUE(user().Click(IDC_CHECK_HEXSMS));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(WireSince(), "AT+HEXSMS=1\rAT+ENCODEHEXSMS=1\r");
    EXPECT_EQ(LogSince(),
              "at+hexsms=1\r\nset sms hex sucessfully\r\n\r\n"
              "AT+ENCODEHEXSMS=1\r\nset encode and decode HEX SMS sucessfully\r\n\r\n");
    EXPECT_EQ(Stored(PARAM_HEX_SMS), "1");
    EXPECT_EQ(Stored(PARAM_ENCODE_HEX), "1");
}

TEST_F(SaveJobTest, RefusedWriteKeepsStoredValueAndIsResent) {
    SimOptions options = apptest::QuickSimOptions();
    options.faults.errorOn = {"AT+RETRY"};
    ASSERT_TRUE(StartConfigured(kEnglish, writetest::QuickWriteTimings(), options));
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "5"));
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, "654321"));

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogSince(),
              "at+retry=5\r\nset retry times failed\r\n\r\n"
              "AT+KEYVAL=654321\r\nset key value sucessfully\r\n\r\n");
    EXPECT_EQ(Stored(PARAM_RETRY), "3");
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "5");
    EXPECT_EQ(sim().Parameters().retryTimes, 3);
    EXPECT_EQ(sim().Parameters().keyValue, "654321");

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(WireSince(), "AT+RETRY=5\r");
    EXPECT_EQ(LogSince(), "at+retry=5\r\nset retry times failed\r\n\r\n");
}

TEST_F(SaveJobTest, ClosingThePortDuringAWriteIsNoConfirmation) {
    ASSERT_TRUE(StartWithRetryUnanswered());

    Mark();
    ASSERT_TRUE(user().Click(IDOK));
    // The command is logged before it is sent: wait until it is on the wire.
    ASSERT_TRUE(apptest::WaitUntil([this] { return WireSince() == "AT+RETRY=5\r"; }));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
    ASSERT_TRUE(WaitIdle());

    const std::string log = LogSince();
    EXPECT_NE(log.find("set retry times failed\r\n\r\n"), std::string::npos) << log;
    // The key value never went out: no result line of its own, one line for what was not sent.
    EXPECT_EQ(log.find("set key value failed"), std::string::npos) << log;
    EXPECT_NE(log.find("1 value(s) not sent: AT+KEYVAL\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("sucessfully"), std::string::npos) << log;
    EXPECT_EQ(Stored(PARAM_RETRY), "3");
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), "123456");
    EXPECT_EQ(WireSince(), "AT+RETRY=5\r");
}

// The dialog may go away while a write waits: the wait ends, and no later slot is sent.
TEST_F(SaveJobTest, DestroyingTheDialogEndsAWaitingSave) {
    ASSERT_TRUE(StartWithRetryUnanswered());

    Mark();
    ASSERT_TRUE(user().Click(IDOK));
    ASSERT_TRUE(apptest::WaitUntil([this] { return WireSince() == "AT+RETRY=5\r"; }));
    DestroyDialog();
    EXPECT_EQ(WireSince(), "AT+RETRY=5\r");
    EXPECT_EQ(Stored(PARAM_RETRY), "3");
}

TEST_F(SaveJobTest, KeyReadWithNothingSelectedIsNotWritten) {
    ASSERT_TRUE(StartConfigured());
    dialog().m_comboKeyRead.SetCurSel(-1);

    ASSERT_NO_FATAL_FAILURE(ExpectSaveDoesNothing());
    EXPECT_EQ(Stored(PARAM_KEY_ENABLE), "0");
}

// Entries that could carry a second command or overrun a stored value are never sent.
struct RefusedCase {
    const char* name;
    int controlId;
    std::string typed;
    int slot;
    std::string failure;
};

class SaveRefusedEntryTest : public WriteJobFixture,
                             public testing::WithParamInterface<RefusedCase> {};

TEST_P(SaveRefusedEntryTest, LogsWhyAndSendsNothing) {
    const RefusedCase& c = GetParam();
    ASSERT_TRUE(StartConfigured());
    const std::string storedBefore = Stored(c.slot);
    ASSERT_TRUE(user().Retype(c.controlId, c.typed));

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogSince(), std::string(txt::kValueRefused.english) + c.failure);
    EXPECT_EQ(WireSince(), "");
    EXPECT_EQ(Stored(c.slot), storedBefore);
    EXPECT_EQ(user().Text(c.controlId), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SaveRefusedEntryTest,
    testing::Values(RefusedCase{"CarriageReturn", IDC_EDIT_PEERPHONE, "123\rAT+FACTORY",
                                PARAM_PEER_PHONE, "set peer phone failed\r\n\r\n"},
                    RefusedCase{"LineFeed", IDC_COMBO_BAUD, "9600\n", PARAM_BAUDRATE,
                                "set baud rate failed\r\n\r\n"},
                    RefusedCase{"OverLongText", IDC_EDIT_SMSCENTER, std::string(101, '1'),
                                PARAM_SMS_CENTER, "set center phone failed\r\n\r\n"},
                    RefusedCase{"OverLongNumberText", IDC_EDIT_RETRY, "5" + std::string(100, ' '),
                                PARAM_RETRY, "set retry times failed\r\n\r\n"}),
    CaseName<RefusedCase>);

TEST_F(SaveJobTest, WriteParamIgnoresSlotsItCannotWrite) {
    ASSERT_TRUE(StartConfigured());
    Mark();
    for (int slot : {-1, 8, 25, 31, 59}) {
        EXPECT_EQ(dialog().WriteParam("1", slot), slot);
    }
    EXPECT_EQ(LogSince(), "");
    EXPECT_EQ(WireSince(), "");
}

}  // namespace
