// The exchange against a scripted line: each command's answer arrives at set times after the
// command went out (in pieces, echoed, late, unowed, with any line end), and the outcome of each
// command, the results nobody was owed, the sync of the line and the text kept are checked.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "params/ParamTable.h"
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

CommandExchange::Limits QuickLimits() {
    CommandExchange::Limits limits;
    limits.reportQuietMs = 60;
    limits.reportOverallMs = 3000;
    limits.syncQuietMs = 80;
    limits.syncBoundMs = 1500;
    return limits;
}

class CommandExchangeTest : public testing::Test {
protected:
    CommandExchangeTest() {
        exchange.SetUnexpectedListener([this](const std::string& text) {
            std::lock_guard lock(mutex);
            unexpected.push_back(text);
        });
        exchange.SetRestartListener([this] { ++restarts; });
        exchange.BeginSession(1);
    }

    // A write first brings the line into sync with probes answered by probeAnswer.
    CommandExchange::Answer Send(const ScriptedCommand& command) {
        if (command.kind == Kind::Write) {
            const CommandExchange::SyncResult sync = exchange.Resync(1, 0, [&] {
                ++probes;
                return Run({Kind::Command, 200, probeAnswer, Outcome::Confirmed});
            });
            if (sync != CommandExchange::SyncResult::InSync) {
                CommandExchange::Answer answer;
                answer.outcome = Outcome::OutOfStep;
                return answer;
            }
        }
        return Run(command);
    }
    CommandExchange::Answer Run(const ScriptedCommand& command, const std::string& sent = "") {
        CommandExchange::Request request;
        request.session = 1;
        request.inputEpoch = line.Epoch();
        request.timeoutMs = command.timeoutMs;
        request.report = command.kind == Kind::Report;
        return exchange.Run(request, [&] {
            exchange.NoteSent(sent.data(), sent.size());
            line.Sent(command.answer);
            return true;
        });
    }
    std::vector<std::string> Unexpected() {
        std::lock_guard lock(mutex);
        return unexpected;
    }

    // The line's thread, which calls the listeners, ends first.
    std::mutex mutex;
    std::vector<std::string> unexpected;
    std::atomic<int> restarts{0};
    std::atomic<int> probes{0};
    std::vector<Piece> probeAnswer{{10, "\r\nOK\r\n"}};
    CommandExchange exchange{QuickLimits()};
    ScriptedLine line{exchange};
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

constexpr uint32_t kWait = 300;  // a command's time-out
constexpr int kLate = 350;       // an answer after that time-out
constexpr int kQuick = 10;
// Every parameter line, without the "Access Point Name:" line.
std::string WholeReport() {
    std::string report;
    for (int index = 0; index < PARAM_COUNT; ++index)
        report += std::string(ParamLabel(index)) + " 1\r\n";
    return report;
}
const std::string kReport = WholeReport();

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
    {"OkInsideAWordIsNoAnswer", {{Kind::Write, kWait, {{kQuick, "BOOKS\r\n"}}, Outcome::TimedOut}}},
    {"NulDoesNotBreakTheLine",
     {{Kind::Write, kWait, {{kQuick, std::string("\r\n\0OK\0\r\n", 8)}}, Outcome::Confirmed}}},
    {"CarriageReturnsAlone", {{Kind::Command, kWait, {{kQuick, "\rOK\r"}}, Outcome::Confirmed}}},
    {"LineFeedsAlone", {{Kind::Command, kWait, {{kQuick, "\nERROR\n"}}, Outcome::Refused}}},
    {"LineFeedCarriageReturn",
     {{Kind::Command, kWait, {{kQuick, "\n\rOK\n\r"}}, Outcome::Confirmed}}},
    // No debts: an answer after its command's time-out is nobody's. The write that follows is
    // sent on a line brought back into sync and gets its own refusal.
    {"LateOkIsNobodysAndTheWriteGetsItsOwnResult",
     {{Kind::Command, kWait, {{kLate, "\r\nOK\r\n"}}, Outcome::TimedOut},
      {Kind::Write, kWait, {{kQuick, "\r\nERROR\r\n"}}, Outcome::Refused}},
     1},
    // One dropped answer shifts nothing: the next command's own "OK" is its own.
    {"DroppedAnswerShiftsNothing",
     {{Kind::Command, 150, {}, Outcome::TimedOut},
      {Kind::Command, kWait, {{kQuick, "\r\nOK\r\n"}}, Outcome::Confirmed},
      {Kind::Report, kWait, {{kQuick, kReport + "OK\r\n"}}, Outcome::Confirmed}}},
    {"ReportWithoutTheMarkerIsComplete",
     {{Kind::Report, kWait, {{kQuick, kReport}, {30, "OK\r\n"}}, Outcome::Confirmed}}},
    {"ReportWithCarriageReturnsAlone",
     {{Kind::Report, kWait, {{kQuick, "Sms Center's No.:1\rAccess Point Name:x\rOK\r"}},
       Outcome::Confirmed}}},
    // An "OK" before the report is whole is part of its text: it goes on, and times out.
    {"OkBeforeTheWholeReportIsReportText",
     {{Kind::Report, 150, {{kQuick, "Sms Center's No.:1\r\nOK\r\n"}}, Outcome::TimedOut}}},
    {"ReportErrorIsARefusal", {{Kind::Report, kWait, {{kQuick, "\r\nERROR\r\n"}}, Outcome::Refused}}},
    // Steady pieces, 150 ms apart: the limit counts from the last byte.
    {"SlowSteadyReport",
     {{Kind::Report, 250,
       {{100, "Sms Center's No.:1\r\n"}, {250, "Work Mode:TRNS\r\n"},
        {400, "Access Point Name:x\r\n"}, {550, "\r\nOK\r\n"}},
       Outcome::Confirmed}}},
    {"ReportWithoutItsEndTimesOut",
     {{Kind::Report, 150, {{kQuick, "Sms Center's No.:1\r\n"}}, Outcome::TimedOut}}},
    // A framed text that holds no parameter line is no report.
    {"OkWithoutParameterLinesIsNoReport",
     {{Kind::Report, 150, {{kQuick, "hello\r\nOK\r\n"}}, Outcome::TimedOut}}},
    // A stray byte or a partial line after the closing "OK" is not report.
    {"PartialLineAfterTheClosingOk",
     {{Kind::Report, kWait, {{kQuick, kReport + "OK\r\nO"}}, Outcome::Confirmed}}},
};

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
std::string CaseName(const testing::TestParamInfo<ExchangeCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedExchangeTest, testing::ValuesIn(kCases), CaseName);

