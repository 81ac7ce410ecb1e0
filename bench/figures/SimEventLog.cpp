#include "figures/SimEventLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "figures/ProcessUsage.h"

void SimEventLog::Add(SimEvent::Kind kind, uint64_t simUs, std::string_view bytes) {
    std::lock_guard lock(m_mutex);
    // Called on the serving thread right after the moment it reports: the difference of the
    // two clocks is taken once and kept, so all events stay on one clock.
    if (!m_haveOffset) {
        m_offsetUs = static_cast<int64_t>(MonotonicUs()) - static_cast<int64_t>(simUs);
        m_haveOffset = true;
    }
    m_events.push_back(
        {kind, static_cast<uint64_t>(static_cast<int64_t>(simUs) + m_offsetUs), std::string(bytes)});
}

void SimEventLog::OnReceived(const SimTranscriptEntry& entry) {
    Add(SimEvent::Kind::Received, entry.atUs, entry.bytes);
}

void SimEventLog::OnSent(uint64_t atUs, std::string_view bytes) {
    Add(SimEvent::Kind::Sent, atUs, bytes);
}

void SimEventLog::OnHostPresence(uint64_t atUs, bool present) {
    if (present) Add(SimEvent::Kind::HostOpened, atUs, {});
}

std::vector<SimEvent> SimEventLog::Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

void SimEventLog::Clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

namespace {

bool OnlyBootKeys(const std::string& bytes) {
    return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 's'; });
}

}  // namespace

RoadShares SimEventLog::Shares(uint64_t endUs, uint64_t bootKeyPeriodUs,
                               uint64_t typingPauseUs) const {
    const std::vector<SimEvent> events = Events();
    RoadShares shares;
    const auto opened = std::find_if(events.begin(), events.end(), [](const SimEvent& e) {
        return e.kind == SimEvent::Kind::HostOpened;
    });
    if (opened == events.end() || endUs <= opened->atUs) return shares;
    shares.roadUs = endUs - opened->atUs;
    bool firstKeySeen = false;
    bool lineStart = true;  // the next received byte starts a command
    uint64_t lastSentUs = 0;
    uint64_t lastReceivedUs = 0;
    bool answered = false;  // the unit sent something since the last command byte came
    const bool trace = std::getenv("QUENLO_BENCH_TRACE") != nullptr;
    for (auto e = opened; e != events.end() && e->atUs <= endUs; ++e) {
        if (trace) {
            std::fprintf(stderr, "%8.3f %s %zu %.20s | tool %.3f\n",
                         static_cast<double>(e->atUs - opened->atUs) / 1000.0,
                         e->kind == SimEvent::Kind::Sent ? "out" : "in ", e->bytes.size(),
                         e->bytes.c_str(), static_cast<double>(shares.toolUs) / 1000.0);
        }
        if (e->kind == SimEvent::Kind::Sent) {
            lastSentUs = e->atUs;
            answered = true;
            continue;
        }
        if (e->kind != SimEvent::Kind::Received) continue;
        if (OnlyBootKeys(e->bytes)) {
            // The boot key goes out on the tool's timer: anything after its first period is
            // the tool's lateness; later keys overlap the unit's answer.
            if (!firstKeySeen) {
                const uint64_t after = e->atUs - opened->atUs;
                shares.toolUs += after > bootKeyPeriodUs ? after - bootKeyPeriodUs : 0;
                firstKeySeen = true;
            }
            continue;
        }
        if (lineStart && answered) {
            if (trace) std::fprintf(stderr, "reaction %llu us\n", static_cast<unsigned long long>(e->atUs - lastSentUs));
            shares.reactionsUs.push_back(e->atUs - lastSentUs);
            shares.toolUs += e->atUs - lastSentUs;
        } else if (!lineStart) {
            // A slowly typed command: the pause between two characters is the protocol's.
            const uint64_t gap = e->atUs - lastReceivedUs;
            shares.toolUs += gap > typingPauseUs ? gap - typingPauseUs : 0;
        }
        lastReceivedUs = e->atUs;
        answered = false;
        lineStart = e->bytes.back() == '\r';
    }
    // After the last answer: taking it in and showing it.
    if (lastSentUs != 0 && endUs > lastSentUs) shares.toolUs += endUs - lastSentUs;
    return shares;
}

std::vector<uint64_t> SimEventLog::Reactions() const {
    std::vector<uint64_t> reactions;
    bool lineStart = true;
    bool answered = false;
    uint64_t lastSentUs = 0;
    for (const SimEvent& e : Events()) {
        if (e.kind == SimEvent::Kind::Sent) {
            lastSentUs = e.atUs;
            answered = true;
        }
        if (e.kind != SimEvent::Kind::Received || OnlyBootKeys(e.bytes)) continue;
        if (lineStart && answered) reactions.push_back(e.atUs - lastSentUs);
        answered = false;
        lineStart = e.bytes.back() == '\r';
    }
    return reactions;
}

uint64_t Percentile(std::vector<uint64_t> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const size_t at = std::min(samples.size() - 1, static_cast<size_t>(p * samples.size()));
    return samples[at];
}
