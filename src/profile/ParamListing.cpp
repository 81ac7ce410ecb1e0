#include "profile/ParamListing.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "profile/SlotNames.h"

namespace profile {

std::vector<ParamRow> ReadParamRows(const ParamEntry (&table)[PARAM_SLOTS]) {
    std::vector<ParamRow> rows;
    // One character set for all of the unit's texts.
    const DeviceEncoding unit = UnitEncoding(table);
    for (const SlotName& slot : AllSlotNames()) {
        const ParamEntry& entry = table[slot.slot];
        // The value field is terminated by its last byte, whatever the parser left in it.
        const size_t length = strnlen(entry.value, sizeof entry.value);
        DeviceText shown = DecodeDeviceText(std::string_view(entry.value, length), unit);
        rows.push_back({slot.name, ParamLabel(slot.slot), std::move(shown.text), shown.encoding});
    }
    return rows;
}

nlohmann::ordered_json ParamRowsToJson(const std::vector<ParamRow>& rows) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const ParamRow& row : rows) {
        object[row.name] = {{"label", row.label}, {"value", row.value}};
        if (row.encoding != DeviceEncoding::Utf8)
            object[row.name]["encoding"] = DeviceEncodingName(row.encoding);
    }
    return object;
}

nlohmann::ordered_json IdentityValue(const std::string& identity) {
    return identity.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(identity);
}

nlohmann::ordered_json ParamRowsToJson(const std::vector<ParamRow>& rows,
                                       const std::optional<std::string>& identity) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (identity) object[kIdentityKey] = IdentityValue(*identity);
    object.update(ParamRowsToJson(rows));
    return object;
}

std::string DumpJson(const nlohmann::ordered_json& json) {
    // Device texts may not be UTF-8 (the Chinese code page); such bytes are replaced.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace profile
