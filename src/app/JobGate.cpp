// The dialog's side of the job gate: the routines that run the session's jobs, and the end of
// a job shown on the window thread.

#include <utility>

#include "app/CConfigDlg.h"
#include "session/EntryJob.h"
#include "session/FactoryJob.h"
#include "session/LoadJob.h"

UnitSession::JobKind CConfigDlg::KindOf(JobRoutine routine) {
    return routine == &CConfigDlg::EnterConfigThread ? UnitSession::JobKind::Entry
                                                     : UnitSession::JobKind::Other;
}

UnitSession::Job CConfigDlg::JobFor(JobRoutine routine) {
    return [this, routine] { routine(this); };
}

unsigned CConfigDlg::EnterConfigThread(CConfigDlg* dialog) {
    EntryJob::Run(dialog->m_session);
    return 0;
}

unsigned CConfigDlg::LoadThread(CConfigDlg* dialog) {
    LoadJob::Run(dialog->m_session);
    return 0;
}

unsigned CConfigDlg::SaveThread(CConfigDlg* dialog) {
    dialog->m_session.Saves().Run();
    return 0;
}

unsigned CConfigDlg::FactoryThread(CConfigDlg* dialog) {
    FactoryJob::Run(dialog->m_session);
    return 0;
}

bool CConfigDlg::StartJob(JobRoutine routine) {
    if (m_session.Stopping()) return false;
    // Save, Load and Factory talk to the unit: with the port closed nothing is sent.
    if (routine != &CConfigDlg::EnterConfigThread && !IsJobRunning() && !RequireOpenPort())
        return false;
    return m_session.StartJob(KindOf(routine), JobFor(routine));
}

bool CConfigDlg::LaunchJobThread(JobRoutine routine) {
    return m_session.LaunchHeld(KindOf(routine), JobFor(routine));
}

void CConfigDlg::OnBusy(bool busy) {
    SetBusy(busy);
}

void CConfigDlg::OnJobEnded() {
    if (!InvokeOnWindowThread([this] { EndJobOnWindowThread(); })) m_session.DropGate();
    platform::WakeWaiters(GetSafeHwnd());  // a wait for the gate to free (the command line) may end
}

void CConfigDlg::EndJobOnWindowThread() {
    // What the line told before the job ended comes first: a restart that ended the job is
    // then known before the gate frees (a posted notice may still wait behind this call).
    OnLineNotice(0, 0);
    // A unit whose port went away is awaited: the gate stays held until the port is back or
    // closed (PortReturnWait.cpp).
    if (m_pPortReturn->Following() && !m_session.Stopping()) {
        m_returnWait.holdsGate = true;
        return;
    }
    // A reopening while the previous job was ending queued a configuration-mode job: it takes
    // the gate over without the buttons coming back in between.
    if (m_bEnterPending && m_Serial.IsOpen() && !m_session.Stopping()) {
        m_bEnterPending = false;
        if (LaunchJobThread(&CConfigDlg::EnterConfigThread)) return;
    }
    m_bEnterPending = false;
    m_session.ReleaseGate();
    ClearBusyNotice();
    if (std::exchange(m_bQuitAfterSave, false) && !HasUnsavedEdits()) CDialog::OnCancel();
}

void CConfigDlg::StopJobsForDestruction() {
    m_session.Stop();
    const auto close = [this] {
        StopAwaitingReturn();
        ClosePort(false);
    };
    const bool waiting = m_Serial.IsOpen() || m_pPortReturn->Following();
    if (waiting && GetSafeHwnd() != platform::kNoWindow) {
        // Opening and closing belong to the window thread.
        if (!InvokeOnWindowThread(close)) close();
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
        GetSafeHwnd(), [this] { return !m_session.JobThreadsWorking(); }, platform::kInfinite);
    m_session.JoinJobThreads();
}
