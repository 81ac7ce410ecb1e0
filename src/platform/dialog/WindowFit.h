#pragma once
// Fits a dialog's window onto the screen it is shown on, in plain pixels, for every window
// toolkit. A window that fits keeps the template's size; on a smaller screen (a panel PC's
// 800x480) the window shrinks to the screen's free area, frame and title bar included, and
// its form scrolls. The window is placed where it was left or centred, and always moved fully
// onto the free area, so the title bar can never sit above the screen's top.

#include <optional>

namespace platform {

struct FitPoint {
    int x = 0;
    int y = 0;
    bool operator==(const FitPoint&) const = default;
};

struct FitSize {
    int width = 0;
    int height = 0;
    bool operator==(const FitSize&) const = default;
};

// left/top: the first pixel inside; width/height: how many pixels.
struct FitRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// How far the frame reaches out of the window's inside on each side.
struct FitMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Placement {
    FitSize clientSize;  // the window's inside
    FitPoint framePos;   // the frame's top-left corner
};

// formSize: the template's size; frame: the frame around the inside; available: the screen's
// free area; wanted: the frame's remembered top-left corner; scrollBar: a scroll bar's
// thickness, room made for it beside a form that scrolls.
Placement FitOnScreen(FitSize formSize, FitMargins frame, FitRect available,
                      std::optional<FitPoint> wanted, int scrollBar = 0);

}  // namespace platform
