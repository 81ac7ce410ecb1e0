#include "cli/Console.h"

namespace cli {

namespace {
// Back to the start of the line and erase it.
constexpr std::string_view kClearLine = "\r\x1b[K";
// A terminal that does not tell its width is taken to be as wide as the classic one.
constexpr int kAssumedWidth = 80;
}  // namespace

Console::Console(std::FILE* out, bool terminal, int width)
    : m_out(out), m_bTerminal(terminal), m_nWidth(width > 0 ? width : kAssumedWidth) {}

void Console::Write(std::string_view text) {
    if (text.empty()) return;
    std::lock_guard lock(m_mutex);
    ClearStatusLocked();
    std::fwrite(text.data(), 1, text.size(), m_out);
    m_bAtLineStart = text.back() == '\n';
    DrawStatusLocked();
    std::fflush(m_out);
}

void Console::SetStatus(const std::string& text) {
    if (!m_bTerminal) return;
    std::lock_guard lock(m_mutex);
    std::string shown = text;
    // A line longer than the terminal would wrap, and the clearing would leave its start.
    if (m_nWidth > 1 && shown.size() >= static_cast<size_t>(m_nWidth))
        shown.resize(static_cast<size_t>(m_nWidth - 1));
    if (shown == m_status && m_bShown) return;
    ClearStatusLocked();
    m_status = shown;
    DrawStatusLocked();
    std::fflush(m_out);
}

void Console::ClearStatusLocked() {
    if (!m_bShown) return;
    std::fwrite(kClearLine.data(), 1, kClearLine.size(), m_out);
    m_bShown = false;
}

void Console::DrawStatusLocked() {
    // Drawn only below a finished log line: a line the log is still writing keeps its place.
    if (!m_bTerminal || m_status.empty() || !m_bAtLineStart) return;
    std::fwrite(m_status.data(), 1, m_status.size(), m_out);
    m_bShown = true;
}

}  // namespace cli
