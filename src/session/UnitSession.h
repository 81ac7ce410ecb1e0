#pragma once
// The conversation with one unit over one port: the line (the port, the command set, the
// received text with its reply event, the exchange), the openings of the port, the device's
// going away, the unit's restarts, the job gate that lets one job at a time talk to it, and
// what is known of the unit (Record). The jobs themselves (EntryJob, LoadJob, SaveJob,
// FactoryJob, AskJob) run on the primitives below, reach the form only through SessionForm and
// tell what happens through SessionObserver.
//
// The line. Every byte is read and framed on the port's event thread by the receive handler
// installed here (OnReceived): the exchange frames results and reports and sees the boot
// prompt, the collector matches the announcement of configuration mode. No window thread sits
// in the byte path; what the owner must know comes as SessionObserver calls.
//
// Openings. Every opening and closing of the port starts a new generation, which is also the
// exchange's session. A job captures the generation it was started in and the port's opening;
// a wait that the closing ended is no reply (Stopped), and a job never sends on an opening
// other than its own (SendForOpening), so a job stopped by a close never acts on a port a quick
// reopening opens. Closing never waits for a job: it wakes a write, pause or wait under way,
// which then fails at once.
//
// Jobs. At most one job runs at a time: StartJob takes the gate (OnBusy(true)) before the job
// runs. The jobs run one after another on the session's job thread (JobWorker), which starts
// with the first and ends with the session. A job that ends without handing over tells
// OnJobEnded on that thread, and the owner frees the gate with ReleaseGate (OnBusy(false)) once
// it has shown the end. HandJobTo passes the gate from the calling job to the next without
// freeing it.
//
// Threads: Open and Close on the owner's thread; OnReceived on the port's event thread; the
// job primitives (SendCommand, SendProbe, ReadReport, WaitReply) on job threads. Shared
// members are atomics or guarded by the mutex named beside them; every wait has an end except
// WaitReply(kInfinite), which a closing, a device gone or the destructor ends.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Kernel.h"
#include "protocol/CAtCommand.h"
#include "protocol/CommandExchange.h"
#include "protocol/RxCollector.h"
#include "serial/CSerial.h"
#include "session/JobTimings.h"
#include "session/JobWorker.h"
#include "session/SessionForm.h"
#include "session/SessionObserver.h"
#include "session/UnitRecord.h"

namespace platform {
class SerialDriver;
}
class SaveJob;

class UnitSession {
public:
    // How a job's wait for the announcement ended.
    enum class WaitOutcome {
        Reply,       // the matcher completed the awaited reply
        TimedOut,    // no complete reply within the time-out
        Stopped,     // the port was closed (or reopened) since the job started: not a reply
        DeviceGone,  // the device went away before a complete reply: none will come
    };
    // What a command is to the exchange: a write goes out only on a line in sync.
    enum class Step { Command, Write, Report };
    // The configuration-mode entry is marked while it runs (EnterMark); the others are not.
    enum class JobKind { Entry, Other };
    using Job = std::function<void()>;

    // Reports shorter than this are not shown when their wait timed out.
    static constexpr size_t kMinReportChars = 100;

    // observer and form must outlive the session.
    UnitSession(std::shared_ptr<platform::SerialDriver> serialDriver, SessionObserver& observer,
                SessionForm& form);
    ~UnitSession();
    UnitSession(const UnitSession&) = delete;
    UnitSession& operator=(const UnitSession&) = delete;

    // Before the first job: the time-outs, tries and pauses, and the exchange's limits from them.
    void SetTimings(const JobTimings& timings);
    const JobTimings& Timings() const { return m_timings; }

