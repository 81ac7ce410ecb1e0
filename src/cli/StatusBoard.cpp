#include "cli/StatusBoard.h"

#include <algorithm>
#include <utility>

namespace cli {

namespace {

constexpr auto kTick = std::chrono::seconds(1);

const char* StateText(UnitPhase phase, EntryStage stage) {
    switch (phase) {
        case UnitPhase::Loading:
            switch (stage) {
                case EntryStage::WaitingForUnit:
                    return "waiting for the boot prompt: power-cycle the unit";
                case EntryStage::ConfigMode:
                    return "in configuration mode, waiting for the answer to \"at\"";
                case EntryStage::AtAnswered:
                    return "reading the parameters";
            }
            break;
        case UnitPhase::Writing:
            return "writing";
        case UnitPhase::Resetting:
            return "restoring the factory settings";
        case UnitPhase::Finished:
            break;
    }
    return "";
}

}  // namespace

StatusBoard::StatusBoard(Console& console, bool namePorts)
    : m_console(console), m_bNamePorts(namePorts) {
    if (m_console.IsTerminal()) m_ticker = std::thread([this] { TickerMain(); });
}

StatusBoard::~StatusBoard() {
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    if (m_ticker.joinable()) m_ticker.join();
    m_console.SetStatus("");
}

size_t StatusBoard::AddUnit(const std::string& port) {
    std::lock_guard lock(m_mutex);
    m_units.push_back({port, UnitPhase::Loading, EntryStage::WaitingForUnit, Clock::now()});
    m_bChanged = true;
    m_wake.notify_all();
    return m_units.size() - 1;
}

void StatusBoard::SetPhase(size_t unit, UnitPhase phase) {
    Update(unit, [phase](Unit& u) { return std::exchange(u.phase, phase) != phase; });
}

void StatusBoard::SetStage(size_t unit, EntryStage stage) {
    Update(unit, [stage](Unit& u) { return std::exchange(u.stage, stage) != stage; });
}

void StatusBoard::Update(size_t unit, const std::function<bool(Unit&)>& change) {
    std::lock_guard lock(m_mutex);
    if (unit >= m_units.size() || !change(m_units[unit])) return;
    m_units[unit].since = Clock::now();
    m_bChanged = true;
    m_wake.notify_all();
}

void StatusBoard::SetHeading(const std::string& heading) {
    std::lock_guard lock(m_mutex);
    m_heading = heading;
    m_bChanged = true;
    m_wake.notify_all();
}

std::string StatusBoard::Render(Clock::time_point now) const {
    std::lock_guard lock(m_mutex);
    // Units in the same state share its text: "STATE: port 12 s, port 3 s | STATE: ...".
    std::vector<std::pair<std::string, std::string>> groups;
    for (const Unit& unit : m_units) {
        if (unit.phase == UnitPhase::Finished) continue;
        const std::string state = StateText(unit.phase, unit.stage);
        const std::string seconds =
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(now - unit.since).count()) +
            " s";
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == state; });
        if (group == groups.end()) group = groups.insert(groups.end(), {state, {}});
        if (!group->second.empty()) group->second += ", ";
        group->second += m_bNamePorts ? unit.port + " " + seconds : seconds;
    }
    std::string line = m_heading;
    for (const auto& [state, units] : groups) {
        if (!line.empty()) line += " | ";
        line += state + (m_bNamePorts ? ": " : ", ") + units;
    }
    return line;
}

void StatusBoard::TickerMain() {
    std::unique_lock lock(m_mutex);
    while (!m_bStopping) {
        m_bChanged = false;
        lock.unlock();
        m_console.SetStatus(Render(Clock::now()));
        lock.lock();
        // The seconds shown move on once a second; a change is shown at once.
        m_wake.wait_for(lock, kTick, [&] { return m_bStopping || m_bChanged; });
    }
}

}  // namespace cli
