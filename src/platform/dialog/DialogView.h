#pragma once
// The backend side of a dialog: the window and controls that a window system shows for one
// dialog template. CDialog creates its view through the installed DialogViewFactory and calls
// it only on the window thread; controls are addressed by control ID (the first control of
// the template with that ID). Operations on an ID the view does not have do nothing and return
// the neutral value (empty text, false, 0, CB_ERR).
//
// User actions reach the dialog as messages sent to its window on the window thread:
//   button click          WM_COMMAND, wParam MakeCommandWParam(id, BN_CLICKED) (auto check
//                         boxes toggle first; disabled controls take no clicks)
//   combo item chosen     WM_COMMAND, MakeCommandWParam(id, CBN_SELCHANGE)
//   Enter key             WM_COMMAND IDOK (or the focused push button's ID), not when disabled
//   Esc key               WM_COMMAND IDCANCEL, not when button IDCANCEL is disabled
//   close box             WM_SYSCOMMAND SC_CLOSE (CDialog turns it into IDCANCEL)
//   system menu item      WM_SYSCOMMAND with the item's command ID

#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/dialog/ControlMark.h"
#include "platform/dialog/DialogTemplate.h"

namespace platform {

// An entry of the window's system menu added by the program (CMenu::AppendMenu).
struct SystemMenuItem {
    bool separator = false;
    uint32_t command = 0;
    std::string text;  // '&' marks the accelerator letter
};

class DialogView {
public:
    virtual ~DialogView() = default;

    // Shows or hides the dialog window (EndDialog hides it before it is destroyed).
    virtual void Show() = 0;
    virtual void Close() = 0;
    virtual bool IsVisible() const = 0;

    virtual bool HasControl(int id) const = 0;

    // Window text: caption of the dialog (kDialogItself), label of a button or static, content
    // of an edit, the edit field of a combo box. Setting a combo box's text selects the first
    // item equal to it, or no item.
    virtual void SetText(int id, const std::string& text) = 0;
    virtual std::string GetText(int id) const = 0;

    virtual void Enable(int id, bool enable) = 0;
    virtual bool IsEnabled(int id) const = 0;

    // The control with the keyboard focus; 0 when none has it.
    virtual void SetFocus(int id) = 0;
    virtual int GetFocus() const = 0;

    // Check boxes: BST_UNCHECKED or BST_CHECKED.
    virtual void SetCheck(int id, int state) = 0;
    virtual int GetCheck(int id) const = 0;

    // Combo boxes. AddString appends (the template's combos are unsorted) and returns the new
    // index. SetCurSel with an index from 0 to count-1 selects it and shows its text in the
    // edit field; with any other index it clears the selection and the edit field (CDialog's
    // CComboBox only passes -1 for those).
    virtual int AddString(int id, const std::string& text) = 0;
    virtual void SetCurSel(int id, int index) = 0;
    virtual int GetCurSel(int id) const = 0;
    virtual int GetCount(int id) const = 0;
    virtual std::string GetLBText(int id, int index) const = 0;
    // InsertString puts an item before index (0 to count) and returns its index; DeleteString
    // removes item index and returns the number of items left; both return CB_ERR for an index
    // out of range. Neither changes the edit field: a selected item that moves stays selected,
    // and deleting the selected item leaves its text in the field with nothing selected.
    virtual int InsertString(int id, int index, const std::string& text) = 0;
    virtual int DeleteString(int id, int index) = 0;
    // What to show when the pointer rests on item index (and on the box while it is selected);
    // empty for nothing. Views without a pointer ignore it.
    virtual void SetItemToolTip(int id, int index, const std::string& toolTip) = 0;

    // Edits. Selection in characters; end -1 means the end of the text. The limit is the most
    // characters the user may type (program-set text is not cut); 0 means no limit.
    virtual void SetSel(int id, int start, int end) = 0;
    virtual void LimitText(int id, int maxChars) = 0;
    virtual int GetLimitText(int id) const = 0;

    // A mark at control id with toolTip as its tool tip (ControlMark.h); ControlMark::None takes
    // it away. The view takes it away itself when the user changes the control's value; text,
    // choices and checks the program sets leave it. It never moves or resizes a control.
    virtual void SetMark(int id, ControlMark mark, const std::string& toolTip) = 0;
    virtual ControlMark GetMark(int id) const = 0;

    virtual void AppendSystemMenuItem(const SystemMenuItem& item) = 0;
    virtual void SetIcon(const IconResource* icon, bool big) = 0;

    // Control ID standing for the dialog window itself in SetText/GetText/Enable.
    static constexpr int kDialogItself = 0;
};

// Makes the view of a dialog; installed once by the program before the first dialog is
// created. Called on the window thread. `window` is the dialog's window, to which the view
// sends the user's actions.
class DialogViewFactory {
public:
    virtual ~DialogViewFactory() = default;
    virtual std::unique_ptr<DialogView> CreateView(const DialogTemplate& dialogTemplate,
                                                   WindowHandle window) = 0;
};

// The factory in use: the installed one, or the headless one when none was installed.
DialogViewFactory& ViewFactory();
// Installs factory (nullptr: back to headless). The factory must outlive every dialog.
void InstallDialogViewFactory(DialogViewFactory* factory);

}  // namespace platform
