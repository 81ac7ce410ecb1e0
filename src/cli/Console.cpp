#include "cli/Console.h"

#include <algorithm>
#include <cctype>

#include "cli/TextColumns.h"

namespace cli {

namespace {
// Back to the start of the line and erase it.
constexpr std::string_view kClearLine = "\r\x1b[K";
// A terminal that does not tell its width is taken to be as wide as the classic one.
constexpr int kAssumedWidth = 80;

// A status without its numbers: "waiting for the boot prompt, 3 s" and "…, 4 s" say the same.
std::string Words(const std::string& status) {
    std::string words = status;
    words.erase(std::remove_if(words.begin(), words.end(),
                               [](unsigned char c) { return std::isdigit(c) != 0; }),
                words.end());
    return words;
}
}  // namespace

Console::Console(std::FILE* out, bool terminal, int width)
    : Console(out, terminal, [width] { return width; }) {}

Console::Console(std::FILE* out, bool terminal, std::function<int()> columns)
    : Console(out, Style{terminal ? Status::Redrawn : Status::None, false}, std::move(columns)) {}

Console::Console(std::FILE* out, Style style, std::function<int()> columns)
    : m_out(out), m_style(style), m_columns(std::move(columns)) {}

int Console::Width() const {
    const int width = m_columns ? m_columns() : 0;
    return width > 0 ? width : kAssumedWidth;
}

void Console::Write(std::string_view text) {
    if (text.empty()) return;
    std::lock_guard lock(m_mutex);
    ClearStatusLocked();
    PutLocked(text);
    m_bAtLineStart = text.back() == '\n';
    DrawStatusLocked();
    std::fflush(m_out);
}

void Console::SetStatus(const std::string& text) {
    if (m_style.status == Status::None) return;
    // A line as wide as the terminal would wrap, and the clearing would leave its start.
    const std::string shown = m_style.status == Status::Redrawn
                                  ? CutToWidth(text, static_cast<size_t>(Width() - 1))
                                  : text;
    std::lock_guard lock(m_mutex);
    if (shown == m_status && m_bShown) return;
    ClearStatusLocked();
    m_status = shown;
    DrawStatusLocked();
    std::fflush(m_out);
}

void Console::ClearStatusLocked() {
    if (!m_bShown) return;
    if (m_style.status == Status::Redrawn) PutLocked(kClearLine);
    m_bShown = false;
}

void Console::DrawStatusLocked() {
    // Drawn only below a finished log line: a line the log is still writing keeps its place.
    if (m_status.empty() || !m_bAtLineStart) return;
    if (m_style.status == Status::Redrawn) {
        PutLocked(m_status);
        m_bShown = true;
    } else if (m_style.status == Status::Lines) {
        const std::string words = Words(m_status);
        if (words == m_drawnWords) return;
        PutLocked(m_status + "\n");
        m_drawnWords = words;
    }
}

void Console::PutLocked(std::string_view text) {
    if (!m_style.newlineIsCrLf) {
        std::fwrite(text.data(), 1, text.size(), m_out);
        return;
    }
    // A "\r" is written once the next byte shows it is no line end's.
    std::string out;
    out.reserve(text.size() + 1);
    for (const char c : text) {
        if (m_bHeldCr && c != '\n') out += '\r';
        m_bHeldCr = c == '\r';
        if (!m_bHeldCr) out += c;
    }
    std::fwrite(out.data(), 1, out.size(), m_out);
}

}  // namespace cli
