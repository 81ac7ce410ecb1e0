/*
 * Fills a form's controls through FormHands much as a user would, and reads each one back to learn
 * whether it took the value. PutAllIntoControls goes through the assignments in the given order
 * and remembers each control before PutIntoControl changes it. At the first refusal it restores
 * what it touched and returns false, with the reason in error.
 */
#include "profile/FormFilling.h"

#include <algorithm>

#include "params/ParamTable.h"
#include "params/SlotType.h"
#include "protocol/TextNumber.h"

namespace profile {

namespace {

// What one control showed before it was changed, and how to show it again.
struct ControlState {
    // Not owned: it points at the assignment's slot, which has to last until a possible Restore.
    const SlotName* slot = nullptr;
    std::string text;
    int curSel = -1;
    int check = 0;
};

ControlState Remember(const FormHands& hands, const SlotName& slot) {
    const int id = slot.controlId;
    return {&slot, hands.Text(id), hands.CurSel(id), hands.Check(id)};
}

void Restore(FormHands& hands, const ControlState& state) {
    const int id = state.slot->controlId;
    switch (state.slot->control) {
        case SlotControl::None:
            break;
        case SlotControl::Edit:
            if (hands.Text(id) != state.text) hands.Retype(id, state.text);
            break;
        case SlotControl::ItemList:
        case SlotControl::KeyRead:
            // With no item selected the box held typed text, such as an unlisted baud rate, so the
            // text is what has to come back.
            if (state.curSel >= 0) {
                hands.SelectItem(id, state.curSel);
            } else {
                hands.Retype(id, state.text);
            }
            break;
        case SlotControl::CheckBox:
            // A click toggles the box, so clicking one that is already right would spoil it.
            if (hands.Check(id) != state.check) hands.Click(id);
            break;
    }
}

}  // namespace

bool PutIntoControl(FormHands& hands, const SlotAssignment& assignment, std::string& error) {
    const SlotName& slot = *assignment.slot;
    const std::string& value = assignment.value;
    const int id = slot.controlId;
    bool taken = false;
    switch (slot.control) {
        case SlotControl::None:
            break;
        case SlotControl::Edit:
            // The text is read back because the control may refuse or alter what is typed.
            taken = hands.Retype(id, value) && hands.Text(id) == value;
            break;
        case SlotControl::ItemList: {
            const std::vector<std::string> items = hands.Items(id);
            const auto found = std::find(items.begin(), items.end(), value);
            // Equals the number of items when nothing matched, so it is used only after the test
            // below.
            const int index = static_cast<int>(found - items.begin());
            if (found != items.end()) {
                taken = hands.SelectItem(id, index) && hands.CurSel(id) == index;
            } else if (SlotTypeOf(slot.slot) == SlotType::Number) {
                // Typed into the box's edit field, as the user types a baud rate not listed.
                taken = hands.Retype(id, value) && hands.Text(id) == value;
            }
            break;
        }
        case SlotControl::CheckBox: {
            const int wanted = static_cast<int>(NumberOfText(value));
            if (hands.Check(id) != wanted) hands.Click(id);
            taken = hands.Check(id) == wanted;
            break;
        }
        case SlotControl::KeyRead: {
            // Here the value is the item's position in the list, not its text as for an ItemList.
            const int index = static_cast<int>(NumberOfText(value));
            taken = hands.SelectItem(id, index) && hands.CurSel(id) == index;
            break;
        }
    }
    // A slot without a control never sets taken, so assigning to one is an error.
    if (taken) return true;
    error = std::string(slot.name) + ": the form does not take \"" + value + "\"";
    if (slot.slot == PARAM_ENCODE_HEX && !hands.IsEnabled(id))
        error += " (it can be changed only while hex-sms is 1)";
    return false;
}

bool PutAllIntoControls(FormHands& hands, const std::vector<SlotAssignment>& assignments,
                        std::string& error) {
    std::vector<ControlState> changed;
    for (const SlotAssignment& assignment : assignments) {
        // Remembered before the attempt, so a control left half changed by a refused value is
        // restored as well. If a control is assigned twice, undoing newest first ends with its
        // earliest state.
        changed.push_back(Remember(hands, *assignment.slot));
        if (PutIntoControl(hands, assignment, error)) continue;
        // Newest first: a check box that enables another is put back after that other.
        for (auto it = changed.rbegin(); it != changed.rend(); ++it)
            Restore(hands, *it);
        return false;
    }
    return true;
}

}  // namespace profile
