/*
 * Matches the bytes read from the port to the commands waiting for them. Run queues an entry,
 * sends, and sleeps on m_changed; Receive adds the text to the newest entry the bytes can belong
 * to, cuts them into lines, lets each final result settle the oldest such entry, and wakes the
 * sleepers. An entry whose wait timed out stays queued as a debt until it is paid or expires.
 * Functions ending in Locked expect m_mutex to be held. Entries are shared, so Run can still read
 * its own after the queue has dropped it.
 */
#include "protocol/CommandExchange.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr size_t kMaxLine = 4096;  // a longer line keeps its beginning; no result is that long

// The result points into the caller's text and must not outlive it. A line of blanks alone gives
// an empty view.
std::string_view Trimmed(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

struct CommandExchange::Owed {
    uint64_t epoch = 0;  // only bytes read in this input epoch or later can answer it
    uint64_t group = 0;
    bool report = false;
    uint32_t timeoutMs = 0;
    bool waited = true;  // a job still waits for it; otherwise it is a debt
    // Read only once waited is false; until then Run keeps the time itself.
    Clock::time_point debtUntil{};
    Clock::time_point lastByteAt{};
    // Stays empty for a report that completes: Run judges that end by okAfterMarker and the quiet
    // time.
    std::optional<Line> result;
    bool siblingConfirmed = false;  // an earlier try of its group was answered "OK"
    // The count of unowed results when this one was answered, the base that Guard compares with.
    uint64_t unexpectedAtAnswer = 0;
    // A report's progress: its "Access Point Name:" line came, and an "OK" line after it.
    bool sawMarker = false;
    bool okAfterMarker = false;
    std::string text;
};

CommandExchange::CommandExchange(const Limits& limits) : m_limits(limits) {}

// Limits are read afresh at each use, so a change also reaches a report under way, from its next
// wake-up on.
void CommandExchange::SetLimits(const Limits& limits) {
    std::lock_guard lock(m_mutex);
    m_limits = limits;
}

void CommandExchange::SetUnexpectedListener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(m_mutex);
    m_onUnexpected = std::move(listener);
}

void CommandExchange::SetRestartListener(std::function<void()> listener) {
    std::lock_guard lock(m_mutex);
    m_onRestart = std::move(listener);
}

// The whole trimmed line has to match, or the prefix with its colon: " OK " is Ok, while "OK then"
// and "ERRORS" are Other.
CommandExchange::Line CommandExchange::Classify(std::string_view line) {
    const std::string_view text = Trimmed(line);
    if (text == "OK") return Line::Ok;
    if (text == "ERROR" || StartsWith(text, "ERROR:") || StartsWith(text, "+CME ERROR:") ||
        StartsWith(text, "+CMS ERROR:"))
        return Line::Error;
    return Line::Other;
}

void CommandExchange::Receive(const char* data, size_t count, uint64_t inputEpoch) {
    if (data == nullptr || count == 0) return;
    const std::string_view bytes(data, count);
    std::vector<std::string> unexpected;
    std::function<void(const std::string&)> onUnexpected;
    std::function<void()> onRestart;
    {
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        m_lastByteAt = now;
        // Expired debts go before any line is matched; otherwise one of them would swallow the
        // result that belongs to a later command.
        PruneDebtsLocked(now);
        // The text follows the newest command sent before these bytes were read.
        for (auto it = m_owed.rbegin(); it != m_owed.rend(); ++it) {
            Owed& owed = **it;
            if (owed.epoch > inputEpoch) continue;
            owed.lastByteAt = now;
            // The inner minimum keeps the subtraction from wrapping when SetLimits has lowered the
            // cap below what is stored: with 900 bytes held and a cap of 500, room is 0.
            const size_t room = m_limits.reportMaxBytes - std::min(owed.text.size(),
                                                                   m_limits.reportMaxBytes);
            const size_t before = owed.text.size();
            owed.text.append(bytes.substr(0, room));
            std::replace(owed.text.begin() + static_cast<std::ptrdiff_t>(before), owed.text.end(),
                         '\0', ' ');
            break;
        }
        // Looked for before the bytes are cut into lines: a read that completes the prompt is not
        // framed at all, so an "OK" within it answers nobody.
        if (SawBootPromptLocked(bytes)) {
            // A unit that restarted owes nothing: what it said before is gone with it.
            ++m_restarts;
            m_owed.clear();
            m_line.clear();
            onRestart = m_onRestart;
        } else {
            for (const char c : bytes) {
                if (c == '\r' || c == '\n') {
                    // The "\n" of a "\r\n" pair ends an empty line and is skipped here. m_line
                    // outlives the call, so "O" in one read and "K\r" in the next still make one
                    // "OK".
                    if (!m_line.empty()) HandleLineLocked(m_line, inputEpoch, unexpected);
                    m_line.clear();
                } else if (c != '\0' && m_line.size() < kMaxLine) {
                    m_line += c;
                }
            }
        }
        // Copied under the lock, so the listener can run without it even while another thread
        // replaces it.
        if (!unexpected.empty()) onUnexpected = m_onUnexpected;
    }
    m_changed.notify_all();
    if (onRestart) onRestart();
    if (onUnexpected) {
        for (const std::string& line : unexpected)
            onUnexpected(line);
    }
}

