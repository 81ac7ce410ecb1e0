#pragma once
// Standard error of the command line: the log as it is written and, on a terminal, a status
// below it. On a terminal that takes escape sequences the status is one line, cleared before
// each piece of log text and drawn again once the log stands at the start of a line, so it
// never mixes into the log. On a terminal that takes none (an old Windows console) each new
// status is a plain line of its own, written when its words change (not when only its numbers,
// the seconds waited, do). Where standard error is not a terminal there is no status at all:
// scripts and log files stay clean. Callable from any thread.

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace cli {

class Console {
public:
    enum class Status {
        None,     // no terminal: no status
        Redrawn,  // one line, redrawn in place with "\r" and an erase sequence
        Lines,    // a plain line for each new status
    };
    struct Style {
        Status status = Status::None;
        // out itself writes each "\n" as "\r\n" (Windows's text mode): the "\r" of a "\r\n" in
        // the text is left out, so that each line ends "\r\n" once.
        bool newlineIsCrLf = false;
    };

    // terminal: out is a terminal of width columns (0: unknown, taken as 80), so a status line
    // is shown.
    Console(std::FILE* out, bool terminal, int width = 0);
    // A terminal whose width columns() tells each time a status line is drawn, so that the
    // line follows the terminal as it is resized.
    Console(std::FILE* out, bool terminal, std::function<int()> columns);
    Console(std::FILE* out, Style style, std::function<int()> columns);

    bool IsTerminal() const { return m_style.status != Status::None; }
    // The terminal's width now, in columns.
    int Width() const;
    // Writes log text as it is; a status line shown is cleared first and drawn again after
    // text that ends a line.
    void Write(std::string_view text);
    // Shows text as the status (a status line is cut to the width, in terminal columns), or
    // none when empty. Nothing when out is not a terminal.
    void SetStatus(const std::string& text);

private:
    void ClearStatusLocked();
    void DrawStatusLocked();
    void PutLocked(std::string_view text);

    std::FILE* const m_out;
    const Style m_style;
    const std::function<int()> m_columns;
    std::mutex m_mutex;          // guards everything below and the order of writes to m_out
    std::string m_status;        // the status to show
    std::string m_drawnWords;    // Lines: the words of the status last written
    bool m_bShown = false;       // the status stands on the terminal now
    bool m_bAtLineStart = true;  // the log's last text ended its line
    bool m_bHeldCr = false;      // newlineIsCrLf: the text's last "\r", not yet written
};

}  // namespace cli
