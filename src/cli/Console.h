#pragma once
// Standard error of the command line: the log as it is written and, on a terminal, one status
// line below it. The status line is cleared before each piece of log text and drawn again once
// the log stands at the start of a line, so it never mixes into the log. Where standard error
// is not a terminal there is no status line at all: scripts and log files stay clean.
// Callable from any thread.

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace cli {

class Console {
public:
    // terminal: out is a terminal of width columns (0: unknown, taken as 80), so a status line
    // is shown.
    Console(std::FILE* out, bool terminal, int width = 0);
    // A terminal whose width columns() tells each time a status line is drawn, so that the
    // line follows the terminal as it is resized.
    Console(std::FILE* out, bool terminal, std::function<int()> columns);

    bool IsTerminal() const { return m_bTerminal; }
    // The terminal's width now, in columns.
    int Width() const;
    // Writes log text as it is; a status line shown is cleared first and drawn again after
    // text that ends a line.
    void Write(std::string_view text);
    // Shows text as the status line (cut to the width, in terminal columns), or none when
    // empty. Nothing when out is not a terminal.
    void SetStatus(const std::string& text);

private:
    void ClearStatusLocked();
    void DrawStatusLocked();

    std::FILE* const m_out;
    const bool m_bTerminal;
    const std::function<int()> m_columns;
    std::mutex m_mutex;          // guards everything below and the order of writes to m_out
    std::string m_status;        // the status line to show
    bool m_bShown = false;       // the status line stands on the terminal now
    bool m_bAtLineStart = true;  // the log's last text ended its line
};

}  // namespace cli
