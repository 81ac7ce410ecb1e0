#pragma once
// Fits the dialog's window onto the screen it is shown on. A window that fits keeps the
// template's size; on a smaller screen (a panel PC's 800x480) the window shrinks to the
// screen's free area, frame and title bar included, and its form scrolls. The window is placed
// where it was left (when that is still on a screen) or centred, and always moved fully onto
// the free area, so the title bar can never sit above the screen's top.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace desktop {

struct Placement {
    QSize clientSize;  // the window's inside
    QPoint framePos;   // the frame's top-left corner
};

// formSize: the template's size; frame: the window manager's frame around the inside;
// available: the screen's free area; wanted: the frame's remembered top-left corner;
// scrollBar: a scroll bar's thickness, room made for it beside a form that scrolls.
Placement FitOnScreen(QSize formSize, QMargins frame, QRect available,
                      std::optional<QPoint> wanted, int scrollBar = 0);

// Applies FitOnScreen to window: the screen is the one under wanted, else the primary one;
// available overrides its free area (tests). The frame's size is the window's own once it is
// shown, else a usual title bar's.
void PlaceWindow(QWidget* window, QSize formSize, std::optional<QPoint> wanted,
                 std::optional<QRect> available = std::nullopt);

}  // namespace desktop
