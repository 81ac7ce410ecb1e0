/*
 * Checks when RxCollector takes received bytes as the awaited text. The tests append bytes in
 * pieces and call Match, which on success returns true, sets the fixture's event and puts the
 * expectation back to EXPECT_NONE. A wait begins with SetExpect or with Arm, which also leaves the
 * event unset and, given freshText, discards text received earlier. NoteSent tells the collector
 * what went out, so that the unit's echo of it does not count. Two tables drive parameterized
 * suites, and one test runs appends and waits on separate threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "protocol/RxCollector.h"

namespace {

class RxCollectorTest : public testing::Test {
protected:
    void Feed(const std::string& text) { rx.Append(text.size(), text.data()); }

    // Declared before rx, which is built on it and signals through it: members are constructed in
    // this order and destroyed in reverse. Manual reset keeps it set after a wait until something
    // clears it.
    platform::Event event{platform::Event::Reset::Manual};
    RxCollector rx{event};
};

struct ArrivalCase {
    const char* name;
    // A raw byte, not ExpectState, so that rows can also try values such as 11 and 200.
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
            // Feeding goes on after a completion, because later pieces must not complete the same
            // wait again.
            ASSERT_EQ(completedAt, -1) << "completed twice";
            completedAt = static_cast<int>(i);
            EXPECT_TRUE(event.IsSet());
            EXPECT_EQ(rx.Expect(), EXPECT_NONE);
        }
    }
    EXPECT_EQ(completedAt, c.completesAt);
    EXPECT_EQ(event.IsSet(), c.completesAt >= 0);
}

// In the first row "AT+L" and "IST" join only when piece 2 is in, so the match must span appends.
const ArrivalCase kArrivals[] = {
    {"AtListInPieces", EXPECT_AT_LIST, {"boot...", "AT+L", "IST\r\n"}, 2},
    {"AtListIsCaseSensitive", EXPECT_AT_LIST, {"at+list\r\n"}, -1},
    {"OkIsNoAnnouncement", EXPECT_AT_LIST, {"OK\r\n", "\r\nOK\r\n"}, -1},
    {"NoneNeverCompletes", EXPECT_NONE, {"OK AT+LIST"}, -1},
    {"OtherStateIsIdle", 11, {"OK AT+LIST"}, -1},
    {"OtherHighStateIsIdle", 200, {"AT+LIST"}, -1},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(RxCollector, ArrivalTest, testing::ValuesIn(kArrivals),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The text is a window of the newest kCapacity characters: an announcement pushed out of it by
// later text no longer completes a wait, one still inside it does.
TEST_F(RxCollectorTest, AnnouncementCountsOnlyInsideTheWindow) {
    // 5007 characters in one append: more than the window holds, with the announcement in the part
    // that is kept.
    const std::string tail = std::string(5000, 'y') + "AT+LIST";
    struct Case {
        const char* name;
        std::vector<size_t> before;  // pieces of filler before the announcement
        std::string announcement;
        std::vector<size_t> after;  // pieces of filler after it
        bool completes;
    } const cases[] = {
        {"FirstCharactersOfTheWindow", {1, 1024, 999}, "AT+LIST", {1024, 1024, 1024, 1017}, true},
        {"OneCharacterPushedOut", {1, 1024}, "AT+LIST", {1024, 1024, 1024, 1018}, false},
        {"OversizedPieceKeepsItsTail", {}, tail, {}, true},
        {"OversizedPieceAfterIt", {}, "AT+LIST", {5000}, false},
    };
    // The first two rows mark the window's edge: 7 + 3 * 1024 + 1017 = 4096 characters from the
    // announcement's start still fit, while one more filler character pushes its 'A' out.
    for (const Case& c : cases) {
        // All rows share one collector, so the previous row's text has to go first.
        rx.ResetLength();
        for (size_t size : c.before) Feed(std::string(size, 'x'));
        Feed(c.announcement);
        for (size_t size : c.after) Feed(std::string(size, 'x'));
        rx.Arm(EXPECT_AT_LIST, /*freshText=*/false);
        EXPECT_EQ(rx.Match(), c.completes) << c.name;
    }
}