// What the unit was saying when a command went out is never that command's answer: an "OK"
// completed from "\r\nO", or an "ERROR" that only lacked its line end.
TEST_F(CommandExchangeTest, PartialLineBeforeTheSendIsNeverTheAnswer) {
    line.FeedNow("\r\nO");
    EXPECT_EQ(Run({Kind::Command, kWait, {{kQuick, "K\r\n"}, {40, "\r\nERROR\r\n"}},
                   Outcome::Refused})
                  .outcome,
              Outcome::Refused);
    line.FeedNow("\r\nERROR");
    EXPECT_EQ(Run({Kind::Command, kWait, {{kQuick, "\r\n"}, {40, "OK\r\n"}}, Outcome::Confirmed})
                  .outcome,
              Outcome::Confirmed);
    line.Drain();
    EXPECT_EQ(Unexpected(), (std::vector<std::string>{"OK", "ERROR"}));
}

// A partial line that could still end as a result keeps the line out of sync; line noise
// after an answer does not.
TEST_F(CommandExchangeTest, OnlyAPartialResultKeepsTheLineOutOfSync) {
    for (const auto& [partial, inSync] :
         std::vector<std::pair<std::string, bool>>{{"#~\x7f", true}, {"O", false}, {"ERR", false},
                                                    {"+CME ERROR: 3", false}}) {
        SCOPED_TRACE(partial);
        exchange.BeginSession(1);
        ASSERT_EQ(Run({Kind::Command, kWait, {{kQuick, "\r\nOK\r\n" + partial}},
                       Outcome::Confirmed})
                      .outcome,
                  Outcome::Confirmed);
        line.Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(QuickLimits().syncQuietMs + 20));
        EXPECT_EQ(exchange.InSync(), inSync);
    }
}

