#pragma once
// Data exchange between a dialog's members and its controls, run by CDialog::UpdateData
// through the dialog's DoDataExchange. In the load direction (m_bSaveAndValidate false)
// values go into the controls; in the save direction they are read back and validated.

#include <string>

class CDialog;
class CWnd;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    // Marks the exchange as failed (a validation refused a value); UpdateData returns false.
    void Fail() { m_bFailed = true; }
    bool Failed() const { return m_bFailed; }

    CDialog* const m_pDlgWnd;
    const bool m_bSaveAndValidate;
    // The control of the last DDX_Text, which a following DDV_ applies to.
    int m_idLastControl = 0;

private:
    bool m_bFailed = false;
};

// Binds control to control id of the dialog (in both directions).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Load: sets control id's text to value. Save: reads it into value.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// Load: limits the input of the last DDX_Text control to maxChars characters. Save: fails the
// exchange when value has more than maxChars characters.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars);
