#pragma once
// The judge of one run: every claim quenlo-cli made (its exit status and its JSON) against
// what the unit holds and what reached it, the run's time against its bound, its CPU time
// against its wall time, and, for a benign scenario, that it succeeded at all.

#include <string>
#include <vector>

#include "adversary/CliRun.h"
#include "adversary/FakeUnit.h"
#include "adversary/Scenario.h"

namespace adversary {

// The defects found, each in one sentence; none when the tool held up.
std::vector<std::string> Judge(const Scenario& scenario, const UnitValues& held,
                               const std::vector<ReceivedLine>& record, const CliResult& run);

}  // namespace adversary
