#include "profile/SlotNames.h"

#include <algorithm>
#include <cstring>

#include "res/ControlIds.h"
#include "params/ParamTable.h"
#include "params/SlotType.h"
#include "protocol/CommandText.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace profile {

namespace {

using C = SlotControl;

// A row's position must equal its slot number, because SlotNameOf uses the number as an index.
// Rows without a control keep the defaults None and 0. A row that is given a control also needs a
// place in kSaveOrder, or its assignments sort behind all others.
const std::vector<SlotName> kSlotNames = {
    {PARAM_SMS_CENTER, "sms-center", C::Edit, IDC_EDIT_SMSCENTER},
    {PARAM_PEER_PHONE, "peer-phone", C::Edit, IDC_EDIT_PEERPHONE},
    {PARAM_WORK_MODE, "work-mode", C::ItemList, IDC_COMBO_WORKMODE},
    {PARAM_SERIAL_MODE, "serial-mode", C::ItemList, IDC_COMBO_SERMODE},
    {PARAM_DEBUG_LEVEL, "debug-level", C::ItemList, IDC_COMBO_DEBUGLEVEL},
    {PARAM_BAUDRATE, "baud", C::ItemList, IDC_COMBO_BAUD},
    {PARAM_HEX_SMS, "hex-sms", C::CheckBox, IDC_CHECK_HEXSMS},
    {PARAM_BYTE_INTERVAL, "byte-interval", C::Edit, IDC_EDIT_BYTEINTERVAL},
    {PARAM_ALARM_PHONE_1, "alarm-phone-1"},
    {PARAM_ALARM_PHONE_2, "alarm-phone-2"},
    {PARAM_ALARM_PHONE_3, "alarm-phone-3"},
    {PARAM_ALARM_PHONE_4, "alarm-phone-4"},
    {PARAM_ALARM_PHONE_5, "alarm-phone-5"},
    {PARAM_ALARM_PHONE_6, "alarm-phone-6"},
    {PARAM_ALARM_MESSAGE_1, "alarm-message-1"},
    {PARAM_ALARM_MESSAGE_2, "alarm-message-2"},
    {PARAM_ALARM_MESSAGE_3, "alarm-message-3"},
    {PARAM_ALARM_MESSAGE_4, "alarm-message-4"},
    {PARAM_ALARM_MESSAGE_5, "alarm-message-5"},
    {PARAM_ALARM_MESSAGE_6, "alarm-message-6"},
    {PARAM_ALARM_ENABLE_1, "alarm-enable-1"},
    {PARAM_ALARM_ENABLE_2, "alarm-enable-2"},
    {PARAM_ALARM_ENABLE_3, "alarm-enable-3"},
    {PARAM_ALARM_ENABLE_4, "alarm-enable-4"},
    {PARAM_ALARM_ENABLE_5, "alarm-enable-5"},
    {PARAM_ALARM_ENABLE_6, "alarm-enable-6"},
    {PARAM_RETRY, "retry", C::Edit, IDC_EDIT_RETRY},
    {PARAM_ENCODE_HEX, "encode-hex", C::CheckBox, IDC_CHECK_ENCODEHEX},
    {PARAM_SHOW_PHONE, "show-phone", C::CheckBox, IDC_CHECK_SHOWPHONE},
    {PARAM_KEY_ENABLE, "key-enable", C::KeyRead, IDC_COMBO_KEYREAD},
    {PARAM_KEY_VALUE, "key-value", C::Edit, IDC_EDIT_KEYVALUE},
};

// The save job's row order; hex-sms comes before encode-hex, which it enables.
constexpr int kSaveOrder[] = {
    PARAM_SMS_CENTER, PARAM_PEER_PHONE, PARAM_WORK_MODE,     PARAM_SERIAL_MODE, PARAM_DEBUG_LEVEL,
    PARAM_BAUDRATE,   PARAM_HEX_SMS,    PARAM_BYTE_INTERVAL, PARAM_RETRY,       PARAM_ENCODE_HEX,
    PARAM_SHOW_PHONE, PARAM_KEY_ENABLE, PARAM_KEY_VALUE};

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx. A
// two-byte character C3 A9 counts once: C3 masked gives C0, A9 masked gives 80.
size_t CountCharacters(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

std::string CheckEdit(const SlotName& slot, const std::string& value) {
    // The limit is in characters, not bytes, so ten two-byte characters still fit. A value that is
    // not plain text skips the count and gets its reason from SlotValueProblem.
    if (slot.slot == PARAM_KEY_VALUE && CommandText::IsPlainText(value) &&
        CountCharacters(value) > kKeyValueMaxChars)
        return "at most " + std::to_string(kKeyValueMaxChars) + " characters";
    return SlotValueProblem(slot.slot, value);
}

std::string JoinItems(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items)
        joined += (joined.empty() ? "" : ", ") + item;
    return joined;
}

// The item a word match selects: every item found in value selects itself, so the last one
// found wins (work mode); or the first one found wins (frame).
std::optional<std::string> MatchItem(const std::vector<std::string>& items,
                                     const std::string& value, bool lastWins) {
    // Stays empty when no item occurs in value. With the items "A" and "AB", the value "AB"
    // contains both: the last match gives "AB", the first gives "A".
    std::optional<std::string> match;
    for (const std::string& item : items) {
        if (value.find(item) == std::string::npos) continue;
        match = item;
        if (!lastWins) break;
    }
    return match;
}

}  // namespace

