#pragma once
// The command that runs a bench's failed units again: the run's own words with only those
// ports, as one line a user can paste into this system's shell.

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// args: the run's words after the program's name. Every --port, --all, --wait-ports and
// --wait-timeout (with its value) gives way to one --port for each of ports, put first; every
// other word stays as it was, in its order.
std::vector<std::string> RunAgainArgs(const std::vector<std::string>& args,
                                      const std::vector<std::string>& ports);

// The words quoted one by one for this system's shell (platform/ShellQuoting.h) and joined by
// spaces.
std::string ShellCommand(const std::vector<std::string>& words);

}  // namespace cli
