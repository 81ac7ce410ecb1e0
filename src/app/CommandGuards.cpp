// What keeps a hurried hand from changing the unit or losing work: commands that need the open
// port, the question before a factory reset, the question before quitting with changes the unit
// does not hold, and the title's word on why Quit waits while a job runs.

#include "app/CConfigDlg.h"
#include "texts/Texts.h"

void CConfigDlg::OnFactory() {
    StartJob(&CConfigDlg::FactoryThread);
}

bool CConfigDlg::RequireOpenPort() {
    if (m_Serial.IsOpen()) return true;
    // Said at once, instead of a command that cannot go out and a time-out after it.
    AddLog(txt::kOpenPortFirst.Pick());
    return false;
}

void CConfigDlg::OnFactoryButton() {
    if (IsJobRunning() || !RequireOpenPort()) return;
    DialogObserver* observer = m_pObserver.load();
    if (observer != nullptr && !observer->ConfirmFactory(m_comboPort.GetWindowText())) return;
    OnFactory();
}

bool CConfigDlg::HasUnsavedEdits() {
    // Before the form was first filled from a unit it shows nothing the unit holds.
    return m_session.Record().FormFilled() && !PendingWrites().empty();
}

bool CConfigDlg::MayQuitWithEdits() {
    DialogObserver* observer = m_pObserver.load();
    if (observer == nullptr || !HasUnsavedEdits()) return true;
    switch (observer->AskUnsavedEdits()) {
        case DialogObserver::UnsavedChoice::Discard:
            return true;
        case DialogObserver::UnsavedChoice::Cancel:
            return false;
        case DialogObserver::UnsavedChoice::Save:
            break;
    }
    // The dialog closes when the save job ends with nothing left to write; a write the unit
    // did not confirm keeps it open, with the failure in the log.
    m_bQuitAfterSave = StartJob(&CConfigDlg::SaveThread);
    return false;
}

void CConfigDlg::ShowBusyNotice() {
    const std::string caption = m_strPlainCaption + " - " + txt::kBusyTitle.Pick();
    const bool toldAlready = m_strCaption == caption;  // the log says it once a job
    m_strCaption = caption;
    ShowCaption();
    if (!toldAlready) AddLog(txt::kNoQuitWhileBusy.Pick());
}

void CConfigDlg::ClearBusyNotice() {
    if (m_strCaption == m_strPlainCaption) return;
    m_strCaption = m_strPlainCaption;
    ShowCaption();
}

void CConfigDlg::ShowCaption() {
    // The waiting status, when shown, is built on m_strCaption.
    if (m_waitAdvice.Waiting()) {
        ShowWaitStatus();
    } else {
        SetWindowText(m_strCaption);
    }
}
