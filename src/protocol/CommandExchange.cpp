#include "protocol/CommandExchange.h"

#include <algorithm>
#include <optional>

#include "params/ParamTable.h"
#include "platform/Kernel.h"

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

// The report's labels as bits: one per parameter label, and one for "Access Point Name:",
// which alone also stands for the whole report.
constexpr uint64_t kMarkerBit = uint64_t{1} << PARAM_COUNT;
constexpr uint64_t kParameterBits = kMarkerBit - 1;

// The command as its echo would show it: without its line end.
std::string WithoutLineEnd(std::string_view text) {
    const size_t end = text.find_first_of("\r\n");
    return std::string(Trimmed(text.substr(0, end)));
}

}  // namespace

struct CommandExchange::Owed {
    uint64_t epoch = 0;  // only bytes read in this input epoch or later can answer it
    bool report = false;
    uint32_t timeoutMs = 0;
    uint64_t disturbancesAtStart = 0;
    std::optional<Line> result;
    // While the command is still going out: the results heard meanwhile, judged once it went
    // out whole (the unit cannot answer a command before it has the whole of it).
    bool sending = false;
    struct EarlyResult {
        std::string line;
        Line kind;
        uint64_t epoch;
    };
    std::vector<EarlyResult> early;
    bool disturbed = false;
    uint64_t disturbancesAtAnswer = 0;
    Clock::time_point lastByteAt{};
    // A report's progress: parameter lines seen, and the closing "OK" after them.
    int parameterLines = 0;
    uint64_t labelsSeen = 0;  // one bit per label (LabelBits)
    bool closingOk = false;
    Clock::time_point closingOkAt{};
    size_t okEnd = 0;  // the report's length up to its closing "OK" line
    bool tooLong = false;
    std::string text;
    std::vector<CommandExchange::HeardLine> lines;  // a command other than the report
};

namespace {

// The report up to its closing "OK" line and that line's end (both characters of a pair).
std::string ReportText(const CommandExchange::Owed& owed) {
    size_t end = owed.okEnd;
    const std::string& text = owed.text;
    if (end > 0 && end < text.size() && (text[end] == '\r' || text[end] == '\n') &&
        text[end] != text[end - 1])
        ++end;
    return text.substr(0, end);
}

}  // namespace

CommandExchange::CommandExchange(const Limits& limits) : m_limits(limits) {}

// Limits are read afresh at each use, so a change also reaches a report under way, from its next
// wake-up on.
void CommandExchange::SetLimits(const Limits& limits) {
    std::lock_guard lock(m_mutex);
    m_limits = limits;
}

