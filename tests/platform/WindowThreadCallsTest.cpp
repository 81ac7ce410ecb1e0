#include "platform/WindowThreadCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Kernel.h"
#include "platform/Window.h"
#include "support/MessageRecorder.h"

namespace platform {
namespace {

constexpr uint32_t kLongMs = 10000;  // upper bound for waits that should end much sooner
constexpr uint32_t kPing = WM_USER + 1;

// The test thread is the window thread. Work handed to it waits in a queue until RunPosted,
// so a call can be held queued for as long as a test needs.
class WindowThreadCallsTest : public testing::Test {
protected:
    ~WindowThreadCallsTest() override {
        // Whatever a failed test left waiting is let go before the object dies.
        WindowThreadCalls::Lock lock = calls.Acquire();
        calls.ShutDown(lock);
        calls.WaitForCallersToLeave(lock);
    }

    // Runs the work queued so far, on the window thread; how many ran.
    int RunPosted() {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard lock(m_queueMutex);
            work.swap(m_queue);
        }
        for (auto& one : work)
            one();
        return static_cast<int>(work.size());
    }

    // Looks on a short clock: the callers counted here wake no one when they start waiting.
    bool EventuallyWaiting(int callers) {
        const uint64_t end = NowMs() + kLongMs;
        while (calls.WaitingCallers() != callers) {
            if (NowMs() >= end) return false;
            SleepMs(1);
        }
        return true;
    }

    void Destroy(WindowHandle target) {
        WindowThreadCalls::Lock lock = calls.Acquire();
        if (calls.MarkDestroyed(lock, target)) calls.FinishDestroy(lock, target);
    }

