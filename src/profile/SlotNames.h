#pragma once
// The command line's stable names for the 31 parameter slots, the form control behind each
// writable one, and the values that control can take.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

// How the form takes a slot's value.
enum class SlotControl {
    None,      // alarm slots: shown, never written
    Edit,      // any plain text up to the edit's limit
    ItemList,  // one of the combo box's items (work mode, frame, debug level, baud rate)
    CheckBox,  // "0" or "1"
    KeyRead,   // the key-read combo box by index: "0" (disable) or "1" (enable)
};

struct SlotName {
    int slot = 0;
    const char* name = "";
    SlotControl control = SlotControl::None;
    int controlId = 0;  // 0 for SlotControl::None
};

// Characters the key value edit takes; the other edits take what a command value may carry.
inline constexpr size_t kKeyValueMaxChars = 10;

// All 31 slots in slot order.
const std::vector<SlotName>& AllSlotNames();
// The writable slots in the order the save job visits them.
const std::vector<const SlotName*>& WritableSlotsInSaveOrder();
const SlotName* FindSlotName(std::string_view name);
const SlotName& SlotNameOf(int slot);

// The items of a combo box of the main form, from its template.
std::vector<std::string> FormComboItems(int controlId);

// Empty when the slot's control can take value as typed or picked; otherwise why not.
std::string CheckFormValue(const SlotName& slot, const std::string& value);

// The form entry that a stored value shows as (the rules of the form's display of the
// parameter table); nothing when the form would show no choice for it.
std::optional<std::string> FormEntryOfStoredValue(const SlotName& slot, const std::string& value);

}  // namespace profile
