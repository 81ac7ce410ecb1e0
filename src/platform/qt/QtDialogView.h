#pragma once
// The view of a dialog on Qt Widgets: a QtDialogWindow holding one widget per control of the
// template, placed by dialog units of the template's font, in template order as tab order.
// GUI thread only, like every DialogView; the dialog framework carries other threads' calls.
//
// The user's actions are sent to the dialog's window at once (the window thread is the GUI
// thread): clicks, combo list choices, Enter, Esc and the close box. System-menu entries are
// posted, since the About box they open runs modally.

#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/DialogView.h"
#include "platform/qt/QtControlMarks.h"
#include "platform/qt/QtDialogUnits.h"
#include "platform/qt/QtDialogWindow.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace platform {

class QtDialogView final : public DialogView, private QtDialogWindow::Listener {
public:
    QtDialogView(const DialogTemplate& dialogTemplate, WindowHandle window);
    ~QtDialogView() override;
    QtDialogView(const QtDialogView&) = delete;
    QtDialogView& operator=(const QtDialogView&) = delete;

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

    // For the program and tests (GUI thread).
    QtDialogWindow* Window() const { return m_pWindow.data(); }
    // The widget the controls sit on, at the template's size, inside the window's scroll area.
    QWidget* Form() const { return m_pForm; }
    // The widget of control id (the first with that id), nullptr when there is none.
    QWidget* Widget(int id) const;
    const QtDialogUnits& Units() const { return m_units; }
    // The widget that draws control id's mark; nullptr without one.
    QWidget* MarkFrame(int id) const { return m_marks.FrameOf(Widget(id)); }

private:
    struct Control {
        const ControlTemplate* tmpl = nullptr;
        QWidget* widget = nullptr;   // child of the window
        int limit = 0;               // characters the user may type; 0: no limit
        QString acceptedText;        // single-line edits: the text before the user's last edit
        bool selectionValid = true;  // combo boxes: false once the user typed into the field
        std::string labelText;       // statics: the text as set, accelerator marks included
    };

    void BuildFormArea(QSize size);
    void BuildControls();
    void ConnectControl(Control& control);
    void ConnectLineEdit(Control& control, QLineEdit* edit);
    void SetTabOrder();
    Control* Find(int id);
    const Control* Find(int id) const;
    QComboBox* Combo(int id) const;
    QLineEdit* LineEdit(int id) const;
    QPlainTextEdit* TextEdit(int id) const;
    // Cuts what the user just typed into control's edit so that it keeps its limit.
    void EnforceLimit(Control& control, QLineEdit* edit);
    void ShowCurrentToolTip(QComboBox* combo) const;
    // Runs change on combo's items, then puts back the edit field's text and cursor if the
    // change moved them (Qt shows another item's text when the current one is removed).
    template <typename Change>
    void KeepEditField(Control& control, QComboBox* combo, Change change);
    // Sends (or posts) a user action to the dialog's window.
    void Deliver(uint32_t msg, uintptr_t wParam, bool post = false);
    void DeliverCommand(int id, uint32_t code);

    void OnEnterKey() override;
    void OnEscapeKey() override;
    void OnCloseBox() override;

    const DialogTemplate& m_template;
    const WindowHandle m_window;
    QtDialogUnits m_units;
    QPointer<QtDialogWindow> m_pWindow;
    QWidget* m_pForm = nullptr;  // owned by the window's scroll area
    QtControlMarks m_marks;  // before m_connections: its frames go before the controls' window
    std::unique_ptr<QObject> m_connections;  // context of every connection to this view
    std::vector<Control> m_controls;         // template order
    // User actions being handled right now; shared, since a handler may destroy this view.
    std::shared_ptr<int> m_pDelivering = std::make_shared<int>(0);
};

}  // namespace platform
