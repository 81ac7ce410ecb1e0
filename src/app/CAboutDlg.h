#pragma once
// The About box (dialog template 100), opened from the main dialog's system menu. Its texts
// follow the main dialog's language (g_bChinese), like every other text of the window.

#include "platform/dialog/CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    const MessageMap& GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
};
