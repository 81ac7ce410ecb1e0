// The job gate: one job at a time, its threads, its waits and its sends.

#include <algorithm>
#include <utility>

#include "app/CConfigDlg.h"

namespace {

// What the running job thread was started with.
thread_local uint64_t t_jobGeneration = 0;
thread_local uint64_t t_jobId = 0;
thread_local uint64_t t_jobOpening = 0;
thread_local bool t_jobHandedOver = false;
// The unit's restarts the job knows of: one after these ends its commands (Restarted).
thread_local uint64_t t_jobRestarts = 0;

}  // namespace

uint64_t CConfigDlg::CurrentJobGeneration() {
    return t_jobGeneration;
}

uint64_t CConfigDlg::CurrentJobId() {
    return t_jobId;
}

bool CConfigDlg::StartJob(JobRoutine routine) {
    if (m_stopEvent.IsSet()) return false;
    // Save, Load and Factory talk to the unit: with the port closed nothing is sent.
    if (routine != &CConfigDlg::EnterConfigThread && !m_bJobRunning && !RequireOpenPort())
        return false;
    if (m_bJobRunning.exchange(true)) return false;
    SetBusy(true);
    if (!LaunchJobThread(routine, m_nPortGeneration.load(), m_Serial.OpeningId())) {
        SetBusy(false);
        m_bJobRunning = false;
        return false;
    }
    return true;
}

void CConfigDlg::HandJobTo(JobRoutine next) {
    // A dialog on its way out starts nothing new; the calling job then frees the gate.
    if (m_stopEvent.IsSet() || IsStopped(t_jobGeneration)) return;
    if (LaunchJobThread(next, t_jobGeneration, t_jobOpening)) t_jobHandedOver = true;
}

bool CConfigDlg::LaunchJobThread(JobRoutine routine, uint64_t generation, uint64_t opening) {
    const uint64_t jobId = ++m_nLastJobId;
    // Marked before the thread runs, so the boot-prompt watch never sees a gap.
    if (routine == &CConfigDlg::EnterConfigThread) m_pEnterThread = jobId;
    std::lock_guard lock(m_jobMutex);
    std::erase_if(m_jobThreads, [](platform::Thread& t) { return t.Join(0); });
    ++m_nJobThreadsWorking;
    platform::Thread thread = platform::Thread::Start(
        [this, routine, jobId, generation, opening] {
            t_jobOpening = opening;
            RunJob(routine, jobId, generation);
            const platform::WindowHandle window = GetSafeHwnd();
            // The dialog may be gone once this count reaches 0: nothing of it is used afterwards.
            --m_nJobThreadsWorking;
            platform::WakeWaiters(window);
        });
    if (!thread.Valid()) {
        --m_nJobThreadsWorking;
        uint64_t expected = jobId;
        m_pEnterThread.compare_exchange_strong(expected, 0);
        return false;
    }
    m_jobThreads.push_back(std::move(thread));
    return true;
}

void CConfigDlg::RunJob(JobRoutine routine, uint64_t jobId, uint64_t generation) {
    t_jobGeneration = generation;
    t_jobId = jobId;
    t_jobHandedOver = false;
    t_jobRestarts = m_exchange.Restarts();
    routine(this);
    if (t_jobHandedOver) return;
    if (!platform::Ui().Invoke([this] { EndJobOnWindowThread(); })) m_bJobRunning = false;
    platform::WakeWaiters(GetSafeHwnd());  // a wait for the gate to free (the command line) may end
}

void CConfigDlg::EndJobOnWindowThread() {
    // What the line told before the job ended comes first: a restart that ended the job is
    // then known before the gate frees (a posted notice may still wait behind this call).
    OnLineNotice(0, 0);
    // A unit whose port went away is awaited: the gate stays held until the port is back or
    // closed (PortReturnWait.cpp).
    if (m_pPortReturn->Following() && !m_stopEvent.IsSet()) {
        m_returnWait.holdsGate = true;
        return;
    }
    // A reopening while the previous job was ending queued a configuration-mode job: it takes
    // the gate over without the buttons coming back in between.
    if (m_bEnterPending && m_Serial.IsOpen() && !m_stopEvent.IsSet()) {
        m_bEnterPending = false;
        if (LaunchJobThread(&CConfigDlg::EnterConfigThread, m_nPortGeneration.load(),
                            m_Serial.OpeningId())) {
            return;
        }
    }
    m_bEnterPending = false;
    SetBusy(false);
    m_bJobRunning = false;
    ClearBusyNotice();
    if (std::exchange(m_bQuitAfterSave, false) && !HasUnsavedEdits()) CDialog::OnCancel();
}