bool CommandExchange::SawBootPromptLocked(std::string_view bytes) {
    std::string window = m_tail;
    window.append(bytes);
    const bool seen = window.find(kBootPrompt) != std::string::npos;
    // The prompt has 13 characters and sizeof also counts the terminator, so 14 - 2 keeps 12
    // bytes. "Press 's' ke" followed by "y" in the next read is found, yet the kept bytes alone
    // can never hold a whole prompt and count it twice.
    const size_t keep = sizeof kBootPrompt - 2;  // a prompt cut before its last character
    m_tail = window.size() > keep ? window.substr(window.size() - keep) : window;
    if (seen) m_tail.clear();
    return seen;
}

// Walks the queue from the oldest entry and stops at the first one that takes the line. A report
// takes every line, so nothing passes it to a later command.
void CommandExchange::HandleLineLocked(const std::string& raw, uint64_t epoch,
                                       std::vector<std::string>& unexpected) {
    const std::string_view line = Trimmed(raw);
    const Line kind = Classify(line);
    for (const std::shared_ptr<Owed>& owed : m_owed) {
        // Commands are queued in the order they were sent: the rest came later still.
        if (owed->epoch > epoch) break;
        if (owed->report) {
            // Every line until its end belongs to the report, "OK" lines before the
            // "Access Point Name:" line included.
            if (line.find(kReportMarker) != std::string_view::npos) {
                owed->sawMarker = true;
                owed->okAfterMarker = false;
            } else if (kind == Line::Ok && owed->sawMarker) {
                owed->okAfterMarker = true;
                // Nobody waits for a report that timed out: its end pays it at once.
                if (!owed->waited) RemoveLocked(owed);
            } else if (kind == Line::Error && !owed->sawMarker) {
                // Only an error before the marker refuses the report. After the marker such a line
                // falls to the last branch and counts as report text.
                owed->result = Line::Error;
                owed->unexpectedAtAnswer = m_unexpected;
                RemoveLocked(owed);
            } else if (!line.empty()) {
                owed->okAfterMarker = false;
            }
            return;
        }
        if (kind == Line::Other) continue;  // an echo or an information line
        owed->result = kind;
        owed->unexpectedAtAnswer = m_unexpected;
        // Say try 1 timed out and try 2 is waiting: a late "OK" pays try 1 and marks try 2 as
        // confirmed. Group 0 is left out because unrelated commands share it. An error marks no
        // sibling.
        if (kind == Line::Ok && owed->group != 0) {
            for (const std::shared_ptr<Owed>& other : m_owed) {
                if (other != owed && other->group == owed->group) other->siblingConfirmed = true;
            }
        }
        // This changes the queue being walked and may leave the loop's reference dangling, so the
        // function must return without touching either again.
        RemoveLocked(owed);
        return;
    }
    if (kind == Line::Other) return;
    ++m_unexpected;
    unexpected.emplace_back(line);
}

// Does nothing when the entry is already gone, as when a new session or a restart has emptied the
// queue before Run removes its own.
void CommandExchange::RemoveLocked(const std::shared_ptr<Owed>& owed) {
    // The caller may hold a reference from the queue itself: keep the entry alive.
    const std::shared_ptr<Owed> keep = owed;
    std::erase(m_owed, keep);
}

void CommandExchange::PruneDebtsLocked(Clock::time_point now) {
    std::erase_if(m_owed, [now](const std::shared_ptr<Owed>& owed) {
        return !owed->waited && now >= owed->debtUntil;
    });
}

