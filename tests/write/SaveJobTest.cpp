// The Save command end to end: the form's entries against the values read from a simulated
// unit, the commands on the wire, the log lines and the stored values.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "texts/Texts.h"
#include "params/ParamTexts.h"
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

TEST_F(SaveJobTest, NothingChangedSendsNothingAndSaysSo) {
    ASSERT_TRUE(StartConfigured());
    ASSERT_NO_FATAL_FAILURE(ExpectSaveDoesNothing());
    for (int id : {IDOK, IDC_BUTTON_CLEAR, IDC_BUTTON_LOAD, IDCANCEL, IDC_BUTTON_FACTORY}) {
        EXPECT_TRUE(user().IsEnabled(id)) << id;
    }
}

// Right after start the port is closed: Save says at once that it must be opened, edit or not,
// and tries nothing.
TEST_F(SaveJobTest, WithThePortClosedSaveSaysToOpenIt) {
    ASSERT_TRUE(StartDialog(kEnglish, writetest::QuickWriteTimings()));
    ASSERT_TRUE(Save());
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "5"));
    ASSERT_TRUE(Save());
    const std::string line = "The port is not open: open the port first; nothing was sent\r\n";
    EXPECT_EQ(Log(), line + line);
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
    std::string log;   // added by the save; empty: the line that there was nothing to save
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
    EXPECT_EQ(LogSince(), c.log.empty() ? std::string(txt::kNothingToSave.Pick()) : c.log);
    EXPECT_EQ(WireSince(), c.wire);
    EXPECT_EQ(Stored(c.slot), c.stored);
    EXPECT_EQ(user().Text(c.controlId), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SaveEntryRuleTest,
    testing::Values(
        EntryCase{"DebugTypedNumber", IDC_COMBO_DEBUGLEVEL, "2", PARAM_DEBUG_LEVEL,
                  "at+debug=2\r\nset debug sucessfully\r\n\r\n", "at+debug=2\r", "2"},
        EntryCase{"RetryNumber", IDC_EDIT_RETRY, "7", PARAM_RETRY,
                  "at+retry=7\r\nset retry times sucessfully\r\n\r\n", "AT+RETRY=7\r", "7"},
        EntryCase{"ByteInterval", IDC_EDIT_BYTEINTERVAL, "250", PARAM_BYTE_INTERVAL,
                  "at+bytint=250\r\nset bytes interval sucessfully\r\n\r\n", "at+byteint=250\r",
                  "250"},
        // Typed, not picked from the list: the unit's own answer decides.
        EntryCase{"BaudTyped", IDC_COMBO_BAUD, "56000", PARAM_BAUDRATE,
                  "at+ipr=56000\r\nset baud rate sucessfully\r\n\r\n", "AT+IPR=56000\r",
                  "56000"},
        // A text slot is compared as text: what was typed is what is sent.
        EntryCase{"WorkModeTypedBeyondStored", IDC_COMBO_WORKMODE, "SMSCLI2", PARAM_WORK_MODE,
                  "at+mode=SMSCLI2\r\nset work mode failed\r\n\r\n", "AT+MODE=SMSCLI2\r",
                  "SMSCLI"},
        EntryCase{"WorkModeOther", IDC_COMBO_WORKMODE, "CSD", PARAM_WORK_MODE,
                  "at+mode=CSD\r\nset work mode sucessfully\r\n\r\n", "AT+MODE=CSD\r", "CSD"},
        EntryCase{"EmptySmsCenter", IDC_EDIT_SMSCENTER, "", PARAM_SMS_CENTER,
                  "at+csca=\r\nset center phone sucessfully\r\n\r\n", "AT+CSCA=\r", ""},
        EntryCase{"LongestSendableValue", IDC_EDIT_SMSCENTER, std::string(100, '1'),
                  PARAM_SMS_CENTER,
                  "at+csca=" + std::string(100, '1') + "\r\nset center phone failed\r\n\r\n",
                  "AT+CSCA=" + std::string(100, '1') + "\r", "+15550100100"}),
    CaseName<EntryCase>);

// An empty stored work mode is a value like any other, not one found in every entry.
TEST_F(SaveJobTest, EmptyStoredWorkModeIsSent) {
    ASSERT_TRUE(StartConfigured());
    g_ParamTable[PARAM_WORK_MODE].value[0] = '\0';
    ASSERT_TRUE(user().SelectItem(IDC_COMBO_WORKMODE, 3));

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(WireSince(), "AT+MODE=CSD\r");
}

