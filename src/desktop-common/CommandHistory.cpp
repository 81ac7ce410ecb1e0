/*
 * Keeps a bounded list of commands and one index into it, where an index equal to the list's size
 * means no walk is under way.
 */
#include "desktop-common/CommandHistory.h"

namespace desktop {

void CommandHistory::Add(const std::string& command) {
    if (!command.empty() && (m_commands.empty() || m_commands.back() != command)) {
        m_commands.push_back(command);
        if (m_commands.size() > kLimit) m_commands.pop_front();
    }
    // Set after the oldest may have been dropped, since it must equal the final size.
    m_shown = m_commands.size();
}

std::optional<std::string> CommandHistory::Older(const std::string& typed) {
    if (m_shown == 0) return std::nullopt;
    if (m_shown == m_commands.size()) m_typed = typed;
    return m_commands[--m_shown];
}

std::optional<std::string> CommandHistory::Newer() {
    if (m_shown == m_commands.size()) return std::nullopt;
    ++m_shown;
    return m_shown == m_commands.size() ? m_typed : m_commands[m_shown];
}

}  // namespace desktop
