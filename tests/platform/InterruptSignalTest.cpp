#include "platform/InterruptSignal.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>

#include "platform/Kernel.h"
#include "platform/WakeGeneration.h"

namespace {

constexpr uint32_t kLongMs = 10000;

// The watcher tells of each signal, so that a wait can sleep without looking on a clock; once
// told to stop it tells nothing more.
TEST(InterruptSignalTest, CallsBackOnEachSignalUntilStopped) {
    InterruptSignal signal;
    platform::WakeGeneration told;
    std::atomic<int> calls{0};
    signal.CallOnRaise([&] {
        ++calls;
        told.Wake();
    });
    const auto deadline = platform::WakeGeneration::Clock::now() + std::chrono::milliseconds(kLongMs);
    raise(SIGINT);
    EXPECT_TRUE(told.WaitUntil([&] { return calls.load() >= 1; }, deadline));
    EXPECT_TRUE(signal.Raised());
    raise(SIGTERM);
    EXPECT_TRUE(told.WaitUntil([&] { return calls.load() >= 2; }, deadline));
    signal.StopCalling();
    const int before = calls.load();
    raise(SIGINT);
    platform::SleepMs(50);  // a watcher still running would call back meanwhile
    EXPECT_EQ(calls.load(), before);
}

}  // namespace
