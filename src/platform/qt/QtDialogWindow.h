#pragma once
// The top-level widget of a dialog view. Qt's own dialog behaviour (Enter pressing the default
// button, Esc rejecting, the close box hiding) is replaced: the window only reports those keys
// and the close box to its listener, which turns them into the dialog's commands, and it never
// hides itself. The system menu that Linux window managers do not let a program extend is
// offered as the window's context menu (right click) and on Alt+Space.

#include <QDialog>
#include <QMenu>

namespace platform {

class QtDialogWindow final : public QDialog {
public:
    // Told on the GUI thread; may be cleared (nullptr) when the view goes away first.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnEnterKey() = 0;
        virtual void OnEscapeKey() = 0;
        virtual void OnCloseBox() = 0;
    };

    QtDialogWindow();

    void SetListener(Listener* listener) { m_pListener = listener; }
    // Catches Enter and Esc in widget before it handles them (call for every child widget).
    void WatchKeysOf(QWidget* widget);
    // The window's system menu entries; shown only when it has any.
    QMenu& SystemMenu() { return m_systemMenu; }
    // Opens the system menu at globalPos without waiting for the choice.
    void PopupSystemMenu(const QPoint& globalPos);

    void accept() override {}
    void reject() override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // True when the key was Enter or Esc and went to the listener.
    bool HandleDialogKey(const QKeyEvent& event);

    Listener* m_pListener = nullptr;
    QMenu m_systemMenu;
};

}  // namespace platform
