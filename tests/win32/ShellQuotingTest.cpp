// A word of the command that runs failed units again, quoted for cmd.exe and for the way a
// Windows program splits its command line into words.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/ShellQuoting.h"

namespace {

TEST(ShellQuotingTest, WordsAreQuotedOnlyWhereCmdOrTheProgramWouldReadThemOtherwise) {
    const std::pair<std::string, std::string> cases[] = {
        {"COM3", "COM3"},
        {"C:\\logs\\bench", "C:\\logs\\bench"},
        {"key-value=77", "key-value=77"},
        {"", "\"\""},
        {"C:\\my logs", "\"C:\\my logs\""},
        {"C:\\my logs\\", "\"C:\\my logs\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"a&b|c<d>e^f", "\"a&b|c<d>e^f\""},
        {"100%", "\"100%\""},
        {"中文", "\"中文\""},
    };
    for (const auto& [word, quoted] : cases) EXPECT_EQ(platform::QuoteForShell(word), quoted) << word;
}

}  // namespace
