#pragma once
// The simulated unit's behaviour, apart from any line: power-up with its boot prompt, the
// short window for an "s", configuration mode with echo and commands, and its normal work.
// Driven by the serving loop with the time of each event; its output leaves through a paced
// transmitter. Not thread-safe: the owner serialises calls.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "sim/SimCommandInterpreter.h"
#include "sim/SimOptions.h"
#include "sim/SimParameters.h"
#include "sim/SimPowerState.h"
#include "sim/SimReportWriter.h"
#include "sim/SimTransmitter.h"

class SimDevice {
public:
    SimDevice(const SimOptions& options, SimParameters parameters);

    void PowerOn(uint64_t nowUs);
    void PowerOff();
    // The line went dead: the unit is unreachable for good.
    void Kill();

    void Receive(std::string_view bytes, uint64_t nowUs);
    // Lets time-driven steps happen (the boot window closing).
    void Tick(uint64_t nowUs);
    std::string TakeDue(uint64_t nowUs);
    // When Tick or TakeDue has something to do next; empty when only input can change things.
    std::optional<uint64_t> NextWakeUs() const;

    SimPowerState State() const { return m_state; }
    bool EchoOn() const { return m_echo; }
    const SimParameters& Parameters() const { return m_parameters; }
    void SetParameters(const SimParameters& parameters);
    // Grows with every change of state, echo or settings.
    uint64_t Version() const { return m_version; }

    static std::string BootBanner();
    static std::string CommandList();

private:
    void Enter(SimPowerState state);
    void ReceiveWhileConfiguring(std::string_view bytes, uint64_t nowUs);
    void ExecuteLine(uint64_t nowUs);
    void Answer(const SimCommandResult& result, uint64_t nowUs);
    void Reply(std::string text, uint64_t nowUs);
    std::string WithNuls(std::string text) const;
    std::string Noise();
    bool Listed(const std::vector<std::string>& commands, const std::string& name) const;
    // The latency of the answer to the command name (--latency-on, else the usual one).
    uint32_t LatencyMsFor(const std::string& name) const;
    // What the unit echoes of c, the echoCount-th character of the command line.
    std::string EchoOf(char c, size_t echoCount) const;

    const SimOptions m_options;
    const SimCommandInterpreter m_interpreter;
    SimTransmitter m_transmitter;
    SimParameters m_parameters;
    SimPowerState m_state = SimPowerState::Off;
    bool m_echo = true;
    std::string m_line;  // the command being typed
    bool m_lineTooLong = false;
    size_t m_echoCount = 0;           // characters of the current command line seen for echo
    uint32_t m_replyLatencyMs = 0;    // of the answer being given
    uint64_t m_bootDeadlineUs = 0;
    uint64_t m_version = 0;
    std::minstd_rand m_random{20240};
};
