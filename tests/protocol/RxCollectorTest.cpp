#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "protocol/RxCollector.h"

namespace {

class RxCollectorTest : public testing::Test {
protected:
    void Feed(const std::string& text) { rx.Append(text.size(), text.data()); }

    platform::Event event{platform::Event::Reset::Manual};
    RxCollector rx{event};
};

struct ArrivalCase {
    const char* name;
    uint8_t state;
    std::vector<std::string> pieces;
    int completesAt;  // index of the piece after which the wait completes; -1: never
};

class ArrivalTest : public RxCollectorTest, public testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalTest, CompletesWhenTheAwaitedTextIsThere) {
    const ArrivalCase& c = GetParam();
    rx.SetExpect(static_cast<ExpectState>(c.state));
    int completedAt = -1;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
        Feed(c.pieces[i]);
        const bool completed = rx.Match();
        if (completed) {
            ASSERT_EQ(completedAt, -1) << "completed twice";
            completedAt = static_cast<int>(i);
            EXPECT_TRUE(event.IsSet());
            EXPECT_EQ(rx.Expect(), EXPECT_NONE);
        }
    }
    EXPECT_EQ(completedAt, c.completesAt);
    EXPECT_EQ(event.IsSet(), c.completesAt >= 0);
}

const ArrivalCase kArrivals[] = {
    {"OkInPieces", EXPECT_OK, {"at\r\r\n", "O", "K\r\n"}, 2},
    {"OkInsideWord", EXPECT_OK, {"BOOKS"}, 0},
    {"LowerCaseOk", EXPECT_OK, {"ok\r\n", "Ok oK"}, -1},
    {"ErrorNotRecognised", EXPECT_NOECHO_OK, {"ERROR\r\n"}, -1},
    {"Ok2", EXPECT_OK_2, {"OK"}, 0},
    {"NoEchoOk", EXPECT_NOECHO_OK, {"at+noecho\r\n", "OK\r\n"}, 1},
    {"AtListInPieces", EXPECT_AT_LIST, {"boot...", "AT+L", "IST\r\n"}, 2},
    {"AtListIsCaseSensitive", EXPECT_AT_LIST, {"at+list\r\n"}, -1},
    {"IprNeedsBothMarkers", EXPECT_IPR, {"+IPR: 9600\r\n", "\r\nOK\r\n"}, 1},
    {"IprOkFirst", EXPECT_IPR, {"OK\r\n", "+IPR: 9600\r\n"}, 1},
    {"IprOkAlone", EXPECT_IPR, {"OK\r\n"}, -1},
    {"Mode", EXPECT_MODE, {"+MODE: 1", "OK"}, 1},
    {"Acti", EXPECT_ACTI, {"+ACTI: 1\r\nOK"}, 0},
    {"Cpin", EXPECT_CPIN, {"+CPIN: READY", "\r\nOK"}, 1},
    {"CsqMarkerMissing", EXPECT_CSQ, {"+CSQ 12,0\r\nOK"}, -1},
    {"Csq", EXPECT_CSQ, {"+CSQ: 12,0\r\nOK"}, 0},
    {"ConfigPrompt", EXPECT_CONFIG_PROMPT, {"Enter configure", " program.\r\n"}, 1},
    {"NoneNeverCompletes", EXPECT_NONE, {"OK AT+LIST"}, -1},
    {"OutOfRangeIsIdle", 11, {"OK AT+LIST"}, -1},
    {"OutOfRangeHighIsIdle", 200, {"OK"}, -1},
};

