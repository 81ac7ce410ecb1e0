// The window registry both window systems share: handles, destruction, and the running count
// that lets a destroyer wait for a handler call to return.

#include "platform/WindowRegistry.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform {
namespace {

class FunctionHandler : public MessageHandler {
public:
    std::function<intptr_t(const Message&)> fn;
    intptr_t HandleMessage(const Message& message) override { return fn(message); }
};

class WindowRegistryTest : public ::testing::Test {
protected:
    std::mutex mutex;
    WindowRegistry registry;
    FunctionHandler handler;
};

TEST_F(WindowRegistryTest, HandlesAreNeverReusedAndDestroyedWindowsTakeNoCalls) {
    EXPECT_EQ(registry.Add(nullptr), kNoWindow);
    handler.fn = [](const Message& m) { return static_cast<intptr_t>(m.msg) + 1; };
    const WindowHandle first = registry.Add(&handler);
    std::unique_lock<std::mutex> lock(mutex);
    const WindowRegistry::CallOutcome called = registry.Call(lock, first, {41, 0, 0});
    EXPECT_EQ(called.result, 42);
    EXPECT_TRUE(called.lastCallEnded);

    EXPECT_TRUE(registry.MarkDestroyed(first));
    EXPECT_FALSE(registry.IsLive(first));
    EXPECT_FALSE(registry.Call(lock, first, {1, 0, 0}).result.has_value());
    registry.Erase(first);
    EXPECT_FALSE(registry.MarkDestroyed(first));
    const WindowHandle second = registry.Add(&handler);
    EXPECT_NE(second, first);
    EXPECT_TRUE(registry.IsLive(second));
}

TEST_F(WindowRegistryTest, ACallInsideACallKeepsTheWindowRunningUntilTheOuterReturns) {
    WindowHandle window = kNoWindow;
    std::unique_lock<std::mutex> lock(mutex);
    bool innerWasLast = true;
    bool runningAfterInner = false;
    handler.fn = [&](const Message& m) -> intptr_t {
        if (m.msg == 2) return 0;
        // The outer call runs with the lock released, as a handler does.
        std::unique_lock<std::mutex> inner(mutex);
        innerWasLast = registry.Call(inner, window, {2, 0, 0}).lastCallEnded;
        runningAfterInner = registry.IsRunning(window);
        // Destroyed from its own handler: the entry stays until the outer call returns.
        registry.MarkDestroyed(window);
        return 0;
    };
    window = registry.Add(&handler);
    const WindowRegistry::CallOutcome outer = registry.Call(lock, window, {1, 0, 0});
    EXPECT_FALSE(innerWasLast);
    EXPECT_TRUE(runningAfterInner);
    EXPECT_TRUE(outer.lastCallEnded);
    EXPECT_FALSE(registry.IsRunning(window));
    EXPECT_TRUE(registry.IsDestroyed(window));
}

}  // namespace
}  // namespace platform
