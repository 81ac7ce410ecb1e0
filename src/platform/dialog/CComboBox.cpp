/*
 * Forwards list operations to the dialog's view under this control's ID. Each result is preset
 * before RunOnView, so the preset (CB_ERR, 0 or empty text) is what the caller gets when there is
 * no view and the lambda never runs.
 */
#include "platform/dialog/CComboBox.h"

#include "platform/dialog/DialogConstants.h"
#include "platform/dialog/DialogView.h"

using platform::DialogView;

int CComboBox::AddString(const std::string& text) {
    int index = CB_ERR;
    RunOnView([&](DialogView& view) { index = view.AddString(m_nID, text); });
    return index;
}

int CComboBox::SetCurSel(int index) {
    int result = CB_ERR;
    // The count check and the selection run as one step on the window thread, so an item
    // added meanwhile cannot slip between them.
    RunOnView([&](DialogView& view) {
        // With 3 items, index 2 is selected and returned; 3 or -5 is passed on as -1, which clears
        // the selection, and the caller gets CB_ERR.
        const bool valid = index >= 0 && index < view.GetCount(m_nID);
        view.SetCurSel(m_nID, valid ? index : -1);
        result = valid ? index : CB_ERR;
    });
    return result;
}

int CComboBox::GetCurSel() const {
    int index = CB_ERR;
    RunOnView([&](DialogView& view) { index = view.GetCurSel(m_nID); });
    return index;
}

int CComboBox::GetCount() const {
    // 0 also stands for a missing view, so it does not prove that the box exists and is empty.
    int count = 0;
    RunOnView([&](DialogView& view) { count = view.GetCount(m_nID); });
    return count;
}

int CComboBox::InsertString(int index, const std::string& text) {
    int result = CB_ERR;
    RunOnView([&](DialogView& view) { result = view.InsertString(m_nID, index, text); });
    return result;
}

int CComboBox::DeleteString(int index) {
    int result = CB_ERR;
    RunOnView([&](DialogView& view) { result = view.DeleteString(m_nID, index); });
    return result;
}

void CComboBox::SetItemToolTip(int index, const std::string& toolTip) {
    RunOnView([&](DialogView& view) { view.SetItemToolTip(m_nID, index, toolTip); });
}

std::string CComboBox::GetLBText(int index) const {
    std::string text;
    RunOnView([&](DialogView& view) { text = view.GetLBText(m_nID, index); });
    return text;
}
