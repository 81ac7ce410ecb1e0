#pragma once
// The command line's printing of what a unit says about itself (identity/UnitInfo.h) and of
// the console's answers: aligned lines in the run's language, or JSON with English names.

#include <nlohmann/json.hpp>
#include <string>

#include "identity/UnitInfo.h"
#include "protocol/AskAnswer.h"

namespace cli {

// Aligned lines, one per item, in the run's language: "firmware  V2.3.1", "signal  -65 dBm
// (good)", "not reported" where the unit said nothing.
std::string FormatUnitInfo(const identity::UnitInfo& info, bool chinese);
// The same as JSON with English names; null where not reported.
nlohmann::ordered_json UnitInfoToJson(const identity::UnitInfo& info);

nlohmann::ordered_json AskAnswerToJson(const AskAnswer& answer);

}  // namespace cli
