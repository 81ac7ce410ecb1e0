#pragma once
// The view of a dialog without a screen: every control's state kept in memory, and the user's
// actions (click, typing, choosing an item, Enter, Esc, the close box, the system menu) offered
// as operations, for tests and the command line. Window thread only, like every DialogView;
// HeadlessDialogUser carries calls from other threads.

#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/DialogView.h"

namespace platform {

class HeadlessDialogView : public DialogView {
public:
    HeadlessDialogView(const DialogTemplate& dialogTemplate, WindowHandle window);

    void Show() override { m_bVisible = true; }
    void Close() override { m_bVisible = false; }
    bool IsVisible() const override { return m_bVisible; }
    bool HasControl(int id) const override;
    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) const override;
    void Enable(int id, bool enable) override;
    bool IsEnabled(int id) const override;
    void SetFocus(int id) override;
    int GetFocus() const override { return m_nFocusId; }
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

    // The user's actions; each returns false when the control refused it (missing, disabled,
    // of the wrong kind, read-only) and otherwise sends the resulting message to the dialog,
    // returning after its handler; with post true the message is queued instead (for actions
    // whose handler runs a modal dialog).
    // Click: buttons and check boxes (an auto check box toggles first).
    bool Click(int id, bool post = false);
    // Types text at the caret, replacing the selection, as far as the input limit lets it
    // (the rest is refused, as the keyboard's beep does); edits and combo boxes. Returns
    // false when nothing at all could be typed.
    bool Type(int id, const std::string& text);
    // Chooses item index of a combo box from its list.
    bool SelectItem(int id, int index, bool post = false);
    bool PressEnter(bool post = false);
    bool PressEsc(bool post = false);
    bool ClickCloseBox(bool post = false);
    // Chooses an entry of the system menu by its command ID.
    bool ChooseSystemMenuItem(uint32_t command, bool post = false);

    // Readers beyond DialogView's.
    std::pair<int, int> GetSel(int id) const;  // characters; end already resolved
    std::vector<std::string> Items(int id) const;
    // The tool tip of a combo box's item; empty when it has none.
    std::string ItemToolTip(int id, int index) const;
    // The tool tip of a control's mark; empty without a mark.
    std::string MarkToolTip(int id) const;
    const std::vector<SystemMenuItem>& SystemMenu() const { return m_systemMenu; }
    const IconResource* Icon(bool big) const { return big ? m_pBigIcon : m_pSmallIcon; }
    const DialogTemplate& Template() const { return m_template; }

private:
    struct Control {
        const ControlTemplate* tmpl = nullptr;
        std::string text;
        bool enabled = true;
        int check = 0;
        std::vector<std::string> items;
        std::vector<std::string> tips;  // the items' tool tips, as far as any was set
        int curSel = -1;
        int limit = 0;
        int selStart = 0, selEnd = 0;
        ControlMark mark = ControlMark::None;
        std::string markTip;
    };

    // The user changed c's value: its mark goes.
    static void DropMark(Control& c);

    Control* Find(int id);
    const Control* Find(int id) const;
    bool IsKind(const Control* c, ControlKind kind) const;
    bool Clickable(int id) const;
    void Deliver(uint32_t msg, uintptr_t wParam, bool post);

    const DialogTemplate& m_template;
    const WindowHandle m_window;
    std::string m_caption;
    std::vector<Control> m_controls;  // template order
    bool m_bVisible = false;
    int m_nFocusId = 0;
    std::vector<SystemMenuItem> m_systemMenu;
    const IconResource* m_pBigIcon = nullptr;
    const IconResource* m_pSmallIcon = nullptr;
};

}  // namespace platform
