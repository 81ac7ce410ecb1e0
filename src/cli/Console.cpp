#include "cli/Console.h"

#include "cli/TextColumns.h"

namespace cli {

namespace {
// Back to the start of the line and erase it.
constexpr std::string_view kClearLine = "\r\x1b[K";
// A terminal that does not tell its width is taken to be as wide as the classic one.
constexpr int kAssumedWidth = 80;
}  // namespace

Console::Console(std::FILE* out, bool terminal, int width)
    : Console(out, terminal, [width] { return width; }) {}

Console::Console(std::FILE* out, bool terminal, std::function<int()> columns)
    : m_out(out), m_bTerminal(terminal), m_columns(std::move(columns)) {}

int Console::Width() const {
    const int width = m_columns ? m_columns() : 0;
    return width > 0 ? width : kAssumedWidth;
}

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
    // A line as wide as the terminal would wrap, and the clearing would leave its start.
    const std::string shown = CutToWidth(text, static_cast<size_t>(Width() - 1));
    std::lock_guard lock(m_mutex);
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
