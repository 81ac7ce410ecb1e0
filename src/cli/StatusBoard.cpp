/*
 * Keeps a list of units with their phase, stage and the time they entered it, and renders it as
 * one line. A change to a unit or the heading is made under m_mutex, sets m_bChanged and wakes the
 * ticker thread, which renders the line and passes it to the console. Functions ending in Locked
 * expect the caller to hold m_mutex; the public ones take it themselves, so they must not be
 * called with it held. Without a terminal no thread runs, but the state is kept and Render still
 * works.
 */
#include "cli/StatusBoard.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "session/JobTimings.h"
#include "cli/CliTexts.h"
#include "cli/TextColumns.h"

namespace cli {

namespace {

constexpr auto kTick = std::chrono::seconds(1);
constexpr std::string_view kDevFolder = "/dev/";
constexpr std::string_view kMore = " …";

// What units are doing, counted in this order at the start of the line.
constexpr const TextPair* kCountWords[] = {&ctxt::kCountDone,    &ctxt::kCountFailed,
                                           &ctxt::kCountWaiting, &ctxt::kCountReading,
                                           &ctxt::kCountWriting, &ctxt::kCountResetting};

// Returns a reference to the shared text, not a copy: RenderLocked groups units by its address.
// Finished falls to the last return with Resetting, but RenderLocked skips finished units before
// asking.
const TextPair& StateText(UnitPhase phase, EntryStage stage) {
    switch (phase) {
        case UnitPhase::Loading:
            switch (stage) {
                case EntryStage::WaitingForUnit:
                    return ctxt::kStateWaiting;
                case EntryStage::ConfigMode:
                    return ctxt::kStateConfigMode;
                case EntryStage::AtAnswered:
                    return ctxt::kStateReading;
            }
            break;
        case UnitPhase::Writing:
            return ctxt::kStateWriting;
        case UnitPhase::Asking:
            return ctxt::kStateAsking;
        case UnitPhase::Resetting:
        case UnitPhase::Finished:
            break;
    }
    return ctxt::kStateResetting;
}

// The state in one word, as the counts name it. A unit in configuration mode that has not
// answered "at" yet is still waited for: it may never answer.
const TextPair& StateWord(UnitPhase phase, EntryStage stage) {
    switch (phase) {
        case UnitPhase::Loading:
            return stage == EntryStage::AtAnswered ? ctxt::kCountReading : ctxt::kCountWaiting;
        case UnitPhase::Writing:
            return ctxt::kCountWriting;
        // Asking reads the unit, as loading does.
        case UnitPhase::Asking:
            return ctxt::kCountReading;
        case UnitPhase::Resetting:
        case UnitPhase::Finished:
            break;
    }
    return ctxt::kCountResetting;
}

}  // namespace

std::string ShortPortName(const std::string& port) {
    // Searching back from position 0 can match at the very start only: "/dev/pts/3" gives "pts/3",
    // while "COM3" stays whole.
    return port.rfind(kDevFolder, 0) == 0 ? port.substr(kDevFolder.size()) : port;
}

StatusBoard::StatusBoard(Console& console, bool namePorts, bool chinese)
    : m_console(console),
      m_bNamePorts(namePorts),
      m_bChinese(chinese),
      m_promptAdvice(JobTimings{}.promptAdviceMs),
      m_atAdvice(JobTimings{}.atAdviceMs) {
    // Started in the body, when the members are all built, because the thread uses the mutex and
    // the flags at once.
    if (m_console.IsTerminal()) m_ticker = std::thread([this] { TickerMain(); });
}

StatusBoard::~StatusBoard() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so that the ticker cannot miss it between testing its condition and
        // going to sleep. The join must come before the status is cleared, or a last drawing could
        // bring the line back.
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
    // Units are appended and not removed, so this index stays valid as long as the board.
    return m_units.size() - 1;
}

void StatusBoard::SetPhase(size_t unit, UnitPhase phase) {
    // exchange stores the new phase and returns the old one, so the result is true when they
    // differ. Setting the same phase twice leaves the unit's seconds running.
    Update(unit, [phase](Unit& u) { return std::exchange(u.phase, phase) != phase; });
}

void StatusBoard::SetStage(size_t unit, EntryStage stage) {
    Update(unit, [stage](Unit& u) { return std::exchange(u.stage, stage) != stage; });
}

void StatusBoard::SetDone(size_t unit) {
    // The flag is read once the phase is Finished. Set before that phase, it keeps the unit from
    // being counted as failed in between.
    Update(unit, [](Unit& u) { return !std::exchange(u.done, true); });
}

void StatusBoard::Update(size_t unit, const std::function<bool(Unit&)>& change) {
    std::lock_guard lock(m_mutex);
    // An unknown number is ignored. change runs with the mutex held, so it must not call back into
    // the board.
    if (unit >= m_units.size() || !change(m_units[unit])) return;
    m_units[unit].since = Clock::now();
    m_bChanged = true;
    m_wake.notify_all();
}

void StatusBoard::SetAdviceAfter(std::chrono::milliseconds prompt,
                                 std::chrono::milliseconds atAnswer) {
    // Does not wake the ticker: the new limits count from the next drawing on.
    std::lock_guard lock(m_mutex);
    m_promptAdvice = prompt;
    m_atAdvice = atAnswer;
}

