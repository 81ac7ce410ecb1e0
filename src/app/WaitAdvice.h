#pragma once
// What the window's title says while the unit is awaited, and what to check once it has stayed
// silent long enough: for its boot prompt, from the opening of the port, and for its answer to
// "at", from its announcement of configuration mode. The title says it short, with the seconds
// waited; the log gets the whole advice once per wait: when the silence has lasted, or when
// the wait ends without an answer before that. The caller gives the time; one thread (the
// window thread) uses an object.

#include <cstdint>
#include <optional>
#include <string>

enum class UnitWait { BootPrompt, AtAnswer };

class WaitAdvice {
public:
    // A wait for what from nowMs on, which gives its advice after adviceAfterMs of silence.
    void Start(UnitWait what, uint64_t nowMs, uint32_t adviceAfterMs);
    void Stop() { m_wait.reset(); }
    std::optional<UnitWait> Waiting() const { return m_wait; }
    // When the wait under way began; nothing when none runs.
    std::optional<uint64_t> StartedAtMs() const {
        return m_wait ? std::optional<uint64_t>(m_startMs) : std::nullopt;
    }

    // The title at nowMs from the usual one (caption): the seconds the boot prompt has been
    // awaited, or what to check once the silence is long enough; the caption alone while "at"
    // is awaited for a shorter time; nothing when no wait runs.
    std::optional<std::string> Title(const std::string& caption, uint64_t nowMs) const;
    // The log's advice once per wait: at nowMs when the silence has lasted long enough, or
    // (ended) when the wait is over without an answer; empty otherwise.
    std::string TakeLogAdvice(uint64_t nowMs, bool ended = false);

private:
    bool AdviceDue(uint64_t nowMs) const;
    unsigned SecondsWaited(uint64_t nowMs) const;

    uint32_t m_adviceAfterMs = 0;
    std::optional<UnitWait> m_wait;
    uint64_t m_startMs = 0;
    bool m_bAdvised = false;
};
