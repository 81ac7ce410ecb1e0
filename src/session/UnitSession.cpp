// The line, the openings, the job primitives and the job gate of one unit's conversation.

#include "session/UnitSession.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "ports/DemoPort.h"
#include "serial/SerialConstants.h"
#include "params/ParamTexts.h"
#include "session/SaveJob.h"

namespace {

constexpr uint32_t kPortBaud = 115200;
constexpr size_t kRxChunk = 1024;
constexpr uint32_t kRxReadTimeoutMs = 40;

// What the running job thread was started with.
thread_local uint64_t t_jobGeneration = 0;
thread_local uint64_t t_jobId = 0;
thread_local uint64_t t_jobOpening = 0;
thread_local bool t_jobHandedOver = false;
// The unit's restarts the job knows of: one after these ends its commands (Restarted).
thread_local uint64_t t_jobRestarts = 0;

// The port number of a port box text: the decimal number from its fourth character on
// (leading blanks skipped); 0 when there is none.
unsigned PortNumberOfText(const std::string& text) {
    if (text.size() <= 3) return 0;
    size_t at = 3;
    while (at < text.size() && text[at] == ' ')
        ++at;
    unsigned number = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        if (number > 100000) return 0;  // far beyond any port; refused as no number
        number = number * 10 + static_cast<unsigned>(text[at] - '0');
    }
    return number;
}

// Whether the report's final text is the one already taken: what came after the closing "OK"
// line is only its line end (or blanks), as when "\r" and "\n" arrive apart.
bool SameReport(std::string_view whole, std::string_view taken) {
    constexpr std::string_view kLineEnds = " \t\r\n";
    const auto trimmed = [&](std::string_view text) {
        const size_t last = text.find_last_not_of(kLineEnds);
        return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    };
    return trimmed(whole) == trimmed(taken);
}

}  // namespace

UnitSession::UnitSession(std::shared_ptr<platform::SerialDriver> serialDriver,
                         SessionObserver& observer, SessionForm& form)
    : m_observer(observer),
      m_form(form),
      m_saves(std::make_unique<SaveJob>(*this)),
      m_serial(std::move(serialDriver)) {
    // What each command put on the line, so that its echo is never taken for its answer.
    m_serial.SetCommandSentListener([this](const char* data, uint32_t length) {
        m_rx.NoteSent(data, length);
        m_exchange.NoteSent(data, length);
    });
    m_serial.SetReceiveHandler([this] { OnReceived(); });
    m_exchange.SetUnexpectedListener(
        [this](const std::string& line) { m_observer.OnUnowedResult(line); });
    m_exchange.SetRestartListener([this] { m_observer.OnRestart(); });
    SetTimings(m_timings);
}

UnitSession::~UnitSession() {
    // Every wait of the jobs ends with the closing; none starts a job once stopped.
    Stop();
    if (m_serial.IsOpen()) Close();
    JoinJobThreads();
}

void UnitSession::SetTimings(const JobTimings& timings) {
    m_timings = timings;
    CommandExchange::Limits limits = m_exchange.GetLimits();
    limits.reportQuietMs = timings.settleQuietMs;
    limits.reportOverallMs = timings.reportOverallMs;
    limits.syncQuietMs = timings.syncQuietMs;
    limits.syncBoundMs = timings.syncBoundMs;
    m_exchange.SetLimits(limits);
}

// ----- Openings -----

bool UnitSession::Open(const std::string& portText) {
    {
        // What this opening receives is kept from its first byte until a job of this opening
        // takes it; a job of an earlier opening can no longer arm the collector.
        std::lock_guard lock(m_armMutex);
        m_exchange.BeginSession(++m_generation);
        m_rx.ResetLength();
    }
    // The unit of a new opening is in configuration mode only once it announced it.
    m_awaitingAnnouncement = true;
    if (ports::NamesDemoPort(portText))
        return m_serial.Open(std::string(ports::kDemoDevicePath), kPortBaud, 8, NOPARITY,
                             ONESTOPBIT);
    if (!portText.empty() && portText.front() == '/')
        return m_serial.Open(portText, kPortBaud, 8, NOPARITY, ONESTOPBIT);
    return m_serial.Open(PortNumberOfText(portText), kPortBaud, 8, NOPARITY, ONESTOPBIT);
}

