// The factory job: makes the device restore its factory configuration and, once the device has
// confirmed it, reads the parameters now in force back into the form with the Load job.

#include <string>

#include "app/CConfigDlg.h"
#include "texts/Texts.h"
#include "params/DeviceText.h"
#include "params/ParamTexts.h"

void CConfigDlg::OnFactory() {
    StartJob(&CConfigDlg::FactoryThread);
}

unsigned CConfigDlg::FactoryThread(CConfigDlg* dialog) {
    dialog->AddLog(txt::kFactoryStart.Pick());
    const CommandExchange::Answer answer =
        dialog->SendCommand(Step::Write, dialog->Timings().factoryMs,
                            [dialog] { return dialog->m_AtCmd.AtFactory(dialog->m_Serial); });
    // A refusal, a time-out or a closed port is no confirmed reset: no further line, no load.
    if (answer.outcome == CommandExchange::Outcome::OutOfStep)
        dialog->AddLog(txt::kLineOutOfStep.Pick());
    if (answer.outcome != CommandExchange::Outcome::Confirmed) return 0;
    // The pause before the reload: a result nobody was owed coming meanwhile means that the
    // "OK" may have been another command's, so the reset is not taken as done.
    const CommandExchange::GuardResult guard =
        dialog->m_session.Guard(answer, dialog->Timings().pauseMs);
    // A restart in the pause leaves the reset unclear as well.
    if (guard == CommandExchange::GuardResult::Disturbed ||
        guard == CommandExchange::GuardResult::Restarted)
        return 0;

    dialog->AddLog(DecodeDeviceLines(answer.text) + "\r\n");
    if (DialogObserver* observer = dialog->m_pObserver.load()) observer->OnFactoryConfirmed();
    dialog->AddLog(txt::kFactoryDone.Pick());
    dialog->MarkParamsStale();  // until the reload has read the unit again
    // Closing the port during the pause (which ends it at once) stops the reload as a closing
    // during it would, with the same line.
    if (guard == CommandExchange::GuardResult::Ended) return LoadThread(dialog);
    // The Load job takes over the busy state, so the buttons stay grey in between.
    dialog->HandJobTo(&CConfigDlg::LoadThread);
    return 0;
}