// A value the unit did not report (or one not of its slot's type) is unknown, not 0: a value
// the user asks for is sent whatever the form showed for it.
TEST_F(SaveJobTest, AWantedValueOverAnUnknownOneIsSent) {
    ASSERT_TRUE(StartConfigured());
    std::strcpy(g_ParamTable[PARAM_SHOW_PHONE].value, kParamMissing);
    std::strcpy(g_ParamTable[PARAM_DEBUG_LEVEL].value, "x");
    ASSERT_NO_FATAL_FAILURE(ExpectSaveDoesNothing());  // untouched: nothing is asked

    const std::string debugLevel = user().Text(IDC_COMBO_DEBUGLEVEL);
    const std::string showPhone = std::to_string(user().Check(IDC_CHECK_SHOWPHONE));
    dialog().MarkEntryWanted(PARAM_SHOW_PHONE);
    dialog().MarkEntryWanted(PARAM_DEBUG_LEVEL);
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(WireSince(), "at+debug=" + debugLevel + "\rAT+PHONENOSHOW=" + showPhone + "\r");
    EXPECT_EQ(Stored(PARAM_SHOW_PHONE), showPhone);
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
                         testing::Values(UnshownCase{"ValuesOutsideTheLists", OddUnit(), 0}),
                         CaseName<UnshownCase>);

// The form belongs to one reading of the unit on the port: after a report cut short, or an
// opening whose unit never reported, Save sends nothing and says why.
TEST_F(SaveJobTest, SaveRefusesWhileTheFormHoldsNoWholeReadingOfThisUnit) {
    struct Case {
        const char* name;
        SimFaults faults;
        const TextPair& line;
    };
    SimFaults cut;
    cut.reportSize = 700;
    SimFaults silent;
    silent.silent = true;
    for (const Case& c : {Case{"cut", cut, txt::kFormReportCut},
                          Case{"silent", silent, txt::kFormNotRead}}) {
        SCOPED_TRACE(c.name);
        JobTimings timings = writetest::QuickWriteTimings();
        timings.reportMs = 400;
        SimOptions options = apptest::QuickSimOptions();
        options.faults = c.faults;
        ASSERT_TRUE(StartDialog(kEnglish, timings) && StartSimulator(options));
        ASSERT_TRUE(ClickOpen() && WaitIdle());
        ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "4"));
        Mark();
        ASSERT_TRUE(Save());
        EXPECT_EQ(WireSince(), "");
        EXPECT_EQ(LogSince(), c.line.english);
        DestroyDialog();
    }
}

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
    // The retry write went out unanswered: the unit may hold either value.
    EXPECT_EQ(Stored(PARAM_RETRY), kParamMissing);
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), "123456");
    EXPECT_EQ(WireSince(), "AT+RETRY=5\r");
}

// A write the unit never confirmed is settled by the unit's own report, read after the save:
// the unit kept its value, which the table holds again, and the user's entry stays to be sent
// by the next Save.
TEST_F(SaveJobTest, AnUnconfirmedWriteIsSettledByReadingTheUnitBack) {
    JobTimings timings = writetest::QuickWriteTimings();
    timings.writeMs = 300;
    ASSERT_TRUE(StartConfigured(kEnglish, timings, writetest::UnitIgnoring("AT+RETRY")));
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "5"));

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogSince(), std::string("at+retry=5\r\nset retry times failed\r\n\r\n") +
                              txt::kWriteUnknown.english + txt::kReadingBack.english);
    EXPECT_FALSE(dialog().ParamsStale());
    EXPECT_EQ(Stored(PARAM_RETRY), "3");
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "5");  // the user's entry stays

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(WireSince().rfind("AT+RETRY=5\r", 0), 0u) << WireSince();
}

// An answer that came after the write's wait leaves the write unclear; the unit reports the
// value asked, so the write is confirmed by read-back.
TEST_F(SaveJobTest, AWriteAnsweredLateIsConfirmedByReadBack) {
    JobTimings timings = writetest::QuickWriteTimings();
    timings.writeMs = 300;
    SimOptions options = apptest::QuickSimOptions();
    options.faults.latencyOn = {"AT+RETRY=500"};
    ASSERT_TRUE(StartConfigured(kEnglish, timings, options));
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "5"));

    Mark();
    ASSERT_TRUE(Save());
    const std::string log = LogSince();
    EXPECT_NE(log.find("at+retry: the unit reports the value asked (confirmed by read-back)"),
              std::string::npos)
        << log;
    EXPECT_EQ(Stored(PARAM_RETRY), "5");
    EXPECT_FALSE(dialog().ParamsStale());
    EXPECT_EQ(sim().Parameters().retryTimes, 5);
}

