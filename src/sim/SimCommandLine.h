#pragma once
// The simulated unit's options as a command line gives them: the simulator program takes them
// directly, the other programs pass them to the built-in demo unit as --demo-option values.

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace CLI {
class App;
}

// Adds the unit's options (serving, timing and faults) to app, filling options.
void AddSimOptions(CLI::App& app, SimOptions& options);

// Parses --demo-option values: each is one or more of the unit's options and their values,
// separated by blanks ("--latency 50", "--error-on=AT+RETRY"). False, with error set, for an
// option the unit does not have or a bad value; the demo unit serves no device of the machine.
bool ParseDemoOptions(const std::vector<std::string>& values, SimOptions& options,
                      std::string& error);
