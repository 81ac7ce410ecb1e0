// The job gate: one job at a time, its threads, its waits and its sends.

#include <algorithm>

#include "app/CConfigDlg.h"

namespace {

// What the running job thread was started with.
thread_local uint64_t t_jobGeneration = 0;
thread_local uint64_t t_jobId = 0;
thread_local bool t_jobHandedOver = false;

}  // namespace

uint64_t CConfigDlg::CurrentJobGeneration() {
    return t_jobGeneration;
}

uint64_t CConfigDlg::CurrentJobId() {
    return t_jobId;
}

bool CConfigDlg::StartJob(JobRoutine routine) {
    if (m_stopEvent.IsSet() || m_bJobRunning.exchange(true)) return false;
    SetBusy(true);
    if (!LaunchJobThread(routine, m_nPortGeneration.load())) {
        SetBusy(false);
        m_bJobRunning = false;
        return false;
    }
    return true;
}

void CConfigDlg::HandJobTo(JobRoutine next) {
    // A dialog on its way out starts nothing new; the calling job then frees the gate.
    if (m_stopEvent.IsSet() || IsStopped(t_jobGeneration)) return;
    if (LaunchJobThread(next, t_jobGeneration)) t_jobHandedOver = true;
}

bool CConfigDlg::LaunchJobThread(JobRoutine routine, uint64_t generation) {
    const uint64_t jobId = ++m_nLastJobId;
    // Marked before the thread runs, so the boot-prompt watch never sees a gap.
    if (routine == &CConfigDlg::EnterConfigThread) m_pEnterThread = jobId;
    std::lock_guard lock(m_jobMutex);
    std::erase_if(m_jobThreads, [](platform::Thread& t) { return t.Join(0); });
    platform::Thread thread = platform::Thread::Start(
        [this, routine, jobId, generation] { RunJob(routine, jobId, generation); });
    if (!thread.Valid()) {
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
    routine(this);
    if (t_jobHandedOver) return;
    if (!platform::Ui().Invoke([this] { EndJobOnWindowThread(); })) m_bJobRunning = false;
}

void CConfigDlg::EndJobOnWindowThread() {
    // A reopening while the previous job was ending queued a configuration-mode job: it takes
    // the gate over without the buttons coming back in between.
    if (m_bEnterPending && m_Serial.IsOpen() && !m_stopEvent.IsSet()) {
        m_bEnterPending = false;
        if (LaunchJobThread(&CConfigDlg::EnterConfigThread, m_nPortGeneration.load())) return;
    }
    m_bEnterPending = false;
    SetBusy(false);
    m_bJobRunning = false;
}

bool CConfigDlg::IsStopped(uint64_t generation) const {
    return generation != m_nPortGeneration.load() || m_stopEvent.IsSet();
}

void CConfigDlg::ArmReply(ExpectState expect) {
    m_RxBuf.ArmForCommand(expect, m_Serial.InputEpoch());
}

void CConfigDlg::SettleLine() {
    m_RxBuf.WaitQuiet(m_timings.settleQuietMs, m_timings.settleMaxMs);
}

CConfigDlg::WaitOutcome CConfigDlg::WaitReply(uint64_t generation, uint32_t timeoutMs) {
    // A closing bumps the generation before it signals the event, so a wait it ends (or a reset
    // by Arm that came after its signal) is seen as stopped here.
    if (IsStopped(generation)) return WaitOutcome::Stopped;
    const platform::WaitResult result = m_hRespEvent.Wait(timeoutMs);
    if (IsStopped(generation)) return WaitOutcome::Stopped;
    return result == platform::WaitResult::Signalled ? WaitOutcome::Reply : WaitOutcome::TimedOut;
}

bool CConfigDlg::SendForOpening(uint64_t generation, const std::function<bool()>& send) {
    std::lock_guard lock(m_portMutex);
    if (IsStopped(generation)) return false;
    return send();
}

void CConfigDlg::PauseMs(uint32_t ms) {
    m_stopEvent.Wait(ms);
}

void CConfigDlg::StopJobsForDestruction() {
    m_stopEvent.Set();
    if (m_Serial.IsOpen() && GetSafeHwnd() != platform::kNoWindow) {
        // Opening and closing belong to the window thread.
        if (!platform::Ui().Invoke([this] { ClosePort(false); })) ClosePort(false);
    } else {
        ClosePort(false);
    }
}

void CConfigDlg::WaitForJobThreads() {
    auto allEnded = [this] {
        std::lock_guard lock(m_jobMutex);
        return std::all_of(m_jobThreads.begin(), m_jobThreads.end(),
                           [](const platform::Thread& t) { return t.Finished(); });
    };
    // Pumping, so that jobs still reaching the window thread can end when this runs there.
    while (!allEnded()) {
        platform::Ui().WaitPumping(allEnded, 1000);
    }
    std::lock_guard lock(m_jobMutex);
    for (platform::Thread& thread : m_jobThreads) {
        thread.Join();
    }
    m_jobThreads.clear();
}
