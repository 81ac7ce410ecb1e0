#pragma once
// What a run on many ports tells at its end: one row per unit (port, result, how many writes
// the unit confirmed and what became of the others, a short reason) as a table that fits a
// classic terminal, or, with --json, as an array with each unit's parameters and every
// detail; and the run's exit status, the worst of the units' codes.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/DialogDriver.h"
#include "cli/ExitCode.h"
#include "profile/ParamListing.h"

namespace cli {

struct UnitOutcome {
    std::string port;
    ExitCode code = ExitCode::Failure;
    bool deviceGone = false;  // the port was open and the device went away
    bool spare = false;       // present, but never started: not needed, or the wait ended
    bool factoryAsked = false;
    bool factoryConfirmed = false;
    bool saved = false;                // Save ran: writes tells what became of each value
    std::vector<WriteOutcome> writes;  // the writes Save made, in its order
    // What the unit reported when it was read, before anything was written, when it did.
    std::optional<std::vector<profile::ParamRow>> params;
    // What it reported when read again after writing (--verify) or after its factory reset.
    std::optional<std::vector<profile::ParamRow>> paramsAfter;
    double seconds = 0;  // from the start of the unit's job to the port's closing
    std::string error;   // why it failed, as the log's last line says it
    // For the short reason: how far the entry got, how the load or verify failed, and the
    // dialog's own words on why the port could not be opened.
    EntryStage stage = EntryStage::WaitingForUnit;
    bool reportIncomplete = false;
    bool paramsStale = false;
    bool verifyDiffers = false;
    std::string openFailure;
    // With --identify, once asked: what the unit's answer to ati names it (empty: not
    // reported).
    std::optional<std::string> identity;
};

// "done", "not confirmed", "no configuration mode", "gone", "cannot open", "not loaded",
// "profile refused", "interrupted", "spare" or "failed": the names the JSON gives.
std::string ResultWord(const UnitOutcome& unit);
// The result as the table shows it, in the run's language.
std::string ResultText(const UnitOutcome& unit, bool chinese);
// A write's outcome as the terminal shows it ("refused"), in the run's language.
const char* OutcomeText(SlotOutcome outcome, bool chinese);
// "11/13": the writes the unit confirmed of those Save made; "factory" after a confirmed
// reset; "-" when nothing was written.
std::string WrittenText(const UnitOutcome& unit, bool chinese);
// Why the unit is not done, in a few words ("no boot prompt"); for writes not confirmed, how
// many had each other outcome and which ("1 refused: retry; 2 not sent: baud, key-value").
// Empty when it is done or was interrupted.
std::string ReasonText(const UnitOutcome& unit, bool chinese);

// The run's exit status: the code of the unit that got least far. Ctrl-C (130) is worst, then
// the program's own failure (1), then 3 (not opened, gone), 4, 5, 6, and 0 when every unit is
// done. No unit at all is a failure.
ExitCode WorstExitCode(const std::vector<UnitOutcome>& units);

// Aligned columns under a heading, PORT RESULT WRITTEN REASON, in the run's language; within
// 80 columns for the usual port names, a long reason going on over the next lines.
std::string FormatSummaryTable(const std::vector<UnitOutcome>& units, bool chinese = false);
// [{"port": ..., "result": ..., "exit": n, "seconds": s, "written": {name: outcome},
//   "identity": "..." or null once asked, "parameters": {...} or null, "parameters_after":
//   {...} when read again, "error": "..." when it failed}, ...]; each "parameters" is a
//   parameter file as show --json prints it, with the unit's identity once asked.
nlohmann::ordered_json SummaryToJson(const std::vector<UnitOutcome>& units);

}  // namespace cli