TEST_F(CommandExchangeTest, CommandThatDidNotGoOutIsNotSentAndOwesNothing) {
    CommandExchange::Request request;
    request.session = 1;
    request.timeoutMs = 5000;
    const auto start = Clock::now();
    const CommandExchange::Answer answer = exchange.Run(request, [] { return false; });
    EXPECT_EQ(answer.outcome, Outcome::NotSent);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(exchange.OwedCount(), 0u);
    line.FeedNow("\r\nOK\r\n");
    EXPECT_EQ(Unexpected(), std::vector<std::string>{"OK"});
    EXPECT_FALSE(exchange.InSync());
}

// A command written in parts (a purge before each): a result that came before the purge of its
// last part is nobody's, one that came after it answers the command even before the send ends.
TEST_F(CommandExchangeTest, AResultBeforeTheCommandsLastPartIsNotItsAnswer) {
    const auto runInParts = [&](const std::string& early, const std::string& fast,
                                const std::vector<Piece>& answer) {
        CommandExchange::Request request;
        request.session = 1;
        request.inputEpoch = line.Epoch();
        request.timeoutMs = kWait;
        request.inputEpochNow = [&] { return line.Epoch(); };
        return exchange.Run(request, [&] {
            line.Sent({});
            line.FeedNow(early);
            line.Sent(answer);
            line.FeedNow(fast);
            return true;
        });
    };
    EXPECT_EQ(runInParts("\r\nOK\r\n", "", {{kQuick, "\r\nERROR\r\n"}}).outcome, Outcome::Refused);
    EXPECT_EQ(Unexpected(), std::vector<std::string>{"OK"});
    EXPECT_EQ(runInParts("", "\r\nOK\r\n", {}).outcome, Outcome::Confirmed);
    EXPECT_EQ(Unexpected(), std::vector<std::string>{"OK"});
}

// Two unowed "OK" lines after a report: the write waits for a probe answered alone and quiet.
TEST_F(CommandExchangeTest, StrayResultsAreHeldOffBeforeAWrite) {
    EXPECT_EQ(Run({Kind::Report, kWait,
                   {{kQuick, kReport + "OK\r\n"}, {120, "\r\nOK\r\n"}, {160, "\r\nOK\r\n"}},
                   Outcome::Confirmed})
                  .outcome,
              Outcome::Confirmed);
    line.Drain();
    EXPECT_FALSE(exchange.InSync());
    EXPECT_EQ(Send({Kind::Write, kWait, {{kQuick, "\r\nERROR\r\n"}}, Outcome::Refused}).outcome,
              Outcome::Refused);
    EXPECT_GE(probes.load(), 1);
}

TEST_F(CommandExchangeTest, ResyncGivesUpWithinItsBoundOnALineThatNeverSettles) {
    line.FeedNow("\r\nOK\r\n");
    probeAnswer = {{kQuick, "\r\nOK\r\n"}, {30, "\r\nOK\r\n"}};  // every probe answered twice
    const auto start = Clock::now();
    EXPECT_EQ(Send({Kind::Write, kWait, {}, Outcome::OutOfStep}).outcome, Outcome::OutOfStep);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
    EXPECT_GE(probes.load(), 2);
}

TEST_F(CommandExchangeTest, ReportGoesOnAfterAnOkFollowedByParameterLines) {
    const CommandExchange::Answer answer =
        Send({Kind::Report, kWait,
              {{kQuick, "Access Point Name:a\r\nOK\r\n"},
               {30, "Sms Center's No.:1\r\nServer Port:1\r\n"},
               {50, "OK\r\n"}},
              Outcome::Confirmed});
    EXPECT_EQ(answer.outcome, Outcome::Confirmed);
    EXPECT_NE(answer.text.find("Server Port:1\r\nOK\r\n"), std::string::npos) << answer.text;
    line.Drain();
    EXPECT_TRUE(Unexpected().empty());
}

TEST_F(CommandExchangeTest, TextAfterTheClosingOkIsNotReport) {
    const CommandExchange::Answer answer =
        Send({Kind::Report, kWait, {{kQuick, kReport + "OK\r\n"}, {20, "x"}}, Outcome::Confirmed});
    EXPECT_EQ(answer.outcome, Outcome::Confirmed);
    EXPECT_EQ(answer.text, kReport + "OK\r\n");
}

TEST_F(CommandExchangeTest, ReportPastItsBoundIsAnErrorNotACut) {
    CommandExchange::Limits limits = QuickLimits();
    limits.reportMaxBytes = 20000;
    exchange.SetLimits(limits);
    const std::string body(30000, 'x');
    EXPECT_EQ(Send({Kind::Report, kWait, {{kQuick, kReport + body + "\r\nOK\r\n"}},
                    Outcome::TooLong})
                  .outcome,
              Outcome::TooLong);
}

