// The parts of the session log that are the same on every system: the lines and their times,
// the files' names, and keeping only the newest files. Paths are UTF-8 and go through
// u8string, so that a folder with a Chinese name works on Windows too.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/SessionLogFile.h"

namespace platform {

namespace {

constexpr const char* kFilePrefix = "session-";
constexpr const char* kFileSuffix = ".log";

std::filesystem::path PathOf(const std::string& utf8) {
    // A path built from a plain std::string is read in the system's narrow encoding, which on
    // Windows need not be UTF-8; char8_t settles the encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool IsSessionFileName(const std::string& name) {
    const std::string prefix = kFilePrefix;
    const std::string suffix = kFileSuffix;
    // The name must be longer than the 12 characters of prefix and suffix together, so
    // "session-.log" does not count.
    return name.size() > prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Sortable by name in the order the files were made: the time, then the process.
std::string NewFileName(std::chrono::system_clock::time_point now, long processId) {
    const std::string stamp = SessionLogFile::FormatLocalTime(now);
    std::string name = kFilePrefix;
    // A time of 14:07:09.250 in process 812 ends the name with _140709-250-812.log, free of the
    // colons that Windows file names cannot hold.
    for (const char c : stamp) {
        if (c == ' ') {
            name += '_';
        } else if (c != ':' && c != '-') {
            name += c == '.' ? '-' : c;
        }
    }
    return name + "-" + std::to_string(processId) + kFileSuffix;
}

}  // namespace

SessionLogFile::SessionLogFile(Clock clock) : m_clock(std::move(clock)) {
    // Calling an empty std::function throws, so a missing clock becomes the system clock.
    if (!m_clock) m_clock = [] { return std::chrono::system_clock::now(); };
}

SessionLogFile::~SessionLogFile() {
    if (m_fd < 0) return;
    CloseFile(m_fd);
    // A run that logged nothing leaves no empty file among the ones worth reading.
    std::error_code error;
    if (!m_bWritten) std::filesystem::remove(PathOf(m_path), error);
}

bool SessionLogFile::Open(const std::string& folder) {
    std::lock_guard lock(m_mutex);
    // A second call keeps the file already open, even when it names another folder.
    if (m_fd >= 0) return true;
    if (folder.empty() || !MakePrivateFolder(folder)) return false;
    const std::string path = Utf8Of(PathOf(folder) / NewFileName(m_clock(), ProcessId()));
    m_fd = CreatePrivateFile(path);
    if (m_fd < 0) return false;
    // Set only once the file exists, so a failed first Open leaves Contents() empty, and set
    // before RemoveOldFiles, which reads both.
    m_folder = folder;
    m_path = path;
    RemoveOldFiles();
    return true;
}

void SessionLogFile::RemoveOldFiles() const {
    // The file just made stays whatever the clock says; the others are kept newest first.
    const std::string own = Utf8Of(PathOf(m_path).filename());
    std::vector<std::string> names;
    std::error_code error;
    // If the folder cannot be opened, the error overload yields the end iterator and nothing is
    // removed.
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(m_folder), error)) {
        const std::string name = Utf8Of(entry.path().filename());
        if (name != own && IsSessionFileName(name) && entry.is_regular_file(error))
            names.push_back(name);
    }
    if (names.size() + 1 <= kKeptFiles) return;
    std::sort(names.begin(), names.end());
    // The 1 is the file just made: with 12 others and a kKeptFiles of 10, the first 3 names go.
    // The return above keeps this unsigned subtraction from wrapping.
    const size_t excess = names.size() + 1 - kKeptFiles;
    for (size_t i = 0; i < excess; ++i)
        std::filesystem::remove(PathOf(m_folder) / PathOf(names[i]), error);
}

void SessionLogFile::Append(const std::string& text) {
    const std::string stamp = FormatLocalTime(m_clock());
    std::string lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines += stamp + "  " + text.substr(start, stop - start) + "\n";
        start = next;
    }
    std::lock_guard lock(m_mutex);
    if (m_fd < 0 || lines.empty()) return;
    WriteAll(m_fd, lines);
    m_bWritten = true;
}

std::string SessionLogFile::Folder() const {
    std::lock_guard lock(m_mutex);
    return m_folder;
}

std::string SessionLogFile::Path() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

std::string SessionLogFile::Contents() const {
    // Path() releases the lock before the file is read, so Append is not held up, and text added
    // meanwhile may or may not be included.
    const std::string path = Path();
    if (path.empty()) return {};
    std::ifstream in(PathOf(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string SessionLogFile::FormatLocalTime(std::chrono::system_clock::time_point when) {
    const auto sinceEpoch = when.time_since_epoch();
    // Rounding down keeps millis within 0 to 999 even before the epoch: -1 ms gives second -1 and
    // 999 ms, where a plain cast would give -1 ms.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    const std::time_t time = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[40] = {};
    // For a four-digit year length is 19, and the milliseconds are written over the terminating
    // null.
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
    return text;
}

}  // namespace platform
