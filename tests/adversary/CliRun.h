#pragma once
// Runs quenlo-cli as a child process with a bound on its wall time, and measures it: exit
// status, wall time, CPU time (from the kernel's account of the child), and what it printed.

#include <string>
#include <vector>

namespace adversary {

struct CliResult {
    bool started = false;
    bool killed = false;  // still running at the bound; killed then
    int exitCode = -1;    // -1 when it ended by a signal
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system time of the child
    std::string out;        // standard output
    std::string err;        // standard error: the log
};

// Starts program with args in folder (its outputs are kept there), waits at most
// boundSeconds and kills it then.
CliResult RunCli(const std::string& program, const std::vector<std::string>& args,
                 const std::string& folder, double boundSeconds);

}  // namespace adversary
