#include "profile/SlotAssignment.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "params/ParamTable.h"
#include "params/SlotType.h"
#include "profile/ParamListing.h"
#include "protocol/CommandText.h"

namespace profile {

namespace {

// The message quotes what the user gave with its control bytes escaped.
bool Refuse(std::string& error, const std::string& name, const std::string& why) {
    error = CommandText::Escaped(name) + ": " + why;
    return false;
}

// Comparing addresses is enough, because FindSlotName hands out pointers into one table and the
// same name gives the same pointer.
bool AlreadyGiven(const std::vector<SlotAssignment>& out, const SlotName* slot) {
    return std::any_of(out.begin(), out.end(),
                       [slot](const SlotAssignment& given) { return given.slot == slot; });
}

std::string QuotedValue(const std::string& value) {
    return "\"" + CommandText::Escaped(value) + "\"";
}

}  // namespace

bool ParseAssignments(const std::vector<std::string>& args, std::vector<SlotAssignment>& out,
                      std::string& error) {
    out.clear();
    for (const std::string& arg : args) {
        // The first '=' splits, so "key-value=a=b" gives the value "a=b". "retry=" gives an empty
        // value, which is left to CheckFormValue, while "=5" has no name and is refused.
        const size_t equals = arg.find('=');
        if (equals == std::string::npos || equals == 0)
            return Refuse(error, arg, "expected NAME=VALUE");
        const std::string name = arg.substr(0, equals);
        const std::string value = arg.substr(equals + 1);
        const SlotName* slot = FindSlotName(name);
        if (slot == nullptr) return Refuse(error, name, "unknown parameter name");
        if (slot->control == SlotControl::None)
            return Refuse(error, name, "this parameter cannot be written");
        if (AlreadyGiven(out, slot)) return Refuse(error, name, "given more than once");
        const std::string why = CheckFormValue(*slot, value);
        // CheckFormValue answers with a phrase that completes "is not", for example "at most 10
        // characters". Its wording has to keep fitting that sentence.
        if (!why.empty()) return Refuse(error, name, QuotedValue(value) + " is not " + why);
        out.push_back({slot, value, std::nullopt});
    }
    // No arguments at all is a failure here, whereas a file without any writable value gives true
    // and an empty list.
    if (out.empty()) error = "no NAME=VALUE given";
    return !out.empty();
}

bool AssignmentsFromJson(const nlohmann::json& document, std::vector<SlotAssignment>& out,
                         std::string& error, std::string* identity) {
    out.clear();
    if (identity != nullptr) identity->clear();
    if (!document.is_object()) {
        error = "expected a JSON object keyed by parameter name";
        return false;
    }
    for (const auto& [name, entry] : document.items()) {
        if (name == kIdentityKey) {
            if (!entry.is_string() && !entry.is_null())
                return Refuse(error, name, "the unit's identity must be a string or null");
            if (identity != nullptr && entry.is_string()) *identity = entry.get<std::string>();
            continue;
        }
        const SlotName* slot = FindSlotName(name);
        if (slot == nullptr) return Refuse(error, name, "unknown parameter name");
        const nlohmann::json* value = &entry;
        std::optional<DeviceEncoding> encoding;
        if (entry.is_object()) {
            const auto found = entry.find("value");
            if (found == entry.end()) return Refuse(error, name, "no \"value\"");
            value = &*found;
            const auto named = entry.find("encoding");
            if (named != entry.end()) {
                if (!named->is_string()) return Refuse(error, name, "unknown encoding");
                encoding = DeviceEncodingFromName(named->get<std::string>());
                if (!encoding) return Refuse(error, name, "unknown encoding");
            }
        }
        const bool flag = SlotTypeOf(slot->slot) == SlotType::Flag;
        if (!value->is_string() && !(flag && value->is_boolean())) {
            return Refuse(error, name,
                          flag ? "the value must be \"0\", \"1\", true or false"
                               : "the value must be a string");
        }
        if (slot->control == SlotControl::None) continue;
        const std::string stored =
            value->is_boolean() ? (value->get<bool>() ? "1" : "0") : value->get<std::string>();
        // The unit the file was read from did not report this value: there is nothing to copy,
        // and writing the form's reading of the marker would set the target unit to 0.
        if (stored == kParamMissing) continue;
        const std::optional<std::string> formEntry = FormEntryOfStoredValue(*slot, stored);
        if (!formEntry) return Refuse(error, name, QuotedValue(stored) + " has no form entry");
        const std::string why = CheckFormValue(*slot, *formEntry);
        if (!why.empty()) return Refuse(error, name, QuotedValue(stored) + " is not " + why);
        if (encoding && !EncodeDeviceText(*formEntry, *encoding)) {
            return Refuse(error, name,
                          QuotedValue(stored) + " cannot be written in " +
                              DeviceEncodingName(*encoding) + ", the encoding the file names");
        }
        out.push_back({slot, *formEntry, encoding});
    }
    SortBySaveOrder(out);
    return true;
}

bool AssignmentsFromJsonText(const std::string& text, std::vector<SlotAssignment>& out,
                             std::string& error, std::string* identity) {
    out.clear();
    if (identity != nullptr) identity->clear();
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    return AssignmentsFromJson(document, out, error, identity);
}

void SortBySaveOrder(std::vector<SlotAssignment>& assignments) {
    const std::vector<const SlotName*>& order = WritableSlotsInSaveOrder();
    // A slot absent from the save order gets the end position and so sorts behind all others; the
    // stable sort keeps equal ranks as they were given.
    auto rank = [&order](const SlotAssignment& a) {
        return std::find(order.begin(), order.end(), a.slot) - order.begin();
    };
    std::stable_sort(
        assignments.begin(), assignments.end(),
        [&rank](const SlotAssignment& a, const SlotAssignment& b) { return rank(a) < rank(b); });
}

}  // namespace profile
