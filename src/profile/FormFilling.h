#pragma once
// Puts values into the main form's controls as a user would: types into an edit, picks a combo
// box's item, clicks a check box. The command line does it through the headless view, the
// window (importing a parameter file) through its widgets; both go through FormHands, so the
// two can never take a value differently.

#include <string>
#include <vector>

#include "profile/SlotAssignment.h"

namespace profile {

// A user's hands on the form. Actions return false when the control refused them.
class FormHands {
public:
    virtual ~FormHands() = default;
    virtual bool Retype(int id, const std::string& text) = 0;
    virtual bool SelectItem(int id, int index) = 0;
    virtual bool Click(int id) = 0;
    virtual std::string Text(int id) const = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual int Check(int id) const = 0;
    virtual std::vector<std::string> Items(int id) const = 0;
    virtual int CurSel(int id) const = 0;
};

// Puts assignment's value into its control; false, with error telling why, when the control
// did not take it.
bool PutIntoControl(FormHands& hands, const SlotAssignment& assignment, std::string& error);

// Puts every value into its control in order, or none: when one is refused, the controls
// already changed are put back as they were, by the same hands, and error tells why.
bool PutAllIntoControls(FormHands& hands, const std::vector<SlotAssignment>& assignments,
                        std::string& error);

}  // namespace profile
