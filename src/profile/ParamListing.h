#pragma once
// The parameters as the command line prints them and the window exports them: one row per slot
// with its stable name, the report label and the value, read from a parameter table and written
// as one JSON object keyed by name (the parameter file). A file made after the unit was asked
// who it is (--identify) also names it: "identity", the unit's answer to ati, or null when it
// gave none. The identity tells where the values came from; it is no parameter.

#include <nlohmann/json_fwd.hpp>
#include <optional>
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

// The key of the unit's identity in a parameter file, and its value: the text, or null when
// empty (the unit reported none).
inline constexpr char kIdentityKey[] = "identity";
nlohmann::ordered_json IdentityValue(const std::string& identity);

// The same with the unit's identity first when it was asked (IdentityValue); nothing: no
// identity key.
nlohmann::ordered_json ParamRowsToJson(const std::vector<ParamRow>& rows,
                                       const std::optional<std::string>& identity);

// json as the command line prints it and the window exports it: indented by two, bytes that
// are not UTF-8 replaced.
std::string DumpJson(const nlohmann::ordered_json& json);

}  // namespace profile