CommandExchange::Limits CommandExchange::GetLimits() const {
    std::lock_guard lock(m_mutex);
    return m_limits;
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

namespace {

// Whether a line still being received could end as a result ("O", "ERR", "+CME ERROR: 3"):
// the next command's answer must not complete it. Line noise ("#~") cannot, and is dropped
// by the send all the same.
bool PartialMayBeResult(std::string_view partial) {
    const std::string_view text = Trimmed(partial);
    if (text.empty()) return false;
    for (const std::string_view result : {"OK", "ERROR", "+CME ERROR:", "+CMS ERROR:"}) {
        if (StartsWith(result, text) || StartsWith(text, result)) return true;
    }
    return false;
}

uint64_t LabelBits(std::string_view line) {
    const std::string_view text = Trimmed(line);
    if (StartsWith(text, CommandExchange::kReportMarker)) return kMarkerBit;
    for (int index = 0; index < PARAM_COUNT; ++index) {
        if (StartsWith(text, ParamLabel(index))) return uint64_t{1} << index;
    }
    return 0;
}

// Whether the labels seen make a whole report: every parameter, or the marker line.
bool WholeReport(uint64_t seen) {
    return (seen & kParameterBits) == kParameterBits || (seen & kMarkerBit) != 0;
}

}  // namespace

bool CommandExchange::IsParameterLine(std::string_view line) {
    return LabelBits(line) != 0;
}

void CommandExchange::Receive(const char* data, size_t count, uint64_t inputEpoch) {
    if (data == nullptr || count == 0) return;
    std::vector<std::string> unexpected;
    std::function<void(const std::string&)> onUnexpected;
    {
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        m_lastByteAt = now;
        m_receiveEpoch = inputEpoch;
        const bool owedHears = m_owed && inputEpoch >= m_owed->epoch;
        if (owedHears) m_owed->lastByteAt = now;
        const uint64_t restartsBefore = m_restarts;
        for (size_t i = 0; i < count; ++i)
            ReceiveByteLocked(data[i], owedHears && m_owed != nullptr, unexpected);
        // A prompt that no line end follows yet (the unit waits for "s" after it).
        if (!m_lineRestartSeen && PromptInOwnLineLocked()) {
            m_lineRestartSeen = true;
            RestartLocked();
        }
        // Told before any wait can see the restart: whoever a waiting job then tells learns of
        // it after the listener did.
        if (m_restarts != restartsBefore && m_onRestart) m_onRestart();
        if (!unexpected.empty()) onUnexpected = m_onUnexpected;
    }
    m_changed.notify_all();
    if (onUnexpected) {
        for (const std::string& line : unexpected)
            onUnexpected(line);
    }
}

void CommandExchange::NoteSent(const char* data, size_t count) {
    if (data == nullptr) return;
    std::lock_guard lock(m_mutex);
    m_lastSent.append(data, std::min(count, kMaxLine - std::min(kMaxLine, m_lastSent.size())));
}

void CommandExchange::ReceiveByteLocked(char c, bool owedHears,
                                        std::vector<std::string>& unexpected) {
    if (owedHears && !m_owed->tooLong) {
        m_owed->text += c == '\0' ? ' ' : c;
        if (m_owed->text.size() > m_limits.reportMaxBytes) m_owed->tooLong = true;
    }
    if (c == '\r' || c == '\n') return EndLineLocked(owedHears, unexpected);
    if (c == '\0' || m_line.size() >= kMaxLine) return;
    if (m_line.empty()) m_lineHeard = owedHears;
    m_line += c;
}

void CommandExchange::EndLineLocked(bool owedHears, std::vector<std::string>& unexpected) {
    if (!m_lineRestartSeen && PromptInOwnLineLocked()) RestartLocked();
    const std::string line = std::move(m_line);
    const bool heard = m_lineHeard && owedHears && !m_dropLine;
    m_line.clear();
    m_lineHeard = false;
    m_lineRestartSeen = false;
    const bool dropped = m_dropLine;
    m_dropLine = false;
    if (Trimmed(line).empty()) return;
    if (dropped) {
        // Begun before the command went out: never its answer, and a result in it is unowed.
        if (Classify(line) != Line::Other) CountUnexpectedLocked(line, unexpected);
        return;
    }
    HandleLineLocked(line, heard && m_owed != nullptr, unexpected);
}

void CommandExchange::HandleLineLocked(std::string_view raw, bool heard,
                                       std::vector<std::string>& unexpected) {
    const std::string_view line = Trimmed(raw);
    const Line kind = Classify(line);
    if (heard) {
        Owed& owed = *m_owed;
        if (owed.report) {
            // A second "OK" after the report's own is nobody's.
            if (kind == Line::Ok && owed.closingOk) return CountUnexpectedLocked(line, unexpected);
            return HandleReportLineLocked(owed, line, kind);
        }
        owed.lines.push_back({std::string(raw), std::chrono::system_clock::now()});
        if (kind != Line::Other && owed.sending) {
            owed.early.push_back({std::string(line), kind, m_receiveEpoch});
            return;
        }
        if (kind != Line::Other) return TakeResultLocked(owed, kind);
        // An echo or an information line is no answer; a parameter line is another
        // command's text: the line is out of step.
        if (IsParameterLine(line)) {
            owed.disturbed = true;
            m_clean = false;
        }
        return;
    }
    if (kind != Line::Other) return CountUnexpectedLocked(line, unexpected);
    if (IsParameterLine(line)) {
        // Report text that nobody asked for (a report going on after its end).
        ++m_disturbances;
        m_clean = false;
    }
}

void CommandExchange::TakeResultLocked(Owed& owed, Line kind) {
    owed.result = kind;
    owed.disturbancesAtAnswer = m_disturbances;
    m_clean = !owed.disturbed && m_disturbances == owed.disturbancesAtStart;
    m_owed.reset();
}

std::vector<std::string> CommandExchange::JudgeEarlyResultsLocked(Owed& owed,
                                                                  uint64_t lastPurgeEpoch) {
    owed.sending = false;
    std::vector<std::string> unexpected;
    for (const Owed::EarlyResult& early : owed.early) {
        // Queued before the purge of the command's last part: before the unit had all of it.
        if (early.epoch < lastPurgeEpoch || owed.result || m_owed.get() != &owed) {
            CountUnexpectedLocked(early.line, unexpected);
        } else {
            TakeResultLocked(owed, early.kind);
        }
    }
    owed.early.clear();
    return unexpected;
}

void CommandExchange::HandleReportLineLocked(Owed& owed, std::string_view line, Line kind) {
    if (IsParameterLine(line)) {
        ++owed.parameterLines;
        owed.labelsSeen |= LabelBits(line);
        owed.closingOk = false;  // the report goes on
        return;
    }
    if (kind == Line::Ok) {
        // Only an "OK" after the whole report ends it; an earlier one is part of its text.
        if (!owed.closingOk && WholeReport(owed.labelsSeen)) {
            owed.closingOk = true;
            owed.closingOkAt = Clock::now();
            owed.okEnd = owed.text.size();
        }
        return;
    }
    if (kind == Line::Error && owed.parameterLines == 0) {
        owed.result = Line::Error;
        owed.disturbancesAtAnswer = m_disturbances;
        m_clean = m_disturbances == owed.disturbancesAtStart;
        m_owed.reset();
    }
    // Any other line is report text, or, after the closing "OK", text that is not part of it.
}

void CommandExchange::CountUnexpectedLocked(std::string_view line,
                                            std::vector<std::string>& unexpected) {
    ++m_unexpected;
    ++m_disturbances;
    m_clean = false;
    unexpected.emplace_back(Trimmed(line));
}

bool CommandExchange::PromptInOwnLineLocked() const {
    if (m_line.find(kBootPrompt) == std::string::npos) return false;
    const std::string_view line = Trimmed(m_line);
    if (IsParameterLine(line)) return false;
    // Text the line shares with the command last sent is its echo, whole or begun; a prompt
    // that reaches past it is the unit's own (a unit that restarts right after its echo).
    const std::string sent = WithoutLineEnd(m_lastSent);
    size_t echoed = 0;
    while (echoed < line.size() && echoed < sent.size() && line[echoed] == sent[echoed])
        ++echoed;
    const size_t length = sizeof kBootPrompt - 1;
    for (size_t at = line.find(kBootPrompt); at != std::string_view::npos;
         at = line.find(kBootPrompt, at + 1)) {
        if (at + length > echoed) return true;
    }
    return false;
}

void CommandExchange::RestartLocked() {
    // A unit that restarted owes nothing: what it said before is gone with it.
    m_lineRestartSeen = true;
    ++m_restarts;
    m_owed.reset();
    m_clean = false;
}

void CommandExchange::BeginSession(uint64_t session) {
    {
        std::lock_guard lock(m_mutex);
        m_session = session;
        m_owed.reset();
        m_line.clear();
        m_lineHeard = false;
        m_lineRestartSeen = false;
        m_dropLine = false;
        m_lastSent.clear();
        m_clean = false;
        m_lastByteAt = Clock::now();
    }
    m_changed.notify_all();
}

void CommandExchange::EndSession(uint64_t session) {
    {
        std::lock_guard lock(m_mutex);
        if (session != m_session) return;
        m_goneSession = session;
        m_owed.reset();
        m_clean = false;
    }
    m_changed.notify_all();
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

bool CommandExchange::ReportCompleteLocked(const Owed& owed, Clock::time_point now) const {
    return owed.closingOk &&
           now - owed.closingOkAt >= std::chrono::milliseconds(m_limits.reportQuietMs);
}

bool CommandExchange::InSyncLocked(Clock::time_point now) const {
    return !m_owed && !PartialMayBeResult(m_line) && m_clean &&
           now - m_lastByteAt >= std::chrono::milliseconds(m_limits.syncQuietMs);
}

bool CommandExchange::InSync() const {
    std::lock_guard lock(m_mutex);
    return InSyncLocked(Clock::now());
}

CommandExchange::Answer CommandExchange::Run(const Request& request,
                                             const std::function<bool()>& send) {
    Answer answer;
    std::unique_lock lock(m_mutex);
    const uint64_t restartsAtStart = request.restarts;
    if (SessionOverLocked(request.session) || restartsAtStart != m_restarts) {
        answer.outcome = EndOutcomeLocked(request.session, restartsAtStart);
        return answer;
    }
    auto owed = std::make_shared<Owed>();
    owed->epoch = request.inputEpoch + 1;  // after the command's own input purge
    owed->report = request.report;
    owed->timeoutMs = request.timeoutMs;
    owed->disturbancesAtStart = m_disturbances;
    // What the unit was saying when the command went out belongs to before it.
    if (!m_line.empty()) {
        m_dropLine = true;
        m_clean = false;
    }
    m_lastSent.clear();
    owed->sending = static_cast<bool>(request.inputEpochNow);
    m_owed = owed;
    lock.unlock();
    answer.sent = send();
    if (owed->sending) {
        const uint64_t lastPurgeEpoch = request.inputEpochNow();
        lock.lock();
        // A command that did not go out whole is owed nothing, early or not.
        std::vector<std::string> unexpected =
            JudgeEarlyResultsLocked(*owed, answer.sent ? lastPurgeEpoch : UINT64_MAX);
        const auto onUnexpected = unexpected.empty() ? nullptr : m_onUnexpected;
        lock.unlock();
        if (onUnexpected) {
            for (const std::string& line : unexpected)
                onUnexpected(line);
        }
    }
    lock.lock();
    if (!answer.sent) {
        // Nothing owed for a command that did not go out whole; what did go out leaves the
        // unit's line in an unknown state.
        if (m_owed == owed) m_owed.reset();
        m_clean = false;
        answer.outcome = SessionOverLocked(request.session) || restartsAtStart != m_restarts
                             ? EndOutcomeLocked(request.session, restartsAtStart)
                             : Outcome::NotSent;
        return answer;
    }

    const Clock::time_point start = Clock::now();
    const auto timeout = std::chrono::milliseconds(request.timeoutMs);
    owed->lastByteAt = std::max(owed->lastByteAt, start);
    bool endTold = false;
    const auto release = [&] {
        if (m_owed == owed) m_owed.reset();
    };
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (owed->result) {
            answer.outcome = *owed->result == Line::Ok ? Outcome::Confirmed : Outcome::Refused;
            answer.disturbancesAtAnswer = owed->disturbancesAtAnswer;
            break;
        }
        if (SessionOverLocked(request.session) || restartsAtStart != m_restarts) {
            answer.outcome = EndOutcomeLocked(request.session, restartsAtStart);
            release();
            break;
        }
        if (owed->tooLong) {
            answer.outcome = Outcome::TooLong;
            release();
            m_clean = false;
            break;
        }
        if (owed->report && request.onReportEnd && !endTold && owed->closingOk) {
            endTold = true;
            const std::string report = ReportText(*owed);
            lock.unlock();
            request.onReportEnd(report);
            lock.lock();
            continue;
        }
        if (owed->report && ReportCompleteLocked(*owed, now)) {
            answer.outcome = Outcome::Confirmed;
            answer.disturbancesAtAnswer = m_disturbances;
            m_clean = m_disturbances == owed->disturbancesAtStart;
            release();
            break;
        }
        Clock::time_point deadline = start + timeout;
        if (owed->report) {
            deadline = std::min(owed->lastByteAt + timeout,
                                start + std::chrono::milliseconds(m_limits.reportOverallMs));
        }
        if (now >= deadline) {
            answer.outcome = Outcome::TimedOut;
            release();
            m_clean = false;
            break;
        }
        Clock::time_point wake = deadline;
        if (owed->report && owed->closingOk) {
            wake = std::min(wake, owed->closingOkAt +
                                      std::chrono::milliseconds(m_limits.reportQuietMs));
        }
        m_changed.wait_until(lock, wake);
    }
    answer.disturbed = owed->disturbed;
    answer.lines = std::move(owed->lines);
    answer.text = owed->report && answer.outcome == Outcome::Confirmed ? ReportText(*owed)
                                                                       : owed->text;
    return answer;
}

CommandExchange::GuardResult CommandExchange::Guard(uint64_t session, const Answer& answer,
                                                    uint32_t ms) {
    std::unique_lock lock(m_mutex);
    const uint64_t restartsAtStart = m_restarts;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    auto ended = [&] { return SessionOverLocked(session) || restartsAtStart != m_restarts; };
    auto disturbed = [&] {
        return answer.disturbed || m_disturbances != answer.disturbancesAtAnswer;
    };
    platform::WaitUntilDeadline(m_changed, lock, until, [&] { return ended() || disturbed(); });
    if (disturbed()) {
        m_clean = false;
        return GuardResult::Disturbed;
    }
    if (restartsAtStart != m_restarts) return GuardResult::Restarted;
    return ended() ? GuardResult::Ended : GuardResult::Quiet;
}

bool CommandExchange::WaitQuietLocked(std::unique_lock<std::mutex>& lock, Clock::time_point until,
                                      const std::function<bool()>& ended) {
    const auto quiet = std::chrono::milliseconds(m_limits.syncQuietMs);
    for (;;) {
        if (ended()) return false;
        const Clock::time_point now = Clock::now();
        const Clock::time_point quietAt = m_lastByteAt + quiet;
        if (now >= quietAt) return true;
        if (now >= until) return false;
        m_changed.wait_until(lock, std::min(quietAt, until));
    }
}

CommandExchange::SyncResult CommandExchange::Resync(uint64_t session, uint64_t restarts,
                                                    const std::function<Answer()>& probe) {
    std::unique_lock lock(m_mutex);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(m_limits.syncBoundMs);
    const auto ended = [&] { return SessionOverLocked(session) || restarts != m_restarts; };
    for (;;) {
        WaitQuietLocked(lock, deadline, ended);
        if (ended()) return SyncResult::Ended;
        if (InSyncLocked(Clock::now())) return SyncResult::InSync;
        if (Clock::now() >= deadline) return SyncResult::Failed;
        lock.unlock();
        const Answer answer = probe();
        lock.lock();
        switch (answer.outcome) {
            case Outcome::Stopped:
            case Outcome::DeviceGone:
            case Outcome::Restarted:
                return SyncResult::Ended;
            case Outcome::NotSent: {
                // The port takes nothing now: try again after a quiet time, not at once.
                const auto retryAt = std::min(
                    deadline, Clock::now() + std::chrono::milliseconds(m_limits.syncQuietMs));
                platform::WaitUntilDeadline(m_changed, lock, retryAt, ended);
                break;
            }
            default:
                // A probe answered alone leaves the line clean; quiet must follow (above).
                break;
        }
    }
}

// A caller keeps this number and passes it back as Request::restarts, which lets Run notice a
// restart in between.
uint64_t CommandExchange::Restarts() const {
    std::lock_guard lock(m_mutex);
    return m_restarts;
}

size_t CommandExchange::OwedCount() const {
    std::lock_guard lock(m_mutex);
    return m_owed ? 1 : 0;
}

uint64_t CommandExchange::UnexpectedCount() const {
    std::lock_guard lock(m_mutex);
    return m_unexpected;
}
