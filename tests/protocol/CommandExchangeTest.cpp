// The exchange against a scripted line: each command's answer arrives at set times after the
// command went out (in pieces, echoed, late, unowed), and the outcome of each command, the
// results nobody was owed and the text kept for it are checked.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/CommandExchange.h"

namespace {

using Outcome = CommandExchange::Outcome;
using Clock = std::chrono::steady_clock;

// Times are counted from the moment Sent is called, not from the piece before, so {100}, {250} and
// {400} arrive 150 ms apart.
struct Piece {
    int atMs;  // after the command went out
    std::string bytes;
};

// Send turns the kind into request flags: Report sets report, Write sets clearLineFirst, and
// Command sets neither, so a Command goes out even while an earlier answer is still owed.
enum class Kind { Command, Write, Report };

struct ScriptedCommand {
    Kind kind;
    uint32_t timeoutMs;
    std::vector<Piece> answer;
    Outcome expected;
    // Two commands with the same non-zero group count as tries of one step, so a late answer to
    // the first may complete the second. The table uses 7 for this; 0 leaves a command on its own.
    uint64_t group = 0;
};

// Feeds bytes into the exchange at their times, from a thread of its own, with the input epoch
// that a port would tell (one purge per command sent).
class ScriptedLine {
public:
    // The thread starts inside the initialiser list and uses the mutex, the queue and the flags at
    // once. That works because m_thread is the last member declared, so the others are already
    // built.
    explicit ScriptedLine(CommandExchange& exchange)
        : m_exchange(exchange), m_thread([this] { Run(); }) {}
    // Stops the feeding thread and joins it before the members it uses are destroyed. Pieces still
    // waiting for their time are dropped, so a test that needs them has to call Drain first.
    ~ScriptedLine() {
        {
            // The flag is set under the lock, so Run can't check it, miss the change and then
            // sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Send reads this before the command goes out and Sent raises it afterwards. The first request
    // therefore carries 0 while its answer arrives with 1, which marks those bytes as read after
    // the purge.
    uint64_t Epoch() {
        std::lock_guard lock(m_mutex);
        return m_epoch;
    }
    // The command's purge, then its answer scheduled.
    void Sent(const std::vector<Piece>& answer) {
        {
            // The epoch rises and the answer is queued under one lock, so Run can't feed a piece
            // of this answer with the epoch from before the purge.
            std::lock_guard lock(m_mutex);
            ++m_epoch;
            const Clock::time_point now = Clock::now();
            // All due times derive from one reading of the clock, which keeps the gaps between
            // pieces exact. Pieces left over from an earlier command stay queued and are merged by
            // time.
            for (const Piece& piece : answer)
                m_due.emplace(now + std::chrono::milliseconds(piece.atMs), piece.bytes);
        }
        m_changed.notify_all();
    }
    // Feeds on the caller's own thread, past the queue. When it returns the exchange has handled
    // the bytes, so a test can check the unexpected results straight away.
    void FeedNow(const std::string& bytes) { m_exchange.Receive(bytes.data(), bytes.size(), Epoch()); }
    // Waits until every scheduled piece went in.
    void Drain() {
        // Both conditions are needed: Run takes a piece out of the queue before handing it over,
        // so an empty queue alone could mean that the last piece is still being received.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_due.empty() && !m_feeding; });
    }

private:
    // Holds the lock except while it feeds a piece. After each wait it goes round the loop again
    // and looks at the stop flag and the earliest piece afresh, so a spurious wake-up or a newly
    // queued earlier piece does no harm.
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_done) return;
            if (m_due.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const auto next = m_due.begin();
            if (Clock::now() < next->first) {
                m_changed.wait_until(lock, next->first);
                continue;
            }
            // The text is copied before the erase, which invalidates the iterator. The epoch is
            // the one in force now, not the one at scheduling: a first command's late answer that
            // is fed after a second command went out carries the second command's epoch.
            const std::string bytes = next->second;
            m_due.erase(next);
            const uint64_t epoch = m_epoch;
            // Raised before the lock is released, so Drain sees either the queued piece or the
            // flag.
            m_feeding = true;
            // Receive runs without the lock, so Sent and Epoch stay callable from the test's
            // thread while the exchange handles the bytes and calls its listeners.
            lock.unlock();
            m_exchange.Receive(bytes.data(), bytes.size(), epoch);
            lock.lock();
            m_feeding = false;
            m_changed.notify_all();
        }
    }

