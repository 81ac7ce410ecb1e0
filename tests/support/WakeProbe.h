#pragma once
// Shows whether a wait sleeps until it is woken or tests its condition on a clock: the
// condition turns true on another thread a while after its first test, and that thread then
// wakes the waiters. A wait that sleeps tests its condition about twice; one on a clock of a
// few milliseconds, dozens of times.

#include <functional>

namespace apptest {

struct WakeProbeResult {
    bool returned = false;  // what the wait returned
    int tests = 0;          // how often it tested its condition
};

// wait(done) runs the wait under test on the calling thread; wake() is the wake-up call.
WakeProbeResult ProbeWake(const std::function<bool(const std::function<bool()>&)>& wait,
                          const std::function<void()>& wake);

}  // namespace apptest
