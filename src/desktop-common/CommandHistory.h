#pragma once
// The commands entered in the console during this run of the program, walked as a terminal's
// line editor walks its history: Up shows the command before the one shown, Down the one after,
// and Down past the newest brings back the line as it was typed before the walk began. A
// command the dialog refused is kept too: it is the one a user recalls to mend. An empty
// command, or one the same as the newest, adds nothing; past kLimit commands the oldest goes.
// The history is no file: a new run starts with none.
//
// Window thread only (the windows' command lines).

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace desktop {

class CommandHistory {
public:
    static constexpr size_t kLimit = 500;

    // Entered (Enter or Send): kept as the newest; the walk ends.
    void Add(const std::string& command);
    // Up, with typed the command line's text: the command before the one shown, the newest when
    // no walk is under way (typed is kept to come back to). Nothing at the oldest, or with none.
    std::optional<std::string> Older(const std::string& typed);
    // Down: the command after the one shown, and past the newest the line typed before the
    // walk. Nothing while no walk is under way.
    std::optional<std::string> Newer();

    size_t Size() const { return m_commands.size(); }

private:
    std::deque<std::string> m_commands;  // the oldest first
    size_t m_shown = 0;                  // the index shown; m_commands.size(): none
    std::string m_typed;                 // the line before the walk began
};

}  // namespace desktop
