/*
 * Runs one request against a unit through the driver: open and load, the optional identity
 * queries, the command, then the closing. One exit code is carried through the job and a step runs
 * only while it is still Ok, so the first failure skips the steps after it but not the end hook,
 * the closing of the port or the Finished phase. The remaining functions turn that code and the
 * state the driver still holds into texts, and decide whether its parameters can be printed.
 */
#include "cli/UnitJob.h"

#include "cli/CliTexts.h"
#include "cli/UnitInfo.h"

namespace cli {

namespace {

void Tell(const UnitJobHooks& hooks, UnitPhase phase) {
    if (hooks.onPhase) hooks.onPhase(phase);
}

// The time-out as far as the unit got: only a unit that never announced configuration mode is
// told to power up again.
const TextPair& TimeOutText(EntryStage stage) {
    switch (stage) {
        case EntryStage::ConfigMode:
            return ctxt::kEndNoAtAnswer;
        case EntryStage::AtAnswered:
            return ctxt::kEndNoReport;
        case EntryStage::WaitingForUnit:
            break;
    }
    return ctxt::kEndNoConfigMode;
}

// The identity queries; a refusal or silence is no failure, an ended opening is.
ExitCode Identify(DialogDriver& driver, const UnitJobHooks& hooks) {
    Tell(hooks, UnitPhase::Asking);
    const ExitCode code = driver.Ask(identity::UnitInfoCommands());
    // Passing on any other code makes RunUnitJob skip the command, so nothing is written after an
    // opening that ended; WriteNotConfirmed is let through and becomes Ok below.
    if (code != ExitCode::Ok && code != ExitCode::WriteNotConfirmed) return code;
    if (hooks.onIdentified)
        hooks.onIdentified(identity::IdentityOf(identity::UnitInfoOf(driver.Answers())));
    return ExitCode::Ok;
}

}  // namespace

ExitCode RunUnitJob(DialogDriver& driver, const UnitJobRequest& request, const UnitJobHooks& hooks) {
    const UnitCommand command = request.command;
    const std::vector<profile::SlotAssignment>& assignments = request.assignments;
    Tell(hooks, UnitPhase::Loading);
    ExitCode code = driver.OpenAndLoad();
    bool saved = false;
    if (code == ExitCode::Ok && request.identify) code = Identify(driver, hooks);
    if (code == ExitCode::Ok) {
        switch (command) {
            case UnitCommand::Write:
            case UnitCommand::WriteAndVerify:
                Tell(hooks, UnitPhase::Writing);
                code = driver.Save(assignments);
                // Only a refused profile counts as not saved. A Save that ends in
                // WriteNotConfirmed still sets this, so onEnd can tell of the writes although the
                // job failed.
                saved = code != ExitCode::ProfileRefused;
                // Verify needs a Save that ended Ok; its result then becomes the job's code, while
                // saved stays true.
                if (code == ExitCode::Ok && command == UnitCommand::WriteAndVerify)
                    code = driver.Verify(assignments);
                break;
            case UnitCommand::Factory:
                Tell(hooks, UnitPhase::Resetting);
                code = driver.Factory();
                break;
            case UnitCommand::Ask:
                Tell(hooks, UnitPhase::Asking);
                code = driver.Ask(request.commands);
                break;
            case UnitCommand::Info:
                Tell(hooks, UnitPhase::Asking);
                code = driver.Ask(identity::UnitInfoCommands());
                // A refused or silent query is "not reported", not a failure.
                if (code == ExitCode::WriteNotConfirmed) code = ExitCode::Ok;
                break;
            case UnitCommand::Show:
                break;
        }
    }
    // Reached on every path, a failed opening included, in which case saved is false.
    if (hooks.onEnd) hooks.onEnd(code, saved);
    driver.ClosePort();
    Tell(hooks, UnitPhase::Finished);
    return code;
}

bool ParamsWorthShowing(ExitCode code, const DialogDriver& driver) {
    // A report cut short is shown as read, and nothing is written on the strength of it.
    return code == ExitCode::Ok || (code == ExitCode::LoadFailed && driver.ReportIncomplete());
}

std::string OtherUnitsProfileNote(const UnitJobRequest& request, const std::string& identity,
                                  bool chinese) {
    // A unit that reported no identity still gets a note: with profileIdentity "A1" and identity
    // "" the two differ, and kNoIdentity takes the place of the quoted name.
    if (request.profileIdentity.empty() || request.profileIdentity == identity) return {};
    const std::string unit =
        identity.empty() ? std::string(InLanguage(ctxt::kNoIdentity, chinese))
                         : (chinese ? "“" + identity + "”" : "\"" + identity + "\"");
    return Fill(ctxt::kOtherUnitsProfile, chinese, {request.profileIdentity, unit});
}

std::string FailureText(ExitCode code, const DialogDriver& driver, bool chinese) {
    const auto text = [chinese](const TextPair& pair) { return std::string(InLanguage(pair, chinese)); };
    switch (code) {
        case ExitCode::Ok:
        case ExitCode::Interrupted:
            return {};
        case ExitCode::PortNotOpened:
            return text(driver.DeviceGone() ? ctxt::kEndUnplugged : ctxt::kEndNotOpened);
        case ExitCode::NoConfigMode:
            return text(TimeOutText(driver.StageReached()));
        case ExitCode::LoadFailed:
            // Stale parameters are tested before a cut report, so when both hold the user is told
            // of the stale ones; kEndNotLoaded is left for neither.
            if (driver.ParamsStale()) return text(ctxt::kEndStale);
            if (driver.ReportIncomplete()) return text(ctxt::kEndReportCut);
            return text(ctxt::kEndNotLoaded);
        case ExitCode::WriteNotConfirmed:
            if (!driver.Answers().empty()) return text(ctxt::kEndNotAllOk);
            if (!driver.VerifyDifferences().empty())
                return text(ctxt::kEndDiffers) + driver.VerifyDifferences();
            return text(ctxt::kEndNotConfirmed);
        // For these codes the driver's own error string is returned as it is; chinese plays no
        // part here.
        case ExitCode::ProfileRefused:
        case ExitCode::Usage:
        case ExitCode::Failure:
            return driver.Error();
    }
    return {};
}

}  // namespace cli
