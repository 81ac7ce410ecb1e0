#include "params/SlotType.h"

#include <algorithm>

#include "params/ParamTable.h"
#include "protocol/CommandText.h"

namespace {

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a text of digits; nothing when it is not one or exceeds what "%d" carries.
std::optional<long> NumberValue(std::string_view text) {
    if (!IsDigits(text)) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        const int digit = c - '0';
        // Checked before the next digit goes in: long is as narrow as kSlotNumberMax on Windows.
        if (value > (kSlotNumberMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string NumberProblem(std::string_view text) {
    const bool canonical = text.size() == 1 || (!text.empty() && text.front() != '0');
    if (NumberValue(text) && canonical) return {};
    return "digits only, 0 to " + std::to_string(kSlotNumberMax) + ", without leading zeros";
}

std::string TextProblem(std::string_view text) {
    if (!CommandText::IsSafeValue(text)) return "text without control characters or \";\"";
    if (text.size() > CommandText::kMaxValueLength)
        return "at most " + std::to_string(CommandText::kMaxValueLength) + " bytes";
    return {};
}

// A phone number: digits, "*" and "#", with one leading "+"; or nothing (the SMS centre then
// is the SIM card's, and a peer phone is cleared).
std::string PhoneProblem(std::string_view text) {
    constexpr const char* kWhat = "a phone number (digits, * and #, with a leading +)";
    if (text.empty()) return {};
    if (text.size() > CommandText::kMaxValueLength)
        return "at most " + std::to_string(CommandText::kMaxValueLength) + " bytes";
    const std::string_view rest = text.front() == '+' ? text.substr(1) : text;
    const bool phone = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '*' || c == '#';
    });
    return phone ? std::string() : kWhat;
}

// What a control holds before the form was ever filled: an empty text, an unchecked box.
std::string BlankEntry(int slot) {
    return SlotTypeOf(slot) == SlotType::Flag ? "0" : "";
}

}  // namespace

SlotType SlotTypeOf(int slot) {
    switch (slot) {
        case PARAM_DEBUG_LEVEL:
        case PARAM_BAUDRATE:
        case PARAM_BYTE_INTERVAL:
        case PARAM_RETRY:
            return SlotType::Number;
        case PARAM_HEX_SMS:
        case PARAM_ENCODE_HEX:
        case PARAM_SHOW_PHONE:
        case PARAM_KEY_ENABLE:
            return SlotType::Flag;
        default:
            return SlotType::Text;
    }
}

std::string SlotValueProblem(int slot, std::string_view text) {
    switch (SlotTypeOf(slot)) {
        case SlotType::Number:
            return NumberProblem(text);
        case SlotType::Flag:
            return text == "0" || text == "1" ? std::string() : "0 or 1";
        case SlotType::Text:
            break;
    }
    if (IsPhoneSlot(slot)) return PhoneProblem(text);
    return TextProblem(text);
}

bool IsPhoneSlot(int slot) {
    return slot == PARAM_SMS_CENTER || slot == PARAM_PEER_PHONE;
}

bool IsKnownValue(int slot, std::string_view stored) {
    if (stored == kParamMissing) return false;
    switch (SlotTypeOf(slot)) {
        case SlotType::Number:
            return NumberValue(stored).has_value();  // the unit's own zeros are no fault
        case SlotType::Flag:
            return stored == "0" || stored == "1";
        case SlotType::Text:
            break;
    }
    return TextProblem(stored).empty();
}

bool ValueDiffers(int slot, std::string_view wanted, std::string_view stored) {
    // A value not of its slot's type is no value the unit can hold ("01" is not 1).
    if (!IsKnownValue(slot, stored) || !SlotValueProblem(slot, wanted).empty()) return true;
    if (SlotTypeOf(slot) == SlotType::Text) return wanted != stored;
    const std::optional<long> value = NumberValue(wanted);
    return !value || *value != NumberValue(stored);
}

bool SlotNeedsWrite(int slot, const std::string& entry, std::string_view stored,
                    const std::optional<std::string>& shown, bool wanted) {
    if (wanted) return ValueDiffers(slot, entry, stored);
    const bool known = IsKnownValue(slot, stored);
    if (!shown) return known ? ValueDiffers(slot, entry, stored) : entry != BlankEntry(slot);
    const bool showsStored = known && !ValueDiffers(slot, *shown, stored);
    return showsStored ? ValueDiffers(slot, entry, stored) : entry != *shown;
}