void UnitSession::Close() {
    {
        // The new generation is visible before anything wakes: a woken job sees that its
        // opening is over and does not take the wake-up for a reply.
        std::lock_guard lock(m_armMutex);
        m_exchange.BeginSession(++m_generation);
    }
    // Wakes a job's write or pause under way on this opening, which then fails at once.
    if (m_serial.IsOpen()) m_serial.Close();
    m_rx.SetExpect(EXPECT_NONE);
    m_replyEvent.Set();
}

void UnitSession::Log(const std::string& text) {
    if (!OnJobThread()) return m_observer.OnLog(text);
    std::lock_guard lock(m_jobLogMutex);
    m_jobLog.push_back(text);
}

void UnitSession::FlushLog() {
    if (!OnJobThread()) return;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(m_jobLogMutex);
        lines.swap(m_jobLog);
    }
    for (const std::string& line : lines)
        m_observer.OnLog(line);
}

bool UnitSession::FormHoldsThisUnit(bool log) {
    if (m_record.HoldsThisUnit()) return true;
    if (log) {
        const StaleCause cause = m_record.Stale();
        const TextPair& why = cause == StaleCause::NotRead          ? txt::kFormNotRead
                              : cause == StaleCause::ReportIncomplete ? txt::kFormReportCut
                                                                      : txt::kFormAfterCommand;
        Log(why.Pick());
    }
    return false;
}

bool UnitSession::IsStopped(uint64_t generation) const {
    return generation != m_generation.load() || m_stopEvent.IsSet();
}

bool UnitSession::IsDeviceGone(uint64_t generation) const {
    return generation != 0 && m_goneGeneration.load() == generation;
}

bool UnitSession::MarkDeviceGone() {
    // Marked before the event is signalled: a job woken by it sees why.
    const uint64_t generation = m_generation.load();
    if (m_goneGeneration.exchange(generation) == generation) return false;
    m_observer.OnDeviceGone();
    m_exchange.EndSession(generation);
    m_replyEvent.Set();
    return true;
}

// ----- The byte path -----

void UnitSession::OnReceived() {
    // On the port's event thread: nothing here waits for another thread.
    if (!m_serial.IsOpen()) return;
    char chunk[kRxChunk] = {};
    uint64_t inputEpoch = 0;
    const uint32_t count = m_serial.ReadAvailable(chunk, kRxChunk, kRxReadTimeoutMs, &inputEpoch);
    m_rx.Append(count, chunk);
    m_exchange.Receive(chunk, count, inputEpoch);
    MatchAnnouncement();
}

bool UnitSession::MatchAnnouncement() {
    // The restarts up to the announcement belong to the start it announces; taken before the
    // match wakes the job, and no longer moved once the announcement was matched.
    if (m_rx.Expect() == EXPECT_AT_LIST) m_restartsAtAnnouncement = m_exchange.Restarts();
    if (!m_rx.Match()) return false;
    m_awaitingAnnouncement = false;
    return true;
}

bool UnitSession::InConfigMode() const {
    return !m_awaitingAnnouncement.load() &&
           m_restartsAtAnnouncement.load() == m_exchange.Restarts();
}

std::optional<UnitSession::WaitOutcome> UnitSession::AwaitEntry() {
    const uint64_t generation = CurrentJobGeneration();
    // The text of this opening is kept (it was emptied when the port opened, or after a
    // restart): an announcement that came while an earlier job was still ending completes the
    // wait at once.
    {
        std::lock_guard lock(m_armMutex);
        if (IsStopped(generation)) return std::nullopt;
        m_rx.Arm(EXPECT_AT_LIST, false);
    }
    MatchAnnouncement();
    // Without a time-out: the device announces configuration mode, the port is closed or the
    // device goes away.
    const WaitOutcome outcome = WaitReply(generation, platform::kInfinite);
    // A restart after the announcement is not accepted: the job's first command ends with it.
    if (outcome == WaitOutcome::Reply) AcceptRestarts(m_restartsAtAnnouncement.load());
    return outcome;
}

