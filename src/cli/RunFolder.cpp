/*
 * Names a run's folder after its start time and creates it, adding a number until the name is new.
 * MakeRunFolder makes the parent first, since the run's folder goes inside it.
 */
#include "cli/RunFolder.h"

#include <ctime>
#include <filesystem>

#include "platform/PrivateFiles.h"

namespace cli {

namespace {

// Runs started within one second of each other; beyond that something else is wrong.
constexpr int kMostRunsPerSecond = 1000;

}  // namespace

std::string RunFolderName(std::chrono::system_clock::time_point start) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(start);
    std::tm local{};
    // Fills the caller's own tm, so calls on several threads do not share a buffer as with
    // localtime.
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
    return text;
}

std::string MakeRunFolder(const std::string& logDir, std::chrono::system_clock::time_point start,
                          std::string& error) {
    if (!platform::MakeFolders(logDir, error)) return {};
    const std::string stem = (std::filesystem::path(logDir) / RunFolderName(start)).string();
    // The first try has the bare name, the second ends in "-2", the last in "-1000".
    for (int n = 1; n <= kMostRunsPerSecond; ++n) {
        const std::string path = n == 1 ? stem : stem + "-" + std::to_string(n);
        switch (platform::MakeNewPrivateFolder(path, error)) {
            case platform::NewFolder::Made:
                return path;
            case platform::NewFolder::Failed:
                return {};
            case platform::NewFolder::Exists:
                // Leaves the switch, not the loop: the next number is tried.
                break;
        }
    }
    error = "cannot create a new folder for this run in " + logDir;
    return {};
}

}  // namespace cli
