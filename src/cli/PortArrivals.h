#pragma once
// Which ports a run that waits for units (--wait-ports N) starts, from the lists of ports
// present as they come: nothing until N candidates are present, then the first N. Every other
// unit that is or comes present is a spare: while units still run, a spare is started in the
// place of each unit that failed, so that N units can still be done (an operator swaps a unit
// that did not come up). A unit arrives when its port appears, when its port comes back after
// it went away, or when another simulator takes over the path (a new process behind it), as a
// unit swapped behind an adapter that stays plugged in.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ports/PortInfo.h"

namespace cli {

class PortArrivals {
public:
    explicit PortArrivals(size_t wanted) : m_nWanted(wanted) {}

    // The ports to start now, given the ports present (candidates are taken from them) and how
    // many units taken so far ended without being done; busy tells a port whose unit still
    // runs, whose spare waits until that unit has ended. Call again whenever a unit ends.
    std::vector<std::string> Update(const std::vector<ports::PortInfo>& present, size_t failed,
                                    const std::function<bool(const std::string&)>& busy);
    bool Started() const { return m_bStarted; }
    size_t Taken() const { return m_nTaken; }
    size_t Wanted() const { return m_nWanted; }
    // The candidates present at the last update.
    size_t Present() const { return m_previous.size(); }
    // The units present and waiting: before the start, those that came; after it, the spares.
    std::vector<std::string> Waiting() const;
    // What the wait before the start is waiting for: "waiting for 2 more ports (1 of 3 came)",
    // in the run's language.
    std::string WaitText(bool chinese = false) const;

private:
    struct Unit {
        std::string path;
        std::string instance;  // differs when another unit stands behind the same path
    };
    static std::vector<Unit> Candidates(const std::vector<ports::PortInfo>& present);
    void TakeArrivals(const std::vector<Unit>& present);

    const size_t m_nWanted;
    bool m_bStarted = false;
    size_t m_nTaken = 0;
    std::vector<Unit> m_previous;  // the candidates present at the last update
    std::vector<Unit> m_spares;    // present and not started, in the order they came
};

}  // namespace cli