// The dialog may go away while a write waits: the wait ends, and no later slot is sent.
TEST_F(SaveJobTest, DestroyingTheDialogEndsAWaitingSave) {
    ASSERT_TRUE(StartWithRetryUnanswered());

    Mark();
    ASSERT_TRUE(user().Click(IDOK));
    ASSERT_TRUE(apptest::WaitUntil([this] { return WireSince() == "AT+RETRY=5\r"; }));
    DestroyDialog();
    EXPECT_EQ(WireSince(), "AT+RETRY=5\r");
    EXPECT_EQ(Stored(PARAM_RETRY), kParamMissing);
}

TEST_F(SaveJobTest, KeyReadWithNothingSelectedIsNotWritten) {
    ASSERT_TRUE(StartConfigured());
    dialog().m_comboKeyRead.SetCurSel(-1);

    ASSERT_NO_FATAL_FAILURE(ExpectSaveDoesNothing());
    EXPECT_EQ(Stored(PARAM_KEY_ENABLE), "0");
}

// Entries that could carry a second command or overrun a stored value are never sent.
// Entries not of their slot's type: Save logs one line naming the field and what it takes, and
// sends nothing at all, not even the valid entries.
struct RefusedCase {
    const char* name;
    int controlId;
    std::string typed;
    int labelId;
    std::string takes;
};

class SaveRefusedEntryTest : public WriteJobFixture,
                             public testing::WithParamInterface<RefusedCase> {};

TEST_P(SaveRefusedEntryTest, LogsWhyAndSendsNothing) {
    const RefusedCase& c = GetParam();
    ASSERT_TRUE(StartConfigured());
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, "4321"));
    // Set as a paste would: the number edits take no typed letter (below).
    dialog().GetDlgItem(c.controlId)->SetWindowText(c.typed);

    Mark();
    ASSERT_TRUE(Save());
    std::string field = user().Text(c.labelId);
    if (!field.empty() && field.back() == ':') field.pop_back();
    EXPECT_EQ(LogSince(), field + " takes " + c.takes + "; nothing was sent\r\n\r\n");
    EXPECT_EQ(WireSince(), "");
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), "123456");
}

const std::string kNumber = "digits only (0 to 2147483647, without leading zeros)";
const std::string kText = "text only (no control characters or \";\", at most 100 bytes)";
const std::string kPhone = "a phone number (digits, * and #, with a leading +)";

INSTANTIATE_TEST_SUITE_P(
    Entries, SaveRefusedEntryTest,
    testing::Values(
        RefusedCase{"Letters", IDC_EDIT_RETRY, "abc", 1023, kNumber},
        RefusedCase{"TrailingLetters", IDC_EDIT_RETRY, "7x", 1023, kNumber},
        RefusedCase{"NumberWithUnit", IDC_EDIT_BYTEINTERVAL, "60000abc", 1024, kNumber},
        RefusedCase{"BeyondPercentD", IDC_EDIT_RETRY, "2147483648", 1023, kNumber},
        RefusedCase{"LeadingZero", IDC_COMBO_DEBUGLEVEL, "01", 1020, kNumber},
        RefusedCase{"LineFeed", IDC_COMBO_BAUD, "9600\n", 1017, kNumber},
        RefusedCase{"CarriageReturn", IDC_EDIT_PEERPHONE, "123\rAT+FACTORY", 1019, kPhone},
        RefusedCase{"SecondCommand", IDC_EDIT_SMSCENTER, "1;AT+FACTORY", 1022, kPhone},
        RefusedCase{"BootPromptAsPhone", IDC_EDIT_PEERPHONE, "Press 's' key", 1019, kPhone},
        RefusedCase{"OverLongPhone", IDC_EDIT_SMSCENTER, std::string(101, '1'), 1022, kPhone},
        RefusedCase{"SemicolonInText", IDC_EDIT_KEYVALUE, "a;b", 1032, kText}),
    CaseName<RefusedCase>);

TEST_F(SaveJobTest, NumberEditsTakeTypedDigitsOnly) {
    ASSERT_TRUE(StartConfigured());
    for (const int id : {IDC_EDIT_RETRY, IDC_EDIT_BYTEINTERVAL}) {
        const std::string before = user().Text(id);
        EXPECT_FALSE(user().Retype(id, "abc")) << id;
        EXPECT_EQ(user().Text(id), before) << id;
        EXPECT_TRUE(user().Retype(id, "42")) << id;
    }
}

// A text the unit's character set cannot hold is refused before anything is sent.
TEST_F(SaveJobTest, TextTheUnitsCharacterSetCannotHoldIsRefused) {
    ASSERT_TRUE(StartConfigured());
    dialog().SetEntryEncoding(PARAM_KEY_VALUE, DeviceEncoding::Latin1);
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, "水位"));

    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogSince(),
              "Key Value holds characters that the unit's character set, ISO-8859-1, cannot hold; "
              "nothing was sent\r\n\r\n");
    EXPECT_EQ(WireSince(), "");
}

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
