#pragma once
// What a run on many ports tells at its end: one row per unit (port, result, the slots
// written, the time taken) as a table or, with --json, as an array with each unit's
// parameters; and the run's exit status, the worst of the units' codes.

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
    std::vector<WriteOutcome> writes;             // the writes Save made, in its order
    std::optional<std::vector<profile::ParamRow>> params;  // what the unit reported, when it did
    double seconds = 0;  // from the start of the unit's job to the port's closing
    std::string error;   // why it failed, as the log's last line says it
};

// "done", "not confirmed", "no configuration mode", "gone", "cannot open", "not loaded",
// "profile refused", "interrupted", "spare" or "failed".
std::string ResultWord(const UnitOutcome& unit);

// The run's exit status: the code of the unit that got least far. Ctrl-C (130) is worst, then
// the program's own failure (1), then 3 (not opened, gone), 4, 5, 6, and 0 when every unit is
// done. No unit at all is a failure.
ExitCode WorstExitCode(const std::vector<UnitOutcome>& units);

// Aligned columns under a heading: PORT RESULT WRITTEN TIME.
std::string FormatSummaryTable(const std::vector<UnitOutcome>& units);
// [{"port": ..., "result": ..., "exit": n, "seconds": s, "written": {name: outcome},
//   "parameters": {...} or null, "error": "..." when it failed}, ...]
nlohmann::ordered_json SummaryToJson(const std::vector<UnitOutcome>& units);

}  // namespace cli
