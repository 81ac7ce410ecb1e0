#pragma once
// Fits the Qt dialog's window onto the screen it is shown on (platform/dialog/WindowFit): the
// template's size where it fits, else shrunk to the screen's free area with its form
// scrolling; where it was left (when that is still on a screen) or centred.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace desktop {

// Applies FitOnScreen to window: the screen is the one under wanted, else the primary one;
// available overrides its free area (tests). The frame's size is the window's own once it is
// shown, else a usual title bar's.
void PlaceWindow(QWidget* window, QSize formSize, std::optional<QPoint> wanted,
                 std::optional<QRect> available = std::nullopt);

// A window of its own beside the main dialog (the line view, the console): wanted's size where
// the screen of its parent (else the primary one) leaves room for a frame and a panel, and in
// the middle of that screen, where no window manager puts it half off.
void CentreOnScreen(QWidget* window, QSize wanted);

}  // namespace desktop
