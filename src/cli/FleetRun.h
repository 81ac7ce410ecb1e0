#pragma once
// Runs one unit per port at once, each on a thread of its own with its own dialog, so that
// one unit's failure or slowness never holds up another: they share only the window threads
// (each dialog keeps to one of them), whose handlers do not wait for a unit. Ports may be added while others run (units plugged in
// one after another). The outcomes come in the order the ports were added.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/UnitFileName.h"
#include "cli/UnitRunner.h"

namespace cli {

class FleetRun {
public:
    // logDir: where each unit's log (<stem>.log) and wire trace (<stem>.trace) go; empty for
    // none. onUnitEnd, when given, is told of each unit that ended (on the unit's thread).
    FleetRun(RunSettings settings, std::filesystem::path logDir, Console& console,
             StatusBoard& board, std::function<void()> onUnitEnd = nullptr);
    // Waits for the units still running.
    ~FleetRun();
    FleetRun(const FleetRun&) = delete;
    FleetRun& operator=(const FleetRun&) = delete;

    // Starts the unit on port at once.
    void Add(const std::string& port);
    size_t Started() const;
    size_t Ended() const;
    // The units that ended done (ExitCode::Ok).
    size_t Done() const;
    struct Progress {
        size_t ended = 0;
        size_t done = 0;  // of those ended, the units done (ExitCode::Ok)
    };
    // Ended() and Done() read at one moment.
    Progress Count() const;
    // True while a unit on port runs.
    bool IsRunning(const std::string& port) const;
    // Waits until every unit started has ended; their outcomes in the order they started.
    std::vector<UnitOutcome> Wait();

private:
    UnitFiles FilesFor(const std::string& port);

    const RunSettings m_settings;
    const std::filesystem::path m_logDir;
    Console& m_console;
    StatusBoard& m_board;
    const std::function<void()> m_onUnitEnd;
    mutable std::mutex m_mutex;  // guards the members below
    std::set<std::string> m_stems;
    std::multiset<std::string> m_running;  // the ports whose units run
    std::vector<UnitOutcome> m_outcomes;  // by start order; filled as units end
    std::vector<std::thread> m_threads;
    size_t m_nEnded = 0;
    size_t m_nDone = 0;
};

}  // namespace cli
