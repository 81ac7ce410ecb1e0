/*
 * Runs the fitting of a form onto a screen's free area through a table of cases, each giving a
 * free area and perhaps a wished position, and checks the client size and the frame's corner that
 * come back.
 */
#include "platform/dialog/WindowFit.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::FitPoint;
using platform::FitSize;

TEST(WindowFitTest, PlacesTheFrameOnTheFreeArea) {
    const FitSize form{636, 535};
    // The frame adds 1 + 1 to the width and 30 + 1 to the height, so this form needs 638 by 566.
    const platform::FitMargins frame{1, 30, 1, 1};
    const struct {
        const char* name;
        platform::FitRect available;
        std::optional<FitPoint> wanted;
        FitSize client;
        FitPoint pos;
    } cases[] = {
        {"centred on a large screen", {0, 0, 1280, 800}, {}, {636, 535}, {320, 116}},
        {"centred on a second screen", {1280, 0, 1024, 768}, {}, {636, 535}, {1472, 100}},
        {"where it was left", {0, 0, 1280, 800}, FitPoint{40, 20}, {636, 535}, {40, 20}},
        {"moved back from off the screen", {0, 0, 1280, 800}, FitPoint{1200, -50}, {636, 535},
         {642, 0}},
        {"panel: shorter, with room for the bar", {0, 0, 800, 480}, {}, {652, 449}, {72, 0}},
        {"panel with a task bar on top", {0, 40, 800, 440}, FitPoint{0, 0}, {652, 409}, {0, 40}},
        {"narrower than the form: the title bar's corner wins", {0, 0, 400, 300}, {}, {398, 269},
         {0, 0}},
    };
    for (const auto& c : cases) {
        // Where the height falls short, the 16 is added to the width: 480 - 31 leaves 449 rows,
        // and 636 + 16 gives 652.
        const platform::Placement placement =
            platform::FitOnScreen(form, frame, c.available, c.wanted, 16);
        EXPECT_EQ(placement.clientSize, c.client) << c.name;
        EXPECT_EQ(placement.framePos, c.pos) << c.name;
    }
}

}  // namespace
