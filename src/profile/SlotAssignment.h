#pragma once
// Values to put into the form, from "NAME=VALUE" arguments or from a JSON object in the shape
// that "show --json" prints. Every value is checked against its control before anything is
// opened, so a usage error never leaves a unit half written.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "params/DeviceText.h"
#include "profile/SlotNames.h"

namespace profile {

struct SlotAssignment {
    const SlotName* slot = nullptr;
    std::string value;  // the form entry: text to type, item to pick, "0"/"1" to check
    // The character set the unit is to get the text in (a file's "encoding"); nothing: the
    // unit's own.
    std::optional<DeviceEncoding> encoding;
};

// Parses NAME=VALUE arguments (VALUE may be empty or contain '='). False with error set for an
// unknown or read-only name, a name given twice, or a value the form cannot take.
bool ParseAssignments(const std::vector<std::string>& args, std::vector<SlotAssignment>& out,
                      std::string& error);

// Takes the writable slots of a JSON object keyed by slot name, each value either a string or
// an object with a string "value" (the shape "show --json" prints). Values are read as the form
// shows a stored value; read-only slots are ignored. An object's "encoding" ("GB18030", ...)
// is kept with the value. The unit's "identity" (ParamListing.h) is no value to write: a
// string or null, put into identity when given (null and "" leave it empty). False with error
// set for a document that is not such an object, an unknown name or encoding, an identity of
// another type, or a value the form cannot show.
bool AssignmentsFromJson(const nlohmann::json& document, std::vector<SlotAssignment>& out,
                         std::string& error, std::string* identity = nullptr);

// The same from the text of such a file; a text that is not JSON is refused as well.
bool AssignmentsFromJsonText(const std::string& text, std::vector<SlotAssignment>& out,
                             std::string& error, std::string* identity = nullptr);

// Sorts assignments into the order the save job visits their slots.
void SortBySaveOrder(std::vector<SlotAssignment>& assignments);

}  // namespace profile
