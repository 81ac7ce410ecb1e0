#pragma once
// A window of a dialog: the dialog itself or one of its controls, named by the dialog and the
// control ID. Every operation may be called from any thread: it is carried to the window
// thread and the caller waits until it is done (on the window thread it runs at once). Once
// the dialog's window is gone (not yet created, or destroyed) operations do nothing and
// readers return the neutral value (empty text, false, 0, CB_ERR).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Window.h"
#include "platform/dialog/ControlMark.h"
#include "platform/dialog/DialogTemplate.h"

namespace platform {
class DialogView;
}

class CDialog;

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Binds this object to control id of dialog (what DDX_Control does).
    void Attach(CDialog* dialog, int id);
    bool IsAttached() const { return m_pDialog != nullptr; }
    // 0 for the dialog itself.
    int GetDlgCtrlID() const { return m_nID; }
    // The dialog's window; kNoWindow while it does not exist.
    platform::WindowHandle GetSafeHwnd() const;

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    // In bytes of the UTF-8 text.
    int GetWindowTextLength() const;
    void EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    void SetFocus();
    // The control that has the keyboard focus in this window's dialog, or nullptr.
    CWnd* GetFocus() const;
    // The control id of this window's dialog, or nullptr when the template has none.
    CWnd* GetDlgItem(int id) const;
    void SetIcon(const platform::IconResource* icon, bool big);
    // A mark at this control with its tool tip (platform/dialog/ControlMark.h); None removes it.
    void SetMark(platform::ControlMark mark, const std::string& toolTip = {});
    platform::ControlMark GetMark() const;

    // Sends a message to the dialog's window and waits for its result; nothing when the window
    // does not exist or went away meanwhile.
    std::optional<intptr_t> SendMessage(uint32_t msg, uintptr_t wParam = 0,
                                        intptr_t lParam = 0) const;
    bool PostMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) const;

protected:
    // Runs fn with the dialog's view on the window thread; false when there is no view.
    bool RunOnView(const std::function<void(platform::DialogView&)>& fn) const;

    CDialog* m_pDialog = nullptr;
    int m_nID = 0;
};
