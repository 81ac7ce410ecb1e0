/*
 * Checks the exact bytes that CAtCommand's builders put on a serial port, and that a refused
 * value, a closed port or a short write is reported as failure. Two tables pair a builder call
 * with its expected text, and the parameterized tests run each row against a new RecordingSerial,
 * whose recorded steps are then compared in order. AtNoEcho and AtBootKey send in their own way,
 * so they have tests outside the tables. The tests share nothing but the constant tables and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordingSerial.h"
#include "protocol/CAtCommand.h"

namespace {

using Builder = std::function<bool(CAtCommand&, CSerial&)>;
using TextBuilder = std::function<bool(CAtCommand&, CSerial&, std::string_view)>;

// One complete call and the one write it must cause. The arguments are fixed inside the lambda, so
// the tests need only a command object and a port.
struct BuilderCase {
    const char* name;
    Builder send;
    // The whole expected write, line end included. The line end is part of the check: the query
    // forms ending in "?" expect "\r\n", the other rows a lone "\r".
    std::string bytes;
};

// Unlike BuilderCase, the value stays open, so one row can be run with many accepted and refused
// values.
struct TextBuilderCase {
    const char* name;
    TextBuilder send;
    std::string prefix;  // the bytes before the value; a carriage return follows it
};

#define NO_ARGS(fn) [](CAtCommand& at, CSerial& port) { return at.fn(port); }
#define WITH(fn, ...) [](CAtCommand& at, CSerial& port) { return at.fn(port, __VA_ARGS__); }
#define TEXT(fn) [](CAtCommand& at, CSerial& port, std::string_view v) { return at.fn(port, v); }

// Every builder that takes no text value, and the mode and index forms of the others.
const std::vector<BuilderCase>& FixedBuilders() {
    // Built on the first call, so the test registration below can use it during static
    // initialization. A mode of 1 gives the set form, while 0, 2 and -1 give the query and drop
    // the value. For AtDnsSvr, 1 and 4 appear as an index, 0, 5 and -2 give no index, and -1 gives
    // "dnssv2". The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an
    // int.
    static const std::vector<BuilderCase> cases = {
        {"AtCgmr", NO_ARGS(AtCgmr), "AT+CGMR\r"},
        {"AtShutdown", NO_ARGS(AtShutdown), "AT+SHUTDOWN\r"},
        {"AtTest", NO_ARGS(AtTest), "at\r"},
        {"AtIdentify", NO_ARGS(AtIdentify), "ati\r"},
        {"AtShow", NO_ARGS(AtShow), "at+show\r"},
        {"AtReset", NO_ARGS(AtReset), "AT+RESET\r"},
        {"AtActiQuery", NO_ARGS(AtActiQuery), "AT+ACTI?\r\n"},
        {"AtCfunQuery", NO_ARGS(AtCfunQuery), "at+cfun?\r\n"},
        {"AtCpinQuery", NO_ARGS(AtCpinQuery), "at+cpin?\r\n"},
        {"AtCsq", NO_ARGS(AtCsq), "at+csq\r"},
        {"AtCgatt", NO_ARGS(AtCgatt), "at+cgatt=1\r"},
        {"AtVer", NO_ARGS(AtVer), "at+ver\r"},
        {"AtFactory", NO_ARGS(AtFactory), "at+factory\r"},
        {"AtPinCodeSet", WITH(AtPinCode, "1234", 1), "AT+PINCODE=1234\r"},
        {"AtPinCodeQuery0", WITH(AtPinCode, "1234", 0), "AT+PINCODE?\r\n"},
        {"AtPinCodeQuery2", WITH(AtPinCode, "1234", 2), "AT+PINCODE?\r\n"},
        {"AtConfPswdSet", WITH(AtConfPswd, "pw", 1), "AT+CONFPSWD=pw\r"},
        {"AtConfPswdQuery", WITH(AtConfPswd, "pw", -1), "AT+CONFPSWD?\r\n"},
        {"AtGsmTimeSet", WITH(AtGsmTime, "12:00", 1), "AT+GSMTIME=12:00\r"},
        {"AtGsmTimeQuery", WITH(AtGsmTime, "12:00", 0), "AT+GSMTIME?\r\n"},
        {"AtHexSms", WITH(AtHexSms, 1), "AT+HEXSMS=1\r"},
        {"AtPort", WITH(AtPort, 5000), "at+port=5000\r"},
        {"AtPtSec", WITH(AtPtSec, 30), "at+ptsec=30\r"},
        {"AtDebug", WITH(AtDebug, 2), "at+debug=2\r"},
        {"AtDebugNegative", WITH(AtDebug, -1), "at+debug=-1\r"},
        {"AtRetMain", WITH(AtRetMain, 7), "at+retmain=7\r"},
        {"AtPollTime", WITH(AtPollTime, 60), "at+polltime=60\r"},
        {"AtByteInt", WITH(AtByteInt, 100), "at+byteint=100\r"},
        {"AtRetry", WITH(AtRetry, 3), "AT+RETRY=3\r"},
        {"AtEncodeHexSms", WITH(AtEncodeHexSms, 0), "AT+ENCODEHEXSMS=0\r"},
        {"AtPhoneNoShow", WITH(AtPhoneNoShow, 1), "AT+PHONENOSHOW=1\r"},
        {"AtRdlwt", WITH(AtRdlwt, 9), "AT+RDLWT=9\r"},
        {"AtTcpMtu", WITH(AtTcpMtu, 1400), "AT+TCPMTU=1400\r"},
        {"AtKeyEn", WITH(AtKeyEn, 1), "AT+KEYEN=1\r"},
        {"AtMconTime", WITH(AtMconTime, 15), "AT+MCONTIME=15\r"},
        {"AtStraightIntMin", WITH(AtStraight, -2147483647 - 1), "AT+STRAIGHT=-2147483648\r"},
        {"AtIpadN", WITH(AtIpadN, "10.0.0.1", 3), "at+ipad3=10.0.0.1\r"},
        {"AtPortN", WITH(AtPortN, 8080L, 2), "at+port2=8080\r"},
        {"AtPortNNegative", WITH(AtPortN, -5L, -1), "at+port-1=-5\r"},
        {"AtExCal", WITH(AtExCal, 3, "5"), "AT+EXCAL3=5\r"},
        {"AtDnsSvrMinus1", WITH(AtDnsSvr, "8.8.8.8", -1), "at+dnssv2=8.8.8.8\r"},
        {"AtDnsSvr0", WITH(AtDnsSvr, "8.8.8.8", 0), "at+dnssvr=8.8.8.8\r"},
        {"AtDnsSvr1", WITH(AtDnsSvr, "8.8.8.8", 1), "at+dnssvr1=8.8.8.8\r"},
        {"AtDnsSvr4", WITH(AtDnsSvr, "8.8.8.8", 4), "at+dnssvr4=8.8.8.8\r"},
        {"AtDnsSvr5", WITH(AtDnsSvr, "8.8.8.8", 5), "at+dnssvr=8.8.8.8\r"},
        {"AtDnsSvrMinus2", WITH(AtDnsSvr, "8.8.8.8", -2), "at+dnssvr=8.8.8.8\r"},
    };
    return cases;
}

// The builders whose one text value goes between the prefix and the carriage return.
const std::vector<TextBuilderCase>& TextBuilders() {
    // TEXT fits only builders called with the port and the value. The last six rows spell out
    // their lambda because they also pass a mode or index, which AtExCal takes before the value.
    static const std::vector<TextBuilderCase> cases = {
        {"AtIpr", TEXT(AtIpr), "AT+IPR="},
        {"AtMode", TEXT(AtMode), "AT+MODE="},
        {"AtIpad", TEXT(AtIpad), "at+ipad="},
        {"AtIpSec", TEXT(AtIpSec), "at+ipsec="},
        {"AtApn", TEXT(AtApn), "at+apn="},
        {"AtUserName", TEXT(AtUserName), "at+username="},
        {"AtPassword", TEXT(AtPassword), "at+password="},
        {"AtCent", TEXT(AtCent), "at+cent="},
        {"AtSvrCnt", TEXT(AtSvrCnt), "at+svrcnt="},
        {"AtModeLower", TEXT(AtModeLower), "at+mode="},
        {"AtActi", TEXT(AtActi), "at+acti="},
        {"AtSerMode", TEXT(AtSerMode), "at+sermode="},
        {"AtIprLower", TEXT(AtIprLower), "at+ipr="},
        {"AtIdnt", TEXT(AtIdnt), "at+idnt="},
        {"AtPhon", TEXT(AtPhon), "at+phon="},
        {"AtSmsc", TEXT(AtSmsc), "at+smsc="},
        {"AtCtrlNo", TEXT(AtCtrlNo), "at+ctrlno="},
        {"AtSmsdPswd", TEXT(AtSmsdPswd), "at+smsdpswd="},
        {"AtConnRgst", TEXT(AtConnRgst), "at+connrgst="},
        {"AtLinkRgst", TEXT(AtLinkRgst), "at+linkrgst="},
        {"AtDonPswd", TEXT(AtDonPswd), "AT+DONPSWD="},
        {"AtKeyVal", TEXT(AtKeyVal), "AT+KEYVAL="},
        {"AtPwco", TEXT(AtPwco), "AT+PWCO="},
        {"AtDoffPswd", TEXT(AtDoffPswd), "AT+DOFFPSWD="},
        {"AtCsca", TEXT(AtCsca), "AT+CSCA="},
        {"AtPeerPhone", TEXT(AtPeerPhone), "AT+PEERPHONE="},
        // Set forms and indexed forms, so the value checks cover them too.
        {"AtPinCode",
         [](CAtCommand& at, CSerial& p, std::string_view v) { return at.AtPinCode(p, v, 1); },
         "AT+PINCODE="},
        {"AtConfPswd",
         [](CAtCommand& at, CSerial& p, std::string_view v) { return at.AtConfPswd(p, v, 1); },
         "AT+CONFPSWD="},
        {"AtGsmTime",
         [](CAtCommand& at, CSerial& p, std::string_view v) { return at.AtGsmTime(p, v, 1); },
         "AT+GSMTIME="},
        {"AtIpadN",
         [](CAtCommand& at, CSerial& p, std::string_view v) { return at.AtIpadN(p, v, 2); },
         "at+ipad2="},
        {"AtExCal",
         [](CAtCommand& at, CSerial& p, std::string_view v) { return at.AtExCal(p, 6, v); },
         "AT+EXCAL6="},
        {"AtDnsSvr",
         [](CAtCommand& at, CSerial& p, std::string_view v) { return at.AtDnsSvr(p, v, 3); },
         "at+dnssvr3="},
    };
    return cases;
}

// Both directions at once: output not yet sent and input not yet read are discarded before a
// command.
constexpr uint32_t kBothQueues = PURGE_TXCLEAR | PURGE_RXCLEAR;

// One purge of both queues, then the whole command in one write.
void ExpectPurgeThenWrite(const RecordingSerial& port, const std::string& bytes) {
    const auto steps = port.Steps();
    // Stops before the indexing below if a step is missing. It leaves only this helper, so the
    // calling test goes on. A command split over two writes would give three steps and fail here.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, RecordingSerial::Step::Purge);
    EXPECT_EQ(steps[0].flags, kBothQueues);
    EXPECT_EQ(steps[1].kind, RecordingSerial::Step::Write);
    EXPECT_EQ(steps[1].bytes, bytes);
}

// Nothing written; at most the leading purge, which a closed port ignores.
void ExpectNothingWritten(const RecordingSerial& port) {
    EXPECT_TRUE(port.Writes().empty());
}

// Holds no state of its own; it only gives each test its table row through GetParam().
class FixedBuilderTest : public testing::TestWithParam<BuilderCase> {};

TEST_P(FixedBuilderTest, SendsExactBytesAfterPurge) {
    RecordingSerial port;
    CAtCommand at;
    EXPECT_TRUE(GetParam().send(at, port));
    ExpectPurgeThenWrite(port, GetParam().bytes);
}

TEST_P(FixedBuilderTest, ClosedPortGivesFalseAndWritesNothing) {
    RecordingSerial port(/*open=*/false);
    CAtCommand at;
    EXPECT_FALSE(GetParam().send(at, port));
    ExpectNothingWritten(port);
}