    CommandExchange& m_exchange;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<Clock::time_point, std::string> m_due;
    uint64_t m_epoch = 0;
    bool m_done = false;
    bool m_feeding = false;
    std::thread m_thread;
};

// The 60 ms of quiet must be longer than the 20 ms gaps inside the report cases and shorter than
// the wait before a stray second "OK" at 200 ms. The tests that depend on it break if either side
// moves.
CommandExchange::Limits QuickLimits() {
    CommandExchange::Limits limits;
    limits.reportQuietMs = 60;
    limits.reportOverallMs = 3000;
    return limits;
}

class CommandExchangeTest : public testing::Test {
protected:
    // The listener also runs on the line's thread, hence the lock around the list. Session 1 has
    // to be open before Send, which puts that number into its requests.
    CommandExchangeTest() {
        exchange.SetUnexpectedListener([this](const std::string& text) {
            std::lock_guard lock(mutex);
            unexpected.push_back(text);
        });
        exchange.BeginSession(1);
    }

    // Runs one scripted command to its outcome and blocks until then. It doesn't look at
    // command.expected; the caller compares.
    CommandExchange::Answer Send(const ScriptedCommand& command) {
        CommandExchange::Request request;
        request.session = 1;
        request.inputEpoch = line.Epoch();
        request.timeoutMs = command.timeoutMs;
        request.report = command.kind == Kind::Report;
        request.clearLineFirst = command.kind == Kind::Write;
        request.group = command.group;
        // The exchange calls this when it decides to send, which for a Write can be well after Run
        // was entered. The answer's times therefore count from the real sending, and true reports
        // that the bytes went out.
        return exchange.Run(request, [&] {
            line.Sent(command.answer);
            return true;
        });
    }
    std::vector<std::string> Unexpected() {
        std::lock_guard lock(mutex);
        return unexpected;
    }

