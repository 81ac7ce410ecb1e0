// Slot types and the Save decision: what a slot takes, which stored values are known, and when
// a form entry is written.

#include "params/SlotType.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "params/ParamTable.h"

namespace {

// One entry for a slot, and whether the slot takes it.
struct ValueCase {
    int slot;
    std::string text;
    bool accepted;
};

TEST(SlotTypeTest, EachSlotTakesOnlyValuesOfItsType) {
    const ValueCase cases[] = {
        {PARAM_RETRY, "0", true},
        {PARAM_RETRY, "7", true},
        {PARAM_RETRY, "2147483647", true},
        {PARAM_RETRY, "2147483648", false},  // beyond what "%d" carries
        {PARAM_RETRY, "99999999999999999999", false},
        {PARAM_RETRY, "abc", false},
        {PARAM_RETRY, "7x", false},
        {PARAM_RETRY, "", false},
        {PARAM_RETRY, "-1", false},
        {PARAM_RETRY, " 7", false},
        {PARAM_RETRY, "07", false},  // sent as 7: the log would not show what went out
        {PARAM_BYTE_INTERVAL, "60000abc", false},
        {PARAM_BAUDRATE, "250000", true},
        {PARAM_DEBUG_LEVEL, "01", false},
        {PARAM_SHOW_PHONE, "0", true},
        {PARAM_SHOW_PHONE, "1", true},
        {PARAM_SHOW_PHONE, "yes", false},
        {PARAM_HEX_SMS, "2", false},
        {PARAM_KEY_ENABLE, "-1", false},
        {PARAM_PEER_PHONE, "", true},
        {PARAM_PEER_PHONE, "+8613800000000", true},
        {PARAM_PEER_PHONE, "123\rAT+FACTORY", false},
        {PARAM_SMS_CENTER, std::string(100, '1'), true},
        {PARAM_SMS_CENTER, std::string(101, '1'), false},
        {PARAM_WORK_MODE, "CSD", true},
        // Phone numbers take phone characters only; no text takes a second command.
        {PARAM_SMS_CENTER, "", true},
        {PARAM_SMS_CENTER, "*99#", true},
        {PARAM_SMS_CENTER, "1;AT+FACTORY", false},
        {PARAM_PEER_PHONE, "+86 138", false},
        {PARAM_PEER_PHONE, "1+2", false},
        {PARAM_PEER_PHONE, "+", false},
        {PARAM_PEER_PHONE, "Press 's' key", false},
        {PARAM_KEY_VALUE, "a;b", false},
        {PARAM_KEY_VALUE, "a=b", true},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(SlotValueProblem(c.slot, c.text).empty(), c.accepted)
            << c.slot << " \"" << c.text << "\"";
    }
    EXPECT_EQ(SlotValueProblem(PARAM_RETRY, "abc"),
              "digits only, 0 to 2147483647, without leading zeros");
    EXPECT_EQ(SlotValueProblem(PARAM_HEX_SMS, "2"), "0 or 1");
}

struct DecisionCase {
    const char* name;
    int slot;
    std::string entry;
    // What the table holds for the slot: a value, the missing mark, or empty.
    std::string stored;
    // What the form's control was filled with; no value when nothing had been shown for the slot.
    std::optional<std::string> shown;
    // True when the user named this value, false when it is just what the form contains.
    bool wanted;
    bool written;
};

// The same entry can go either way. With "0" entered, "0" shown and the stored value missing, a
// named value is written, because the unit is not known to hold it; an untouched form entry is
// not, because it equals what was shown. Once the stored value is known, the entry is written if
// it differs, and the whole text counts: "SMSCLI2" differs from "SMSCLI".
TEST(SlotTypeTest, UnknownIsNotZero) {
    const DecisionCase cases[] = {
        // Named by the user: written unless the unit is known to hold it.
        {"MissingFlagWanted0", PARAM_SHOW_PHONE, "0", kParamMissing, "0", true, true},
        {"MissingDebugWanted0", PARAM_DEBUG_LEVEL, "0", kParamMissing, "0", true, true},
        {"MissingKeyEnableWanted0", PARAM_KEY_ENABLE, "0", kParamMissing, "0", true, true},
        {"OddFlagWanted0", PARAM_SHOW_PHONE, "0", "x", "0", true, true},
        {"EmptyWorkModeWanted", PARAM_WORK_MODE, "CSD", "", "CSD", true, true},
        {"KnownSameWanted", PARAM_SHOW_PHONE, "0", "0", "0", true, false},
        {"KnownSameNumberWanted", PARAM_RETRY, "3", "3", "3", true, false},
        {"KnownOtherWanted", PARAM_RETRY, "5", "3", "3", true, true},
        // The form as filled: an unknown value's control says nothing until the user changes it.
        {"MissingUntouched", PARAM_SHOW_PHONE, "0", kParamMissing, "0", false, false},
        {"MissingChanged", PARAM_SHOW_PHONE, "1", kParamMissing, "0", false, true},
        {"MissingTextUntouched", PARAM_PEER_PHONE, kParamMissing, kParamMissing, kParamMissing,
         false, false},
        {"NeverReadUntouched", PARAM_HEX_SMS, "0", "", std::nullopt, false, false},
        {"KnownChanged", PARAM_RETRY, "5", "3", "3", false, true},
        {"KnownUnchanged", PARAM_RETRY, "3", "3", "3", false, false},
        {"WorkModeTypedBeyondStored", PARAM_WORK_MODE, "SMSCLI2", "SMSCLI", "SMSCLI", false, true},
    };
    for (const DecisionCase& c : cases) {
        EXPECT_EQ(SlotNeedsWrite(c.slot, c.entry, c.stored, c.shown, c.wanted), c.written)
            << c.name;
    }
}

}  // namespace
