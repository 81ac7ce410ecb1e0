/*
 * Carries check-state reads and writes to the dialog's view on the window thread; with no view, a
 * write is dropped and a read yields BST_UNCHECKED.
 */
#include "platform/dialog/CButton.h"

#include "platform/dialog/DialogConstants.h"
#include "platform/dialog/DialogView.h"

using platform::DialogView;

void CButton::SetCheck(int check) {
    const int state = check != 0 ? BST_CHECKED : BST_UNCHECKED;
    RunOnView([&](DialogView& view) { view.SetCheck(m_nID, state); });
}

int CButton::GetCheck() const {
    int state = BST_UNCHECKED;
    RunOnView([&](DialogView& view) { state = view.GetCheck(m_nID); });
    return state;
}
