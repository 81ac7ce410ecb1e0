#pragma once
// The simulated unit's own clock of a run: when a host opened the port, what it received and
// what it sent, each with the moment it happened. From it a benchmark tells the unit's and the
// protocol's share of a road from the tool's share.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/DtuSimulator.h"

struct SimEvent {
    enum class Kind { HostOpened, Received, Sent };
    Kind kind;
    uint64_t atUs;  // on the monotonic clock (MonotonicUs)
    std::string bytes;
};

// Where the time of one road went, in microseconds.
struct RoadShares {
    uint64_t roadUs = 0;  // from the host's opening to the end given
    uint64_t toolUs = 0;  // the tool's own time: reactions, lateness of its timer and pauses
    std::vector<uint64_t> reactionsUs;  // last byte of an answer out -> next command in
};

class SimEventLog final : public SimObserver {
public:
    void OnReceived(const SimTranscriptEntry& entry) override;
    void OnSent(uint64_t atUs, std::string_view bytes) override;
    void OnHostPresence(uint64_t atUs, bool present) override;

    std::vector<SimEvent> Events() const;
    void Clear();

    // The shares of the road from the host's opening until endUs (monotonic). The floor is
    // what the unit and the protocol impose: the boot-key period before the first "s", the
    // device's latency and output time, and the pause between the slowly typed characters.
    RoadShares Shares(uint64_t endUs, uint64_t bootKeyPeriodUs, uint64_t typingPauseUs) const;
    // Reactions only: each command's first byte after the last byte of the answer before it
    // (a first command, with no answer before it since Clear, is no reaction).
    std::vector<uint64_t> Reactions() const;

private:
    void Add(SimEvent::Kind kind, uint64_t simUs, std::string_view bytes);

    mutable std::mutex m_mutex;
    std::vector<SimEvent> m_events;
    int64_t m_offsetUs = 0;  // monotonic - simulator clock
    bool m_haveOffset = false;
};

// p in [0, 1]: the value below which that share of the samples lies.
uint64_t Percentile(std::vector<uint64_t> samples, double p);
