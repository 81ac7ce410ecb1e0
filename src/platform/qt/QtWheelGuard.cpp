#include "platform/qt/QtWheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QVariant>
#include <QWheelEvent>

namespace platform {

namespace {

constexpr char kGuardedProperty[] = "quenloWheelGuarded";

// The scroll area that widget is inside, if any.
QAbstractScrollArea* EnclosingScrollArea(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
    }
    return nullptr;
}

}  // namespace

bool QtWheelGuard::IsValueControl(const QWidget* widget) {
    // A scroll bar is a slider, but scrolling is what its wheel is for.
    if (qobject_cast<const QScrollBar*>(widget) != nullptr) return false;
    return qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr;
}

void QtWheelGuard::Guard(QWidget* widget) {
    QList<QWidget*> controls = widget->findChildren<QWidget*>();
    controls.prepend(widget);
    for (QWidget* control : controls) {
        // Guarded once, however often asked.
        if (!IsValueControl(control) || control->property(kGuardedProperty).toBool()) continue;
        control->setProperty(kGuardedProperty, true);
        // The wheel alone never gives the focus (and with it the value) to the control.
        if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(new QtWheelGuard(control));
    }
}

bool QtWheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    auto* control = qobject_cast<QWidget*>(watched);
    if (control == nullptr || control->hasFocus()) return false;
    // Handed to the form's scroll area as if the pointer were over the form itself.
    if (QAbstractScrollArea* area = EnclosingScrollArea(control)) {
        QCoreApplication::sendEvent(area->viewport(), event);
    }
    return true;
}

}  // namespace platform