    // ----- Who is told, the form, the unit's record -----
    // A job's lines that wait (see Log) are told first: the owner learns in order.
    SessionObserver& Tell() {
        FlushLog();
        return m_observer;
    }
    SessionForm& Form() {
        FlushLog();
        return m_form;
    }
    UnitRecord& Record() { return m_record; }
    const UnitRecord& Record() const { return m_record; }
    // The save job's state, kept from a Save a restart cut short to the entry that resumes it.
    SaveJob& Saves() { return *m_saves; }
    // One line for the log (SessionObserver::OnLog). A job's line waits until the command the
    // job is about to send went out, or until the job tells anything else, waits or ends:
    // telling it may wake the owner's thread, and the unit's next command should not wait for
    // that wake-up. Lines logged elsewhere are told at once.
    void Log(const std::string& text);
    // Tells the lines the calling job logged and that still wait; nothing off job threads.
    void FlushLog();
    // True when the form holds a complete reading of this opening's unit; otherwise false, with
    // one line saying to wait for the report or press Load when log is true.
    bool FormHoldsThisUnit(bool log = true);

    // ----- The line -----
    CSerial& Serial() { return m_serial; }
    CAtCommand& AtCommand() { return m_at; }
    RxCollector& Collector() { return m_rx; }
    platform::Event& ReplyEvent() { return m_replyEvent; }
    CommandExchange& Exchange() { return m_exchange; }
    const CommandExchange& Exchange() const { return m_exchange; }

    // ----- Openings (owner's thread) -----
    // Starts a new generation, empties the received text and opens the port that portText
    // names: the demo unit's name, a device path ("/dev/ttyUSB0") or "COMn".
    bool Open(const std::string& portText);
    // Starts a new generation and closes the port; every wait of the old opening ends at once.
    void Close();
    // The current opening's generation (any thread): a console tells one unit's answers from
    // another's by it.
    uint64_t Generation() const { return m_generation.load(); }
    // True when the port was closed or reopened since generation, or the session is stopping.
    bool IsStopped(uint64_t generation) const;
    // True when the device of generation's opening went away.
    bool IsDeviceGone(uint64_t generation) const;
    // The port's device went away (any thread): told once per opening (OnDeviceGone), then
    // every wait of the opening ends. False when it was told already for this opening.
    bool MarkDeviceGone();

    // ----- The announcement of configuration mode -----
    // The boot keys go out: until the announcement is matched the unit's prompt is its start.
    void AwaitAnnouncement() { m_awaitingAnnouncement = true; }
    bool AwaitingAnnouncement() const { return m_awaitingAnnouncement.load(); }
    // The exchange's restarts when the announcement was matched.
    uint64_t RestartsAtAnnouncement() const { return m_restartsAtAnnouncement.load(); }
    // True when the unit announced configuration mode and has not restarted since.
    bool InConfigMode() const;
    // Job thread: arms the collector for the announcement on the job's opening and waits for
    // it without a time-out; Reply when it came (the restarts up to it are accepted). Nothing
    // when the job's opening was over before the wait began.
    std::optional<WaitOutcome> AwaitEntry();
    // Waits for the reply armed on the collector at most timeoutMs.
    WaitOutcome WaitReply(uint64_t generation, uint32_t timeoutMs);
    // The unit restarted after its announcement: the old announcement must not end the next
    // wait for one.
    void ForgetAnnouncement() { m_rx.ResetLength(); }

    // ----- Job primitives (job threads) -----
    // Sends one command (send: a CAtCommand builder on Serial()) bound to the job's opening
    // and waits for the unit's result for it. A write is sent only once the line is in sync
    // (OutOfStep when it could not be brought there).
    CommandExchange::Answer SendCommand(
        Step step, uint32_t timeoutMs, const std::function<bool()>& send,
        const std::function<void(const std::string&)>& onReportEnd = nullptr);
    // One read-only "at" that brings the line back into step.
    CommandExchange::Answer SendProbe();
    // Asks for the report. take(text, complete) is called as soon as its closing "OK" came,
    // and again with the whole text when more followed or when a report that never ended is
    // long enough to hold values. *taken tells whether take was called for the final text.
    CommandExchange::Answer ReadReport(
        const std::function<void(const std::string& report, bool complete)>& take, bool* taken);
    // The pause after a confirmed write or reset (CommandExchange::Guard) on the job's opening.
    CommandExchange::GuardResult Guard(const CommandExchange::Answer& answer, uint32_t ms);
    // Runs send bound to the calling job's opening: false without calling it when the port was
    // closed or reopened since generation; every step of it fails at once when that happens
    // while it runs.
    bool SendForOpening(uint64_t generation, const std::function<bool()>& send);
    // The unit has just announced configuration mode: the restarts up to it were its start.
    void AcceptRestarts(uint64_t restarts);

