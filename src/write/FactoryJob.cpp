// The factory job: makes the device restore its factory configuration and, once the device has
// confirmed it, reads the parameters now in force back into the form with the Load job.

#include <string>

#include "app/CConfigDlg.h"
#include "app/Texts.h"
#include "params/DeviceText.h"

void CConfigDlg::OnFactory() {
    StartJob(&CConfigDlg::FactoryThread);
}

unsigned CConfigDlg::FactoryThread(CConfigDlg* dialog) {
    const uint64_t generation = CurrentJobGeneration();
    dialog->AddLog(txt::kFactoryStart.Pick());
    dialog->ArmReply(generation, EXPECT_NOECHO_OK);
    dialog->SendForOpening(generation,
                           [dialog] { return dialog->m_AtCmd.AtFactory(dialog->m_Serial); });
    // A time-out or a closed port is no confirmed reset: no further line, no load.
    const WaitOutcome outcome = dialog->WaitReply(generation, dialog->Timings().factoryMs);
    if (outcome != WaitOutcome::Reply) {
        // A late answer must not meet the next job's first command.
        if (outcome == WaitOutcome::TimedOut) dialog->SettleLine();
        return 0;
    }

    dialog->AddLog(DecodeDeviceLines(dialog->m_RxBuf.Text()) + "\r\n");
    dialog->AddLog(txt::kFactoryDone.Pick());
    dialog->MarkParamsStale();  // until the reload has read the unit again
    // Closing the port during the pause (which ends it at once) stops the reload as a closing
    // during it would, with the same line.
    if (!dialog->PauseMs(dialog->Timings().pauseMs)) return LoadThread(dialog);
    // The Load job takes over the busy state, so the buttons stay grey in between.
    dialog->HandJobTo(&CConfigDlg::LoadThread);
    return 0;
}
