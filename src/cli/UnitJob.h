#pragma once
// What the command line does on one port, on the dialog the driver runs: read the unit, then
// write values or restore its factory settings, then close the port. Shared by a run on one
// port and by a run on many, so that both do exactly the same steps.

#include <functional>
#include <string>
#include <vector>

#include "cli/DialogDriver.h"
#include "cli/ExitCode.h"
#include "profile/SlotAssignment.h"

namespace cli {

// Write: set or apply; WriteAndVerify: then read the report again and compare (--verify).
// Ask: the console's commands (at); Info: the read-only queries of the unit's identity.
enum class UnitCommand { Show, Write, WriteAndVerify, Factory, Ask, Info };

// The job's phase, for a progress display.
enum class UnitPhase { Loading, Writing, Resetting, Asking, Finished };

struct UnitJobHooks {
    // Told when the job moves on to another phase (on the job's thread).
    std::function<void(UnitPhase)> onPhase;
    // Called once the job has ended and before the port is closed (the closing logs a line):
    // the code, and whether Save ran and its writes are to be told.
    std::function<void(ExitCode code, bool saved)> onEnd;
    // With identify: told, once the unit was read and before the command, what its answer to
    // ati names it (empty: not reported).
    std::function<void(const std::string& identity)> onIdentified;
};

// What to do on one unit.
struct UnitJobRequest {
    UnitCommand command = UnitCommand::Show;
    std::vector<profile::SlotAssignment> assignments;  // for Write
    std::vector<std::string> commands;                 // for Ask
    // Ask the unit's identity queries once it was read, before the command (--identify).
    bool identify = false;
    // apply: the unit the file was read from, as the file names it; empty: none named.
    std::string profileIdentity;
};

// Runs the request on driver, then closes the port. The exit code. Info succeeds once the unit
// was asked, whatever it reported; so does the identification.
ExitCode RunUnitJob(DialogDriver& driver, const UnitJobRequest& request, const UnitJobHooks& hooks);

// True when the parameters the driver holds are what the unit reported, in full or up to a
// report cut short: worth printing.
bool ParamsWorthShowing(ExitCode code, const DialogDriver& driver);

// With identify, once the unit named itself identity (empty: not reported): the line that says
// the file applied was read from another unit, in the run's language; empty when the file
// names no unit or this very one.
std::string OtherUnitsProfileNote(const UnitJobRequest& request, const std::string& identity,
                                  bool chinese);

// Why the job ended with code, as one sentence for the user in the run's language (the
// dialog's own words where it gave them); empty for Ok and Ctrl-C.
std::string FailureText(ExitCode code, const DialogDriver& driver, bool chinese = false);

}  // namespace cli
