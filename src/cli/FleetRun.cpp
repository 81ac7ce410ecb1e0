/*
 * Runs units side by side and collects their outcomes by start order. Add reserves the outcome's
 * place, picks the file names and starts the thread under one lock; the thread runs its unit
 * without the lock and takes it again to record the end. The counters read that guarded state, and
 * Wait joins the threads before copying the outcomes.
 */
#include "cli/FleetRun.h"

#include <algorithm>

namespace cli {

FleetRun::FleetRun(RunSettings settings, std::filesystem::path logDir, Console& console,
                   StatusBoard& board, std::function<void()> onUnitEnd)
    : m_settings(std::move(settings)),
      m_logDir(std::move(logDir)),
      m_console(console),
      m_board(board),
      m_onUnitEnd(std::move(onUnitEnd)) {}

FleetRun::~FleetRun() {
    Wait();
}

UnitFiles FleetRun::FilesFor(const std::string& port) {
    if (m_logDir.empty()) return {};
    // Two ports whose names read alike once made fit for a file name still get a file each.
    std::string stem = UnitFileStem(port);
    // Add calls this with m_mutex held, which guards m_stems. The first repeat of a stem gets
    // "-2", the next "-3".
    for (int n = 2; m_stems.count(stem) > 0; ++n)
        stem = UnitFileStem(port) + "-" + std::to_string(n);
    m_stems.insert(stem);
    return {(m_logDir / (stem + ".log")).string(), (m_logDir / (stem + ".trace")).string(),
            m_logDir.string()};
}

void FleetRun::Add(const std::string& port) {
    std::lock_guard lock(m_mutex);
    const size_t index = m_outcomes.size();
    m_outcomes.emplace_back();
    const UnitFiles files = FilesFor(port);
    m_running.insert(port);
    m_threads.emplace_back([this, port, files, index] {
        UnitOutcome outcome = RunUnit(m_settings, port, files, m_console, m_board);
        {
            std::lock_guard done(m_mutex);
            if (outcome.code == ExitCode::Ok) ++m_nDone;
            // Stored by index, since a later Add may reallocate m_outcomes and leave a reference
            // dangling.
            m_outcomes[index] = std::move(outcome);
            // Erasing by iterator removes one entry; erasing by value would drop every entry for
            // this port.
            m_running.erase(m_running.find(port));
            ++m_nEnded;
        }
        // Called with the lock released, so the callback may use Count() or Add() without
        // deadlock.
        if (m_onUnitEnd) m_onUnitEnd();
    });
}

size_t FleetRun::Started() const {
    std::lock_guard lock(m_mutex);
    return m_outcomes.size();
}

size_t FleetRun::Ended() const {
    std::lock_guard lock(m_mutex);
    return m_nEnded;
}

size_t FleetRun::Done() const {
    std::lock_guard lock(m_mutex);
    return m_nDone;
}

FleetRun::Progress FleetRun::Count() const {
    std::lock_guard lock(m_mutex);
    return {m_nEnded, m_nDone};
}

bool FleetRun::IsRunning(const std::string& port) const {
    std::lock_guard lock(m_mutex);
    return m_running.count(port) > 0;
}

std::vector<UnitOutcome> FleetRun::Wait() {
    // Units may still be added while the first ones are joined.
    for (size_t joined = 0;; ++joined) {
        std::thread next;
        {
            std::lock_guard lock(m_mutex);
            if (joined >= m_threads.size()) break;
            // Moved out under the lock but joined outside it, because the unit's thread needs
            // m_mutex to record its end. A later Wait finds the moved-from thread not joinable and
            // passes over it.
            next = std::move(m_threads[joined]);
        }
        if (next.joinable()) next.join();
    }
    std::lock_guard lock(m_mutex);
    return m_outcomes;
}

}  // namespace cli
