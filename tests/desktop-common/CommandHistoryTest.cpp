// The console's history beyond what the windows' tests walk with their keys: its bound, and a
// walk that starts again from the newest once a command is entered.

#include "desktop-common/CommandHistory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using desktop::CommandHistory;

TEST(CommandHistoryTest, PastItsBoundTheOldestCommandsGo) {
    CommandHistory history;
    for (size_t i = 0; i < CommandHistory::kLimit + 2; ++i)
        history.Add("at+c" + std::to_string(i));
    EXPECT_EQ(history.Size(), CommandHistory::kLimit);
    std::optional<std::string> oldest;
    for (std::optional<std::string> shown = history.Older(""); shown; shown = history.Older(""))
        oldest = shown;
    EXPECT_EQ(oldest, "at+c2");
}

TEST(CommandHistoryTest, EnteringACommandEndsTheWalk) {
    CommandHistory history;
    EXPECT_EQ(history.Older("typed"), std::nullopt);
    EXPECT_EQ(history.Newer(), std::nullopt);
    for (const char* command : {"ati", "at+csq", "at+ver"})
        history.Add(command);
    ASSERT_EQ(history.Older("AT"), "at+ver");
    ASSERT_EQ(history.Older("at+ver"), "at+csq");
    history.Add("at+csq");  // recalled and sent again: the newest now, and kept where it was
    EXPECT_EQ(history.Size(), 4u);
    EXPECT_EQ(history.Newer(), std::nullopt);
    EXPECT_EQ(history.Older(""), "at+csq");
    EXPECT_EQ(history.Older("at+csq"), "at+ver");
    EXPECT_EQ(history.Newer(), "at+csq");
    EXPECT_EQ(history.Newer(), "");  // the line typed before this walk, not the first one's
}

}  // namespace