INSTANTIATE_TEST_SUITE_P(RxCollector, ArrivalTest, testing::ValuesIn(kArrivals),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RxCollectorTest, ReportNeedsMoreThan2000Characters) {
    std::string report = "Access Point Name: cmnet\r\n";
    const std::string tail = "\r\nOK\r\n";
    report += std::string(RxCollector::kReportMinLength - report.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(report.size(), 2000u);

    rx.SetExpect(EXPECT_REPORT);
    Feed(report);
    EXPECT_FALSE(rx.Match());
    EXPECT_FALSE(event.IsSet());
    Feed("\n");
    EXPECT_TRUE(rx.Match());
    EXPECT_TRUE(event.IsSet());
}

TEST_F(RxCollectorTest, LongReportWithoutMarkerDoesNotComplete) {
    rx.SetExpect(EXPECT_REPORT);
    Feed(std::string(3000, 'y') + "OK");
    EXPECT_FALSE(rx.Match());
}

TEST_F(RxCollectorTest, KeepsNewest4096InOrder) {
    std::string all;
    for (int i = 0; i < 5000; ++i)
        all += static_cast<char>('A' + (i * 7 + i / 26) % 26);
    // Uneven pieces, the largest the dialog reads at once among them.
    const size_t pieces[] = {1, 1024, 999, 1024, 1, 1024, 927};
    size_t at = 0;
    for (size_t size : pieces) {
        rx.Append(size, all.data() + at);
        at += size;
    }
    ASSERT_EQ(at, all.size());
    EXPECT_EQ(rx.Length(), RxCollector::kCapacity);
    EXPECT_EQ(rx.Text(), all.substr(all.size() - RxCollector::kCapacity));
}

TEST_F(RxCollectorTest, OversizedSingleAppendKeepsItsTail) {
    Feed("old");
    std::string big(5000, 'a');
    big.replace(big.size() - 3, 3, "end");
    Feed(big);
    EXPECT_EQ(rx.Text(), big.substr(big.size() - RxCollector::kCapacity));
}

TEST_F(RxCollectorTest, NulBytesBecomeBlanks) {
    const char data[] = {'A', '\0', 'B', '\0'};
    rx.Append(sizeof data, data);
    char copy[16];
    memset(copy, '#', sizeof copy);
    EXPECT_EQ(rx.Copy(copy, sizeof copy), 4u);
    EXPECT_STREQ(copy, "A B ");
    // Also at the window's edge, after older characters have been dropped.
    Feed(std::string(RxCollector::kCapacity - 1, 'x'));
    rx.Append(sizeof data, data);
    const std::string text = rx.Text();
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "A B ");
}

TEST_F(RxCollectorTest, StaleOkCompletesUnlessTextWasReset) {
    Feed("OK\r\n");
    rx.Arm(EXPECT_NOECHO_OK, /*freshText=*/false);
    EXPECT_FALSE(event.IsSet());
    rx.Append(0, nullptr);  // a notification that read nothing
    EXPECT_TRUE(rx.Match());

    rx.Arm(EXPECT_NOECHO_OK, /*freshText=*/true);
    EXPECT_FALSE(event.IsSet());
    EXPECT_EQ(rx.Length(), 0u);
    EXPECT_FALSE(rx.Match());
    EXPECT_EQ(rx.Expect(), EXPECT_NOECHO_OK);
}

TEST_F(RxCollectorTest, CompletedMatchKeepsText) {
    rx.SetExpect(EXPECT_OK);
    Feed("OK");
    EXPECT_TRUE(rx.Match());
    EXPECT_EQ(rx.Text(), "OK");
    EXPECT_FALSE(rx.Match());  // idle now
}

TEST_F(RxCollectorTest, CopyIntoSmallBufferIsTerminated) {
    Feed("hello");
    char small[4];
    EXPECT_EQ(rx.Copy(small, sizeof small), 3u);
    EXPECT_STREQ(small, "hel");
    char none = '#';
    EXPECT_EQ(rx.Copy(&none, 0), 0u);
    EXPECT_EQ(none, '#');
}

