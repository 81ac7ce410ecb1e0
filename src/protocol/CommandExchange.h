#pragma once
// The line discipline between the tool and the unit, with one command in flight at a time.
//
// Framing. Every byte is framed here: CR, LF, CR LF and LF CR each end a line, empty lines are
// nothing, a NUL byte does not break a line. A result is a whole line: "OK", or "ERROR"
// ("ERROR: ...", "+CME ERROR: ...", "+CMS ERROR: ..."); text inside any other line (an echo, a
// value, a report line) is never a result.
//
// Ownership. A command is owed the first result that came after its own input purge, and, for
// a command written in parts, after the purge of its last part: the unit cannot answer what it
// has not yet received whole, so an earlier one is nobody's (with Request::inputEpochNow). A line
// that was partly received before the command went out belongs to before it: its completion is
// dropped, whatever it says. A result that nobody is owed confirms nothing: it is counted and
// handed to the unexpected-answer listener. There are no debts: a command whose wait ended
// without a result is owed nothing more, and the line is out of step until it is brought back.
//
// Sync. The line is in sync when nothing is owed, no partial line that could still become a
// result is held (line noise cannot), the last exchange was clean (one result for its command, nothing unowed since) and nothing has arrived for
// syncQuietMs. A command that changes the unit is sent only on a line in sync: Resync brings the
// line back with read-only probes ("at" until its "OK" is followed by quiet), within a bound.
// A command that did not go out whole is NotSent at once and owes nothing.
//
// Reports. The answer to at+show is judged by its content: a parameter line begins with one of
// the report's labels; the report is whole once it held every parameter label, or the
// "Access Point Name:" line, and complete at the "OK" line that follows, once reportQuietMs pass
// without a further parameter line (one means the report goes on). An "OK" before that is
// report text; text after the closing "OK" that forms no result is not part of it. A report past
// reportMaxBytes ends the wait at once with TooLong. The wait counts from the last byte
// received, with an overall bound.
//
// Restarts. The unit's boot prompt ("Press 's' key") in a line of the unit's own means that it
// restarted: not in a parameter line, not in the echo of the command last sent. A restart ends
// the command owed with Restarted, puts the line out of step, and the restart listener is told
// before any waiter can see it.
//
// Threads: Receive runs on the thread that reads the port; Run, Guard and Resync on job
// threads; BeginSession and EndSession on the thread that opens and closes the port. Every
// member may be called from any thread; one mutex guards the state, and the listeners are
// called without it held. Each wait is a condition with a deadline; a session's end wakes it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
        TimedOut,    // no result in time; the line is out of step
        NotSent,     // the command did not go out whole; nothing is owed for it
        OutOfStep,   // not sent: the line could not be brought into sync first
        TooLong,     // a report longer than the bound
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
        // Restarts() when the caller last knew the unit to be in configuration mode: a restart
        // since then ends the call at once with Restarted, before anything is sent.
        uint64_t restarts = 0;
        // The port's input epoch now, asked once the command went out: a result that came in an
        // earlier epoch came before the command's last part was written (the echo-off command
        // goes out a character at a time), so it is not the command's. Null: every result
        // after the first purge counts.
        std::function<uint64_t()> inputEpochNow;
        // A report: called on the waiting thread with the report as soon as its closing "OK"
        // came, before the quiet time that confirms the end, so the report can be shown
        // without waiting for it. Null for none.
        std::function<void(const std::string& report)> onReportEnd;
    };
    // One whole line the command was owed (its echo, its information lines, its result), as
    // it came: line ends removed, NUL bytes left out; when its end arrived.
    struct HeardLine {
        std::string text;
        std::chrono::system_clock::time_point at;
    };
    struct Answer {
        Outcome outcome = Outcome::Stopped;
        bool sent = false;  // send() ran and put the whole command on the line
        std::string text;   // what arrived after the command (a report: the report itself)
        // A parameter line came while a command other than the report was owed: the line is
        // not in step, and an "OK" in that wait may be another command's.
        bool disturbed = false;
        uint64_t disturbancesAtAnswer = 0;  // for Guard
        // A command other than the report: the lines it heard, in order, up to its result.
        std::vector<HeardLine> lines;
    };
    struct Limits {
        size_t reportMaxBytes = 64 * 1024;
        uint32_t reportOverallMs = 60000;
        uint32_t reportQuietMs = 150;
        // How long the line must be quiet, with nothing owed, before a command that changes the
        // unit goes out.
        uint32_t syncQuietMs = 300;
        // The longest Resync tries probes before it gives up.
        uint32_t syncBoundMs = 10000;
    };

    static constexpr char kBootPrompt[] = "Press 's' key";
    static constexpr char kReportMarker[] = "Access Point Name:";

    CommandExchange() : CommandExchange(Limits{}) {}
    explicit CommandExchange(const Limits& limits);
    CommandExchange(const CommandExchange&) = delete;
    CommandExchange& operator=(const CommandExchange&) = delete;

    void SetLimits(const Limits& limits);
    Limits GetLimits() const;
    // Called (on the receiving thread, no lock held) with each result line nobody was owed.
    void SetUnexpectedListener(std::function<void(const std::string& line)> listener);
    // Called on the receiving thread when the boot prompt was seen, with the exchange's lock
    // held, before any wait learns of the restart: it must not call back into the exchange.
    void SetRestartListener(std::function<void()> listener);

    // What kind of line text is (line ends and NUL bytes already removed).
    static Line Classify(std::string_view line);
    // True when line (leading blanks aside) begins with one of the report's labels.
    static bool IsParameterLine(std::string_view line);

    // What the command under way put on the line (any thread, during Run's send): its echo is
    // never the unit's own line, so the boot prompt inside it is no restart.
    void NoteSent(const char* data, size_t count);

    // Frames what was read; inputEpoch tells which commands' purges came before the read.
    void Receive(const char* data, size_t count, uint64_t inputEpoch);

    // A new session (the port opened or closed): nothing is owed any more; waits end Stopped.
    void BeginSession(uint64_t session);
    // The device of session went away: its waits end, and later ones at once, DeviceGone.
    void EndSession(uint64_t session);

    // Sends one command (send() returns whether it went out whole) and waits for its result.
    Answer Run(const Request& request, const std::function<bool()>& send);
    // After an answer: waits ms and tells whether the line stayed free of unowed results and
    // parameter lines meanwhile (one would mean that the confirmation may have been another
    // command's "OK", and this command's own answer the unowed one). Ends at once when the
    // session ends (Ended) or the unit restarts (Restarted: the unit may have lost what it
    // took). A quiet guard leaves the line in sync.
    enum class GuardResult { Quiet, Disturbed, Ended, Restarted };
    GuardResult Guard(uint64_t session, const Answer& answer, uint32_t ms);
    // Brings the line into sync before a command that changes the unit: returns at once when
    // it is; otherwise runs probe (one read-only command through Run) until one is answered
    // alone and quiet follows, within syncBoundMs. Ended when the session ended or the unit
    // restarted since restarts.
    enum class SyncResult { InSync, Failed, Ended };
    SyncResult Resync(uint64_t session, uint64_t restarts, const std::function<Answer()>& probe);

    // How many times the unit's boot prompt has been seen.
    uint64_t Restarts() const;
    // 1 while a command waits for its result, else 0.
    size_t OwedCount() const;
    uint64_t UnexpectedCount() const;
    // True when the line is in sync now (see above).
    bool InSync() const;

    struct Owed;

