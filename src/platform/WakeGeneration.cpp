#include "platform/WakeGeneration.h"

#include "platform/Kernel.h"

namespace platform {

void WakeGeneration::Wake() {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_cond.notify_all();
}

uint64_t WakeGeneration::Current() const {
    std::lock_guard lock(m_mutex);
    return m_generation;
}

bool WakeGeneration::WaitPast(uint64_t seen, std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(m_mutex);
    const auto moved = [&] { return m_generation != seen; };
    if (!deadline) {
        m_cond.wait(lock, moved);
        return true;
    }
    return WaitUntilDeadline(m_cond, lock, *deadline, moved);
}

bool WakeGeneration::WaitUntil(const std::function<bool()>& done,
                               std::optional<Clock::time_point> deadline) {
    for (;;) {
        // Read before done() is tested: a Wake during the test makes seen stale, so WaitPast
        // returns at once instead of sleeping.
        const uint64_t seen = Current();
        if (done()) return true;
        if (!WaitPast(seen, deadline)) return done();
    }
}

}  // namespace platform
