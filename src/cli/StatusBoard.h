#pragma once
// The status line of a run on a terminal: with several units, first how many are in each state
// ("done 9, failed 1, waiting 6"), then each unit still at work with its state and how long it
// has been in it ("waiting for the boot prompt: power-cycle the unit: pts/3 12 s"), as many as
// the terminal's width holds; when not all fit, each state is named in a word to make room. It is drawn on the console when something changes and once a
// second for the seconds, by a thread of its own that runs only while the console is a
// terminal; the width is read again for each drawing. Callable from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/Console.h"
#include "cli/DialogDriver.h"
#include "cli/UnitJob.h"

namespace cli {

// A port as short as it reads on the status line and in the heading of its column of
// parameters: "pts/3", "ttyUSB0", "COM3".
std::string ShortPortName(const std::string& port);

class StatusBoard {
public:
    using Clock = std::chrono::steady_clock;

    // namePorts: count the units by state and put each unit's port before its time (a run on
    // several ports). chinese: the texts in Chinese.
    StatusBoard(Console& console, bool namePorts, bool chinese = false);
    ~StatusBoard();
    StatusBoard(const StatusBoard&) = delete;
    StatusBoard& operator=(const StatusBoard&) = delete;

    // A unit that starts now; its number for the calls below.
    size_t AddUnit(const std::string& port);
    void SetPhase(size_t unit, UnitPhase phase);
    void SetStage(size_t unit, EntryStage stage);
    // The unit ended done; one that finishes without it counts as failed.
    void SetDone(size_t unit);
    // How long a unit may wait for its boot prompt, and in configuration mode for its answer to
    // "at", before its state says what to check (JobTimings' defaults unless set).
    void SetAdviceAfter(std::chrono::milliseconds prompt, std::chrono::milliseconds atAnswer);
    // A text shown before the units' states ("waiting for units: 2 of 4"); empty for none.
    void SetHeading(const std::string& heading);
    // The heading of a run that waits until wanted units are present, in the board's language.
    void SetWaitingForUnits(size_t present, size_t wanted);

    // The status line at now, within width columns (0: however long it is).
    std::string Render(Clock::time_point now, size_t width = 0) const;

private:
    struct Unit {
        std::string port;
        UnitPhase phase = UnitPhase::Loading;
        EntryStage stage = EntryStage::WaitingForUnit;
        Clock::time_point since;  // when the unit entered its present state
        bool done = false;
    };

    // Applies change to the unit; a change that made a difference restarts its seconds.
    void Update(size_t unit, const std::function<bool(Unit&)>& change);
    std::string CountsLocked() const;
    // The unit's state in full at now: what to check once it has stayed silent too long.
    const TextPair& StateTextLocked(const Unit& unit, Clock::time_point now) const;
    // brief: each state in one word. cut: set when some units did not fit width.
    std::string RenderLocked(Clock::time_point now, size_t width, bool brief, bool& cut) const;
    void TickerMain();

    Console& m_console;
    const bool m_bNamePorts;
    const bool m_bChinese;
    mutable std::mutex m_mutex;  // guards the members below
    std::condition_variable m_wake;
    std::vector<Unit> m_units;
    std::string m_heading;
    std::chrono::milliseconds m_promptAdvice;
    std::chrono::milliseconds m_atAdvice;
    bool m_bChanged = false;
    bool m_bStopping = false;
    std::thread m_ticker;  // only on a terminal
};

}  // namespace cli