// Each session needs a number of its own: one already given to EndSession would count as over from
// the start.
void CommandExchange::BeginSession(uint64_t session) {
    {
        std::lock_guard lock(m_mutex);
        m_session = session;
        m_owed.clear();
        m_line.clear();
        m_tail.clear();
    }
    m_changed.notify_all();
}

void CommandExchange::EndSession(uint64_t session) {
    {
        std::lock_guard lock(m_mutex);
        // A late notice about an earlier session must not empty the queue of the present one.
        if (session != m_session) return;
        m_goneSession = session;
        m_owed.clear();
    }
    m_changed.notify_all();
}

// With minDebtMs at 2000, a time-out of 500 ms gives a debt of 2000 ms and one of 3000 ms gives
// 3000 ms.
std::chrono::milliseconds CommandExchange::DebtSpan(std::chrono::milliseconds timeout) const {
    return std::max(timeout, std::chrono::milliseconds(m_limits.minDebtMs));
}

bool CommandExchange::SessionOverLocked(uint64_t session) const {
    return session != m_session || m_goneSession == session;
}

// Called once the session is over or the restart count has moved. The session is judged first, so
// a restart followed by a reopened port gives Stopped.
CommandExchange::Outcome CommandExchange::EndOutcomeLocked(uint64_t session,
                                                           uint64_t restartsAtStart) const {
    if (session == m_session && m_goneSession == session) return Outcome::DeviceGone;
    if (session != m_session) return Outcome::Stopped;
    if (restartsAtStart != m_restarts) return Outcome::Restarted;
    return Outcome::Stopped;
}

bool CommandExchange::WaitForClearLineLocked(std::unique_lock<std::mutex>& lock,
                                             const Request& request, uint64_t restartsAtStart) {
    for (;;) {
        // Comes before the look at the queue: a new session or a restart empties it too, and that
        // must not pass for a clear line.
        if (SessionOverLocked(request.session) || restartsAtStart != m_restarts) return false;
        PruneDebtsLocked(Clock::now());
        if (m_owed.empty()) return true;
        std::optional<Clock::time_point> until;
        for (const std::shared_ptr<Owed>& owed : m_owed) {
            if (!owed->waited && (!until || owed->debtUntil < *until)) until = owed->debtUntil;
        }
        // Sleeps until the earliest debt expires, so that the next turn can prune it; with debts
        // ending in 300 and 800 ms it wakes for each in turn. Receive wakes it sooner when an
        // answer pays one.
        if (until) {
            m_changed.wait_until(lock, *until);
        } else {
            m_changed.wait(lock);
        }
    }
}

bool CommandExchange::ReportCompleteLocked(const Owed& owed, Clock::time_point now) const {
    // Characters of an unfinished line keep the report open, since they may be its next line. With
    // reportQuietMs at 150 and the last byte at 1000 ms, it is complete from 1150 ms on.
    return owed.okAfterMarker && Trimmed(m_line).empty() &&
           now - owed.lastByteAt >= std::chrono::milliseconds(m_limits.reportQuietMs);
}

