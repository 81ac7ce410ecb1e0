/*
 * Builds a dialog template in memory, without a resource file, for views to turn into real
 * controls. A helper fills in what the controls have in common, and the form lists them in a
 * single row.
 */
#include "support/SmallDialogForm.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/DialogConstants.h"

namespace apptest::small_form {

namespace {

using platform::ControlKind;
using platform::ControlTemplate;

// Adds the visible style itself, so callers pass only what differs. A combo box gets height 60
// instead of 12 because its height includes the list that drops down.
ControlTemplate Control(int id, ControlKind kind, uint32_t style, const char* text, int x,
                        std::vector<std::string> items = {}) {
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.style = platform::kStyleVisible | style;
    c.text = text;
    c.x = x;
    c.y = 10;
    c.width = 40;
    c.height = kind == ControlKind::ComboBox ? 60 : 12;
    c.items = std::move(items);
    return c;
}

}  // namespace

platform::DialogTemplate SmallForm() {
    platform::DialogTemplate d;
    d.caption = "Small";
    d.width = 400;
    d.height = 60;
    d.fontName = "Arial";
    d.fontPointSize = 9;
    d.style = platform::kDialogCaption | platform::kDialogSysMenu;
    const uint32_t tab = platform::kStyleTabStop;
    // Positions step by 45 for a width of 40, leaving gaps of 5; the last control ends at 355,
    // inside the form's 400. List order is also the tab order.
    d.controls = {
        Control(IDOK, ControlKind::PushButton, tab | platform::kStyleDefaultButton, "OK", 0),
        Control(IDCANCEL, ControlKind::PushButton, tab, "Cancel", 45),
        Control(kOther, ControlKind::PushButton, tab, "Other", 90),
        Control(kEdit, ControlKind::Edit, tab | platform::kStyleBorder, "", 135),
        Control(kCombo, ControlKind::ComboBox, tab | platform::kStyleDropDown, "", 180,
                {"COM1", "/dev/ttyUSB0"}),
        Control(kAutoCheck, ControlKind::CheckBox, tab | platform::kStyleAutoCheck, "Auto", 225),
        Control(kPlainCheck, ControlKind::CheckBox, tab, "Plain", 270),
        Control(kLabel, ControlKind::Static, 0, "&Name && more", 315),
    };
    return d;
}

}  // namespace apptest::small_form