// A stray "OK" confirms the write; its own refusal then arrives unowed: the guard tells. Report
// text that goes on after a report disturbs the guard as well.
TEST_F(CommandExchangeTest, GuardTellsWhenTheConfirmationMayNotBeTheCommandsOwn) {
    const CommandExchange::Answer answer =
        Send({Kind::Write, kWait, {{kQuick, "\r\nOK\r\n"}, {100, "\r\nERROR\r\n"}},
              Outcome::Confirmed});
    ASSERT_EQ(answer.outcome, Outcome::Confirmed);
    EXPECT_EQ(exchange.Guard(1, answer, 400), CommandExchange::GuardResult::Disturbed);

    const CommandExchange::Answer reportGoesOn =
        Send({Kind::Write, kWait, {{kQuick, "\r\nOK\r\n"}, {60, "Retry Times:3\r\n"}},
              Outcome::Confirmed});
    ASSERT_EQ(reportGoesOn.outcome, Outcome::Confirmed);
    EXPECT_EQ(exchange.Guard(1, reportGoesOn, 300), CommandExchange::GuardResult::Disturbed);

    const CommandExchange::Answer clean =
        Send({Kind::Write, kWait, {{kQuick, "\r\nOK\r\n"}}, Outcome::Confirmed});
    ASSERT_EQ(clean.outcome, Outcome::Confirmed);
    EXPECT_EQ(exchange.Guard(1, clean, 150), CommandExchange::GuardResult::Quiet);
    EXPECT_TRUE(exchange.InSync());
}

TEST_F(CommandExchangeTest, BootPromptInTheUnitsOwnLineIsARestart) {
    const CommandExchange::Answer answer =
        Send({Kind::Report, 2000, {{kQuick, "Sms Center's No.:1\r\nDTU boot\r\nPress 's"},
                                   {30, "' key"}},
              Outcome::Restarted});
    EXPECT_EQ(answer.outcome, Outcome::Restarted);
    // The listener is told on the line's thread once the waits have been woken.
    line.Drain();
    EXPECT_EQ(restarts.load(), 1);
    EXPECT_EQ(exchange.OwedCount(), 0u);
    EXPECT_FALSE(exchange.InSync());
}

// The prompt's text inside a value of the report, or in the echo of the command sent, is the
// unit's data, not its start.
TEST_F(CommandExchangeTest, BootPromptInAValueOrAnEchoIsNoRestart) {
    EXPECT_EQ(Run({Kind::Report, kWait,
                   {{kQuick, "Set AlarmPhone Message 1:Press 's' key\r\n" + kReport + "OK\r\n"}},
                   Outcome::Confirmed})
                  .outcome,
              Outcome::Confirmed);
    const std::string command = "AT+PEERPHONE=Press 's' key\r";
    EXPECT_EQ(Run({Kind::Command, kWait, {{kQuick, command + "\r\nOK\r\n"}}, Outcome::Confirmed},
                  command)
                  .outcome,
              Outcome::Confirmed);
    line.Drain();
    EXPECT_EQ(exchange.Restarts(), 0u);
    // The echo of "at" run straight into the unit's boot text: the prompt is its own.
    EXPECT_EQ(Run({Kind::Command, kWait, {{kQuick, "atPress 's' key within 3 s"}},
                   Outcome::Restarted},
                  "at\r")
                  .outcome,
              Outcome::Restarted);
}

TEST_F(CommandExchangeTest, NewSessionEndsTheWaitAtOnce) {
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        exchange.BeginSession(2);
    });
    const auto start = Clock::now();
    EXPECT_EQ(Run({Kind::Command, 5000, {}, Outcome::Stopped}).outcome, Outcome::Stopped);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
    closer.join();
}

TEST_F(CommandExchangeTest, DeviceGoneEndsAResyncAndNothingIsSent) {
    line.FeedNow("\r\nOK\r\n");  // out of step: the write would need a probe first
    exchange.EndSession(1);
    EXPECT_EQ(exchange.Resync(1, 0, [&] { return Run({Kind::Command, 100, {}, Outcome::DeviceGone}); }),
              CommandExchange::SyncResult::Ended);
}

}  // namespace
