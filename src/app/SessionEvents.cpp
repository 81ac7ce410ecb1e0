// What the session's jobs tell, passed on to the dialog's observer and marked at the form.

#include "app/CConfigDlg.h"

void CConfigDlg::OnStage(EntryStage stage) {
    // Loaded once into a local, so the test and the call use the same pointer even if m_pObserver
    // changes in between.
    if (DialogObserver* observer = m_pObserver.load()) observer->OnEntryStage(stage);
}

void CConfigDlg::OnReportRead(bool complete) {
    if (DialogObserver* observer = m_pObserver.load()) observer->OnReportTaken(complete);
}

void CConfigDlg::OnSlotOutcome(int slot, SlotOutcome outcome) {
    if (DialogObserver* observer = m_pObserver.load()) observer->OnParamWritten(slot, outcome);
    // Runs with or without an observer, and only queues the outcome: the mark appears at the next
    // SaveMarks::Show.
    m_saveMarks.Note(slot, outcome);
}

void CConfigDlg::OnFactoryOutcome(bool confirmed) {
    if (!confirmed) return;
    if (DialogObserver* observer = m_pObserver.load()) observer->OnFactoryConfirmed();
}

void CConfigDlg::OnAskAnswered(const AskAnswer& answer) {
    if (DialogObserver* observer = m_pObserver.load()) observer->OnAskAnswered(answer);
}
