/*
 * Passes selection and input-limit calls to the dialog's view; GetLimitText gives 0 without one.
 */
#include "platform/dialog/CEdit.h"

#include "platform/dialog/DialogView.h"

using platform::DialogView;

void CEdit::SetSel(int start, int end) {
    RunOnView([&](DialogView& view) { view.SetSel(m_nID, start, end); });
}

void CEdit::LimitText(int maxChars) {
    // A negative limit becomes 0, which means no limit.
    RunOnView([&](DialogView& view) { view.LimitText(m_nID, maxChars < 0 ? 0 : maxChars); });
}

int CEdit::GetLimitText() const {
    int limit = 0;
    RunOnView([&](DialogView& view) { limit = view.GetLimitText(m_nID); });
    return limit;
}
