#pragma once
// The session log: every text the dialog logs, each line with the local time to the
// millisecond, appended to one file per run of the window program. The files live in a folder
// of this user's only (0700), each readable by this user only (0600), and only the newest
// kKeptFiles stay: opening a new one removes the oldest beyond that. A file that got no line
// is removed when the log closes.
//
// Threads: Append may be called from any thread; lines of one call stay together and calls
// do not interleave. A line is written through to the file before Append returns, so nothing
// is lost when the program ends or crashes afterwards.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

class SessionLogFile {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr size_t kKeptFiles = 50;

    // clock: where the lines' times come from (tests fix it); the system clock by default.
    explicit SessionLogFile(Clock clock = {});
    ~SessionLogFile();
    SessionLogFile(const SessionLogFile&) = delete;
    SessionLogFile& operator=(const SessionLogFile&) = delete;

    // $XDG_STATE_HOME/quenlo, or ~/.local/state/quenlo when the variable is unset or relative.
    static std::string DefaultFolder();

    // Creates folder (and its parents) when missing, starts a new file in it and removes the
    // oldest session files beyond kKeptFiles. False when no file could be made: Append then
    // does nothing.
    bool Open(const std::string& folder);
    // Appends text, line by line ("\r\n" or "\n" ends a line), each line behind the time.
    // A text that does not end its last line still makes a whole line in the file.
    void Append(const std::string& text);

    // The folder and the file in use; empty before a successful Open.
    std::string Folder() const;
    std::string Path() const;
    // The file's content so far (for saving it elsewhere); empty when there is none.
    std::string Contents() const;

    // "2026-12-16 06:29:38.123": the local time of when, to the millisecond.
    static std::string FormatLocalTime(std::chrono::system_clock::time_point when);

private:
    void RemoveOldFiles() const;

    // What each system does its own way (posix/ and win32/SessionLogFile.cpp); the rest is
    // shared (platform/SessionLogFileShared.cpp). Paths are UTF-8.
    // Makes folder and its missing parents; folder itself is made this user's alone, even
    // when it existed: the logs may hold the units' phone numbers and keys.
    static bool MakePrivateFolder(const std::string& folder);
    // A new file at path (never an existing one), readable by this user only; -1 on failure.
    static int CreatePrivateFile(const std::string& path);
    // Writes all of data through to the file.
    static bool WriteAll(int fd, const std::string& data);
    static void CloseFile(int fd);
    static long ProcessId();

    Clock m_clock;
    mutable std::mutex m_mutex;  // guards all below
    std::string m_folder;
    std::string m_path;
    int m_fd = -1;
    bool m_bWritten = false;  // a line went into the file
};

}  // namespace platform
