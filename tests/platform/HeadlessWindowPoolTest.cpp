// The pool of window threads: each window's calls on its own thread, windows of different
// threads side by side, and waits and the end reaching every thread.

#include "platform/headless/HeadlessWindowPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Kernel.h"
#include "platform/Window.h"

namespace platform {
namespace {

constexpr uint32_t kLongMs = 10000;  // upper bound for waits that should end much sooner
constexpr uint32_t kPing = WM_USER + 1;
constexpr size_t kThreads = 3;

// Records the thread of every message; onMessage, when given, runs first.
class ThreadRecorder : public MessageHandler {
public:
    intptr_t HandleMessage(const Message& message) override {
        if (onMessage) onMessage(message);
        Record();
        return static_cast<intptr_t>(message.wParam) + 1;
    }
    void Record() {
        std::lock_guard lock(m_mutex);
        m_threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    size_t Count() const { return Threads().size(); }

    std::function<void(const Message&)> onMessage;

private:
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
};

// Waits for cond() on a short clock: the handlers that make it true wake nobody.
bool Eventually(const std::function<bool()>& cond) {
    const uint64_t end = NowMs() + kLongMs;
    while (!cond()) {
        if (NowMs() >= end) return false;
        SleepMs(1);
    }
    return true;
}

class HeadlessWindowPoolTest : public testing::Test {
protected:
    HeadlessWindowPoolTest() {
        for (size_t k = 0; k < kThreads; ++k) {
            handlers.push_back(std::make_unique<ThreadRecorder>());
            windows.push_back(ui.CreateWindow(handlers.back().get()));
        }
    }
    // The handlers die before the pool: no call may reach them afterwards.
    ~HeadlessWindowPoolTest() override {
        for (WindowHandle window : windows)
            ui.DestroyWindow(window);
    }

    // The thread window's calls run on, as Invoke for it sees it.
    std::thread::id ThreadOf(WindowHandle window) {
        std::thread::id id;
        EXPECT_TRUE(ui.InvokeFor(window, [&] { id = std::this_thread::get_id(); }));
        return id;
    }