const std::vector<SlotName>& AllSlotNames() {
    return kSlotNames;
}

const std::vector<const SlotName*>& WritableSlotsInSaveOrder() {
    // Built on the first call and shared from then on. The elements point into kSlotNames, so they
    // compare equal to what FindSlotName returns.
    static const std::vector<const SlotName*> order = [] {
        std::vector<const SlotName*> slots;
        for (const int slot : kSaveOrder)
            slots.push_back(&SlotNameOf(slot));
        return slots;
    }();
    return order;
}

// The match is exact, including case. An unknown name gives a null pointer, which callers must
// test before use.
const SlotName* FindSlotName(std::string_view name) {
    for (const SlotName& slot : kSlotNames) {
        if (name == slot.name) return &slot;
    }
    return nullptr;
}

const SlotName& SlotNameOf(int slot) {
    // An out-of-range slot throws std::out_of_range. A negative one does too, since the cast turns
    // it into a huge index.
    return kSlotNames.at(static_cast<size_t>(slot));
}

// A form that is not found, an unknown control and a list without items all give the same empty
// result, with which CheckFormValue refuses any pick from a list.
std::vector<std::string> FormComboItems(int controlId) {
    const platform::DialogTemplate* form = res::FindDialogTemplate(IDD_CONFIG_DIALOG);
    if (form == nullptr) return {};
    for (const platform::ControlTemplate& control : form->controls) {
        if (control.id == controlId) return control.items;
    }
    return {};
}

std::string CheckFormValue(const SlotName& slot, const std::string& value) {
    switch (slot.control) {
        case SlotControl::None:
            return "this parameter cannot be written";
        case SlotControl::Edit:
            return CheckEdit(slot, value);
        case SlotControl::ItemList: {
            // A number box takes a typed number as well as its items (a baud rate not listed).
            if (SlotTypeOf(slot.slot) == SlotType::Number)
                return SlotValueProblem(slot.slot, value);
            const std::vector<std::string> items = FormComboItems(slot.controlId);
            // A pick must equal a whole item, unlike the search inside the text that MatchItem
            // does for stored values.
            if (std::find(items.begin(), items.end(), value) != items.end()) return {};
            return "one of " + JoinItems(items);
        }
        case SlotControl::CheckBox:
        // The key-read box is set by index, so its value is checked as "0" or "1" and not against
        // the item texts.
        case SlotControl::KeyRead:
            return SlotValueProblem(slot.slot, value);
    }
    // Reached only by a control value outside the enumeration. Without a default case, the
    // compiler can warn when a new SlotControl is not handled above.
    return "unknown control";
}

std::optional<std::string> FormEntryOfStoredValue(const SlotName& slot, const std::string& value) {
    switch (slot.control) {
        case SlotControl::None:
            return std::nullopt;
        case SlotControl::CheckBox:
        case SlotControl::KeyRead:
            // Only a flag's own values: "yes" or "2" is no reading of 0 or 1.
            if (!IsKnownValue(slot.slot, value)) return std::nullopt;
            return value;
        case SlotControl::Edit:
            return value;
        case SlotControl::ItemList:
            break;
    }
    // Only item lists get this far. What is returned is not yet known to be acceptable;
    // AssignmentsFromJson hands it to CheckFormValue next.
    const std::vector<std::string> items = FormComboItems(slot.controlId);
    switch (slot.slot) {
        // The stored text may say more than the item it stands for, so items are searched for
        // inside it. When none is found, the empty result tells the caller that there is no form
        // entry.
        case PARAM_WORK_MODE:
            return MatchItem(items, value, /*lastWins=*/true);
        case PARAM_SERIAL_MODE:
            return MatchItem(items, value, /*lastWins=*/false);
        default:
            return value;  // a number box takes the number as it stands, checked by its type
    }
}

}  // namespace profile
