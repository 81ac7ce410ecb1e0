#pragma once
// What a run with --log-dir leaves beside the units' logs when it ends: the summary as the
// terminal shows it (summary.txt) and as --json prints it with the run's exit status
// (summary.json), and, when units failed, the command that runs them again in both.

#include <string>
#include <vector>

#include "cli/FleetSummary.h"

namespace cli {

struct RunSummary {
    std::vector<UnitOutcome> units;
    ExitCode code = ExitCode::Ok;  // the run's exit status
    std::vector<std::string> runAgain;  // the command's words; empty when no unit failed
    bool chinese = false;  // the language of summary.txt
};

// "summary.txt" and "summary.json" in folder, new files for this user only. False, with error
// set, when one of them cannot be written.
bool WriteRunSummary(const std::string& folder, const RunSummary& summary, std::string& error);

// The ports of the units that were started and did not end done, in the order they started.
std::vector<std::string> FailedPorts(const std::vector<UnitOutcome>& units);

}  // namespace cli
