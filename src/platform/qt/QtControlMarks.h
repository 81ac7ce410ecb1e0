#pragma once
// The marks of a Qt dialog view's controls (platform/dialog/ControlMark.h): a frame drawn over
// each marked control's own edge by a widget of its own just above it, so the control neither
// moves nor changes its size, and the mark's text as the control's tool tip. A mark that stands
// out has a thicker frame and a corner flag as well. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>

#include "platform/dialog/ControlMark.h"

class QWidget;

namespace platform {

class QtControlMarks final : public QObject {
public:
    QtControlMarks() = default;
    ~QtControlMarks() override;
    QtControlMarks(const QtControlMarks&) = delete;
    QtControlMarks& operator=(const QtControlMarks&) = delete;

    // Marks control (ControlMark::None takes its mark away).
    void Set(QWidget* control, ControlMark mark, const QString& toolTip);
    ControlMark Get(const QWidget* control) const;
    // The widget that draws control's mark; nullptr without one (tests).
    QWidget* FrameOf(const QWidget* control) const;

protected:
    // Shows a marked control's tool tip.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Mark {
        ControlMark mark = ControlMark::None;
        QString toolTip;
        QPointer<QWidget> frame;
    };
    std::map<const QWidget*, Mark> m_marks;
};

}  // namespace platform
