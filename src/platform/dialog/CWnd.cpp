#include "platform/dialog/CWnd.h"

#include "platform/dialog/CDialog.h"

using platform::DialogView;

void CWnd::Attach(CDialog* dialog, int id) {
    m_pDialog = dialog;
    m_nID = id;
}

platform::WindowHandle CWnd::GetSafeHwnd() const {
    return m_pDialog != nullptr ? m_pDialog->GetWindowHandle() : platform::kNoWindow;
}

bool CWnd::RunOnView(const std::function<void(DialogView&)>& fn) const {
    return m_pDialog != nullptr && m_pDialog->RunOnView(fn);
}

void CWnd::SetWindowText(const std::string& text) {
    RunOnView([&](DialogView& view) { view.SetText(m_nID, text); });
}

std::string CWnd::GetWindowText() const {
    std::string text;
    RunOnView([&](DialogView& view) { text = view.GetText(m_nID); });
    return text;
}

int CWnd::GetWindowTextLength() const {
    // Counts bytes, unlike DDV_MaxChars: a two-byte character adds 2 here and 1 there.
    return static_cast<int>(GetWindowText().size());
}

void CWnd::EnableWindow(bool enable) {
    RunOnView([&](DialogView& view) { view.Enable(m_nID, enable); });
}

bool CWnd::IsWindowEnabled() const {
    bool enabled = false;
    RunOnView([&](DialogView& view) { enabled = view.IsEnabled(m_nID); });
    return enabled;
}

void CWnd::SetFocus() {
    RunOnView([&](DialogView& view) { view.SetFocus(m_nID); });
}

CWnd* CWnd::GetFocus() const {
    int id = 0;
    RunOnView([&](DialogView& view) { id = view.GetFocus(); });
    // 0 covers both a missing view and focus on no control, and gives nullptr.
    return id != 0 ? GetDlgItem(id) : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
    // Needs no window, since the control objects exist from the dialog's construction on.
    return m_pDialog != nullptr ? m_pDialog->FindControl(id) : nullptr;
}

void CWnd::SetIcon(const platform::IconResource* icon, bool big) {
    RunOnView([&](DialogView& view) { view.SetIcon(icon, big); });
}

void CWnd::SetMark(platform::ControlMark mark, const std::string& toolTip) {
    RunOnView([&](DialogView& view) { view.SetMark(m_nID, mark, toolTip); });
}

platform::ControlMark CWnd::GetMark() const {
    platform::ControlMark mark = platform::ControlMark::None;
    RunOnView([&](DialogView& view) { mark = view.GetMark(m_nID); });
    return mark;
}

std::optional<intptr_t> CWnd::SendMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
    // Read once, so the test and the send use the same handle even if another thread destroys the
    // window in between.
    const platform::WindowHandle window = GetSafeHwnd();
    if (window == platform::kNoWindow) return std::nullopt;
    return platform::SendMessage(window, msg, wParam, lParam);
}

bool CWnd::PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
    const platform::WindowHandle window = GetSafeHwnd();
    return window != platform::kNoWindow && platform::PostMessage(window, msg, wParam, lParam);
}