// The device side keeps appending and matching while a job arms, waits and copies; every copy
// must be whole (terminator at its length) and no wait may be completed by an earlier reply.
TEST_F(RxCollectorTest, JobsAndAppendsDoNotInterleave) {
    std::atomic<bool> stop{false};
    std::atomic<int> replyRequests{0};
    std::thread device([&] {
        int answered = 0;
        const char noise[] = {'x', '\0', 'y', 'K', 'O'};  // "KO" is not "OK"
        while (!stop.load()) {
            rx.Append(sizeof noise, noise);
            if (replyRequests.load() > answered) {
                ++answered;
                rx.Append(4, "OK\r\n");
            }
            rx.Match();
            std::this_thread::yield();
        }
    });

    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        rx.Arm(EXPECT_OK, /*freshText=*/true);
        EXPECT_FALSE(event.IsSet()) << "stale completion in round " << round;
        char copy[RxCollector::kCapacity + 1];
        const size_t length = rx.Copy(copy, sizeof copy);
        EXPECT_EQ(strlen(copy), length);
        replyRequests.fetch_add(1);
        if (event.Wait(10000) != platform::WaitResult::Signalled) {
            ADD_FAILURE() << "no completion in round " << round;
            break;  // still stop and join the device thread
        }
    }
    stop.store(true);
    device.join();
}

// What the unit sends back while a command is awaited: its echo of the command is never the
// answer, and a report ends only with the "OK" that closes it.
struct AnswerCase {
    const char* name;
    uint8_t state;
    std::string sent;  // the command as written, possibly in several writes (split by '|')
    std::vector<std::string> pieces;
    int completesAt;  // -1: never
};

class AnswerTest : public RxCollectorTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, OnlyTheUnitsOwnAnswerCompletes) {
    const AnswerCase& c = GetParam();
    rx.Arm(static_cast<ExpectState>(c.state), true);
    for (size_t from = 0; from <= c.sent.size();) {
        const size_t bar = std::min(c.sent.find('|', from), c.sent.size());
        rx.NoteSent(c.sent.data() + from, bar - from);
        from = bar + 1;
    }
    int completedAt = -1;
    for (size_t i = 0; i < c.pieces.size() && completedAt < 0; ++i) {
        rx.Append(c.pieces[i].size(), c.pieces[i].data());
        if (rx.Match()) completedAt = static_cast<int>(i);
    }
    EXPECT_EQ(completedAt, c.completesAt);
}

std::string ReportUpTo(const std::string& apnLine) {
    return "\r\nModel: GSM SMS DTU\r\n" + std::string(2100, '-') + "\r\n" + apnLine;
}

const AnswerCase kAnswers[] = {
    {"EchoOfValueIsNotTheAnswer",
     EXPECT_NOECHO_OK,
     "AT+KEYVAL=OK12\r",
     {"AT+KEYVAL=OK12\r", "\r\nERROR\r\n"},
     -1},
    {"EchoThenOk", EXPECT_NOECHO_OK, "AT+KEYVAL=OK12\r", {"AT+KEYVAL=OK12\r", "\r\nOK\r\n"}, 1},
    {"EchoArrivingInPieces",
     EXPECT_NOECHO_OK,
     "AT+KEYVAL=OK12\r",
     {"AT+KEY", "VAL=OK", "12\r\r\n", "OK\r\n"},
     3},
    {"EchoAfterNoise", EXPECT_NOECHO_OK, "AT+CSCA=+OK1\r", {"#~", "AT+CSCA=+OK1\r\r\nERROR"}, -1},
    {"NoEchoAnswerOk", EXPECT_NOECHO_OK, "AT+KEYVAL=OK12\r", {"\r\nOK\r\n"}, 0},
    {"EchoOfCommandsWrittenOneByOne",
     EXPECT_NOECHO_OK,
     "a|t|+|n|o|e|c|h|o|\r",
     {"at+noecho\r", "\r\nOK\r\n"},
     1},
    {"ReportEndsWithItsClosingOk",
     EXPECT_REPORT,
     "at+show\r",
     {"OK\r\n", ReportUpTo("Access Point Name: cmnet\r\n"), "APN User Name:\r\n", "\r\nOK", "\r\n"},
     4},
    {"OkInsideTheApnValueIsNoEnd",
     EXPECT_REPORT,
     "at+show\r",
     {ReportUpTo("Access Point Name: OKNET"), "\r\nOKAY: 1\r\n", "\r\nOK\r\n"},
     2},
};

INSTANTIATE_TEST_SUITE_P(RxCollector, AnswerTest, testing::ValuesIn(kAnswers),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