    HeadlessWindowPool ui{kThreads};
    std::vector<std::unique_ptr<ThreadRecorder>> handlers;
    std::vector<WindowHandle> windows;
};

TEST_F(HeadlessWindowPoolTest, EveryCallOfAWindowRunsOnItsOneThreadAndWindowsSpreadOverThreads) {
    // A window made on a thread of the pool lives there, also when made through Invoke.
    ThreadRecorder madeInside;
    WindowHandle inside = kNoWindow;
    std::thread::id madeOn;
    ASSERT_TRUE(ui.InvokeFor(windows[1], [&] {
        madeOn = std::this_thread::get_id();
        inside = ui.CreateWindow(&madeInside);
    }));
    std::vector<std::pair<WindowHandle, ThreadRecorder*>> all = {{inside, &madeInside}};
    for (size_t k = 0; k < kThreads; ++k)
        all.emplace_back(windows[k], handlers[k].get());
    std::set<WindowHandle> distinct;
    for (const auto& [window, handler] : all)
        distinct.insert(window);
    EXPECT_EQ(distinct.size(), all.size());  // handles unique across the pool
    EXPECT_EQ(distinct.count(kNoWindow), 0u);

    std::set<std::thread::id> threads;
    for (const auto& [window, handler] : all) {
        EXPECT_EQ(ui.SendMessage(window, kPing, 1), 2);
        ASSERT_TRUE(ui.PostMessage(window, kPing));
        ASSERT_TRUE(ui.SetTimer(window, 1, 1));
        ASSERT_TRUE(ui.InvokeFor(window, [handler = handler] { handler->Record(); }));
        ASSERT_TRUE(Eventually([handler = handler] { return handler->Count() >= 5; }));
        EXPECT_TRUE(ui.KillTimer(window, 1));
        const std::thread::id own = ThreadOf(window);
        for (const std::thread::id id : handler->Threads())
            EXPECT_EQ(id, own) << "window " << window;
        threads.insert(own);
    }
    EXPECT_EQ(ThreadOf(inside), madeOn);
    // Windows made off the pool go to its threads in turn.
    EXPECT_EQ(threads.size(), kThreads);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    ui.DestroyWindow(inside);
}

TEST_F(HeadlessWindowPoolTest, AHandlerThatBlocksHoldsUpOnlyItsOwnThread) {
    ASSERT_NE(ThreadOf(windows[0]), ThreadOf(windows[1]));
    Event entered(Event::Reset::Manual);
    Event release(Event::Reset::Manual);
    handlers[0]->onMessage = [&](const Message& message) {
        if (message.msg != kPing) return;
        entered.Set();
        release.Wait(kInfinite);
    };
    ASSERT_TRUE(ui.PostMessage(windows[0], kPing));
    ASSERT_EQ(entered.Wait(kLongMs), WaitResult::Signalled);
    // The other window's sends, posts, timers and Invoke calls go on meanwhile.
    EXPECT_EQ(ui.SendMessage(windows[1], kPing, 4), 5);
    ASSERT_TRUE(ui.PostMessage(windows[1], kPing));
    ASSERT_TRUE(ui.SetTimer(windows[1], 2, 1));
    bool invoked = false;
    EXPECT_TRUE(ui.InvokeFor(windows[1], [&] { invoked = true; }));
    EXPECT_TRUE(invoked);
    EXPECT_TRUE(Eventually([&] { return handlers[1]->Count() >= 4; }));
    // Destroying the other window does not wait for the blocked handler either.
    ui.DestroyWindow(windows[1]);
    EXPECT_FALSE(ui.IsWindow(windows[1]));
    EXPECT_EQ(ui.SendMessage(windows[1], kPing), std::nullopt);
    EXPECT_TRUE(ui.IsWindow(windows[0]));
    EXPECT_EQ(handlers[0]->Count(), 0u);
    release.Set();
    EXPECT_TRUE(Eventually([&] { return handlers[0]->Count() == 1; }));
}

// Windows of different threads come and go while the others are busy: each one's destruction
// waits only for its own handler, and no call reaches a handler after its window went.
TEST_F(HeadlessWindowPoolTest, WindowsComeAndGoOnOneThreadWhileAnotherWorks) {
    for (WindowHandle window : windows)
        ASSERT_TRUE(ui.SetTimer(window, 1, 1));
    std::atomic<bool> stop{false};
    Thread sender = Thread::Start([&] {
        while (!stop.load())
            ui.SendMessage(windows[0], kPing);
    });
    for (int round = 0; round < 50; ++round) {
        ThreadRecorder passing;
        const WindowHandle window = ui.CreateWindow(&passing);
        ASSERT_TRUE(ui.SetTimer(window, 1, 1));
        ASSERT_TRUE(ui.PostMessage(window, kPing));
        ui.DestroyWindow(window);
        const size_t atDestroy = passing.Count();
        EXPECT_FALSE(ui.PostMessage(window, kPing));
        ASSERT_TRUE(ui.InvokeFor(window, [] {}));  // what was queued for it has been dropped
        EXPECT_EQ(passing.Count(), atDestroy);
    }
    stop = true;
    EXPECT_TRUE(sender.Join(kLongMs));
    EXPECT_GT(handlers[0]->Count(), 0u);
}

// A thread that waits without end, wait(done), until released and woken; it counts how often
// it tested its condition.
class Waiter {
public:
    Waiter(const std::function<void(const std::function<bool()>&)>& wait,
           const std::atomic<bool>& released)
        : m_thread(Thread::Start([this, wait, &released] {
              wait([&] {
                  ++m_tests;
                  return released.load();
              });
          })) {
        Eventually([&] { return m_tests.load() > 0; });
    }
    // The waits end by then: every test ends them, at the latest by stopping the pool.
    ~Waiter() { m_thread.Join(); }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;
    bool Join(uint32_t ms) { return m_thread.Join(ms); }
    int Tests() const { return m_tests.load(); }

private:
    std::atomic<int> m_tests{0};
    Thread m_thread;
};

// Waits on every thread of the pool (in an Invoke for each window), off the pool for no
// window, and off the pool for each window.
struct WaitsEverywhere {
    WaitsEverywhere(HeadlessWindowPool& ui, const std::vector<WindowHandle>& windows) {
        for (WindowHandle window : windows) {
            onThreads.push_back(std::make_unique<Waiter>(
                [&ui, window](const std::function<bool()>& done) {
                    ui.InvokeFor(window, [&] { ui.WaitPumping(done, kInfinite); });
                },
                released));
            forWindows.push_back(std::make_unique<Waiter>(
                [&ui, window](const std::function<bool()>& done) {
                    ui.WaitPumpingFor(window, done, kInfinite);
                },
                released));
        }
        offThePool = std::make_unique<Waiter>(
            [&ui](const std::function<bool()>& done) { ui.WaitPumping(done, kInfinite); },
            released);
    }

