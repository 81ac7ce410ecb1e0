#pragma once
// Where a run with --log-dir writes: a folder of its own below the one named, called after
// the local time the run started ("logs/2026-12-16T10-30-00"), so that a later run never
// writes over an earlier one's logs. Two runs started within the same second get "-2", "-3".

#include <chrono>
#include <string>

namespace cli {

// "2026-12-16T10-30-00": start in local time, fit for a file name on every system.
std::string RunFolderName(std::chrono::system_clock::time_point start);

// Creates logDir when missing (each folder made for this user only) and a new private folder
// for this run in it; its path, or empty with error set.
std::string MakeRunFolder(const std::string& logDir, std::chrono::system_clock::time_point start,
                          std::string& error);

}  // namespace cli