const TextPair& StatusBoard::StateTextLocked(const Unit& unit, Clock::time_point now) const {
    // The seconds in its state are the seconds the unit has been silent in it.
    const auto waited = now - unit.since;
    if (unit.phase == UnitPhase::Loading) {
        // With a limit of 30 s, a unit silent for 29 s keeps the plain text and at 30 s gets the
        // advice. A change of phase or stage starts the wait anew.
        if (unit.stage == EntryStage::WaitingForUnit && waited >= m_promptAdvice)
            return ctxt::kStateNoPrompt;
        if (unit.stage == EntryStage::ConfigMode && waited >= m_atAdvice)
            return ctxt::kStateNoAtAnswer;
    }
    return StateText(unit.phase, unit.stage);
}

void StatusBoard::SetHeading(const std::string& heading) {
    std::lock_guard lock(m_mutex);
    m_heading = heading;
    m_bChanged = true;
    m_wake.notify_all();
}

void StatusBoard::SetWaitingForUnits(size_t present, size_t wanted) {
    char text[128];
    // The text itself is the format, so in both languages it must take two size_t values, present
    // before wanted. A longer result is cut to the buffer.
    std::snprintf(text, sizeof text, InLanguage(ctxt::kWaitingForUnits, m_bChinese), present,
                  wanted);
    SetHeading(text);
}

std::string StatusBoard::CountsLocked() const {
    size_t counts[std::size(kCountWords)] = {};
    for (const Unit& unit : m_units) {
        const TextPair& word = unit.phase != UnitPhase::Finished
                                   ? StateWord(unit.phase, unit.stage)
                                   : (unit.done ? ctxt::kCountDone : ctxt::kCountFailed);
        // Compares addresses, not wording: StateWord must return the very objects that kCountWords
        // points to, or the unit is left out of the counts.
        const auto* at = std::find(std::begin(kCountWords), std::end(kCountWords), &word);
        if (at != std::end(kCountWords)) ++counts[at - std::begin(kCountWords)];
    }
    std::string text;
    for (size_t i = 0; i < std::size(kCountWords); ++i) {
        if (counts[i] == 0) continue;
        text += (text.empty() ? "" : (m_bChinese ? "，" : ", ")) +
                std::string(InLanguage(*kCountWords[i], m_bChinese)) + " " +
                std::to_string(counts[i]);
    }
    return text;
}

std::string StatusBoard::Render(Clock::time_point now, size_t width) const {
    // Held over both attempts, so the full and the brief line show the same units.
    std::lock_guard lock(m_mutex);
    bool cut = false;
    const std::string line = RenderLocked(now, width, /*brief=*/false, cut);
    // The states' full texts are a help while every unit fits; otherwise more units fit.
    if (!cut || !m_bNamePorts) return line;
    return RenderLocked(now, width, /*brief=*/true, cut);
}

std::string StatusBoard::RenderLocked(Clock::time_point now, size_t width, bool brief,
                                      bool& cut) const {
    // Units in the same state share its text: "STATE: port 12 s, port 3 s | STATE: ...".
    std::vector<std::pair<const TextPair*, std::vector<std::string>>> groups;
    for (const Unit& unit : m_units) {
        if (unit.phase == UnitPhase::Finished) continue;
        const TextPair* state =
            brief ? &StateWord(unit.phase, unit.stage) : &StateTextLocked(unit, now);
        const std::string seconds =
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(now - unit.since).count()) +
            " s";
        // Groups stand in the order in which their state first appears among the units, not in the
        // order of the counts.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == state; });
        if (group == groups.end()) group = groups.insert(groups.end(), {state, {}});
        group->second.push_back(m_bNamePorts ? ShortPortName(unit.port) + " " + seconds : seconds);
    }
    // Several units: how many are in each state comes first, so that it is always seen.
    std::string line = m_heading;
    if (m_bNamePorts && !m_units.empty())
        line += (line.empty() ? "" : " | ") + CountsLocked();
    cut = false;
    for (const auto& [state, units] : groups) {
        const char* colon = m_bChinese ? "：" : ": ";
        const char* comma = m_bChinese ? "，" : ", ";
        std::string part = std::string(line.empty() ? "" : " | ") + InLanguage(*state, m_bChinese) +
                           (m_bNamePorts ? colon : comma);
        for (size_t i = 0; i < units.size(); ++i) {
            const std::string next = part + (i == 0 ? "" : ", ") + units[i];
            // What does not fit is left out, and the line says so.
            if (width > 0 && DisplayWidth(line + next) + DisplayWidth(kMore) > width) {
                cut = true;
                // When even the group's first unit does not fit, its state text goes too;
                // otherwise the units already in part stay.
                return line + (i == 0 ? "" : part) + std::string(kMore);
            }
            part = next;
        }
        line += part;
    }
    return line;
}

void StatusBoard::TickerMain() {
    std::unique_lock lock(m_mutex);
    while (!m_bStopping) {
        // Cleared before drawing, not after: a change that arrives while the line is drawn sets it
        // again, and the wait below then returns at once.
        m_bChanged = false;
        // Render locks m_mutex itself, so holding it here would deadlock. It also lets other
        // threads update units while the console is written.
        lock.unlock();
        // The width is read again each time: the terminal may have been resized.
        const size_t width = static_cast<size_t>(m_console.Width() - 1);
        m_console.SetStatus(Render(Clock::now(), width));
        lock.lock();
        // The seconds shown move on once a second; a change is shown at once.
        m_wake.wait_for(lock, kTick, [&] { return m_bStopping || m_bChanged; });
    }
}

}  // namespace cli
