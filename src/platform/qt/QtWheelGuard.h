#pragma once
// Keeps the mouse wheel from changing a value the user did not pick: a combo box, spin box or
// slider takes the wheel only while it has the keyboard focus. Otherwise the wheel scrolls the
// scroll area the control sits in (the form on a small screen), or does nothing. GUI thread.

#include <QObject>

class QWidget;

namespace platform {

class QtWheelGuard final : public QObject {
public:
    // Guards widget, and the widgets of those kinds inside it, for as long as widget lives.
    static void Guard(QWidget* widget);
    // True for the kinds of control whose value the wheel changes.
    static bool IsValueControl(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace platform