UnitSession::WaitOutcome UnitSession::WaitReply(uint64_t generation, uint32_t timeoutMs) {
    // A closing bumps the generation before it signals the event, so a wait it ends (or a reset
    // by Arm that came after its signal) is seen as stopped here. The device going away signals
    // the event as well; a reply the matcher completed before (it went idle) still counts.
    auto gone = [&] { return IsDeviceGone(generation) && !m_rx.IsIdle(); };
    FlushLog();
    if (IsStopped(generation)) return WaitOutcome::Stopped;
    if (gone()) return WaitOutcome::DeviceGone;
    const platform::WaitResult result = m_replyEvent.Wait(timeoutMs);
    if (IsStopped(generation)) return WaitOutcome::Stopped;
    if (gone()) return WaitOutcome::DeviceGone;
    return result == platform::WaitResult::Signalled ? WaitOutcome::Reply : WaitOutcome::TimedOut;
}

// ----- Job primitives -----

bool UnitSession::SendForOpening(uint64_t generation, const std::function<bool()>& send) {
    if (IsStopped(generation)) return false;
    // Bound to the job's opening: a closing wakes a write or pause under way and every later
    // step fails at once, and nothing can reach the port a quick reopening opens.
    CSerial::OpeningScope scope(m_serial, t_jobOpening);
    return send();
}

void UnitSession::AcceptRestarts(uint64_t restarts) {
    t_jobRestarts = restarts;
}

CommandExchange::Answer UnitSession::SendCommand(
    Step step, uint32_t timeoutMs, const std::function<bool()>& send,
    const std::function<void(const std::string&)>& onReportEnd) {
    const uint64_t generation = CurrentJobGeneration();
    CommandExchange::Request request;
    request.session = generation;
    request.timeoutMs = timeoutMs;
    request.report = step == Step::Report;
    request.onReportEnd = onReportEnd;
    request.restarts = t_jobRestarts;
    // A command that changes the unit goes out only on a line in sync; the lines logged so far
    // are told before any wait for it.
    if (step == Step::Write) {
        if (!m_exchange.InSync()) FlushLog();
        const CommandExchange::SyncResult sync =
            m_exchange.Resync(generation, t_jobRestarts, [&] { return SendProbe(); });
        if (sync == CommandExchange::SyncResult::Failed) {
            CommandExchange::Answer answer;
            answer.outcome = CommandExchange::Outcome::OutOfStep;
            return answer;
        }
    }
    // Taken before the command's own purge: what is read after that purge may answer it.
    request.inputEpoch = m_serial.InputEpoch();
    request.inputEpochNow = [this] { return m_serial.InputEpoch(); };
    const CommandExchange::Answer answer = m_exchange.Run(request, [&] {
        const bool sent = SendForOpening(generation, send);
        // The command is on its way: the lines logged before it are told while it is answered.
        FlushLog();
        return sent;
    });
    FlushLog();  // a command that was never sent
    return answer;
}

CommandExchange::Answer UnitSession::SendProbe() {
    return SendCommand(Step::Command, m_timings.secondTestMs,
                       [this] { return m_at.AtTest(m_serial); });
}

CommandExchange::Answer UnitSession::ReadReport(
    const std::function<void(const std::string&, bool)>& take, bool* taken) {
    using Outcome = CommandExchange::Outcome;
    std::string early;
    const CommandExchange::Answer report = SendCommand(
        Step::Report, m_timings.reportMs, [this] { return m_at.AtShow(m_serial); },
        [&](const std::string& text) {
            take(text, true);
            early = text;
        });
    *taken = !early.empty();
    if (report.outcome == Outcome::TooLong) {
        *taken = false;
        return report;
    }
    if (report.outcome == Outcome::Stopped || report.outcome == Outcome::Restarted ||
        report.outcome == Outcome::Refused || (!early.empty() && SameReport(report.text, early)))
        return report;
    // More came after an "OK" line: the report went on, and is taken whole now. A report that
    // never ended is taken when it is long enough to hold values.
    const bool complete = report.outcome == Outcome::Confirmed;
    if (complete || report.text.size() >= kMinReportChars) {
        take(report.text, complete);
        *taken = true;
    }
    return report;
}

