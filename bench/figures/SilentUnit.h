#pragma once
// A unit that never shows its boot prompt, on a pseudo-terminal: a thread takes whatever the
// host sends, as a real line carries it away at its speed, and answers nothing. HangUp makes
// the line go dead.

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "sim/SimLine.h"

class SilentUnit {
public:
    SilentUnit();
    ~SilentUnit();
    SilentUnit(const SilentUnit&) = delete;
    SilentUnit& operator=(const SilentUnit&) = delete;

    bool Started() const { return m_line != nullptr; }
    const std::string& Error() const { return m_error; }
    std::string Path() const { return m_line->Path(); }
    SimLine& Line() { return *m_line; }
    void HangUp() { m_line->HangUp(); }
    // The reading thread, to leave out of a measure of this process.
    pid_t ReaderTid() const { return m_readerTid.load(); }

private:
    std::string m_error;
    std::unique_ptr<SimLine> m_line;
    std::atomic<bool> m_stop{false};
    std::atomic<pid_t> m_readerTid{0};
    std::thread m_reader;
};
