/*
 * Moves text between a dialog's members and its controls, with the direction taken from the
 * exchange object. DDX_Text leaves its control ID there for the DDV_MaxChars that follows, so that
 * order matters.
 */
#include "platform/dialog/CDataExchange.h"

#include "platform/dialog/CDialog.h"
#include "platform/dialog/CEdit.h"

namespace {

// Characters of a UTF-8 text: bytes that do not continue a sequence.
int CountChars(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        // Continuation bytes look like 10xxxxxx, so the bytes C3 A9 (one accented letter) count as
        // 1.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    control.Attach(pDX->m_pDlgWnd, id);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    pDX->m_idLastControl = id;
    CWnd* control = pDX->m_pDlgWnd->FindControl(id);
    if (control == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        value = control->GetWindowText();
    } else {
        control->SetWindowText(value);
    }
}

void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars) {
    if (pDX->m_bSaveAndValidate) {
        if (CountChars(value) > maxChars) pDX->Fail();
        return;
    }
    // A temporary object suffices, as the limit is set in the view.
    CEdit edit;
    edit.Attach(pDX->m_pDlgWnd, pDX->m_idLastControl);
    edit.LimitText(maxChars);
}
