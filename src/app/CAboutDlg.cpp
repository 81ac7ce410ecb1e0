/*
 * Shows a modal box built from a dialog template, replacing the template's texts with English ones
 * during initialisation when the program is not running in Chinese.
 */
#include "app/CAboutDlg.h"

#include "texts/Texts.h"
#include "res/ResourceIds.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() {
    // Destroyed here, while this class's overrides still apply; during the base destructor,
    // virtual calls no longer reach them.
    DestroyWindow();
}

const MessageMap& CAboutDlg::GetMessageMap() const {
    static const MessageMap map;
    return map;
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

bool CAboutDlg::OnInitDialog() {
    const bool result = CDialog::OnInitDialog();
    // The template holds the Chinese texts.
    if (!g_bChinese) {
        SetWindowText(txt::kAboutCaption.english);
        for (const auto& label : txt::kAboutEnglishLabels) {
            // An id with no control in the template is skipped.
            if (CWnd* control = GetDlgItem(label.id)) control->SetWindowText(label.english);
        }
    }
    return result;
}
