// The status log pane and the state of the command buttons.

#include <string>

#include "app/CConfigDlg.h"
#include "texts/Texts.h"

namespace {

// The pane's selection counts characters, the log's limit counts UTF-8 bytes.
int CountCharacters(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
    }
    return count;
}

constexpr int kBusyButtons[] = {IDOK, IDC_BUTTON_CLEAR, IDC_BUTTON_LOAD, IDCANCEL,
                                IDC_BUTTON_FACTORY};

}  // namespace

void CConfigDlg::AddLog(const std::string& text) {
    // A job never waits for the window thread to show its line: the line is queued and shown
    // there in order, before anything the job asks of the window thread after it.
    if (UnitSession::OnJobThread() && GetSafeHwnd() != platform::kNoWindow) {
        bool posted = false;  // a message for the lines queued before is still on its way
        {
            std::lock_guard lock(m_queuedLogMutex);
            posted = !m_queuedLog.empty();
            m_queuedLog.push_back(text);
        }
        // That message shows this line too: one wake of the window thread for lines logged in
        // a row. A window gone meanwhile shows nothing more; the lines are shown here then.
        if (posted && platform::IsWindow(GetSafeHwnd())) return;
        if (PostMessage(WM_LOG_LINES)) return;
        // Nobody will show it: shown at once with whatever else was queued.
        return AppendLogLines({});
    }
    AppendLogLines({text});
}

intptr_t CConfigDlg::OnLogLines(uintptr_t /*wParam*/, intptr_t /*lParam*/) {
    AppendLogLines({});
    return 0;
}

void CConfigDlg::AppendLogLines(std::vector<std::string> lines) {
    // The log restarts with the new text alone once it reaches the limit.
    auto appendToLog = [this](const std::string& text) {
        std::lock_guard lock(m_logMutex);
        m_strLog += text;
        if (m_strLog.size() >= kLogLimitBytes) m_strLog = text;
        return m_strLog;
    };
    auto notify = [this](const std::string& text) {
        if (DialogObserver* observer = m_pObserver.load()) observer->OnLogAdded(text);
    };
    // Lines that jobs logged earlier and the window thread has not shown yet come first.
    auto withQueued = [this, &lines] {
        std::vector<std::string> all;
        {
            std::lock_guard lock(m_queuedLogMutex);
            all.swap(m_queuedLog);
        }
        all.insert(all.end(), std::make_move_iterator(lines.begin()),
                   std::make_move_iterator(lines.end()));
        return all;
    };
    // Appending, the limit check and the copy into the pane run as one step on the window
    // thread, so callers on the window thread and on job threads never interleave.
    auto append = [&] {
        const std::vector<std::string> all = withQueued();
        if (all.empty()) return;
        std::string shown;
        for (const std::string& text : all) {
            shown = appendToLog(text);
            notify(text);
        }
        m_editLog.SetWindowText(shown);
        SendMessage(platform::WM_SHOWWINDOW, 0, 0);
    };
    if (GetSafeHwnd() == platform::kNoWindow || !InvokeOnWindowThread(append)) {
        for (const std::string& text : withQueued()) {
            appendToLog(text);
            notify(text);
        }
    }
}

std::string CConfigDlg::LogText() const {
    std::lock_guard lock(m_logMutex);
    return m_strLog;
}

void CConfigDlg::OnShowWindow(bool show, uint32_t status) {
    CDialog::OnShowWindow(show, status);
    const int length = CountCharacters(m_editLog.GetWindowText());
    m_editLog.SetSel(length, -1);
    m_editLog.SetFocus();
}

void CConfigDlg::OnClear() {
    {
        std::lock_guard lock(m_logMutex);
        m_strLog.clear();
    }
    m_editLog.SetWindowText("");
}

void CConfigDlg::SetBusy(bool busy) {
    for (const int id : kBusyButtons) {
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(!busy);
    }
}

void CConfigDlg::UpdateOpenButton() {
    // A port awaited after it went away is still the user's to close.
    const bool open = m_Serial.IsOpen() || m_pPortReturn->Following();
    const TextPair& caption = open ? txt::kCloseCom : txt::kOpenCom;
    if (CWnd* button = GetDlgItem(IDC_BUTTON_OPEN)) button->SetWindowText(caption.Pick());
}

void CConfigDlg::OnHexSms() {
    m_checkEncodeHex.EnableWindow(m_checkHexSms.GetCheck() != 0);
}