// Only the return value is checked here, so the steps after a partly accepted write are left open.
TEST_P(FixedBuilderTest, ShortWriteGivesFalse) {
    RecordingSerial port;
    port.MakeWritesShort();
    CAtCommand at;
    EXPECT_FALSE(GetParam().send(at, port));
}

// The row's name becomes the end of the test name, as in AtCommand/FixedBuilderTest.AtShow.
// GoogleTest needs these names to be unique and made of letters, digits or underscores, hence
// "Minus1" instead of "-1" in the table.
INSTANTIATE_TEST_SUITE_P(AtCommand, FixedBuilderTest, testing::ValuesIn(FixedBuilders()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

class TextBuilderTest : public testing::TestWithParam<TextBuilderCase> {};

TEST_P(TextBuilderTest, InsertsValueUnchanged) {
    // 100 characters is the longest value accepted; 101 is refused in the next test. An empty
    // value still sends the command, for example "AT+IPR=\r". The "%s%d" would come out changed if
    // the value were ever used as a format string.
    const std::string values[] = {"9600", "", "a b%s%d\"'=", std::string(100, 'x'),
                                  "\xC4\xE3\xBA\xC3"};  // 8-bit text passes
    // Each value needs a new port, as the helper expects exactly two steps in the whole recording.
    for (const std::string& value : values) {
        RecordingSerial port;
        CAtCommand at;
        EXPECT_TRUE(GetParam().send(at, port, value)) << value;
        ExpectPurgeThenWrite(port, GetParam().prefix + value + "\r");
    }
}

// The explicit length in std::string("a\0b", 3) keeps the zero byte and what follows it; the
// literal alone would end at "a".
TEST_P(TextBuilderTest, RefusesUnsafeOrLongValuesWithoutTouchingPort) {
    // A ";" would end the command and start another one on many units.
    const std::string values[] = {"1\r",       "1\rAT+FACTORY", "x\n",     std::string("a\0b", 3),
                                  "tab\there", "\x7F",          "\x1B[0m", std::string(101, 'x'),
                                  "1;AT+FACTORY"};
    for (const std::string& value : values) {
        RecordingSerial port;
        CAtCommand at;
        EXPECT_FALSE(GetParam().send(at, port, value)) << value;
        // Stricter than checking for no writes: the value must be refused before the purge, so a
        // bad value does not discard pending input either.
        EXPECT_TRUE(port.Steps().empty()) << value;
    }
}

TEST_P(TextBuilderTest, ClosedPortGivesFalseAndWritesNothing) {
    RecordingSerial port(/*open=*/false);
    CAtCommand at;
    // "1" is an acceptable value, so the false result comes from the closed port and not from the
    // value check.
    EXPECT_FALSE(GetParam().send(at, port, "1"));
    ExpectNothingWritten(port);
}

INSTANTIATE_TEST_SUITE_P(AtCommand, TextBuilderTest, testing::ValuesIn(TextBuilders()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// This command goes out one character at a time, so the single-write helper does not fit.
TEST(AtNoEcho, WritesTenSingleCharactersEachFollowedByA20msPause) {
    RecordingSerial port;
    CAtCommand at;
    EXPECT_TRUE(at.AtNoEcho(port));
    const auto steps = port.Steps();
    ASSERT_EQ(steps.size(), 21u);  // the leading purge, then ten writes, each with its pause
    EXPECT_EQ(steps[0].kind, RecordingSerial::Step::Purge);
    std::string sent;
    // After the purge at index 0, writes stand at the odd indices 1 to 19 and pauses at the even
    // ones 2 to 20. The size check above keeps i + 1 in range.
    for (size_t i = 1; i < steps.size(); i += 2) {
        ASSERT_EQ(steps[i].kind, RecordingSerial::Step::Write) << i;
        ASSERT_EQ(steps[i].bytes.size(), 1u);
        sent += steps[i].bytes;
        ASSERT_EQ(steps[i + 1].kind, RecordingSerial::Step::Pause) << i;
        // For a pause step, flags holds the length in milliseconds.
        EXPECT_EQ(steps[i + 1].flags, 20u) << i;
    }
    EXPECT_EQ(sent, "at+noecho\r");
}

TEST(AtNoEcho, StopsAtFirstFailedCharacterOrPause) {
    RecordingSerial port;
    port.CloseAfterWrites(4);
    CAtCommand at;
    EXPECT_FALSE(at.AtNoEcho(port));
    // The fourth write closes the port: the pause after it fails and nothing more is sent.
    const std::vector<std::string> expected = {"a", "t", "+", "n"};
    EXPECT_EQ(port.Writes(), expected);
    // The failed pause is itself recorded, and being last it shows that no fifth character was
    // tried.
    EXPECT_EQ(port.Steps().back().kind, RecordingSerial::Step::Pause);
}

TEST(AtNoEcho, ClosedPortWritesNothing) {
    RecordingSerial port(/*open=*/false);
    CAtCommand at;
    EXPECT_FALSE(at.AtNoEcho(port));
    ExpectNothingWritten(port);
}

// The result is a count of bytes written, not a bool, so a closed port shows as 0. With no leading
// purge, the write is the only step.
TEST(AtBootKey, WritesOneSWithoutLeadingPurgeAndReturnsCount) {
    RecordingSerial port;
    CAtCommand at;
    EXPECT_EQ(at.AtBootKey(port), 1u);
    const auto steps = port.Steps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, RecordingSerial::Step::Write);
    EXPECT_EQ(steps[0].bytes, "s");

    // The same command object is used again with another port, as the port is passed on each call.
    RecordingSerial closed(/*open=*/false);
    EXPECT_EQ(at.AtBootKey(closed), 0u);
    EXPECT_TRUE(closed.Steps().empty());
}

}  // namespace
