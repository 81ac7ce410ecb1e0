#pragma once
// The parameters as the command line prints them: one row per slot with its stable name, the
// report label and the value, as an aligned table or as one JSON object keyed by name.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "params/ParamTable.h"

namespace cli {

struct ParamRow {
    std::string name;
    std::string label;
    std::string value;
};

// The 31 report slots of table, in slot order.
std::vector<ParamRow> ReadParamRows(const ParamEntry (&table)[PARAM_SLOTS]);

// Name, label and value in aligned columns, one line per row.
std::string FormatParamTable(const std::vector<ParamRow>& rows);

// {"sms-center": {"label": "Sms Center's No.:", "value": "..."}, ...} in slot order.
nlohmann::ordered_json ParamRowsToJson(const std::vector<ParamRow>& rows);

}  // namespace cli
