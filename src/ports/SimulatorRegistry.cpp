/*
 * Keeps a folder of small text files through which simulators and port choosers in separate
 * processes meet. Register checks its arguments and writes an entry for the calling process. List
 * reads the folder afresh on each call, lets ReadEntry parse each file and drop those whose path
 * or process is gone, and then keeps one entry per path. The object itself holds only two folder
 * paths, so the files are the whole shared state.
 */
#include "ports/SimulatorRegistry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/PortEnvironment.h"

namespace fs = std::filesystem;

namespace ports {

namespace {

constexpr const char* kExtension = ".port";
// A registration is three short lines; anything longer is not one of ours.
constexpr std::streamsize kMaxEntryBytes = 4096;
constexpr size_t kMaxDescription = 200;

// The name becomes a file name: without a slash it cannot lead out of the folder, and without a
// leading dot it cannot collide with Register's temporary files.
bool ValidName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

// Control characters would break the one-line-per-field format and the chooser's display.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text.substr(0, kMaxDescription)) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and
        // turning into spaces where char is signed.
        line += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    return line;
}

// Paths with a line break are refused, not altered as descriptions are, since a changed path would
// name another file.
bool OnOneLine(const std::string& text) {
    return text.find('\n') == std::string::npos;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    // Resolved against the registering process's current folder, which a reader need not share:
    // "run/../tty" in /tmp becomes "/tmp/tty". A failure gives an empty line, which reads as no
    // path.
    const fs::path absolute = fs::absolute(path, error);
    return error ? std::string() : absolute.lexically_normal().string();
}

// An optional path line: kept only when it is absolute and free of control characters.
std::string PathLine(const std::string& line) {
    const bool clean = std::none_of(line.begin(), line.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    return clean && !line.empty() && line.front() == '/' ? line : std::string();
}

}  // namespace

SimulatorRegistry::SimulatorRegistry(std::string folder, std::string procRoot)
    : m_folder(folder.empty() ? platform::PortRuntimeDir() : std::move(folder)),
      m_procRoot(std::move(procRoot)) {}

SimulatorRegistry::SimulatorRegistry(const PortRoots& roots)
    : SimulatorRegistry(roots.runtime, roots.proc) {}

bool SimulatorRegistry::Register(const std::string& name, const std::string& devicePath,
                                 const std::string& description, const std::string& link,
                                 const std::string& stateFile) const {
    if (!ValidName(name) || devicePath.empty() || devicePath.front() != '/' ||
        !OnOneLine(devicePath) || !OnOneLine(link) || !OnOneLine(stateFile)) {
        return false;
    }
    if (!platform::PortMakePrivateDir(m_folder)) return false;
    // Written under a temporary name and renamed, so a reader never sees half an entry.
    const fs::path file = fs::path(m_folder) / (name + kExtension);
    // In the same folder, so the rename stays within one file system; its extension is ".tmp", so
    // List passes over it.
    const fs::path temporary = fs::path(m_folder) / ("." + name + ".tmp");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << devicePath << '\n'
            << OneLine(description) << '\n'
            << platform::PortCurrentPid() << '\n'
            << AbsolutePath(link) << '\n'
            << AbsolutePath(stateFile) << '\n';
        // Flushed here so that a failed write is noticed before the rename can replace an earlier
        // entry of this name.
        if (!out.flush()) return false;
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

bool SimulatorRegistry::Unregister(const std::string& name) const {
    if (!ValidName(name)) return false;
    std::error_code error;
    // Also false when the removal fails, since the error overload reports that without throwing.
    return fs::remove(fs::path(m_folder) / (name + kExtension), error);
}

std::vector<PortInfo> SimulatorRegistry::List() const {
    std::vector<std::pair<PortInfo, fs::file_time_type>> entries;
    if (!platform::PortDirIsPrivate(m_folder)) return {};
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder, error)) {
        const fs::path& file = entry.path();
        if (file.extension() != kExtension || !entry.is_regular_file(error)) continue;
        std::optional<PortInfo> port = ReadEntry(file.string());
        if (!port) continue;
        std::error_code timeError;
        const fs::file_time_type written = fs::last_write_time(file, timeError);
        // An entry whose time cannot be read counts as the oldest, so it loses its path to one
        // with a known time.
        entries.emplace_back(std::move(*port), timeError ? fs::file_time_type::min() : written);
    }
    // A path named twice was given up by a simulator whose line hung up and then taken by a
    // newer one (a pseudo-terminal's number is used again): the newest registration holds it.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        // Equal paths become neighbours, newest first, and the loop below keeps the first of each
        // run. With /dev/pts/4 written at 10:00 and at 10:05, the 10:05 entry stays.
        return a.first.path != b.first.path ? a.first.path < b.first.path : a.second > b.second;
    });
    std::vector<PortInfo> ports;
    for (auto& [port, written] : entries) {
        if (ports.empty() || ports.back().path != port.path) ports.push_back(std::move(port));
    }
    return ports;
}

std::optional<PortInfo> SimulatorRegistry::ReadEntry(const std::string& file) const {
    std::ifstream in(file);
    std::string content(kMaxEntryBytes, '\0');
    in.read(content.data(), kMaxEntryBytes);
    // A file shorter than the buffer ends the read early, so gcount gives the true length; a file
    // that did not open gives 0 and fails the path check below.
    content.resize(static_cast<size_t>(in.gcount()));

    std::string lines[5];
    size_t start = 0;
    for (std::string& line : lines) {
        // Lines that are absent stay empty, so an entry of three lines is valid. The last line
        // needs no line break: its end is then the end of the content, and start moves past it.
        if (start >= content.size()) break;
        size_t end = std::min(content.find('\n', start), content.size());
        line = content.substr(start, end - start);
        start = end + 1;
    }
    const std::string& path = lines[0];
    std::error_code error;
    if (path.empty() || path.front() != '/' || !fs::exists(path, error)) return std::nullopt;
    // Must come before the std::stol below, which would throw on text that holds no number.
    if (!ProcessRuns(lines[2])) return std::nullopt;

    PortInfo port;
    port.path = path;
    // Without a description the file's name serves: "boiler.port" shows as "boiler". The text is
    // cleaned again because the file's content need not come from Register.
    port.description = lines[1].empty() ? fs::path(file).stem().string() : OneLine(lines[1]);
    port.kind = PortInfo::Kind::Simulator;
    port.processId = std::stol(lines[2]);
    port.link = PathLine(lines[3]);
    port.stateFile = PathLine(lines[4]);
    return port;
}

bool SimulatorRegistry::ProcessRuns(const std::string& pidText) const {
    // The text is also used as a folder name under the process root, so only digits may pass.
    if (pidText.empty() || pidText.size() > 10) return false;
    if (!std::all_of(pidText.begin(), pidText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    if (std::stol(pidText) <= 0) return false;
    std::error_code error;
    const fs::path process = fs::path(m_procRoot) / pidText;
    if (!fs::exists(process, error)) return false;
    // An ended process stays in the table as a zombie until its parent reaps it. Its state
    // is the field after the name in brackets, which may itself hold ") ".
    std::ifstream statFile(process / "stat");
    std::string stat;
    std::getline(statFile, stat);
    const size_t nameEnd = stat.rfind(") ");
    // When no state can be read, the existing process folder alone decides.
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return true;
    // The last ") " ends the name: in "812 (a) b) S 1" the state is S, where the first would give
    // b.
    const char state = stat[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace ports