    // ----- The job gate -----
    // Takes the gate (OnBusy(true)) and runs job on the job thread for the current opening.
    // False, and nothing happens, while the gate is held or the session stops.
    bool StartJob(JobKind kind, Job job);
    // Takes the gate without a job (a wait that holds it); false when it is held.
    bool TakeGate();
    // Runs job on the job thread with the gate already held for the current opening; false
    // when the thread could not start.
    bool LaunchHeld(JobKind kind, Job job);
    // Job thread: next takes the gate over and runs once the calling job has returned; the
    // calling job then ends without freeing it. Nothing when the job's opening is over or the
    // session stops.
    void HandJobTo(JobKind kind, Job next);
    // Frees the gate (OnBusy(false)); DropGate frees it without telling (nobody can show it).
    void ReleaseGate();
    void DropGate() { m_jobRunning = false; }
    bool IsJobRunning() const { return m_jobRunning.load(); }
    // The id of the running configuration-mode job; 0 when none is marked.
    std::atomic<uint64_t>& EnterMark() { return m_enterMark; }
    // Job thread: clears the mark when it still names the calling job.
    void ClearEnterMark();
    // The generation the calling job thread was started in; 0 off job threads.
    static uint64_t CurrentJobGeneration();
    static bool OnJobThread();

    // Called on the job thread once a job's work is done, after which the session may be gone:
    // it must not reach the session. Set before the first job.
    void SetJobThreadEndWake(std::function<void()> wake);
    // True while a job is queued or has not yet finished its work.
    bool JobThreadsWorking() const { return m_jobThreadsWorking.load() != 0; }
    // Stops for good: no new job, the port closed by the caller, every wait woken.
    void Stop() { m_stopEvent.Set(); }
    bool Stopping() const { return m_stopEvent.IsSet(); }
    // Ends the job thread and waits for it; call once JobThreadsWorking() is false.
    void JoinJobThreads();

private:
    // The port's event thread, for each arrival: reads what came and frames it.
    void OnReceived();
    bool MatchAnnouncement();
    bool LaunchJobThread(JobKind kind, Job job, uint64_t generation, uint64_t opening);
    void RunJob(const Job& job, uint64_t jobId, uint64_t generation);

    SessionObserver& m_observer;
    SessionForm& m_form;
    JobTimings m_timings;
    UnitRecord m_record;
    std::unique_ptr<SaveJob> m_saves;

    platform::Event m_replyEvent{platform::Event::Reset::Manual};  // before m_rx
    // The received text and the expect state: the announcement of configuration mode.
    RxCollector m_rx{m_replyEvent};
    // Every command and its result: framed result lines, owed answers, whole reports.
    CommandExchange m_exchange;
    CAtCommand m_at;
    CSerial m_serial;

    // m_armMutex makes a job's Arm and a change of generation (with the emptying of the text
    // at an opening) one step each; it is held only for that.
    std::mutex m_armMutex;
    std::atomic<uint64_t> m_generation{0};
    std::atomic<uint64_t> m_goneGeneration{0};  // the generation whose device went away
    std::atomic<uint64_t> m_restartsAtAnnouncement{0};
    std::atomic<bool> m_awaitingAnnouncement{false};

    std::atomic<bool> m_jobRunning{false};
    std::atomic<uint64_t> m_enterMark{0};
    std::atomic<uint64_t> m_lastJobId{0};
    std::mutex m_jobMutex;  // guards m_jobEndWake
    std::function<void()> m_jobEndWake;
    // The lines the running job logged that the owner has not been told yet (Log). Kept here,
    // not per thread: every job of the session runs on its one job thread.
    std::mutex m_jobLogMutex;  // guards m_jobLog
    std::vector<std::string> m_jobLog;
    std::atomic<int> m_jobThreadsWorking{0};
    platform::Event m_stopEvent{platform::Event::Reset::Manual};
    // Runs the jobs; last, so that it is joined before anything its jobs use goes.
    JobWorker m_jobWorker;
};
