#include "profile/SlotNames.h"

#include <algorithm>
#include <cstring>

#include "app/ControlIds.h"
#include "params/ParamTable.h"
#include "protocol/CommandText.h"
#include "protocol/TextNumber.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace profile {

namespace {

using C = SlotControl;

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

size_t CountCharacters(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

std::string CheckEdit(const SlotName& slot, const std::string& value) {
    if (!CommandText::IsPlainText(value)) return "control characters are not allowed";
    if (slot.slot == PARAM_KEY_VALUE && CountCharacters(value) > kKeyValueMaxChars)
        return "at most " + std::to_string(kKeyValueMaxChars) + " characters";
    if (value.size() > CommandText::kMaxValueLength)
        return "at most " + std::to_string(CommandText::kMaxValueLength) + " bytes";
    return {};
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
    static const std::vector<const SlotName*> order = [] {
        std::vector<const SlotName*> slots;
        for (const int slot : kSaveOrder)
            slots.push_back(&SlotNameOf(slot));
        return slots;
    }();
    return order;
}

const SlotName* FindSlotName(std::string_view name) {
    for (const SlotName& slot : kSlotNames) {
        if (name == slot.name) return &slot;
    }
    return nullptr;
}

const SlotName& SlotNameOf(int slot) {
    return kSlotNames.at(static_cast<size_t>(slot));
}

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
            const std::vector<std::string> items = FormComboItems(slot.controlId);
            if (std::find(items.begin(), items.end(), value) != items.end()) return {};
            return "one of " + JoinItems(items);
        }
        case SlotControl::CheckBox:
        case SlotControl::KeyRead:
            return value == "0" || value == "1" ? std::string() : "0 or 1";
    }
    return "unknown control";
}

std::optional<std::string> FormEntryOfStoredValue(const SlotName& slot, const std::string& value) {
    switch (slot.control) {
        case SlotControl::None:
            return std::nullopt;
        case SlotControl::Edit:
            return value;
        case SlotControl::CheckBox:
            return NumberOfText(value) != 0 ? "1" : "0";
        case SlotControl::KeyRead: {
            const long index = NumberOfText(value);
            if (index != 0 && index != 1) return std::nullopt;
            return std::to_string(index);
        }
        case SlotControl::ItemList:
            break;
    }
    const std::vector<std::string> items = FormComboItems(slot.controlId);
    switch (slot.slot) {
        case PARAM_WORK_MODE:
            return MatchItem(items, value, /*lastWins=*/true);
        case PARAM_SERIAL_MODE:
            return MatchItem(items, value, /*lastWins=*/false);
        case PARAM_DEBUG_LEVEL: {
            const long index = NumberOfText(value);
            if (index < 0 || static_cast<size_t>(index) >= items.size()) return std::nullopt;
            return items[static_cast<size_t>(index)];
        }
        default:
            return value;  // the baud rate box shows the text as it stands
    }
}

}  // namespace profile