CommandExchange::Answer CommandExchange::Run(const Request& request,
                                             const std::function<bool()>& send) {
    Answer answer;
    std::unique_lock lock(m_mutex);
    const uint64_t restartsAtStart = request.restarts;
    if (SessionOverLocked(request.session) || restartsAtStart != m_restarts ||
        (request.clearLineFirst && !WaitForClearLineLocked(lock, request, restartsAtStart))) {
        answer.outcome = EndOutcomeLocked(request.session, restartsAtStart);
        return answer;
    }
    // The lock has been held since the checks above, so a line found clear is still clear when
    // this entry joins the queue.
    auto owed = std::make_shared<Owed>();
    // An input epoch of 7 gives 8 here, so bytes read in epoch 7 add neither text nor a result to
    // this entry.
    owed->epoch = request.inputEpoch + 1;  // after the command's own input purge
    owed->group = request.group;
    owed->report = request.report;
    owed->timeoutMs = request.timeoutMs;
    m_owed.push_back(owed);
    // The entry is queued before the send because the answer may arrive while send() still runs,
    // and Receive needs the mutex to record it.
    lock.unlock();
    answer.sent = send();
    lock.lock();

    const Clock::time_point start = Clock::now();
    const auto timeout = std::chrono::milliseconds(request.timeoutMs);
    // With no byte received yet, lastByteAt is still the clock's zero, and a report's inactivity
    // limit counted from there could be over at once.
    owed->lastByteAt = std::max(owed->lastByteAt, start);
    bool endTold = false;
    for (;;) {
        const Clock::time_point now = Clock::now();
        // Judged first, so an answer that came just before a session's end, a restart or the
        // deadline still counts. HandleLineLocked has already taken the entry off the queue.
        if (owed->result) {
            answer.outcome = *owed->result == Line::Ok ? Outcome::Confirmed : Outcome::Refused;
            answer.unexpectedAtAnswer = owed->unexpectedAtAnswer;
            break;
        }
        if (owed->siblingConfirmed) {
            // Done by an earlier try; this one's own answer is still owed.
            owed->waited = false;
            // Adds what is left of the own wait to the debt: with a time-out of 1000 ms and no
            // longer minimum, the entry is owed until 2000 ms after the start, as if it had timed
            // out.
            owed->debtUntil = start + timeout + DebtSpan(timeout);
            answer.outcome = Outcome::Confirmed;
            answer.unexpectedAtAnswer = m_unexpected;
            break;
        }
        if (SessionOverLocked(request.session) || restartsAtStart != m_restarts) {
            answer.outcome = EndOutcomeLocked(request.session, restartsAtStart);
            RemoveLocked(owed);
            break;
        }
        if (owed->report && request.onReportEnd && !endTold && owed->okAfterMarker &&
            Trimmed(m_line).empty()) {
            endTold = true;
            // A copy, because Receive may append to the entry's text while the lock is released.
            const std::string report = owed->text;
            lock.unlock();
            request.onReportEnd(report);
            lock.lock();
            // Anything may have changed during the call, the time included, so every check starts
            // again.
            continue;
        }
        if (owed->report && ReportCompleteLocked(*owed, now)) {
            answer.outcome = Outcome::Confirmed;
            answer.unexpectedAtAnswer = m_unexpected;
            RemoveLocked(owed);
            break;
        }
        Clock::time_point deadline = start + timeout;
        if (owed->report) {
            // Each byte moves the deadline on, up to the overall bound: with a time-out of 5000
            // ms, a bound of 60000 ms and the last byte at 58000 ms, it is 60000 and not 63000.
            deadline = std::min(owed->lastByteAt + timeout,
                                start + std::chrono::milliseconds(m_limits.reportOverallMs));
        }
        if (now >= deadline) {
            owed->waited = false;
            owed->debtUntil = now + DebtSpan(timeout);
            answer.outcome = Outcome::TimedOut;
            break;
        }
        Clock::time_point wake = deadline;
        if (owed->report && owed->okAfterMarker) {
            wake = std::min(wake, owed->lastByteAt +
                                      std::chrono::milliseconds(m_limits.reportQuietMs));
        }
        m_changed.wait_until(lock, wake);
    }
    // Filled for every outcome after the send, so a timed-out report still returns the part that
    // came.
    answer.text = owed->text;
    return answer;
}

CommandExchange::GuardResult CommandExchange::Guard(uint64_t session, const Answer& answer,
                                                    uint32_t ms) {
    std::unique_lock lock(m_mutex);
    const uint64_t restartsAtStart = m_restarts;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    auto ended = [&] { return SessionOverLocked(session) || restartsAtStart != m_restarts; };
    // Compares with the count stored in the answer, not with one taken here, so a result that came
    // between Run's return and this call is noticed too.
    auto disturbed = [&] { return m_unexpected != answer.unexpectedAtAnswer; };
    m_changed.wait_until(lock, until, [&] { return ended() || disturbed(); });
    if (disturbed()) return GuardResult::Disturbed;
    return ended() ? GuardResult::Ended : GuardResult::Quiet;
}

// A caller keeps this number and passes it back as Request::restarts, which lets Run notice a
// restart in between.
uint64_t CommandExchange::Restarts() const {
    std::lock_guard lock(m_mutex);
    return m_restarts;
}

// Prunes nothing: an expired debt counts until Receive or WaitForClearLineLocked drops it.
size_t CommandExchange::OwedCount() const {
    std::lock_guard lock(m_mutex);
    return m_owed.size();
}

uint64_t CommandExchange::UnexpectedCount() const {
    std::lock_guard lock(m_mutex);
    return m_unexpected;
}
