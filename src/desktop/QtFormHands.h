#pragma once
// A user's hands on the widgets of a dialog's Qt view: typing into an edit is select-all and
// insert (the edit's limit applies as to typing), picking an item activates it as a click in
// the list does, clicking a check box is a click (a disabled control takes none). The dialog
// gets the same messages as from a real user. GUI thread only.

#include "desktop-common/DialogViewHands.h"
#include "platform/qt/QtDialogView.h"

namespace desktop {

class QtFormHands final : public DialogViewHands {
public:
    explicit QtFormHands(platform::QtDialogView& view) : DialogViewHands(view), m_view(view) {}

    bool Retype(int id, const std::string& text) override;
    bool SelectItem(int id, int index) override;
    bool Click(int id) override;

private:
    platform::QtDialogView& m_view;
};

}  // namespace desktop
