#pragma once
// The view of a dialog on Win32: a real dialog window made by the system's dialog manager
// from the template in memory (dialog units of the template's font, tab order, default
// button), with the system's own controls. Window thread only, like every DialogView.
//
// The user's actions reach the dialog's window as the DialogView contract lists them: clicks,
// combo choices (once the list has closed on a choice), Enter (the dialog manager's default
// button), Esc, the close box. Before the dialog manager sees a message the view applies its
// own rules: the keys of an open list stay with the list (Esc closes the list, never the
// program), and the wheel turns a combo box only when that box has the focus. A combo box's
// item tool tips show over the box for the item chosen in it (a port's full name, say).
//
// Placed on a screen too small for it, the window shrinks and its form scrolls
// (Win32FormFit): the wheel over the form scrolls it (over a box with the focus it turns the
// box), and a control that gets the focus from the keyboard is scrolled into view.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/DialogView.h"
#include "platform/dialog/WindowFit.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32WindowSystem.h"

namespace platform {

class Win32ComboToolTips;
class Win32ControlMarks;
class Win32FormFit;

class Win32DialogView final : public DialogView, private Win32MessageFilter {
public:
    Win32DialogView(const DialogTemplate& dialogTemplate, WindowHandle window,
                    Win32WindowSystem& windowSystem);
    ~Win32DialogView() override;
    Win32DialogView(const Win32DialogView&) = delete;
    Win32DialogView& operator=(const Win32DialogView&) = delete;

    void Show() override;
    void Close() override;
    bool IsVisible() const override;
    bool HasControl(int id) const override;
    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) const override;
    void Enable(int id, bool enable) override;
    bool IsEnabled(int id) const override;
    void SetFocus(int id) override;
    int GetFocus() const override;
    void SetCheck(int id, int state) override;
    int GetCheck(int id) const override;
    int AddString(int id, const std::string& text) override;
    void SetCurSel(int id, int index) override;
    int GetCurSel(int id) const override;
    int GetCount(int id) const override;
    std::string GetLBText(int id, int index) const override;
    int InsertString(int id, int index, const std::string& text) override;
    int DeleteString(int id, int index) override;
    void SetItemToolTip(int id, int index, const std::string& toolTip) override;
    void SetSel(int id, int start, int end) override;
    void LimitText(int id, int maxChars) override;
    int GetLimitText(int id) const override;
    void SetMark(int id, ControlMark mark, const std::string& toolTip) override;
    ControlMark GetMark(int id) const override;
    void AppendSystemMenuItem(const SystemMenuItem& item) override;
    void SetIcon(const IconResource* icon, bool big) override;

    // The dialog window (for the program and tests).
    HWND Handle() const { return m_hwnd; }
    // Sizes and places the window on its monitor's work area (workArea stands in for it in
    // tests): where it was (wanted: the frame's top-left corner) when that is on a monitor,
    // else centred; shrunk, with its form scrolling, where the template's size does not fit.
    void FitOnScreen(std::optional<FitPoint> wanted,
                     std::optional<FitRect> workArea = std::nullopt);
    // How far the form is scrolled (tests).
    FitPoint ScrollPosition() const;

private:
    struct Control {
        const ControlTemplate* tmpl = nullptr;
        HWND hwnd = nullptr;
        int limit = 0;
        bool selectionValid = true;  // combo boxes: false once the user typed into the field
        bool choicePending = false;  // combo boxes: an item was chosen in the open list
    };

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, UINT code);
    // The user changed the value of control: its mark goes.
    void OnUserChange(const Control& control);
    void OnComboNotice(Control& control, UINT code);
    void SetTextOf(int id, const std::string& text);
    void FillControls();

    HWND FilteredWindow() const override { return m_hwnd; }
    bool PreTranslate(MSG& message) override;
    // The combo box that window belongs to (the box itself or its edit field), or nullptr.
    Control* ComboOf(HWND window);
    bool FocusIsIn(const Control& control) const;
    // The wheel over the dialog; true when it is handled here.
    bool OnWheel(const MSG& message);

    Control* Find(int id);
    const Control* Find(int id) const;
    const Control* Combo(int id) const;
    HWND Target(int id) const;  // the control's window, or the dialog's for kDialogItself
    // Sends a user action to the dialog's window; the handler may destroy this view, so
    // nothing of it is used afterwards.
    void Deliver(uint32_t msg, uintptr_t wParam) const;

    const DialogTemplate& m_template;
    const WindowHandle m_window;
    Win32WindowSystem& m_windowSystem;
    HWND m_hwnd = nullptr;
    HWND m_owner = nullptr;  // disabled while this dialog shows modally over it
    bool m_ownerDisabled = false;
    std::vector<Control> m_controls;  // template order
    std::vector<HICON> m_icons;       // made here, destroyed with the view
    std::unique_ptr<Win32ComboToolTips> m_pToolTips;
    std::unique_ptr<Win32ControlMarks> m_pMarks;
    // The program is setting a control's text: the change notices that follow are not the
    // user's, and leave the control's mark.
    bool m_bSettingText = false;
    std::unique_ptr<Win32FormFit> m_pFit;
};

}  // namespace platform
