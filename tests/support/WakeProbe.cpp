/*
 * One helper thread and the caller share three atomics: the first test of the condition releases
 * the helper, which sets the flag before it calls wake.
 */
#include "support/WakeProbe.h"

#include <atomic>

#include "platform/Kernel.h"

namespace apptest {

namespace {
// Long against a polling clock of a few milliseconds, short for a test.
constexpr uint32_t kQuietMs = 50;
constexpr uint32_t kJoinMs = 20000;
}  // namespace

WakeProbeResult ProbeWake(const std::function<bool(const std::function<bool()>&)>& wait,
                          const std::function<void()>& wake) {
    std::atomic<bool> flag{false};
    std::atomic<bool> waiting{false};
    std::atomic<int> tests{0};
    platform::Thread setter = platform::Thread::Start([&] {
        while (!waiting)
            platform::SleepMs(1);
        // A wait polling every 5 ms tests about ten times in these 50 ms, a sleeping one not at
        // all.
        platform::SleepMs(kQuietMs);
        flag = true;
        wake();
    });
    WakeProbeResult result;
    result.returned = wait([&] {
        waiting = true;
        ++tests;
        return flag.load();
    });
    setter.Join(kJoinMs);
    result.tests = tests.load();
    return result;
}

}  // namespace apptest
