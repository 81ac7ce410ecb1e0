#pragma once
// The line discipline between the tool and the unit: a command is sent, and the unit owes it
// exactly one final result. Results are whole lines: "OK", or "ERROR" ("ERROR: ...",
// "+CME ERROR: ..."); text inside any other line (an echo, a value, a report line) is never a
// result, and a NUL byte does not break a line. Each result goes to the oldest command still
// owed one, so an answer that comes after its command's time-out pays that command's debt and
// never confirms a later command. A result that nobody is owed confirms nothing: it is counted
// and handed to the unexpected-answer listener.
//
// A command that timed out stays owed for as long again as its own time-out (its debt). A
// request that changes the unit (a write, the factory reset) is sent only once no debt is left:
// the call waits for the debts to be paid or to expire first. Tries of one step may share a
// group: a late answer to an earlier try then completes the later one (the step was done).
//
// A report (the answer to at+show) is kept whole up to kReportMaxBytes, and is complete at an
// "OK" line that follows the "Access Point Name:" line once the line has been quiet for
// reportQuietMs (more text after the "OK" means the report goes on). Its time-out counts from
// the last byte received, with an overall bound.
//
// The unit's boot prompt ("Press 's' key") seen in what arrives means that the unit restarted:
// it owes nothing any more, every wait ends with Restarted, and the restart listener is told.
//
// Threads: Receive runs on the thread that reads the port; Run and Guard on job threads;
// BeginSession and EndSession on the thread that opens and closes the port. Every member may
// be called from any thread; one mutex guards the state, and the listeners are called without
// it held. Each wait is a condition with a deadline; a session's end wakes it at once.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CommandExchange {
public:
    enum class Outcome {
        Confirmed,   // the unit answered "OK" (a report: complete)
        Refused,     // the unit answered with an error line
        TimedOut,    // no final result in time; the command stays owed for a while
        Stopped,     // the session ended (port closed or reopened) before a result
        DeviceGone,  // the device went away: no result will come
        Restarted,   // the unit restarted: it will not answer this command
    };
    enum class Line { Other, Ok, Error };

    struct Request {
        uint64_t session = 0;     // BeginSession's number the job belongs to
        uint64_t inputEpoch = 0;  // the port's input epoch just before the send
        uint32_t timeoutMs = 0;   // a command: its whole wait; a report: the inactivity limit
        bool report = false;
        bool clearLineFirst = false;  // wait until no answer is owed before sending
        uint64_t group = 0;           // tries of one step (0: none)
        // Restarts() when the caller last knew the unit to be in configuration mode: a restart
        // since then ends the call at once with Restarted, before anything is sent.
        uint64_t restarts = 0;
        // A report: called on the waiting thread with the report as soon as its closing "OK"
        // came, before the quiet time that confirms the end, so the report can be shown
        // without waiting for it. Null for none.
        std::function<void(const std::string& report)> onReportEnd;
    };
    struct Answer {
        Outcome outcome = Outcome::Stopped;
        bool sent = false;    // send() ran and put the whole command on the line
        std::string text;     // what arrived after the command (a report: the report itself)
        uint64_t unexpectedAtAnswer = 0;  // for Guard
    };
    struct Limits {
        size_t reportMaxBytes = 64 * 1024;
        uint32_t reportOverallMs = 60000;
        uint32_t reportQuietMs = 150;
        // The shortest a timed-out command stays owed: a unit that answers late does so
        // whatever the command's own time-out, and a short one must not let its answer fall on
        // the next write.
        uint32_t minDebtMs = 0;
    };

    static constexpr char kBootPrompt[] = "Press 's' key";
    static constexpr char kReportMarker[] = "Access Point Name:";

    CommandExchange() : CommandExchange(Limits{}) {}
    explicit CommandExchange(const Limits& limits);
    CommandExchange(const CommandExchange&) = delete;
    CommandExchange& operator=(const CommandExchange&) = delete;

    void SetLimits(const Limits& limits);
    // Called (on the receiving thread, no lock held) with each result line nobody was owed.
    void SetUnexpectedListener(std::function<void(const std::string& line)> listener);
    // Called (on the receiving thread, no lock held) when the boot prompt was seen.
    void SetRestartListener(std::function<void()> listener);

    // What kind of line text is (line ends and NUL bytes already removed).
    static Line Classify(std::string_view line);

    // Frames what was read; inputEpoch tells which commands' purges came before the read.
    void Receive(const char* data, size_t count, uint64_t inputEpoch);

    // A new session (the port opened or closed): nothing is owed any more; waits end Stopped.
    void BeginSession(uint64_t session);
    // The device of session went away: its waits end, and later ones at once, DeviceGone.
    void EndSession(uint64_t session);

    // Sends one command (send() returns whether it went out whole) and waits for its result.
    Answer Run(const Request& request, const std::function<bool()>& send);
    // After a confirmed answer: waits ms and tells whether the line stayed free of unowed
    // results meanwhile (one would mean that the confirmation may have been another command's
    // "OK", and this command's own answer the unowed one). Ends at once when the session ends
    // or the unit restarts.
    enum class GuardResult { Quiet, Disturbed, Ended };
    GuardResult Guard(uint64_t session, const Answer& answer, uint32_t ms);

    // How many times the unit's boot prompt has been seen.
    uint64_t Restarts() const;
    // Commands still owed a result (debts included).
    size_t OwedCount() const;
    uint64_t UnexpectedCount() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Owed;

    void HandleLineLocked(const std::string& line, uint64_t epoch,
                          std::vector<std::string>& unexpected);
    bool SawBootPromptLocked(std::string_view bytes);
    void PruneDebtsLocked(Clock::time_point now);
    void RemoveLocked(const std::shared_ptr<Owed>& owed);
    bool SessionOverLocked(uint64_t session) const;
    Outcome EndOutcomeLocked(uint64_t session, uint64_t restartsAtStart) const;
    bool ReportCompleteLocked(const Owed& owed, Clock::time_point now) const;
    // How long a command of timeout stays owed once that time-out has passed.
    std::chrono::milliseconds DebtSpan(std::chrono::milliseconds timeout) const;
    bool WaitForClearLineLocked(std::unique_lock<std::mutex>& lock, const Request& request,
                                uint64_t restartsAtStart);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Limits m_limits;
    std::function<void(const std::string&)> m_onUnexpected;
    std::function<void()> m_onRestart;
    uint64_t m_session = 0;
    uint64_t m_goneSession = UINT64_MAX;
    uint64_t m_restarts = 0;
    uint64_t m_unexpected = 0;
    std::deque<std::shared_ptr<Owed>> m_owed;  // oldest first
    std::string m_line;                        // the line being received, NUL bytes left out
    std::string m_tail;                        // the last bytes, for a prompt split over reads
    Clock::time_point m_lastByteAt{};
};