    // The line is declared after the exchange it feeds, so it is built on a finished exchange and
    // its thread is joined before the exchange is destroyed.
    CommandExchange exchange{QuickLimits()};
    ScriptedLine line{exchange};
    std::mutex mutex;
    std::vector<std::string> unexpected;
};

struct ExchangeCase {
    const char* name;
    std::vector<ScriptedCommand> commands;
    size_t unexpectedCount = 0;
};

class ScriptedExchangeTest : public CommandExchangeTest,
                             public testing::WithParamInterface<ExchangeCase> {};

// The commands of a case run one after another on the same exchange, so what one leaves owed is
// carried into the next. That is what the late-answer cases rely on.
TEST_P(ScriptedExchangeTest, EachCommandGetsItsOwnResult) {
    const ExchangeCase& c = GetParam();
    for (size_t i = 0; i < c.commands.size(); ++i) {
        EXPECT_EQ(Send(c.commands[i]).outcome, c.commands[i].expected) << "command " << i;
    }
    // An answer may still be due after the last outcome. In the grouped case the second try is
    // confirmed at about 400 ms by the first try's "OK", and its own "OK" comes at about 700 ms;
    // it must not count as unexpected either.
    line.Drain();
    EXPECT_EQ(Unexpected().size(), c.unexpectedCount);
}

constexpr uint32_t kWait = 300;   // a command's time-out
constexpr int kLate = 400;        // an answer after that time-out, within its debt
constexpr int kQuick = 10;

// Texts with a NUL inside are built with an explicit length, since a plain literal would end at
// the NUL: "\r\n\0OK\0\r\n" is 8 characters. In the late "OK" case the first command times out at
// 300 ms, the write is held until the "OK" at 400 ms, and its own refusal comes 10 ms after it
// goes out. Cases that leave out the count expect no unexpected result.
const ExchangeCase kCases[] = {
    {"OkInPieces", {{Kind::Write, kWait, {{kQuick, "\r\nO"}, {30, "K"}, {40, "\r\n"}},
                     Outcome::Confirmed}}},
    {"ErrorIsARefusal", {{Kind::Write, kWait, {{kQuick, "\r\nERROR\r\n"}}, Outcome::Refused}}},
    {"ErrorWithReasonHoldingOk",
     {{Kind::Write, kWait, {{kQuick, "\r\nERROR: bad key OK12\r\n"}}, Outcome::Refused}}},
    {"CmeError", {{Kind::Write, kWait, {{kQuick, "\r\n+CME ERROR: 3\r\n"}}, Outcome::Refused}}},
    {"EchoHoldingOkIsNoAnswer",
     {{Kind::Write, kWait, {{kQuick, "AT+KEYVAL=OK\r"}, {30, "\r\nERROR\r\n"}},
       Outcome::Refused}}},
    {"EchoCutShortIsNoAnswer",
     {{Kind::Write, kWait, {{kQuick, "+KEYVAL=OK\r"}}, Outcome::TimedOut}}},
    {"UpperCasedEchoIsNoAnswer",
     {{Kind::Write, kWait, {{kQuick, "AT+KEYVAL=OK12\r\r\nERROR\r\n"}}, Outcome::Refused}}},
    {"OkInsideAWordIsNoAnswer", {{Kind::Write, kWait, {{kQuick, "BOOKS\r\n"}}, Outcome::TimedOut}}},
    {"NulDoesNotBreakTheLine",
     {{Kind::Write, kWait, {{kQuick, std::string("\r\n\0OK\0\r\n", 8)}}, Outcome::Confirmed}}},
    {"NulInsideTheWordKeepsIt",
     {{Kind::Write, kWait, {{kQuick, std::string("\r\nO\0K\r\n", 7)}}, Outcome::Confirmed}}},
    // The first command's late "OK" pays its own debt; the write waits for it and then gets
    // its own refusal.
    {"LateOkPaysItsDebtNotTheNextWrite",
     {{Kind::Command, kWait, {{kLate, "\r\nOK\r\n"}}, Outcome::TimedOut},
      {Kind::Write, kWait, {{kQuick, "\r\nERROR\r\n"}}, Outcome::Refused}}},
    // A command sent while a debt is open: the late "OK" goes to the oldest, the refusal to the
    // command it answers.
    {"ResultsGoToTheOldestOwed",
     {{Kind::Command, kWait, {{kLate, "\r\nOK\r\n"}}, Outcome::TimedOut},
      {Kind::Command, kWait, {{200, "\r\nERROR\r\n"}}, Outcome::Refused}}},
    // Tries of one step: a late answer to the first completes the second.
    {"LateAnswerToAnEarlierTryCompletesTheStep",
     {{Kind::Command, kWait, {{kLate, "\r\nOK\r\n"}}, Outcome::TimedOut, 7},
      {Kind::Command, kWait, {{kLate, "\r\nOK\r\n"}}, Outcome::Confirmed, 7}}},
    {"ReportKeptWholeUpToItsClosingOk",
     {{Kind::Report, kWait,
       {{kQuick, "\r\nSms Center's No.:123\r\nOK\r\n"},
        {30, "Access Point Name:cmnet\r\n"},
        {40, "Server Port:5000\r\nOK\r\n"}},
       Outcome::Confirmed}}},
    {"ReportErrorIsARefusal", {{Kind::Report, kWait, {{kQuick, "\r\nERROR\r\n"}}, Outcome::Refused}}},
    // Steady pieces, 150 ms apart: the limit counts from the last byte.
    {"SlowSteadyReport",
     {{Kind::Report, 250,
       {{100, "Sms Center's No.:1\r\n"}, {250, "Work Mode:TRNS\r\n"},
        {400, "Access Point Name:x\r\n"}, {550, "\r\nOK\r\n"}},
       Outcome::Confirmed}}},
    {"ReportWithoutItsEndTimesOut",
     {{Kind::Report, 150, {{kQuick, "Sms Center's No.:1\r\nOK\r\n"}}, Outcome::TimedOut}}},
};

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
std::string CaseName(const testing::TestParamInfo<ExchangeCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedExchangeTest, testing::ValuesIn(kCases), CaseName);

// With minDebtMs at 600 the command is given up at 100 ms but stays owed, so the write is held
// until the "OK" at 350 ms. Had the debt lapsed earlier, that "OK" would confirm the write or be
// listed as unexpected.
TEST_F(CommandExchangeTest, ShortCommandStaysOwedForTheLeastDebt) {
    CommandExchange::Limits limits = QuickLimits();
    limits.minDebtMs = 600;
    exchange.SetLimits(limits);
    // Answered at 350 ms: past twice its own 100 ms time-out, within the least debt.
    EXPECT_EQ(Send({Kind::Command, 100, {{350, "\r\nOK\r\n"}}, Outcome::TimedOut}).outcome,
              Outcome::TimedOut);
    EXPECT_EQ(Send({Kind::Write, kWait, {{kQuick, "\r\nERROR\r\n"}}, Outcome::Refused}).outcome,
              Outcome::Refused);
    line.Drain();
    EXPECT_TRUE(Unexpected().empty());
}

TEST_F(CommandExchangeTest, ResultNobodyWasOwedIsReportedAndConfirmsNothing) {
    line.FeedNow("\r\nOK\r\n");
    EXPECT_EQ(Unexpected(), std::vector<std::string>{"OK"});
    // The stray "OK" came before this write and isn't kept for it, so with no answer scheduled the
    // write has to time out.
    EXPECT_EQ(Send({Kind::Write, 150, {}, Outcome::TimedOut}).outcome, Outcome::TimedOut);
}

// The first "OK" is followed by more text after 20 ms, less than the 60 ms of quiet that would end
// the report. The "OK" at 50 ms is followed by silence and closes it.
TEST_F(CommandExchangeTest, ReportGoesOnAfterAnOkFollowedByMoreText) {
    const CommandExchange::Answer answer =
        Send({Kind::Report, kWait,
              {{kQuick, "Access Point Name:a\r\nOK\r\n"},
               {30, "Access Point Name:b\r\nServer Port:1\r\n"},
               {50, "OK\r\n"}},
              Outcome::Confirmed});
    EXPECT_EQ(answer.outcome, Outcome::Confirmed);
    EXPECT_NE(answer.text.find("Server Port:1\r\nOK\r\n"), std::string::npos) << answer.text;
    line.Drain();
    EXPECT_TRUE(Unexpected().empty());
}

// The body of 30000 characters is far beyond 4096, and the first line must still stand at position
// 0: nothing was dropped from the front to make room.
TEST_F(CommandExchangeTest, ReportIsKeptBeyondFourKilobytesUpToItsBound) {
    const std::string body(30000, 'x');
    const CommandExchange::Answer answer =
        Send({Kind::Report, kWait,
              {{kQuick, "Sms Center's No.:1\r\n" + body + "\r\nAccess Point Name:z\r\nOK\r\n"}},
              Outcome::Confirmed});
    EXPECT_EQ(answer.outcome, Outcome::Confirmed);
    EXPECT_EQ(answer.text.find("Sms Center's No.:1"), 0u);
    EXPECT_NE(answer.text.find("Access Point Name:z"), std::string::npos);
}

// The report ends once the line has been quiet for 60 ms after the "OK" at 10 ms. By 200 ms
// nothing is owed any more, so the second "OK" goes to the listener.
TEST_F(CommandExchangeTest, SecondOkAfterTheReportIsUnexpected) {
    EXPECT_EQ(Send({Kind::Report, kWait,
                    {{kQuick, "Access Point Name:a\r\nOK\r\n"}, {200, "\r\nOK\r\n"}},
                    Outcome::Confirmed})
                  .outcome,
              Outcome::Confirmed);
    line.Drain();
    EXPECT_EQ(Unexpected().size(), 1u);
}

// A stray "OK" confirms the write; its own refusal then arrives unowed: the guard tells.
TEST_F(CommandExchangeTest, GuardTellsWhenTheConfirmationMayNotBeTheCommandsOwn) {
    const CommandExchange::Answer answer =
        Send({Kind::Write, kWait, {{kQuick, "\r\nOK\r\n"}, {100, "\r\nERROR\r\n"}},
              Outcome::Confirmed});
    ASSERT_EQ(answer.outcome, Outcome::Confirmed);
    // The guard's 400 ms cover the refusal that arrives 100 ms after the command went out, so the
    // confirmation is called in doubt.
    EXPECT_EQ(exchange.Guard(1, answer, 400), CommandExchange::GuardResult::Disturbed);

    // A second write with nothing behind its "OK" must come out quiet, which also shows that the
    // earlier disturbance isn't held against a later answer.
    const CommandExchange::Answer clean =
        Send({Kind::Write, kWait, {{kQuick, "\r\nOK\r\n"}}, Outcome::Confirmed});
    ASSERT_EQ(clean.outcome, Outcome::Confirmed);
    EXPECT_EQ(exchange.Guard(1, clean, 150), CommandExchange::GuardResult::Quiet);
}

// The prompt arrives split in the middle of "Press 's' key", so it has to be recognised across two
// pieces. The first command leaves one debt open, so the final count of 0 shows that the restart
// cleared it.
TEST_F(CommandExchangeTest, BootPromptEndsTheWaitAsARestartAndClearsTheDebts) {
    std::atomic<bool> restarted{false};
    exchange.SetRestartListener([&] { restarted = true; });
    EXPECT_EQ(Send({Kind::Command, 100, {}, Outcome::TimedOut}).outcome, Outcome::TimedOut);
    EXPECT_EQ(exchange.OwedCount(), 1u);
    const CommandExchange::Answer answer =
        Send({Kind::Report, 2000, {{kQuick, "\r\nDTU boot\r\nPress 's"}, {30, "' key\r\n"}},
              Outcome::Restarted});
    EXPECT_EQ(answer.outcome, Outcome::Restarted);
    // The listener is told on the line's thread once the waits have been woken.
    line.Drain();
    EXPECT_TRUE(restarted.load());
    EXPECT_EQ(exchange.OwedCount(), 0u);
}

// The new session begins 50 ms into a wait of 5000 ms. The bound of 3000 ms can hold only if the
// wait was woken instead of running out.
TEST_F(CommandExchangeTest, NewSessionEndsTheWaitAtOnce) {
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        exchange.BeginSession(2);
    });
    const auto start = Clock::now();
    EXPECT_EQ(Send({Kind::Write, 5000, {}, Outcome::Stopped}).outcome, Outcome::Stopped);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
    closer.join();
}

// The timed-out command leaves a debt that holds the write back, and the session ends 30 ms into
// that hold. Ending a session gives DeviceGone, whereas starting a new one during a wait gives
// Stopped.
TEST_F(CommandExchangeTest, WriteIsNotSentWhileAnEarlierAnswerIsOwedAndTheSessionEnds) {
    EXPECT_EQ(Send({Kind::Command, 100, {}, Outcome::TimedOut}).outcome, Outcome::TimedOut);
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        exchange.EndSession(1);
    });
    bool sent = false;
    CommandExchange::Request request;
    request.session = 1;
    request.timeoutMs = 100;
    request.clearLineFirst = true;
    // The assignment both records that the callback ran and returns true as its result. Since the
    // write is still held when the session ends, the callback must not run at all.
    const CommandExchange::Answer answer = exchange.Run(request, [&] { return sent = true; });
    closer.join();
    EXPECT_EQ(answer.outcome, Outcome::DeviceGone);
    EXPECT_FALSE(sent);
    EXPECT_FALSE(answer.sent);
}

}  // namespace