private:
    using Clock = std::chrono::steady_clock;

    void ReceiveByteLocked(char c, bool owedHears, std::vector<std::string>& unexpected);
    void EndLineLocked(bool owedHears, std::vector<std::string>& unexpected);
    void HandleLineLocked(std::string_view line, bool owedHears,
                          std::vector<std::string>& unexpected);
    void HandleReportLineLocked(Owed& owed, std::string_view line, Line kind);
    void TakeResultLocked(Owed& owed, Line kind);
    // Once the command went out: each result heard while it was going out is its answer if it
    // came after the purge of its last part, else nobody's; the unowed lines, to be told.
    std::vector<std::string> JudgeEarlyResultsLocked(Owed& owed, uint64_t lastPurgeEpoch);
    void CountUnexpectedLocked(std::string_view line, std::vector<std::string>& unexpected);
    bool PromptInOwnLineLocked() const;
    void RestartLocked();
    bool SessionOverLocked(uint64_t session) const;
    Outcome EndOutcomeLocked(uint64_t session, uint64_t restartsAtStart) const;
    bool ReportCompleteLocked(const Owed& owed, Clock::time_point now) const;
    bool InSyncLocked(Clock::time_point now) const;
    // Waits until the line has been quiet for syncQuietMs, or until, or the call ends; true when
    // it is quiet.
    bool WaitQuietLocked(std::unique_lock<std::mutex>& lock, Clock::time_point until,
                         const std::function<bool()>& ended);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Limits m_limits;
    std::function<void(const std::string&)> m_onUnexpected;
    std::function<void()> m_onRestart;
    uint64_t m_session = 0;
    uint64_t m_goneSession = UINT64_MAX;
    uint64_t m_restarts = 0;
    uint64_t m_unexpected = 0;
    std::shared_ptr<Owed> m_owed;  // the command in flight, if any
    std::string m_line;            // the line being received, NUL bytes left out
    bool m_lineHeard = false;      // the line's first byte was read in the owed command's epoch
    bool m_lineRestartSeen = false;  // the prompt in this line was counted already
    // The partial line was there when a command went out: it belongs to before that command.
    bool m_dropLine = false;
    std::string m_lastSent;  // the bytes of the last command sent
    bool m_clean = false;    // the last exchange was clean (see Sync above)
    // Unowed results and parameter lines that came while no report was owed: what a guard
    // watches for.
    uint64_t m_disturbances = 0;
    Clock::time_point m_lastByteAt{};
    uint64_t m_receiveEpoch = 0;  // the input epoch of the bytes being framed
};
