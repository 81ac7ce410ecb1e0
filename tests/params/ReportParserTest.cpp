/*
 * Feeds device reports as text to the parser and checks what lands in the parameter table. Most
 * tests share a fixture that parses into its own table and reads a slot back as a string; two
 * parameterized suites build on it, one for how a value is cut out and reshaped, one for the
 * length limit. The copy and extract steps are also called directly, to pin what they do with
 * lengths and spans the table tests cannot show. A long report at the end runs the whole path at
 * once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "params/ParamTable.h"
#include "params/ReportParser.h"
#include "protocol/CAtCommand.h"

namespace {

// GoogleTest builds a new fixture for each test and each parameter, so a table starts zeroed and
// nothing is carried over from an earlier parse.
class ReportParserTest : public testing::Test {
protected:
    bool Parse(const std::string& report) { return at.ParseReport(report.c_str(), table); }
    std::string Value(int index) const { return table[index].value; }

    CAtCommand at;
    ParamEntry table[PARAM_SLOTS] = {};
};

// A report that names no slot still parses with true. Old values are replaced by the missing mark
// in every slot, but labels are written only below PARAM_COUNT: slot 45 keeps its label and slot
// 31 stays blank.
TEST_F(ReportParserTest, ReportWithoutLabelsResetsEverySlot) {
    std::strcpy(table[45].label, "kept");
    std::strcpy(table[45].value, "old");
    EXPECT_TRUE(Parse("Access Point Name: cmnet\r\nOK\r\n"));
    for (int i = 0; i < PARAM_SLOTS; ++i) {
        EXPECT_EQ(Value(i), kParamMissing) << i;
        EXPECT_EQ(table[i].tag, 31) << i;
    }
    for (int i = 0; i < PARAM_COUNT; ++i)
        EXPECT_STREQ(table[i].label, ParamLabel(i)) << i;
    EXPECT_STREQ(table[45].label, "kept");
    EXPECT_STREQ(table[31].label, "");
}

struct ValueCase {
    const char* name;
    std::string report;
    int index;
    std::string value;
};

// Joins the table fixture with a parameter, so the cases can use Parse and Value without a table
// of their own.
class ValueTest : public ReportParserTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(ValueTest, StoresTheValueOfTheLabel) {
    // True is expected for the missing cases too: an absent label or an absent line end shows only
    // in the slot, not in the result of the parse.
    EXPECT_TRUE(Parse(GetParam().report));
    EXPECT_EQ(Value(GetParam().index), GetParam().value);
}

// The label is searched for in the whole report, not just at line starts, and its first match
// wins: "old Retry Times: 9 x" gives "9 x". The value then runs from the first character that is
// not a space to the next CR LF, even across a lone line feed. Labels with a colon must match it,
// which keeps "Set Key Value enable:" from answering for "Set Key Value:"; for a label without
// one, a colon in the report becomes part of the value.
const ValueCase kValues[] = {
    {"Plain", "Retry Times:3\r\n", PARAM_RETRY, "3"},
    {"SpacesDropped", "Retry Times:     3\r\n", PARAM_RETRY, "3"},
    {"TrailingSpacesKept", "Retry Times: 3  \r\n", PARAM_RETRY, "3  "},
    {"TabKept", "Retry Times:\t3\r\n", PARAM_RETRY, "\t3"},
    {"NoLineEnd", "Retry Times: 3", PARAM_RETRY, kParamMissing},
    {"LoneLineFeedIsNoLineEnd", "Retry Times: 3\n", PARAM_RETRY, kParamMissing},
    {"LineEndRightAfterLabel", "Retry Times:\r\n", PARAM_RETRY, ""},
    {"OnlySpaces", "Retry Times:    \r\n", PARAM_RETRY, ""},
    {"LineEndOfALaterLine", "Retry Times: 3\nnext\r\n", PARAM_RETRY, "3\nnext"},
    {"MissingLabel", "Retry Time: 3\r\n", PARAM_RETRY, kParamMissing},
    {"LabelIsCaseSensitive", "retry times: 3\r\n", PARAM_RETRY, kParamMissing},
    {"FirstOfTwoLabels", "Retry Times: 1\r\nRetry Times: 2\r\n", PARAM_RETRY, "1"},
    {"LabelInsideEarlierLine", "old Retry Times: 9 x\r\nRetry Times: 2\r\n", PARAM_RETRY, "9 x"},
    {"SecondLabelOnSameLine", "Retry Times: 1 Retry Times: 2\r\n", PARAM_RETRY, "1 Retry Times: 2"},
    {"DebugLevel", "Debug Level   2\r\n", PARAM_DEBUG_LEVEL, "2"},
    {"DebugLevelColon", "Debug Level: 2\r\n", PARAM_DEBUG_LEVEL, ": 2"},
    {"SerialBaudrate", "Serial Baudrate 115200\r\n", PARAM_BAUDRATE, "115200"},
    {"KeyValueNotTakenFromEnableLine", "Set Key Value enable: 1\r\nSet Key Value: 77\r\n",
     PARAM_KEY_VALUE, "77"},
    {"KeyEnable", "Set Key Value enable: 1\r\nSet Key Value: 77\r\n", PARAM_KEY_ENABLE, "1"},
    {"AlarmEntry", "Set AlarmPhone Message 4: door open\r\n", PARAM_ALARM_MESSAGE_4, "door open"},
    {"EightBitText", "Set Key Value: \xC4\xE3\xBA\xC3\r\n", PARAM_KEY_VALUE, "\xC4\xE3\xBA\xC3"},
    // "Work Mode:" word mapping: the first of CSD, Client, Server, TRANS decides.
    {"WorkModeClient", "Work Mode: SMS Client\r\n", PARAM_WORK_MODE, "SMSCLI"},
    {"WorkModeServer", "Work Mode: SMS Server\r\n", PARAM_WORK_MODE, "SMSSER"},
    {"WorkModeTrans", "Work Mode: TRANS\r\n", PARAM_WORK_MODE, "TRNS"},
    {"WorkModeCsdBeatsServer", "Work Mode: Server over CSD\r\n", PARAM_WORK_MODE, "CSD"},
    {"WorkModeClientBeatsTrans", "Work Mode: TRANS Client\r\n", PARAM_WORK_MODE, "SMSCLI"},
    {"WorkModeOther", "Work Mode: gprs csd\r\n", PARAM_WORK_MODE, "gprs csd"},
    // "Serial port commu mode": first, third and last character.
    {"SerialModeEven", "Serial port commu mode 8-E-1\r\n", PARAM_SERIAL_MODE, "8E1"},
    {"SerialModeThreeChars", "Serial port commu mode 8N1\r\n", PARAM_SERIAL_MODE, "811"},
    {"SerialModeLongText", "Serial port commu mode 8,O,1 stop\r\n", PARAM_SERIAL_MODE, "8Op"},
    {"SerialModeColon", "Serial port commu mode: 8,N,1\r\n", PARAM_SERIAL_MODE, ":81"},
    {"SerialModeTwoCharsKept", "Serial port commu mode 8N\r\n", PARAM_SERIAL_MODE, "8N"},
    {"SerialModeOneCharKept", "Serial port commu mode 8\r\n", PARAM_SERIAL_MODE, "8"},
    {"SerialModeEmpty", "Serial port commu mode\r\n", PARAM_SERIAL_MODE, ""},
    // Indexes 6 and 7 drop their last three characters.
    {"HexSmsFourChars", "If Hex Sms Send: 1(0)\r\n", PARAM_HEX_SMS, "1"},
    {"HexSmsThreeChars", "If Hex Sms Send: (0)\r\n", PARAM_HEX_SMS, ""},
    {"HexSmsOneChar", "If Hex Sms Send: 1\r\n", PARAM_HEX_SMS, ""},
    {"ByteInterval", "Bytes Finish Interval(ms): 100 ms\r\n", PARAM_BYTE_INTERVAL, "100"},
};

// The case name becomes part of the test name, so GoogleTest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(ReportParser, ValueTest, testing::ValuesIn(kValues),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct LengthCase {
    const char* name;
    const char* label;
    int index;
    // For the hex slot this includes the three characters that are dropped later, so it may exceed
    // 100 and still be stored.
    size_t textLength;  // characters after the label's space
    bool stored;        // false: the parse stops with false at this value
};

class LengthTest : public ReportParserTest, public testing::WithParamInterface<LengthCase> {};

// The value sits between two stored slots, so a refusal shows on this slot and the later one.
TEST_P(LengthTest, HundredCharactersAtMost) {
    const LengthCase& c = GetParam();
    // This marker label shows whether the parse got as far as the last slot: it is overwritten
    // when that slot is reached and survives when an earlier value stops the parse.
    std::strcpy(table[PARAM_KEY_VALUE].label, "previous");
    const std::string text(c.textLength, 'v');
    const std::string report = std::string("Sms Center's No.: +8613800000000\r\n") + c.label + " " +
                               text + "\r\nSet Key Value: 77\r\n";
    EXPECT_EQ(Parse(report), c.stored);
    EXPECT_EQ(Value(PARAM_SMS_CENTER), "+8613800000000");
    // Expected in both outcomes: a slot gets its label even when its value is then refused.
    EXPECT_STREQ(table[c.index].label, c.label);
    if (c.stored) {
        const size_t kept = c.index == PARAM_HEX_SMS ? c.textLength - 3 : c.textLength;
        EXPECT_EQ(Value(c.index), text.substr(0, kept));
        EXPECT_EQ(Value(PARAM_KEY_VALUE), "77");
    } else {
        EXPECT_EQ(Value(c.index), kParamMissing);
        EXPECT_EQ(Value(PARAM_KEY_VALUE), kParamMissing);
        EXPECT_STREQ(table[PARAM_KEY_VALUE].label, "previous");
    }
}

// The limit applies to what is left after the trimming: 103 - 3 = 100 is stored, while 104 - 3 =
// 101 is refused.
const LengthCase kLengths[] = {
    {"Exactly100", "Retry Times:", PARAM_RETRY, 100, true},
    {"Over100", "Retry Times:", PARAM_RETRY, 101, false},
    {"HexSms103Gives100", "If Hex Sms Send:", PARAM_HEX_SMS, 103, true},
    {"HexSms104Gives101", "If Hex Sms Send:", PARAM_HEX_SMS, 104, false},
};

INSTANTIATE_TEST_SUITE_P(ReportParser, LengthTest, testing::ValuesIn(kLengths),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The line has 154 characters; without the two of the label and the two spaces, 150 remain. That
// full length is reported although only 100 are copied, so a caller can tell from it that the text
// was cut.
TEST(CopyAfterLabel, GivesFullLengthButCopiesAtMost100) {
    const std::string line = "L:  " + std::string(150, 'z');
    char out[101];
    std::memset(out, '#', sizeof out);
    int length = 0;
    CopyAfterLabel(line.c_str(), static_cast<int>(line.size()), "L:", out, &length);
    EXPECT_EQ(length, 150);
    // The length is given explicitly because the copy adds no terminator after a full 100
    // characters.
    EXPECT_EQ(std::string(out, 100), std::string(100, 'z'));
    EXPECT_EQ(out[100], '#');  // nothing beyond the 100 characters
}

// The span ends inside the label: 3 - 6 gives a length of -3. Callers must expect a negative
// length, and the output is left untouched.
TEST(CopyAfterLabel, SpanShorterThanLabelCopiesNothing) {
    char out[4] = {'#', '#', '#', '#'};
    int length = 0;
    CopyAfterLabel("Label:", 3, "Label:", out, &length);
    EXPECT_EQ(length, -3);
    EXPECT_EQ(out[0], '#');
}

TEST(ExtractParam, IndexAbove30DoesNothing) {
    CAtCommand at;
    char out[4] = {'#', '#', '#', '#'};
    int length = 1234;
    // Success is returned without writing length or output, so the result alone does not tell that
    // something was extracted; the odd starting values make an unwanted write visible.
    EXPECT_TRUE(at.ExtractParam("Retry Times: 3", 14, out, &length, static_cast<ParamIndex>(31)));
    EXPECT_EQ(length, 1234);
    EXPECT_EQ(out[0], '#');
}

// A report of the shape the device prints, with lines the parser ignores among the read ones.
TEST_F(ReportParserTest, FullDeviceReport) {
    std::string report =
        "at+show\r\n"
        "===== DTU configuration =====\r\n"
        "Firmware Version: V2.3 build 0711\r\n"
        "Sms Center's No.: +8613800200500\r\n"
        "Sms Peer Phone Number: 13912345678\r\n"
        "Work Mode: SMS Client Mode\r\n"
        "Serial port commu mode    8,N,1\r\n"
        "Debug Level    1\r\n"
        "Serial Baudrate    9600\r\n"
        "If Hex Sms Send: 0(0)\r\n"
        "Bytes Finish Interval(ms): 200 ms\r\n"
        "Access Point Name: cmnet\r\n"
        "Server IP Address: 0.0.0.0\r\n";
    // The report groups the lines by alarm entry, while the table holds six phones, six messages
    // and six flags in separate runs. Values must therefore be matched by label, not by position.
    for (int n = 1; n <= 6; ++n) {
        const std::string digit = std::to_string(n);
        report += "AlarmPhone Phone Number " + digit + ": 1380000000" + digit + "\r\n";
        report += "Set AlarmPhone Message " + digit + ": alarm " + digit + " on\r\n";
        report += "Alarm Function Enabled " + digit + ": " + (n % 2 ? "1" : "0") + "\r\n";
    }
    report +=
        "Retry Times: 3\r\n"
        "Encode Hex SMS: 0\r\n"
        "Show Phone NO: 1\r\n"
        "Set Key Value enable: 1\r\n"
        "Set Key Value: 123456\r\n";
    // Filler lines that match no label bring the report to at least 2100 characters, so a long
    // input must also be read to its end.
    while (report.size() < 2100)
        report += "Reserved Setting: none\r\n";
    report += "\r\nOK\r\n";

    EXPECT_TRUE(Parse(report));
    // The empty strings only hold the places of the 18 alarm slots, indexes 8 to 25. They are not
    // expected values: the last loop skips that range, which the loop before it has checked.
    const char* expected[PARAM_COUNT] = {"+8613800200500",
                                         "13912345678",
                                         "SMSCLI",
                                         "8N1",
                                         "1",
                                         "9600",
                                         "0",
                                         "200",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "3",
                                         "0",
                                         "1",
                                         "1",
                                         "123456"};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(Value(PARAM_ALARM_PHONE_1 + n - 1), "1380000000" + std::to_string(n));
        EXPECT_EQ(Value(PARAM_ALARM_MESSAGE_1 + n - 1), "alarm " + std::to_string(n) + " on");
        EXPECT_EQ(Value(PARAM_ALARM_ENABLE_1 + n - 1), n % 2 ? "1" : "0");
    }
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (i >= PARAM_ALARM_PHONE_1 && i <= PARAM_ALARM_ENABLE_6) continue;
        EXPECT_EQ(Value(i), expected[i]) << ParamLabel(i);
    }
}

}  // namespace