bool CConfigDlg::IsStopped(uint64_t generation) const {
    return generation != m_nPortGeneration.load() || m_stopEvent.IsSet();
}

bool CConfigDlg::IsDeviceGone(uint64_t generation) const {
    return generation != 0 && m_nGoneGeneration.load() == generation;
}

CConfigDlg::WaitOutcome CConfigDlg::WaitReply(uint64_t generation, uint32_t timeoutMs) {
    // A closing bumps the generation before it signals the event, so a wait it ends (or a reset
    // by Arm that came after its signal) is seen as stopped here. The device going away signals
    // the event as well; a reply the matcher completed before (it went idle) still counts.
    auto gone = [&] { return IsDeviceGone(generation) && !m_RxBuf.IsIdle(); };
    if (IsStopped(generation)) return WaitOutcome::Stopped;
    if (gone()) return WaitOutcome::DeviceGone;
    const platform::WaitResult result = m_hRespEvent.Wait(timeoutMs);
    if (IsStopped(generation)) return WaitOutcome::Stopped;
    if (gone()) return WaitOutcome::DeviceGone;
    return result == platform::WaitResult::Signalled ? WaitOutcome::Reply : WaitOutcome::TimedOut;
}

bool CConfigDlg::SendForOpening(uint64_t generation, const std::function<bool()>& send) {
    if (IsStopped(generation)) return false;
    // Bound to the job's opening: a closing wakes a write or pause under way and every later
    // step fails at once, and nothing can reach the port a quick reopening opens. The window
    // thread never waits for this.
    CSerial::OpeningScope scope(m_Serial, t_jobOpening);
    return send();
}

void CConfigDlg::AcceptRestarts(uint64_t restarts) {
    t_jobRestarts = restarts;
}

CommandExchange::Answer CConfigDlg::SendCommand(
    Step step, uint32_t timeoutMs, const std::function<bool()>& send,
    const std::function<void(const std::string&)>& onReportEnd) {
    const uint64_t generation = CurrentJobGeneration();
    CommandExchange::Request request;
    request.session = generation;
    request.timeoutMs = timeoutMs;
    request.report = step == Step::Report;
    request.onReportEnd = onReportEnd;
    request.restarts = t_jobRestarts;
    // A command that changes the unit goes out only on a line in sync.
    if (step == Step::Write) {
        const CommandExchange::SyncResult sync =
            m_exchange.Resync(generation, t_jobRestarts, [&] { return SendProbe(); });
        if (sync == CommandExchange::SyncResult::Failed) {
            CommandExchange::Answer answer;
            answer.outcome = CommandExchange::Outcome::OutOfStep;
            return answer;
        }
    }
    // Taken before the command's own purge: what is read after that purge may answer it.
    request.inputEpoch = m_Serial.InputEpoch();
    request.inputEpochNow = [this] { return m_Serial.InputEpoch(); };
    return m_exchange.Run(request, [&] { return SendForOpening(generation, send); });
}

CommandExchange::Answer CConfigDlg::SendProbe() {
    return SendCommand(Step::Command, m_timings.secondTestMs,
                       [this] { return m_AtCmd.AtTest(m_Serial); });
}

void CConfigDlg::StopJobsForDestruction() {
    m_stopEvent.Set();
    const auto close = [this] {
        StopAwaitingReturn();
        ClosePort(false);
    };
    const bool waiting = m_Serial.IsOpen() || m_pPortReturn->Following();
    if (waiting && GetSafeHwnd() != platform::kNoWindow) {
        // Opening and closing belong to the window thread.
        if (!platform::Ui().Invoke(close)) close();
    } else {
        close();
    }
}

void CConfigDlg::WaitForJobThreads() {
    // Pumping, so that jobs still reaching the window thread can end when this runs there; a
    // window system that stops no longer holds them. Each job thread wakes the wait when its
    // work is done, and then only returns.
    // Woken by this dialog's job threads, not by every other dialog's.
    platform::Ui().WaitPumpingFor(
        GetSafeHwnd(), [this] { return m_nJobThreadsWorking.load() == 0; }, platform::kInfinite);
    std::lock_guard lock(m_jobMutex);
    for (platform::Thread& thread : m_jobThreads) {
        thread.Join();
    }
    m_jobThreads.clear();
}
