#include "desktop/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace desktop {

namespace {

// Before the window is shown its frame is unknown; a common title bar and border.
constexpr QMargins kUsualFrame(1, 30, 1, 1);

int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

QMargins FrameOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                           frame.right() - inside.right(), frame.bottom() - inside.bottom());
    if (!window->isVisible() || margins.isNull()) return kUsualFrame;
    return margins;
}

QRect AvailableArea(std::optional<QPoint> wanted) {
    QScreen* screen = wanted ? QGuiApplication::screenAt(*wanted) : nullptr;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

Placement FitOnScreen(QSize formSize, QMargins frame, QRect available,
                      std::optional<QPoint> wanted, int scrollBar) {
    const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    QSize client = formSize.boundedTo(room);
    // A form that scrolls one way gets its scroll bar beside it, where there is room, so that
    // it does not have to scroll the other way too.
    if (client.height() < formSize.height())
        client.setWidth(std::min(formSize.width() + scrollBar, room.width()));
    if (client.width() < formSize.width())
        client.setHeight(std::min(formSize.height() + scrollBar, room.height()));
    const QSize outer = client.grownBy(frame);
    QPoint pos = wanted.value_or(available.center() - QPoint(outer.width() / 2, outer.height() / 2));
    // Fully on the free area; where it cannot be, its top-left corner (the title bar) wins.
    pos.setX(Clamp(pos.x(), available.left(), available.left() + available.width() - outer.width()));
    pos.setY(Clamp(pos.y(), available.top(), available.top() + available.height() - outer.height()));
    return {client, pos};
}

void PlaceWindow(QWidget* window, QSize formSize, std::optional<QPoint> wanted,
                 std::optional<QRect> available) {
    const QRect area = available.value_or(AvailableArea(wanted));
    if (area.isEmpty()) return;
    const int scrollBar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const Placement placement = FitOnScreen(formSize, FrameOf(window), area, wanted, scrollBar);
    window->setFixedSize(placement.clientSize);
    // A window's move() places its frame.
    window->move(placement.framePos);
}

}  // namespace desktop