TEST_F(RxCollectorTest, StaleAnnouncementCompletesUnlessTextWasReset) {
    Feed("AT+LIST\r\n");
    rx.Arm(EXPECT_AT_LIST, /*freshText=*/false);
    EXPECT_FALSE(event.IsSet());
    rx.Append(0, nullptr);  // a notification that read nothing
    EXPECT_TRUE(rx.Match());

    rx.Arm(EXPECT_AT_LIST, /*freshText=*/true);
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(rx.Match());
    EXPECT_EQ(rx.Expect(), EXPECT_AT_LIST);

    Feed("AT+LIST\r\n");
    // Dropping the text leaves the wait pending but takes away what would have completed it.
    rx.ResetLength();
    EXPECT_FALSE(rx.Match());
}

TEST_F(RxCollectorTest, CompletedMatchKeepsText) {
    rx.SetExpect(EXPECT_AT_LIST);
    Feed("AT+LIST");
    EXPECT_TRUE(rx.Match());
    EXPECT_FALSE(rx.Match());  // idle now
    // Matching does not consume the text, so the same bytes complete a second wait. Arm with
    // freshText is what prevents that.
    rx.SetExpect(EXPECT_AT_LIST);
    EXPECT_TRUE(rx.Match());
}

// The device side keeps appending and matching while a job arms and waits; no wait may be
// completed by an earlier announcement.
TEST_F(RxCollectorTest, JobsAndAppendsDoNotInterleave) {
    std::atomic<bool> stop{false};
    std::atomic<int> replyRequests{0};
    std::thread device([&] {
        int answered = 0;
        // The announcement backwards, after a NUL: however often it repeats, it never contains
        // AT+LIST, so only a requested reply can complete a wait.
        const char noise[] = {'x', '\0', 'T', 'S', 'I', 'L', '+', 'T', 'A'};
        while (!stop.load()) {
            rx.Append(sizeof noise, noise);
            if (replyRequests.load() > answered) {
                ++answered;
                rx.Append(9, "AT+LIST\r\n");
            }
            rx.Match();
            std::this_thread::yield();
        }
    });

    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        rx.Arm(EXPECT_AT_LIST, /*freshText=*/true);
        // No reply has been requested for this round yet, so an event set here could only stem
        // from an earlier one.
        EXPECT_FALSE(event.IsSet()) << "stale completion in round " << round;
        replyRequests.fetch_add(1);
        // A failure must not return from the test here: destroying a thread that is still joinable
        // terminates the program.
        if (event.Wait(10000) != platform::WaitResult::Signalled) {
            ADD_FAILURE() << "no completion in round " << round;
            break;  // still stop and join the device thread
        }
    }
    stop.store(true);
    device.join();
}

// What the unit sends back while the announcement is awaited: its echo of a command the tool
// sent is never the announcement.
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
    // Each part between bars is noted as its own write: "A|T" gives "A", then "T". The last part
    // ends at the string's end, which moves from past the size and stops the loop.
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

// In the cut-short row, piece 0 ends in AT+LIST but is still a prefix of the echo, so only piece 2
// completes.
const AnswerCase kAnswers[] = {
    {"EchoIsNotTheAnnouncement",
     EXPECT_AT_LIST,
     "AT+CSCA=AT+LIST\r",
     {"#~", "AT+CSCA=AT+LIST\r", "\r\nOK\r\n"},
     -1},
    {"EchoThenAnnouncement",
     EXPECT_AT_LIST,
     "AT+CSCA=AT+LIST\r",
     {"AT+CSCA=AT+LIST\r", "\r\nAT+LIST\r\n"},
     1},
    {"EchoArrivingInPieces",
     EXPECT_AT_LIST,
     "AT+CSCA=AT+LIST\r",
     {"AT+CSCA=AT+", "LIST\r\r\n", "AT+LIST\r\n"},
     2},
    {"EchoCutShortAtTheEnd", EXPECT_AT_LIST, "xAT+LISTy\r", {"xAT+LIST", "y", "\r\nAT+LIST"}, 2},
    {"NoEchoAnnouncement", EXPECT_AT_LIST, "s", {"\r\nAT+LIST\r\n"}, 0},
    {"EchoOfCommandsWrittenOneByOne",
     EXPECT_AT_LIST,
     "A|T|+|C|S|C|A|=|A|T|+|L|I|S|T|\r",
     {"AT+CSCA=AT+LIST\r", "\r\nAT+LIST\r\n"},
     1},
};

INSTANTIATE_TEST_SUITE_P(RxCollector, AnswerTest, testing::ValuesIn(kAnswers),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