    std::mutex m_queueMutex;
    std::deque<std::function<void()>> m_queue;
    const std::thread::id m_windowThread = std::this_thread::get_id();
    WindowThreadCalls calls{[this] { return std::this_thread::get_id() == m_windowThread; },
                            [this](std::function<void()> work) {
                                std::lock_guard lock(m_queueMutex);
                                m_queue.push_back(std::move(work));
                                return true;
                            }};
    apptest::MessageRecorder handler;  // answers msg + 1
    WindowHandle window = calls.AddWindow(&handler);
};

TEST_F(WindowThreadCallsTest, OnTheWindowThreadSendsAndInvokesRunAtOnce) {
    EXPECT_EQ(calls.Send(window, Message{kPing, 0, 0}), kPing + 1);
    bool invoked = false;
    EXPECT_TRUE(calls.Invoke([&] { invoked = true; }));
    EXPECT_TRUE(invoked);
    EXPECT_EQ(RunPosted(), 0);  // nothing was queued to wait for
}

TEST_F(WindowThreadCallsTest, OffTheWindowThreadACallRunsThereAndReturnsItsResult) {
    std::optional<intptr_t> sent;
    std::thread::id ranOn;
    Thread sender = Thread::Start([&] { sent = calls.Send(window, Message{kPing, 0, 0}); });
    Thread invoker = Thread::Start([&] {
        EXPECT_TRUE(calls.Invoke([&] { ranOn = std::this_thread::get_id(); }));
    });
    ASSERT_TRUE(EventuallyWaiting(2));
    EXPECT_EQ(RunPosted(), 2);
    ASSERT_TRUE(sender.Join(kLongMs));
    ASSERT_TRUE(invoker.Join(kLongMs));
    EXPECT_EQ(sent, kPing + 1);
    EXPECT_EQ(ranOn, m_windowThread);
    EXPECT_EQ(handler.Threads(), std::vector{m_windowThread});
}

// The window goes before the window thread came round to the call: the sender returns "not
// delivered", as does a wait for the window's end, and the call, run late, reaches nobody.
TEST_F(WindowThreadCallsTest, ASendQueuedForAWindowThatGoesAwayEnds) {
    std::optional<intptr_t> sent = 0;
    Event returned(Event::Reset::Manual);
    Thread sender = Thread::Start([&] {
        sent = calls.Send(window, Message{kPing, 1, 0});
        returned.Set();
    });
    bool ended = false;
    Thread waiter = Thread::Start([&] {
        ended = calls.WaitOffWindowThread(
            [&] {
                WindowThreadCalls::Lock lock = calls.Acquire();
                return !calls.IsLive(window);
            },
            kInfinite);
    });
    ASSERT_TRUE(EventuallyWaiting(2));
    Destroy(window);
    EXPECT_EQ(returned.Wait(kLongMs), WaitResult::Signalled);
    EXPECT_TRUE(waiter.Join(kLongMs));
    ASSERT_TRUE(sender.Join(kLongMs));
    EXPECT_EQ(sent, std::nullopt);
    EXPECT_TRUE(ended);
    EXPECT_EQ(RunPosted(), 1);
    EXPECT_EQ(handler.Count(), 0u);
}

// A call that has started is waited for: a destroyer on another thread returns only after the
// handler did, and the sender gets the handler's answer.
TEST_F(WindowThreadCallsTest, DestroyWaitsForTheRunningCallWhoseSenderGetsItsAnswer) {
    std::optional<intptr_t> sent;
    Thread sender = Thread::Start([&] { sent = calls.Send(window, Message{kPing, 0, 0}); });
    ASSERT_TRUE(EventuallyWaiting(1));
    std::atomic<bool> handlerReturned{false};
    bool destroyedAfterHandler = false;
    Thread destroyer;
    handler.onMessage = [&](const Message&) {
        destroyer = Thread::Start([&] {
            Destroy(window);
            destroyedAfterHandler = handlerReturned;
        });
        EXPECT_TRUE(EventuallyWaiting(2));  // the sender and the destroyer
        handlerReturned = true;
    };
    EXPECT_EQ(RunPosted(), 1);
    ASSERT_TRUE(destroyer.Join(kLongMs));
    ASSERT_TRUE(sender.Join(kLongMs));
    EXPECT_TRUE(destroyedAfterHandler);
    EXPECT_EQ(sent, kPing + 1);
    EXPECT_EQ(calls.Send(window, Message{kPing, 1, 0}), std::nullopt);
}

// Shutting down lets every waiting caller go with "not delivered"; later calls fail at once
// and the queued ones, run late, do nothing.
TEST_F(WindowThreadCallsTest, ShutDownReleasesEveryWaitingCaller) {
    std::optional<intptr_t> sent = 0;
    bool invoked = false;
    bool invokeReported = true;
    bool waitEnded = true;
    Thread sender = Thread::Start([&] { sent = calls.Send(window, Message{kPing, 1, 0}); });
    Thread invoker = Thread::Start([&] { invokeReported = calls.Invoke([&] { invoked = true; }); });
    Thread waiter = Thread::Start([&] {
        waitEnded = calls.WaitOffWindowThread([] { return false; }, kInfinite);
    });
    ASSERT_TRUE(EventuallyWaiting(3));
    {
        WindowThreadCalls::Lock lock = calls.Acquire();
        calls.ShutDown(lock);
        calls.WaitForCallersToLeave(lock);
    }
    EXPECT_TRUE(sender.Join(kLongMs));
    EXPECT_TRUE(invoker.Join(kLongMs));
    EXPECT_TRUE(waiter.Join(kLongMs));
    EXPECT_EQ(sent, std::nullopt);
    EXPECT_FALSE(invokeReported);
    EXPECT_FALSE(waitEnded);
    EXPECT_EQ(RunPosted(), 2);
    EXPECT_FALSE(invoked);
    EXPECT_EQ(handler.Count(), 0u);
    EXPECT_EQ(calls.Send(window, Message{kPing, 1, 0}), std::nullopt);
    EXPECT_FALSE(calls.Invoke([] {}));
    EXPECT_EQ(calls.AddWindow(&handler), kNoWindow);
}

}  // namespace
}  // namespace platform
