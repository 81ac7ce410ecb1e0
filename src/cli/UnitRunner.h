#pragma once
// One unit's whole run: its dialog (own driver, port, threads and parameter table), its log
// to the console and its log file, its wire trace and its place on the status line; the
// outcome for the summary. A run on one port and a run on many use it alike.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/DialogDriver.h"
#include "cli/FleetSummary.h"
#include "cli/StatusBoard.h"
#include "cli/UnitJob.h"
#include "profile/SlotAssignment.h"

namespace cli {

struct RunSettings {
    UnitJobRequest job;
    // Language, time-out, timings and the interruption test; port, log and serial driver are
    // each unit's own.
    DriverSettings driver;
    bool prefixPorts = false;  // several units share the console: each line names its port
    bool quiet = false;        // the console gets a unit's errors only, not its log
    bool chinese = false;      // the language of the command line's own lines
};

struct UnitFiles {
    std::string logPath;    // empty: no log file
    std::string tracePath;  // empty: no wire trace
    // Non-empty: the folder in which both are named after the port (UnitFileStem); once the
    // unit is identified they are renamed "<identity>-<port>" there at the end of the run.
    std::string folder;
};

// Called once the job ended and before the port is closed, with the driver still holding the
// unit's parameters (a run on one port prints them there, before the closing's log line), and
// the unit's identity once it was asked (UnitOutcome::identity).
using UnitEnd = std::function<void(ExitCode, bool saved, const DialogDriver&,
                                   const std::optional<std::string>& identity)>;

// Runs the job on port; onEnd, when given, at its end. With identify, a file applied that names
// another unit is said so in the unit's log (OtherUnitsProfileNote), before anything is written.
UnitOutcome RunUnit(const RunSettings& settings, const std::string& port, const UnitFiles& files,
                    Console& console, StatusBoard& board, const UnitEnd& onEnd = nullptr);

}  // namespace cli
