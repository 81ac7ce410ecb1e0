/*
 * Runs one command on one unit through a DialogDriver and puts the outcome into words. The job
 * loads the unit first, acts only if that succeeded, then reports the end, closes the port and
 * announces the Finished phase. FailureText and ParamsWorthShowing read the driver's state after
 * the job, so they need the same driver that produced the exit code.
 */
#include "cli/UnitJob.h"

namespace cli {

namespace {

void Tell(const UnitJobHooks& hooks, UnitPhase phase) {
    // Hooks are optional; an unset one is skipped.
    if (hooks.onPhase) hooks.onPhase(phase);
}

// The time-out as far as the unit got: only a unit that never announced configuration mode is
// told to power up again.
std::string TimeOutText(EntryStage stage) {
    switch (stage) {
        case EntryStage::ConfigMode:
            return "the unit announced configuration mode but never answered in it, not even "
                   "\"at\"";
        case EntryStage::AtAnswered:
            return "the unit answered \"at\" but its parameters did not come within the "
                   "time-out";
        // Shares the text after the switch, the only one that asks for a power-up.
        case EntryStage::WaitingForUnit:
            break;
    }
    return "no configuration mode within the time-out; power the unit up again after the port "
           "is opened";
}

}  // namespace

ExitCode RunUnitJob(DialogDriver& driver, UnitCommand command,
                    const std::vector<profile::SlotAssignment>& assignments, const UnitJobHooks& hooks) {
    Tell(hooks, UnitPhase::Loading);
    ExitCode code = driver.OpenAndLoad();
    bool saved = false;
    if (code == ExitCode::Ok) {
        switch (command) {
            case UnitCommand::Write:
            case UnitCommand::WriteAndVerify:
                Tell(hooks, UnitPhase::Writing);
                code = driver.Save(assignments);
                // Set for every result but a refused profile, so it also holds when the writes
                // were not confirmed. It does not mean success; a failed Verify afterwards leaves
                // it true.
                saved = code != ExitCode::ProfileRefused;
                // Reading back makes sense only once Save reported Ok; otherwise Save's own code
                // is kept.
                if (code == ExitCode::Ok && command == UnitCommand::WriteAndVerify)
                    code = driver.Verify(assignments);
                break;
            case UnitCommand::Factory:
                Tell(hooks, UnitPhase::Resetting);
                code = driver.Factory();
                break;
            // The load above has already read what is to be shown.
            case UnitCommand::Show:
                break;
        }
    }
    // Reached after a failed load too, so each job that returns ends the same way. onEnd runs
    // before ClosePort and before the Finished phase, which lets a hook mark the unit done before
    // a StatusBoard would count it as failed.
    if (hooks.onEnd) hooks.onEnd(code, saved);
    driver.ClosePort();
    Tell(hooks, UnitPhase::Finished);
    return code;
}

bool ParamsWorthShowing(ExitCode code, const DialogDriver& driver) {
    // A report cut short is shown as read, and nothing is written on the strength of it.
    return code == ExitCode::Ok || (code == ExitCode::LoadFailed && driver.ReportIncomplete());
}

std::string FailureText(ExitCode code, const DialogDriver& driver) {
    switch (code) {
        case ExitCode::Ok:
        case ExitCode::Interrupted:
            return {};
        case ExitCode::PortNotOpened:
            if (driver.DeviceGone())
                return "the device disappeared (unplugged or switched off); the port was closed";
            return "the port could not be opened";
        case ExitCode::NoConfigMode:
            return TimeOutText(driver.StageReached());
        case ExitCode::LoadFailed:
            // Tested before the incomplete report, so when both hold, the user is told that the
            // old values no longer apply.
            if (driver.ParamsStale()) {
                return "the unit confirmed the factory reset, but its parameters could not be "
                       "read again: the values held before are no longer the unit's";
            }
            if (driver.ReportIncomplete()) {
                return "the unit's report was not complete; the parameters printed are what came "
                       "before its time-out (\"No Exist\" where nothing came)";
            }
            return "the unit's parameters could not be loaded";
        case ExitCode::WriteNotConfirmed:
            // One exit code covers two cases: differences found on reading back are listed, and
            // without them the text speaks of missing confirmation.
            if (!driver.VerifyDifferences().empty())
                return "read again after writing, the unit differs: " + driver.VerifyDifferences();
            return "the unit did not confirm every write";
        case ExitCode::ProfileRefused:
        case ExitCode::Usage:
        case ExitCode::Failure:
            // These codes have no fixed text here; the driver's own error is passed on.
            return driver.Error();
    }
    return {};
}

}  // namespace cli
