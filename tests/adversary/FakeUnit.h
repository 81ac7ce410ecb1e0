#pragma once
// The adversary's unit on a pseudo-terminal: boots when the host first sends to it, offers
// its prompt, takes "s" in its boot window, answers the tool's commands from its own model
// (UnitModel.h) and plays the scenario's faults on them. It records every command line that
// reached it in configuration mode; the oracle judges the tool against that record and the
// values the unit ends with.
//
// Threads: Start() serves the line on a thread of its own until Stop(); the record and the
// values are read only after Stop() has joined it.

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "adversary/Scenario.h"
#include "adversary/UnitModel.h"

namespace adversary {

struct ReceivedLine {
    std::string text;      // the command line as it came, without its line end
    bool taken = false;    // a set command or reset that changed the unit's values
};

class FakeUnit {
public:
    explicit FakeUnit(const Scenario& scenario);
    ~FakeUnit();
    FakeUnit(const FakeUnit&) = delete;
    FakeUnit& operator=(const FakeUnit&) = delete;

    // Makes the pseudo-terminal; false with error set when the system refuses.
    bool Open(std::string& error);
    // The path a host opens.
    const std::string& Path() const { return m_path; }
    void Start();
    // Ends the serving thread and waits for it.
    void Stop();

    const UnitValues& Values() const { return m_values; }
    const std::vector<ReceivedLine>& Record() const { return m_record; }
    int Restarts() const { return m_restarts; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Mode { Off, Booting, Config, Deaf };
    enum class Action { None, Boot, PromptShown, Deaf };
    // What becomes of the next write or reset after a fault that leaves something behind.
    enum class Spoil { None, Refuse, Ignore };
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
        Action action = Action::None;
        int generation = 0;
        int pieces = 0;  // the answer sent in pieces this chunk is one of; 0 for none
        bool late = false;  // an answer that comes after a silence
    };

    void Serve();
    void Send(Clock::time_point due, std::string bytes, Action action = Action::None,
              int pieces = 0, bool late = false);
    void SendPieces(Clock::time_point due, const std::string& bytes, uint32_t draw);
    std::deque<Chunk>::iterator NextChunk();
    bool FlushDue(Clock::time_point now);
    void RunAction(Action action, Clock::time_point now);
    void HandleByte(char byte, Clock::time_point now);
    void HandleLine(const std::string& line, Clock::time_point now);
    void Answer(const TargetedFault* fault, Step step, std::string answer, Clock::time_point now);
    void AnswerSpoilt(Step step, Clock::time_point now);
    void ScheduleRestart(Clock::time_point at, const TargetedFault& fault);
    void ScheduleBoot(Clock::time_point at, Action afterPrompt);
    std::string Line(const std::string& text) const;
    std::string Report() const;
    int Occurrence(Step step);

    const Scenario m_scenario;
    Draw m_draw;
    int m_master = -1;
    int m_slaveHold = -1;  // keeps the line's settings and queues while hosts come and go
    int m_wake = -1;
    std::string m_path;
    std::thread m_thread;

    // Owned by the serving thread while it runs.
    Mode m_mode = Mode::Off;
    bool m_echo = true;
    bool m_promptShown = false;
    Clock::time_point m_bootWindowEnd{};
    std::string m_line;
    std::string m_heldTail;  // the rest of an answer cut short, sent with the next answer
    Spoil m_spoilNext = Spoil::None;
    std::deque<Chunk> m_out;
    int m_generation = 0;  // a restart drops what the unit was about to send
    int m_piecedAnswers = 0;
    int m_piecesGoingOut = 0;  // the answer in pieces that has begun to go out, or 0
    int m_counts[5] = {};
    UnitValues m_values;
    std::vector<ReceivedLine> m_record;
    int m_restarts = 0;
};

}  // namespace adversary