CommandExchange::GuardResult UnitSession::Guard(const CommandExchange::Answer& answer,
                                                uint32_t ms) {
    FlushLog();
    return m_exchange.Guard(CurrentJobGeneration(), answer, ms);
}

// ----- The job gate -----

uint64_t UnitSession::CurrentJobGeneration() {
    return t_jobGeneration;
}

bool UnitSession::OnJobThread() {
    return t_jobId != 0;
}

bool UnitSession::TakeGate() {
    if (m_stopEvent.IsSet() || m_jobRunning.exchange(true)) return false;
    m_observer.OnBusy(true);
    return true;
}

void UnitSession::ReleaseGate() {
    m_observer.OnBusy(false);
    m_jobRunning = false;
}

bool UnitSession::StartJob(JobKind kind, Job job) {
    if (!TakeGate()) return false;
    if (!LaunchHeld(kind, std::move(job))) {
        ReleaseGate();
        return false;
    }
    return true;
}

bool UnitSession::LaunchHeld(JobKind kind, Job job) {
    return LaunchJobThread(kind, std::move(job), m_generation.load(), m_serial.OpeningId());
}

void UnitSession::HandJobTo(JobKind kind, Job next) {
    FlushLog();  // the next job's lines come after the calling job's
    // A session on its way out starts nothing new; the calling job then frees the gate.
    if (m_stopEvent.IsSet() || IsStopped(t_jobGeneration)) return;
    if (LaunchJobThread(kind, std::move(next), t_jobGeneration, t_jobOpening))
        t_jobHandedOver = true;
}

void UnitSession::ClearEnterMark() {
    uint64_t own = t_jobId;
    m_enterMark.compare_exchange_strong(own, 0);
}

void UnitSession::SetJobThreadEndWake(std::function<void()> wake) {
    std::lock_guard lock(m_jobMutex);
    m_jobEndWake = std::move(wake);
}

bool UnitSession::LaunchJobThread(JobKind kind, Job job, uint64_t generation, uint64_t opening) {
    const uint64_t jobId = ++m_lastJobId;
    // Marked before the job runs, so the boot-prompt watch never sees a gap.
    if (kind == JobKind::Entry) m_enterMark = jobId;
    std::function<void()> wake;
    {
        std::lock_guard lock(m_jobMutex);
        wake = m_jobEndWake;
    }
    ++m_jobThreadsWorking;
    const bool queued = m_jobWorker.Post([this, job = std::move(job), jobId, generation, opening,
                                          wake = std::move(wake)] {
        t_jobOpening = opening;
        RunJob(job, jobId, generation);
        // The session may be gone once this count reaches 0: nothing of it but the worker,
        // which it joins before it goes, is used afterwards.
        --m_jobThreadsWorking;
        if (wake) wake();
    });
    if (!queued) {
        --m_jobThreadsWorking;
        uint64_t expected = jobId;
        m_enterMark.compare_exchange_strong(expected, 0);
        return false;
    }
    return true;
}

void UnitSession::RunJob(const Job& job, uint64_t jobId, uint64_t generation) {
    t_jobGeneration = generation;
    t_jobId = jobId;
    t_jobHandedOver = false;
    t_jobRestarts = m_exchange.Restarts();
    job();
    FlushLog();
    if (!t_jobHandedOver) m_observer.OnJobEnded();
    // The job thread belongs to no job between jobs.
    t_jobId = 0;
    t_jobGeneration = 0;
}

void UnitSession::JoinJobThreads() {
    // The jobs still queued (one handed over while the session stopped) run first, and end at
    // once.
    m_jobWorker.Join();
}
