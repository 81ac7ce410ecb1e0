#pragma once
// Lets a program that drives the main dialog (the command line) follow what the dialog does,
// without parsing its log: every log text as it is logged, the form being filled from the
// parameter table, the outcome of each parameter write, the stages of the entry, the factory
// reset's confirmation, the unit's restarts and the device's going away. A window also answers the
// dialog's questions to its user (a factory reset, unsaved changes); without one, the dialog
// goes on as asked: the command line's command is its question. Install it with
// CConfigDlg::SetObserver before the dialog is created; it must outlive the dialog.

#include <string>

#include "protocol/AskAnswer.h"
#include "session/SessionObserver.h"

class DialogObserver {
public:
    virtual ~DialogObserver() = default;

    // On the window thread, one call at a time in log order: the text AddLog appended.
    virtual void OnLogAdded(const std::string& /*text*/) {}
    // On the calling job's thread: ShowParams has copied the parameter table into the form.
    virtual void OnParamsShown() {}
    // On the calling job's thread, after the form was filled from a report: whether the report
    // was complete (its closing "OK" came) or only long enough to be shown after its time-out.
    virtual void OnReportTaken(bool /*complete*/) {}
    // On the save job's thread, before the outcome is logged: what became of slot's write.
    virtual void OnParamWritten(int /*slot*/, SlotOutcome /*outcome*/) {}
    // On the entry job's thread, before its line is logged: the entry reached stage.
    virtual void OnEntryStage(EntryStage /*stage*/) {}
    // On the factory job's thread, before its line is logged: the unit confirmed the reset.
    virtual void OnFactoryConfirmed() {}
    // On the window thread, before its line is logged: the unit restarted while the port was
    // open, and the tool waits for its boot prompt again.
    virtual void OnUnitRestarted() {}
    // On the window thread, before its line is logged: the port's device went away.
    virtual void OnDeviceGone() {}
    // On the ask job's thread, once per command it was given, in order, after the answer was
    // logged: what the unit answered to it (AskAnswer.h). A command the job never reached
    // (an earlier one lost the line) is told NotSent.
    virtual void OnAskAnswered(const AskAnswer& /*answer*/) {}

    // On the window thread, Factory pressed with port open: true to reset the unit.
    virtual bool ConfirmFactory(const std::string& /*port*/) { return true; }
    // On the window thread, Quit, Esc or the close box with changes the unit does not hold.
    enum class UnsavedChoice { Save, Discard, Cancel };
    virtual UnsavedChoice AskUnsavedEdits() { return UnsavedChoice::Discard; }
};