    std::atomic<bool> released{false};
    std::vector<std::unique_ptr<Waiter>> onThreads;
    std::vector<std::unique_ptr<Waiter>> forWindows;
    std::unique_ptr<Waiter> offThePool;
};

TEST_F(HeadlessWindowPoolTest, WakeWaitersReachesAWaitOnEveryThread) {
    WaitsEverywhere waits(ui, windows);
    waits.released = true;
    ui.WakeWaiters();
    for (auto& waiter : waits.onThreads)
        EXPECT_TRUE(waiter->Join(kLongMs));
    for (auto& waiter : waits.forWindows)
        EXPECT_TRUE(waiter->Join(kLongMs));
    EXPECT_TRUE(waits.offThePool->Join(kLongMs));
    ui.Stop();  // lets go of any wait left asleep
}

// A wake for one window reaches that window's keyed waits and every wait that is not keyed,
// on whichever thread it sleeps; the keyed waits of the other windows sleep on.
TEST_F(HeadlessWindowPoolTest, AWakeForOneWindowReachesEveryWaitForAnything) {
    WaitsEverywhere waits(ui, windows);
    std::vector<int> testsBefore;
    for (auto& waiter : waits.forWindows)
        testsBefore.push_back(waiter->Tests());
    waits.released = true;
    ui.WakeWaitersFor(windows[1]);
    for (auto& waiter : waits.onThreads)
        EXPECT_TRUE(waiter->Join(kLongMs));
    EXPECT_TRUE(waits.offThePool->Join(kLongMs));
    EXPECT_TRUE(waits.forWindows[1]->Join(kLongMs));
    SleepMs(20);
    EXPECT_EQ(waits.forWindows[0]->Tests(), testsBefore[0]);
    EXPECT_EQ(waits.forWindows[2]->Tests(), testsBefore[2]);
    ui.Stop();
}

TEST_F(HeadlessWindowPoolTest, StopEndsEveryWaitAndCallAndRefusesLaterOnes) {
    Event entered(Event::Reset::Manual);
    Event release(Event::Reset::Manual);
    handlers[0]->onMessage = [&](const Message& message) {
        if (message.wParam != 7) return;
        entered.Set();
        release.Wait(kInfinite);
    };
    ASSERT_TRUE(ui.PostMessage(windows[0], kPing, 7));
    ASSERT_EQ(entered.Wait(kLongMs), WaitResult::Signalled);
    std::optional<intptr_t> queuedBehind{-1};
    Thread sender = Thread::Start([&] { queuedBehind = ui.SendMessage(windows[0], kPing); });
    WaitsEverywhere waits(ui, {windows[1], windows[2]});
    Thread stopper = Thread::Start([&] { ui.Stop(); });
    // The waits and the queued send end at once; Stop itself waits for the running handler.
    for (auto& waiter : waits.onThreads)
        EXPECT_TRUE(waiter->Join(kLongMs));
    for (auto& waiter : waits.forWindows)
        EXPECT_TRUE(waiter->Join(kLongMs));
    EXPECT_TRUE(waits.offThePool->Join(kLongMs));
    EXPECT_TRUE(sender.Join(kLongMs));
    EXPECT_EQ(queuedBehind, std::nullopt);
    release.Set();
    EXPECT_TRUE(stopper.Join(kLongMs));

    ThreadRecorder late;
    EXPECT_EQ(ui.CreateWindow(&late), kNoWindow);
    for (WindowHandle window : windows) {
        EXPECT_FALSE(ui.IsWindow(window));
        EXPECT_EQ(ui.SendMessage(window, kPing), std::nullopt);
        EXPECT_FALSE(ui.InvokeFor(window, [] {}));
    }
    EXPECT_FALSE(ui.Invoke([] {}));
}

TEST_F(HeadlessWindowPoolTest, IsWindowThreadOnEveryThreadOfThePoolAndNowhereElse) {
    EXPECT_FALSE(ui.IsWindowThread());
    for (WindowHandle window : windows) {
        bool onPool = false;
        ASSERT_TRUE(ui.InvokeFor(window, [&] { onPool = ui.IsWindowThread(); }));
        EXPECT_TRUE(onPool);
    }
}

TEST(HeadlessWindowPoolMessageBoxTest, EachOwnersBoxesGoToItsSink) {
    HeadlessWindowPool ui(kThreads);
    ThreadRecorder first;
    ThreadRecorder second;
    const WindowHandle a = ui.CreateWindow(&first);
    const WindowHandle b = ui.CreateWindow(&second);
    std::vector<std::string> toA;
    std::vector<std::string> toB;
    ui.SetMessageBoxSink(a, [&](const std::string& line) { toA.push_back(line); });
    ui.SetMessageBoxSink(b, [&](const std::string& line) { toB.push_back(line); });
    testing::internal::CaptureStderr();
    ui.MessageBox(a, "one", "");
    ui.MessageBox(b, "two", "Caption");
    ui.MessageBox(kNoWindow, "three", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "three\n");
    EXPECT_EQ(toA, std::vector<std::string>{"one"});
    EXPECT_EQ(toB, std::vector<std::string>{"Caption: two"});
    ui.DestroyWindow(a);
    ui.DestroyWindow(b);
}

}  // namespace
}  // namespace platform
