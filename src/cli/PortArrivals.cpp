/*
 * Decides, one call of Update at a time, which ports to start, by comparing the candidates now
 * present with those of the call before. Until enough are present at once it just remembers the
 * list; the call that finds enough starts the first ones and queues the rest as spares. Later
 * calls refresh that queue through TakeArrivals and draw from it as failures make room.
 */
#include "cli/PortArrivals.h"

#include <algorithm>

#include "cli/CliTexts.h"
#include "cli/PortChoice.h"

namespace cli {

std::vector<PortArrivals::Unit> PortArrivals::Candidates(
    const std::vector<ports::PortInfo>& present) {
    std::vector<Unit> units;
    for (const std::string& path : CandidatePorts(present)) {
        const auto info = std::find_if(present.begin(), present.end(),
                                       [&](const ports::PortInfo& p) { return p.path == path; });
        // A simulator is its process: a new one on a reused path is another unit.
        const long process = info->kind == ports::PortInfo::Kind::Simulator ? info->processId : 0;
        // Kinds other than simulators use 0 here, so for them the path alone tells units apart.
        units.push_back({path, path + "\n" + std::to_string(process)});
    }
    return units;
}

void PortArrivals::TakeArrivals(const std::vector<Unit>& present) {
    const auto in = [](const std::vector<Unit>& list, const Unit& unit) {
        return std::any_of(list.begin(), list.end(),
                           [&](const Unit& u) { return u.instance == unit.instance; });
    };
    // A spare that went away is no longer at hand.
    std::erase_if(m_spares, [&](const Unit& spare) { return !in(present, spare); });
    for (const Unit& unit : present) {
        // A started unit stays in m_previous while present, so it is not queued again; once
        // missing from an update, it counts as new on its return.
        if (!in(m_previous, unit) && !in(m_spares, unit)) m_spares.push_back(unit);
    }
    m_previous = present;
}

std::vector<std::string> PortArrivals::Update(
    const std::vector<ports::PortInfo>& present, size_t failed,
    const std::function<bool(const std::string&)>& busy) {
    const std::vector<Unit> units = Candidates(present);
    std::vector<std::string> start;
    if (!m_bStarted) {
        m_previous = units;
        if (units.size() < m_nWanted) return start;
        m_bStarted = true;
        for (size_t i = 0; i < units.size(); ++i) {
            if (i < m_nWanted) {
                start.push_back(units[i].path);
            } else {
                m_spares.push_back(units[i]);
            }
        }
        m_nTaken = start.size();
        return start;
    }
    TakeArrivals(units);
    // Units running or done, and those about to start, stay within the number wanted.
    for (auto spare = m_spares.begin(); spare != m_spares.end();) {
        // With 3 wanted, 3 taken and 1 failed the limit is 4: one spare starts, and m_nTaken at 4
        // closes the place again. So failed must be the running total, not the failures since the
        // last call.
        if (m_nTaken >= m_nWanted + failed) break;
        // A busy spare keeps its place in the queue while a later one may start instead.
        if (busy(spare->path)) {
            ++spare;
            continue;
        }
        start.push_back(spare->path);
        ++m_nTaken;
        spare = m_spares.erase(spare);
    }
    return start;
}

std::string PortArrivals::WaitText(bool chinese) const {
    // More units than wanted may be present after the start; the cap then gives 0 where the
    // unsigned difference would wrap.
    const size_t more = m_nWanted - std::min(Present(), m_nWanted);
    return Fill(more == 1 ? ctxt::kWaitingForOneMore : ctxt::kWaitingForMore, chinese,
                {std::to_string(more), std::to_string(Present()), std::to_string(m_nWanted)});
}

std::vector<std::string> PortArrivals::Waiting() const {
    std::vector<std::string> paths;
    for (const Unit& unit : m_bStarted ? m_spares : m_previous)
        paths.push_back(unit.path);
    return paths;
}

}  // namespace cli
