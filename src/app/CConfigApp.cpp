#include "app/CConfigApp.h"

#include <memory>

#include "app/CConfigDlg.h"

bool CConfigApp::InitInstance() {
    auto dialog = m_serialDriver ? std::make_unique<CConfigDlg>(m_serialDriver)
                                 : std::make_unique<CConfigDlg>();
    dialog->SetLangIdOverride(m_langIdOverride);
    dialog->SetPortListSource(m_pPortSource);
    dialog->SetObserver(m_pObserver);
    dialog->DoModal();
    // Destroying the dialog closes the port and waits for any job still running.
    dialog.reset();
    return false;
}
