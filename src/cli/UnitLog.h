#pragma once
// The log of one unit's dialog on its way out: to standard error (the console), with the port
// before each line when several units share it, and to the unit's own log file with the time
// of each line to the millisecond. Texts come in any pieces; a line is written once it ends,
// and Finish writes a last line that never ended. A quiet log gives the console the command
// line's own notes (its errors) only; the file gets everything.
//
// Add is called on the window thread, Note and Finish on the unit's own thread: one at a time
// is guaranteed by a lock of its own.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "cli/Console.h"

namespace cli {

class UnitLog {
public:
    // prefix: put before each console line ("" keeps the texts exactly as logged, a run on one
    // port); console may be null (nothing on standard error). quiet: only notes reach the
    // console.
    UnitLog(Console* console, std::string prefix, bool quiet = false);
    ~UnitLog();
    UnitLog(const UnitLog&) = delete;
    UnitLog& operator=(const UnitLog&) = delete;

    // Also writes the log to path, a new file for this user only; false, with error set, when
    // it cannot be made (or is there already).
    bool OpenFile(const std::string& path, std::string& error);

    // A text the dialog logged.
    void Add(std::string_view text);
    // A line of the command line's own ("quenlo-cli: ..." on the console), after the dialog's.
    void Note(const std::string& line);
    // Writes what is left of a line that never ended.
    void Finish();
    // Closes the log file (Finish first); later lines reach the console only.
    void CloseFile();
    // The last line of the dialog's own that held text (notes left out); empty before one.
    std::string LastLine() const;

private:
    bool ShowsLog() const;
    // Breaks text into lines for the prefixed console and the file.
    void SplitLocked(std::string_view text);
    void WriteLineLocked(std::string_view line);

    Console* const m_pConsole;
    const std::string m_prefix;
    const bool m_bQuiet;
    mutable std::mutex m_mutex;  // guards the members below
    std::FILE* m_file = nullptr;
    std::string m_pending;   // the start of a line not ended yet
    std::string m_lastLine;  // see LastLine
    bool m_bInNote = false;  // the lines split now are a note's
};

}  // namespace cli
