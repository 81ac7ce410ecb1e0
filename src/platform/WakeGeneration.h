#pragma once
// Lets threads sleep until what they wait for may have changed. A waiter notes the generation,
// tests its condition, then sleeps until the generation moves on: a Wake that comes between
// the test and the sleep is never lost. The condition is tested without any lock of this
// object held, so it may take locks of its own, and a thread holding those may call Wake.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace platform {

class WakeGeneration {
public:
    using Clock = std::chrono::steady_clock;

    // Moves the generation on and wakes every sleeper. Callable from any thread.
    void Wake();
    uint64_t Current() const;
    // Sleeps until the generation differs from seen, or until deadline (none: no end).
    // False when the deadline came first.
    bool WaitPast(uint64_t seen, std::optional<Clock::time_point> deadline);
    // Returns when done() holds (true) or at the deadline (done() then). done() is tested at
    // the start and after every Wake.
    bool WaitUntil(const std::function<bool()>& done, std::optional<Clock::time_point> deadline);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    uint64_t m_generation = 0;  // guarded by m_mutex
};

}  // namespace platform
