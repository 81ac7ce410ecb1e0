/*
 * Sizes and positions Qt windows against the free area of a screen. PlaceWindow collects the area,
 * the frame's margins and the scroll bar's width from Qt, leaves the arithmetic to
 * platform::FitOnScreen and applies the placement it returns; CentreOnScreen does a simpler
 * calculation of its own. Both set the size before they move the window.
 */
#include "desktop/ScreenFit.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "platform/dialog/WindowFit.h"

namespace desktop {

namespace {

// Room for the frame around a window and a panel beside it.
constexpr QSize kScreenMargin(40, 80);

// Before the window is shown its frame is unknown; a common title bar and border.
constexpr QMargins kUsualFrame(1, 30, 1, 1);

QMargins FrameOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                           frame.right() - inside.right(), frame.bottom() - inside.bottom());
    // A window not yet shown, or one whose frame and content coincide, gives no usable margins, so
    // the estimate stands in for them.
    if (!window->isVisible() || margins.isNull()) return kUsualFrame;
    return margins;
}

QRect AvailableArea(std::optional<QPoint> wanted) {
    QScreen* screen = wanted ? QGuiApplication::screenAt(*wanted) : nullptr;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

void PlaceWindow(QWidget* window, QSize formSize, std::optional<QPoint> wanted,
                 std::optional<QRect> available) {
    // value_or's argument is evaluated first, so the screens are queried even when available is
    // given. An empty area, as when there is no screen, leaves the window untouched.
    const QRect area = available.value_or(AvailableArea(wanted));
    if (area.isEmpty()) return;
    const int scrollBar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QMargins frame = FrameOf(window);
    std::optional<platform::FitPoint> wantedPoint;
    if (wanted) wantedPoint = platform::FitPoint{wanted->x(), wanted->y()};
    const platform::Placement placement = platform::FitOnScreen(
        {formSize.width(), formSize.height()},
        {frame.left(), frame.top(), frame.right(), frame.bottom()},
        {area.left(), area.top(), area.width(), area.height()}, wantedPoint, scrollBar);
    window->setFixedSize(placement.clientSize.width, placement.clientSize.height);
    // A window's move() places its frame.
    window->move(placement.framePos.x, placement.framePos.y);
}

void CentreOnScreen(QWidget* window, QSize wanted) {
    QWidget* parent = window->parentWidget();
    QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return window->resize(wanted);
    const QRect area = screen->availableGeometry();
    // A free area of 1920 by 1040 allows 1880 by 960, so a wanted 2000 by 600 becomes 1880 by 600.
    window->resize(wanted.boundedTo(area.size() - kScreenMargin));
    // The size is read back after the resize because the window's own minimum or maximum size can
    // override the one asked for.
    QRect place(QPoint(), window->size());
    place.moveCenter(area.center());
    window->move(place.topLeft());
}

}  // namespace desktop
