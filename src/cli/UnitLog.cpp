/*
 * Takes log text in pieces, joins it into lines under one mutex and sends each finished line to
 * the file and, with a prefix, to the console. Without a prefix the console gets the raw text
 * straight from Add or Note, and the lines serve only the file and LastLine. Functions ending in
 * Locked expect the caller to hold the mutex, which is not recursive.
 */
#include "cli/UnitLog.h"

#include <chrono>

#include "trace/Timestamp.h"
#include "platform/PrivateFiles.h"

namespace cli {

namespace {

constexpr std::string_view kNoteStart = "quenlo-cli: ";

}  // namespace

UnitLog::UnitLog(Console* console, std::string prefix, bool quiet)
    : m_pConsole(console), m_prefix(std::move(prefix)), m_bQuiet(quiet) {}

UnitLog::~UnitLog() {
    Finish();
    if (m_file != nullptr) std::fclose(m_file);
}

void UnitLog::CloseFile() {
    std::lock_guard lock(m_mutex);
    if (m_file != nullptr) std::fclose(m_file);
    // Cleared so that the destructor does not close it again and later lines skip the file.
    m_file = nullptr;
}

bool UnitLog::OpenFile(const std::string& path, std::string& error) {
    std::FILE* file = platform::OpenPrivateFile(path, /*exclusive=*/true, error);
    if (file == nullptr) return false;
    std::lock_guard lock(m_mutex);
    m_file = file;
    return true;
}

void UnitLog::Add(std::string_view text) {
    std::lock_guard lock(m_mutex);
    // On one port the console gets the texts exactly as logged, as it always did.
    if (m_prefix.empty() && ShowsLog()) m_pConsole->Write(text);
    SplitLocked(text);
}

void UnitLog::Note(const std::string& line) {
    const std::string text = std::string(kNoteStart) + line + "\n";
    // With a prefix and no quiet the console copy comes from WriteLineLocked instead, which keeps
    // a note from being printed twice.
    std::lock_guard lock(m_mutex);
    // A note is an error: it reaches the console even when the log does not.
    if (m_pConsole != nullptr && (m_prefix.empty() || m_bQuiet))
        m_pConsole->Write(m_prefix + text);
    // The command line's own line starts on a line of its own.
    if (!m_pending.empty()) SplitLocked("\n");
    // Set only after the unfinished dialog line was flushed, so that line can still become
    // LastLine while the note cannot.
    m_bInNote = true;
    SplitLocked(text);
    m_bInNote = false;
}

void UnitLog::Finish() {
    std::lock_guard lock(m_mutex);
    if (!m_pending.empty()) SplitLocked("\n");
}

std::string UnitLog::LastLine() const {
    std::lock_guard lock(m_mutex);
    return m_lastLine;
}

bool UnitLog::ShowsLog() const {
    return m_pConsole != nullptr && !m_bQuiet;
}

void UnitLog::SplitLocked(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            m_pending.append(text);
            return;
        }
        m_pending.append(text.substr(0, end));
        text.remove_prefix(end + 1);
        // Cut after joining, so a carriage return that came apart from its newline goes too:
        // "OK\r" then "\n" gives "OK".
        if (!m_pending.empty() && m_pending.back() == '\r') m_pending.pop_back();
        WriteLineLocked(m_pending);
        m_pending.clear();
    }
}

void UnitLog::WriteLineLocked(std::string_view line) {
    if (!m_prefix.empty() && ShowsLog()) m_pConsole->Write(m_prefix + std::string(line) + "\n");
    if (!m_bInNote && !line.empty()) m_lastLine = line;
    if (m_file != nullptr) {
        const std::string stamped = trace::FormatTimestamp(std::chrono::system_clock::now(), 3) +
                                    " " + std::string(line) + "\n";
        std::fwrite(stamped.data(), 1, stamped.size(), m_file);
        std::fflush(m_file);
    }
}

}  // namespace cli
