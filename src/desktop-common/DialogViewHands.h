#pragma once
// What a user's hands read on a dialog's view (texts, states, a combo box's items and choice)
// the same way on every toolkit; the actions (typing, choosing, clicking) are the toolkit's.
// Window thread only.

#include "platform/dialog/DialogView.h"
#include "profile/FormFilling.h"

namespace desktop {

class DialogViewHands : public profile::FormHands {
public:
    explicit DialogViewHands(const platform::DialogView& view) : m_view(view) {}

    std::string Text(int id) const override;
    bool IsEnabled(int id) const override;
    int Check(int id) const override;
    std::vector<std::string> Items(int id) const override;
    int CurSel(int id) const override;

private:
    const platform::DialogView& m_view;
};

}  // namespace desktop
