/*
 * Keeps at most one coloured frame per marked control, held in a map keyed by the control's
 * pointer. Setting a mark creates the frame on first use and afterwards only recolours it; setting
 * None deletes frame and entry. The frame is a sibling of its control, so both share one parent's
 * coordinates. Tool tip requests are caught by an event filter that looks the control up in the
 * same map.
 */
#include "platform/qt/QtControlMarks.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>

namespace platform {

namespace {

QColor ColourOf(ControlMark mark) {
    switch (mark) {
        case ControlMark::Fault:
            return QColor(0xd3, 0x2f, 0x2f);  // red
        case ControlMark::Doubt:
            return QColor(0xe6, 0x8a, 0x00);  // amber
        case ControlMark::Done:
        case ControlMark::None:
            break;
    }
    return QColor(0x3a, 0x8f, 0x3e);  // green
}

// Draws a mark over its control's edge; the pointer goes through it to the control.
class MarkFrame final : public QWidget {
public:
    MarkFrame(QWidget* control, ControlMark mark) : QWidget(control->parentWidget()), m_mark(mark) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // The geometry is copied once, here, so the control must already have its place and size.
        setGeometry(control->geometry());
        raise();
        show();
    }
    void SetMark(ControlMark mark) {
        m_mark = mark;
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        const QColor colour = ColourOf(m_mark);
        const bool standsOut = m_mark != ControlMark::Done;
        const int pen = standsOut ? 2 : 1;
        painter.setPen(QPen(colour, pen));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so half the pen is taken off each side to keep it
        // inside the widget: a pen of 2 on a width of 100 runs from 1 to 99 and covers the outer
        // two pixels.
        const qreal half = pen / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
        if (!standsOut) return;
        // A flag in the top right corner: a problem is seen before it is read.
        const int flag = std::min(8, height() / 2);
        // At width 100 and height 12 the flag is 6, giving the triangle (94,0), (100,0), (100,6).
        const QPointF corner[] = {QPointF(width() - flag, 0), QPointF(width(), 0),
                                  QPointF(width(), flag)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(corner, 3);
    }

private:
    ControlMark m_mark;
};

}  // namespace

QtControlMarks::~QtControlMarks() {
    // The frame pointer is null if the parent widget has already destroyed the frame, and deleting
    // null does nothing.
    for (auto& [control, mark] : m_marks) delete mark.frame.data();
}

void QtControlMarks::Set(QWidget* control, ControlMark mark, const QString& toolTip) {
    if (control == nullptr) return;
    const auto it = m_marks.find(control);
    if (mark == ControlMark::None) {
        if (it == m_marks.end()) return;
        delete it->second.frame.data();
        m_marks.erase(it);
        return;
    }
    Mark& entry = m_marks[control];
    entry.mark = mark;
    entry.toolTip = toolTip;
    // Only MarkFrame objects are stored here, which makes the static cast valid; null means a new
    // entry or a frame already gone.
    if (auto* frame = static_cast<MarkFrame*>(entry.frame.data())) {
        frame->SetMark(mark);
    } else {
        entry.frame = new MarkFrame(control, mark);
        // A control destroyed before its mark takes the mark with it.
        connect(control, &QObject::destroyed, this, [this, control] { m_marks.erase(control); });
        control->installEventFilter(this);
    }
}

ControlMark QtControlMarks::Get(const QWidget* control) const {
    const auto it = m_marks.find(control);
    return it != m_marks.end() ? it->second.mark : ControlMark::None;
}

QWidget* QtControlMarks::FrameOf(const QWidget* control) const {
    const auto it = m_marks.find(control);
    return it != m_marks.end() ? it->second.frame.data() : nullptr;
}

bool QtControlMarks::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    const auto it = m_marks.find(static_cast<QWidget*>(watched));
    // The filter stays installed after a mark is removed, so an unmarked control falls back to its
    // own tool tip here.
    if (it == m_marks.end()) return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), it->second.toolTip, static_cast<QWidget*>(watched));
    // Consuming the event keeps the control's own tool tip from replacing the mark's text.
    return true;
}

}  // namespace platform
