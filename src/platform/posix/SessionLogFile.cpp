#include "platform/posix/SessionLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {

constexpr const char* kFilePrefix = "session-";
constexpr const char* kFileSuffix = ".log";

bool IsSessionFileName(const std::string& name) {
    const std::string prefix = kFilePrefix;
    const std::string suffix = kFileSuffix;
    return name.size() > prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Creates path and its missing parents, each new one for this user only; the last one is made
// private even when it existed: the logs may hold the units' phone numbers and keys.
bool MakePrivateFolder(const std::string& path) {
    std::string partial;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) {
            if (partial.empty()) partial = "/";
            continue;
        }
        if (!partial.empty() && partial.back() != '/') partial += '/';
        partial += part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if ((info.st_mode & 0777) != 0700) return ::chmod(path.c_str(), 0700) == 0;
    return true;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// Sortable by name in the order the files were made: the time, then the process.
std::string NewFileName(std::chrono::system_clock::time_point now) {
    const std::string stamp = SessionLogFile::FormatLocalTime(now);
    std::string name = kFilePrefix;
    for (const char c : stamp) {
        if (c == ' ') {
            name += '_';
        } else if (c != ':' && c != '-') {
            name += c == '.' ? '-' : c;
        }
    }
    return name + "-" + std::to_string(::getpid()) + kFileSuffix;
}

}  // namespace

SessionLogFile::SessionLogFile(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock) m_clock = [] { return std::chrono::system_clock::now(); };
}

SessionLogFile::~SessionLogFile() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string SessionLogFile::DefaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/quenlo";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/state/quenlo";
}

bool SessionLogFile::Open(const std::string& folder) {
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0) return true;
    if (folder.empty() || !MakePrivateFolder(folder)) return false;
    const std::string path = folder + "/" + NewFileName(m_clock());
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (m_fd < 0) return false;
    m_folder = folder;
    m_path = path;
    RemoveOldFiles();
    return true;
}

void SessionLogFile::RemoveOldFiles() const {
    // The file just made stays whatever the clock says; the others are kept newest first.
    const std::string own = std::filesystem::path(m_path).filename().string();
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name != own && IsSessionFileName(name) && entry.is_regular_file(error))
            names.push_back(name);
    }
    if (names.size() + 1 <= kKeptFiles) return;
    std::sort(names.begin(), names.end());
    const size_t excess = names.size() + 1 - kKeptFiles;
    for (size_t i = 0; i < excess; ++i)
        std::filesystem::remove(m_folder + "/" + names[i], error);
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
    const std::string path = Path();
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string SessionLogFile::FormatLocalTime(std::chrono::system_clock::time_point when) {
    const auto sinceEpoch = when.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    const std::time_t time = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[40] = {};
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
    return text;
}

}  // namespace platform
