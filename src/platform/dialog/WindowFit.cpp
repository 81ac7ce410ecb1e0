#include "platform/dialog/WindowFit.h"

#include <algorithm>

namespace platform {

namespace {

int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// The pixel at the middle of a span; of two, the first.
int Middle(int first, int length) {
    return first + (length - 1) / 2;
}

}  // namespace

Placement FitOnScreen(FitSize formSize, FitMargins frame, FitRect available,
                      std::optional<FitPoint> wanted, int scrollBar) {
    const int roomWidth = std::max(1, available.width - frame.left - frame.right);
    const int roomHeight = std::max(1, available.height - frame.top - frame.bottom);
    FitSize client{std::min(formSize.width, roomWidth), std::min(formSize.height, roomHeight)};
    // A form that scrolls one way gets its scroll bar beside it, where there is room, so that
    // it does not have to scroll the other way too.
    if (client.height < formSize.height)
        client.width = std::min(formSize.width + scrollBar, roomWidth);
    if (client.width < formSize.width)
        client.height = std::min(formSize.height + scrollBar, roomHeight);
    const int outerWidth = client.width + frame.left + frame.right;
    const int outerHeight = client.height + frame.top + frame.bottom;
    FitPoint pos = wanted.value_or(FitPoint{Middle(available.left, available.width) - outerWidth / 2,
                                            Middle(available.top, available.height) - outerHeight / 2});
    // Fully on the free area; where it cannot be, its top-left corner (the title bar) wins.
    pos.x = Clamp(pos.x, available.left, available.left + available.width - outerWidth);
    pos.y = Clamp(pos.y, available.top, available.top + available.height - outerHeight);
    return {client, pos};
}

}  // namespace platform
