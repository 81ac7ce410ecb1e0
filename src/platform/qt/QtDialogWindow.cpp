#include "platform/qt/QtDialogWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>

namespace platform {

QtDialogWindow::QtDialogWindow() : m_systemMenu(this) {
    // Alt+Space reaches the program only where the desktop leaves it free.
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { PopupSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

void QtDialogWindow::WatchKeysOf(QWidget* widget) {
    widget->installEventFilter(this);
}

void QtDialogWindow::PopupSystemMenu(const QPoint& globalPos) {
    if (!m_systemMenu.isEmpty()) m_systemMenu.popup(globalPos);
}

bool QtDialogWindow::HandleDialogKey(const QKeyEvent& event) {
    if (m_pListener == nullptr) return false;
    // An open popup (a combo box's list, a menu) owns the keyboard: Enter picks its item and
    // Esc closes it; neither reaches the dialog.
    if (QApplication::activePopupWidget() != nullptr) return false;
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain) return false;
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_pListener->OnEnterKey();
            return true;
        case Qt::Key_Escape:
            m_pListener->OnEscapeKey();
            return true;
        default:
            return false;
    }
}

bool QtDialogWindow::eventFilter(QObject* watched, QEvent* event) {
    // A combo box's open list is a popup window of its own; its keys are its own.
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool inPopup = widget != nullptr && widget->window()->windowType() == Qt::Popup;
    // Before the child sees them: a button would click itself, a combo box would take Enter.
    if (event->type() == QEvent::KeyPress && !inPopup &&
        HandleDialogKey(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void QtDialogWindow::keyPressEvent(QKeyEvent* event) {
    if (HandleDialogKey(*event)) return;
    QDialog::keyPressEvent(event);
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
    // The dialog decides; it hides the window through its view when it ends.
    event->ignore();
    if (m_pListener != nullptr) m_pListener->OnCloseBox();
}

void QtDialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    PopupSystemMenu(event->globalPos());
}

}  // namespace platform
