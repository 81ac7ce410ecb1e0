// The bash completion of quenlo-cli, asked as bash asks it (without the bash-completion
// package's functions, which it does without): the options offered after each command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRun.h"

namespace {

// What the completion offers for the last of words (the words after "quenlo-cli").
std::string Offered(const std::vector<std::string>& words) {
    static TestFolder folder("quenlo-cli-completion-test");
    static int runs = 0;
    std::vector<std::string> args = {
        "-c",
        "source \"$0\"; COMP_WORDS=(quenlo-cli \"$@\"); COMP_CWORD=$#; _quenlo_cli quenlo-cli; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"",
        QUENLO_COMPLETION_PATH};
    args.insert(args.end(), words.begin(), words.end());
    ProgramRun bash("/bin/bash", args, folder.Path(), "bash" + std::to_string(++runs));
    if (bash.Wait(20000) != 0) return "(failed: " + bash.Err() + ")";
    return bash.Out();
}

TEST(CliCompletionTest, EachCommandsOwnOptionsComeWithTheCommonOnes) {
    EXPECT_EQ(Offered({"set", "--v"}), "--verify\n--version\n");
    EXPECT_EQ(Offered({"--port", "/dev/pts/3", "apply", "--ver"}), "--verify\n--version\n");
    EXPECT_EQ(Offered({"show", "--ver"}), "--version\n");
    EXPECT_EQ(Offered({"--l"}), "--log-dir\n--lang\n");
    EXPECT_EQ(Offered({"--lang", ""}), "en\nzh\n");
    // bash splits the word at "=": only the value is offered.
    EXPECT_EQ(Offered({"set", "baud=1152"}), "115200\n");
}

TEST(CliCompletionTest, TheConsoleAndInfoAreCommandsAndAtOffersTheQueries) {
    EXPECT_EQ(Offered({"a"}), "apply\nat\n");
    EXPECT_EQ(Offered({"i"}), "info\n");
    EXPECT_EQ(Offered({"at", "at+c"}), "at+cpin?\nat+csq\n");
    EXPECT_EQ(Offered({"--id"}), "--identify\n");
}

}  // namespace
