#pragma once
// A user's hands on the controls of a dialog's Win32 view: typing into an edit (or a combo
// box's field) replaces its whole text as typing over a selection does (the edit's limit
// applies), choosing an item sends the choice the dialog gets from the list, clicking a button
// or check box is a click (a grey control takes none). The dialog gets the same messages as
// from a real user. Window thread only.

#include "desktop-common/DialogViewHands.h"
#include "platform/win32/Win32DialogView.h"

namespace desktop {

class Win32FormHands final : public DialogViewHands {
public:
    explicit Win32FormHands(platform::Win32DialogView& view)
        : DialogViewHands(view), m_dialog(view.Handle()) {}

    bool Retype(int id, const std::string& text) override;
    bool SelectItem(int id, int index) override;
    bool Click(int id) override;

private:
    // The control's window when it takes the user's hands (it is enabled), else nullptr.
    HWND Enabled(int id) const;

    const HWND m_dialog;
};

}  // namespace desktop
