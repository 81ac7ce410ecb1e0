#pragma once
// The parameters as the command line prints them and the window exports them: one row per slot
// with its stable name, the report label and the value, read from a parameter table and written
// as one JSON object keyed by name (the parameter file).

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "params/DeviceText.h"
#include "params/ParamTable.h"

namespace profile {

struct ParamRow {
    std::string name;
    std::string label;
    std::string value;  // as shown: the unit's bytes decoded (DeviceText.h)
    DeviceEncoding encoding = DeviceEncoding::Utf8;  // what the unit's bytes were read as
};

// The 31 report slots of table, in slot order.
std::vector<ParamRow> ReadParamRows(const ParamEntry (&table)[PARAM_SLOTS]);

// {"sms-center": {"label": "Sms Center's No.:", "value": "..."}, ...} in slot order. A value
// the unit holds in another character set than UTF-8 also names it ("encoding": "GB18030"), so
// that apply can send the unit's own bytes back.
nlohmann::ordered_json ParamRowsToJson(const std::vector<ParamRow>& rows);

// json as the command line prints it and the window exports it: indented by two, bytes that
// are not UTF-8 replaced.
std::string DumpJson(const nlohmann::ordered_json& json);

}  // namespace profile
