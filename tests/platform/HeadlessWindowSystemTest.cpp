#include "platform/headless/HeadlessWindowSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/Kernel.h"
#include "platform/Window.h"
#include "support/WakeProbe.h"

namespace platform {
namespace {

constexpr uint32_t kLongMs = 10000;  // upper bound for waits that should end much sooner
constexpr uint32_t kPing = WM_USER + 1;

// Records what reaches a window and answers wParam * 2. onMessage, when given, runs first
// (on the window thread) and may block or call back into the window system.
class RecordingHandler : public MessageHandler {
public:
    intptr_t HandleMessage(const Message& message) override {
        if (onMessage) onMessage(message);
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        return static_cast<intptr_t>(message.wParam) * 2;
    }
    std::vector<Message> Messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    size_t Count() const { return Messages().size(); }

    std::function<void(const Message&)> onMessage;

private:
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
};

class HeadlessWindowSystemTest : public testing::Test {
protected:
    // The handler dies before the window system: no call may reach it afterwards.
    ~HeadlessWindowSystemTest() override { ui.DestroyWindow(window); }

    // Waits for cond() on the test thread, for at most kLongMs. Looks on a short clock: the
    // handlers that make cond() true do not wake anyone.
    static bool Eventually(const std::function<bool()>& cond) {
        const uint64_t end = NowMs() + kLongMs;
        while (!cond()) {
            if (NowMs() >= end) return false;
            SleepMs(1);
        }
        return true;
    }

    HeadlessWindowSystem ui;
    RecordingHandler handler;
    WindowHandle window = ui.CreateWindow(&handler);
};

TEST_F(HeadlessWindowSystemTest, SendRunsOnTheWindowThreadAndReturnsTheResult) {
    std::atomic<bool> onWindowThread{false};
    handler.onMessage = [&](const Message&) { onWindowThread = ui.IsWindowThread(); };
    EXPECT_TRUE(ui.IsWindow(window));
    EXPECT_FALSE(ui.IsWindowThread());
    EXPECT_EQ(ui.SendMessage(window, kPing, 21, 5), 42);
    EXPECT_TRUE(onWindowThread);
    ASSERT_EQ(handler.Count(), 1u);
    EXPECT_EQ(handler.Messages()[0].msg, kPing);
    EXPECT_EQ(handler.Messages()[0].lParam, 5);
    EXPECT_EQ(ui.SendMessage(window + 100, kPing), std::nullopt);
}

TEST_F(HeadlessWindowSystemTest, SendFromTheWindowThreadRunsInline) {
    // A handler that sends to its own window re-enters the handler at once.
    std::optional<intptr_t> nested;
    handler.onMessage = [&](const Message& message) {
        if (message.wParam == 1) nested = ui.SendMessage(window, kPing, 2);
    };
    std::optional<intptr_t> fromInvoke;
    ASSERT_TRUE(ui.Invoke([&] { fromInvoke = ui.SendMessage(window, kPing, 1); }));
    EXPECT_EQ(nested, 4);
    EXPECT_EQ(fromInvoke, 2);
    const std::vector<Message> messages = handler.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].wParam, 2u);  // the inner call completed first
}

TEST_F(HeadlessWindowSystemTest, PostedMessagesArriveInOrder) {
    constexpr uintptr_t kCount = 50;
    for (uintptr_t i = 0; i < kCount; ++i)
        ASSERT_TRUE(ui.PostMessage(window, kPing, i));
    ASSERT_TRUE(Eventually([&] { return handler.Count() == kCount; }));
    const std::vector<Message> messages = handler.Messages();
    for (uintptr_t i = 0; i < kCount; ++i)
        EXPECT_EQ(messages[i].wParam, i);
    EXPECT_FALSE(ui.PostMessage(window + 100, kPing));
}

TEST_F(HeadlessWindowSystemTest, TimerTicksUntilKilled) {
    std::atomic<bool> allOnWindowThread{true};
    handler.onMessage = [&](const Message&) {
        if (!ui.IsWindowThread()) allOnWindowThread = false;
    };
    ASSERT_TRUE(ui.SetTimer(window, 7, 5));
    ASSERT_TRUE(Eventually([&] { return handler.Count() >= 3; }));
    EXPECT_TRUE(ui.KillTimer(window, 7));
    EXPECT_FALSE(ui.KillTimer(window, 7));
    // Invoke runs after any tick already being handled, so the count is final from here on.
    size_t ticks = 0;
    ASSERT_TRUE(ui.Invoke([&] { ticks = handler.Count(); }));
    SleepMs(40);
    EXPECT_EQ(handler.Count(), ticks);
    for (const Message& message : handler.Messages()) {
        EXPECT_EQ(message.msg, WM_TIMER);
        EXPECT_EQ(message.wParam, 7u);
    }
    EXPECT_TRUE(allOnWindowThread);
}

TEST_F(HeadlessWindowSystemTest, SetTimerOnARunningIdRestartsItWithTheNewPeriod) {
    ASSERT_TRUE(ui.SetTimer(window, 1, kLongMs * 6));
    ASSERT_TRUE(ui.SetTimer(window, 1, 5));
    ASSERT_TRUE(Eventually([&] { return handler.Count() >= 2; }));
    EXPECT_TRUE(ui.KillTimer(window, 1));
    EXPECT_FALSE(ui.KillTimer(window, 2));
}

TEST_F(HeadlessWindowSystemTest, DestroyedWindowReceivesNothing) {
    ASSERT_TRUE(ui.PostMessage(window, kPing));
    ASSERT_TRUE(ui.SetTimer(window, 1, 1));
    ui.DestroyWindow(window);
    const size_t countAtDestroy = handler.Count();
    EXPECT_FALSE(ui.IsWindow(window));
    EXPECT_EQ(ui.SendMessage(window, kPing), std::nullopt);
    EXPECT_FALSE(ui.PostMessage(window, kPing));
    EXPECT_FALSE(ui.SetTimer(window, 1, 1));
    EXPECT_FALSE(ui.KillTimer(window, 1));  // destroying the window stopped its timer
    ui.DestroyWindow(window);               // a second destroy is harmless
    // A fresh window gets a fresh handle; the old one stays dead.
    RecordingHandler other;
    WindowHandle second = ui.CreateWindow(&other);
    EXPECT_NE(second, window);
    EXPECT_EQ(ui.SendMessage(second, kPing, 1), 2);
    EXPECT_EQ(handler.Count(), countAtDestroy);
}

// Blocks the window thread inside an Invoke until released, so that sends queue up behind it.
class WindowThreadBlocker {
public:
    explicit WindowThreadBlocker(WindowSystem& ui)
        : m_thread(Thread::Start([this, &ui] {
              ui.Invoke([this] {
                  m_entered.Set();
                  m_release.Wait(kInfinite);
              });
          })) {
        EXPECT_EQ(m_entered.Wait(kLongMs), WaitResult::Signalled);
    }
    ~WindowThreadBlocker() { Release(); }
    void Release() {
        m_release.Set();
        EXPECT_TRUE(m_thread.Join(kLongMs));
    }

private:
    Event m_entered{Event::Reset::Manual};
    Event m_release{Event::Reset::Manual};
    Thread m_thread;
};

// Starts a thread that sends kPing to window and records the outcome.
struct BlockedSender {
    BlockedSender(WindowSystem& ui, WindowHandle window)
        : thread(Thread::Start([this, &ui, window] {
              result = ui.SendMessage(window, kPing, 1);
              returned.Set();
          })) {}
    std::optional<intptr_t> result{-1};
    Event returned{Event::Reset::Manual};
    Thread thread;
};

TEST_F(HeadlessWindowSystemTest, DestroyReleasesASenderWaitingForTheWindow) {
    WindowThreadBlocker blocker(ui);
    BlockedSender sender(ui, window);
    EXPECT_EQ(sender.returned.Wait(30), WaitResult::TimedOut);  // queued behind the blocker
    ui.DestroyWindow(window);
    EXPECT_EQ(sender.returned.Wait(kLongMs), WaitResult::Signalled);
    EXPECT_TRUE(sender.thread.Join(kLongMs));
    EXPECT_EQ(sender.result, std::nullopt);
    blocker.Release();
    EXPECT_EQ(handler.Count(), 0u);
}

TEST_F(HeadlessWindowSystemTest, StopReleasesPendingSendersAndRefusesLaterOnes) {
    auto blocker = std::make_unique<WindowThreadBlocker>(ui);
    BlockedSender sender(ui, window);
    std::atomic<bool> invoked{false};
    Thread invoker = Thread::Start([&] { EXPECT_FALSE(ui.Invoke([&] { invoked = true; })); });
    EXPECT_EQ(sender.returned.Wait(30), WaitResult::TimedOut);
    // Stop waits for the window thread, which is still blocked: run it on its own thread.
    Thread stopper = Thread::Start([&] { ui.Stop(); });
    EXPECT_EQ(sender.returned.Wait(kLongMs), WaitResult::Signalled);
    EXPECT_EQ(sender.result, std::nullopt);
    EXPECT_TRUE(invoker.Join(kLongMs));
    EXPECT_FALSE(stopper.Join(0));
    blocker.reset();
    EXPECT_TRUE(stopper.Join(kLongMs));
    EXPECT_FALSE(invoked);
    EXPECT_EQ(handler.Count(), 0u);
    EXPECT_EQ(ui.SendMessage(window, kPing), std::nullopt);
    EXPECT_FALSE(ui.PostMessage(window, kPing));
    EXPECT_FALSE(ui.Invoke([] {}));
}

TEST_F(HeadlessWindowSystemTest, WaitPumpingHandlesSendsFromTheThreadItWaitsFor) {
    // The window thread waits for a worker that itself sends, invokes and posts to the
    // window: without pumping, both would wait for each other forever. Timers tick meanwhile.
    std::atomic<bool> postedSeen{false};
    std::atomic<bool> tickSeen{false};
    handler.onMessage = [&](const Message& message) {
        if (message.msg == WM_TIMER) tickSeen = true;
        if (message.msg == kPing && message.wParam == 4) postedSeen = true;
    };
    bool finished = false;
    std::atomic<bool> workerDone{false};
    std::optional<intptr_t> sent;
    ASSERT_TRUE(ui.SetTimer(window, 9, 1));
    ASSERT_TRUE(ui.Invoke([&] {
        Thread worker = Thread::Start([&] {
            sent = ui.SendMessage(window, kPing, 3);
            ui.Invoke([] {});
            ui.PostMessage(window, kPing, 4);
            workerDone = true;
        });
        finished = ui.WaitPumping([&] { return workerDone && postedSeen && tickSeen; }, kLongMs);
        worker.Join(kLongMs);
    }));
    // The timer still ticks into this test's locals: stop every call before they go away.
    ui.DestroyWindow(window);
    EXPECT_TRUE(finished);
    EXPECT_EQ(sent, 6);
}

// A wait whose condition another thread makes true sleeps until that thread wakes it: its
// condition is tested at the start and after the wake, not on a clock. Both on the window
// thread and off it.
TEST_F(HeadlessWindowSystemTest, WaitPumpingSleepsUntilItIsWoken) {
    const auto wait = [&](const std::function<bool()>& done) {
        return ui.WaitPumping(done, kLongMs);
    };
    const auto wake = [&] { ui.WakeWaiters(); };
    apptest::WakeProbeResult onWindowThread;
    ASSERT_TRUE(ui.Invoke([&] { onWindowThread = apptest::ProbeWake(wait, wake); }));
    const apptest::WakeProbeResult offWindowThread = apptest::ProbeWake(wait, wake);
    for (const apptest::WakeProbeResult& result : {onWindowThread, offWindowThread}) {
        EXPECT_TRUE(result.returned);
        EXPECT_LE(result.tests, 3);
    }
}

// Whether a wait without end on a worker, wait(done), returns once wake() follows its
// condition turning true; other() runs in between, before the condition turns. *tests counts
// how often the condition was tested. A wait left asleep is let go by a wake for all.
bool WokenBy(HeadlessWindowSystem& ui,
             const std::function<void(const std::function<bool()>&)>& wait,
             const std::function<void()>& other, const std::function<void()>& wake, int* tests) {
    std::atomic<bool> released{false};
    std::atomic<int> tested{0};
    Thread waiter = Thread::Start([&] { wait([&] { return ++tested, released.load(); }); });
    while (tested.load() == 0)
        SleepMs(1);
    other();
    released = true;
    wake();
    const bool woken = waiter.Join(kLongMs);
    if (!woken) {
        ui.WakeWaiters();
        waiter.Join();
    }
    *tests = tested.load();
    return woken;
}

// A wait for one window, off the window thread, is woken by that window's wakes and by the
// wakes for all, and a plain wait by every wake; wakes for another window leave it asleep, so
// that many dialogs' changes do not each wake every other dialog's waiter.
TEST_F(HeadlessWindowSystemTest, AWaitForOneWindowIsWokenByItsOwnWakesAndByWakesForAll) {
    RecordingHandler otherHandler;
    const WindowHandle other = ui.CreateWindow(&otherHandler);
    const auto waitFor = [&](const std::function<bool()>& done) {
        ui.WaitPumpingFor(window, done, kInfinite);
    };
    const auto plainWait = [&](const std::function<bool()>& done) {
        ui.WaitPumping(done, kInfinite);
    };
    const auto wakeOther = [&] {
        for (int i = 0; i < 20; ++i) {
            ui.WakeWaitersFor(other);
            SleepMs(1);
        }
    };
    const auto nothing = [] {};
    const auto wakeWindow = [&] { ui.WakeWaitersFor(window); };
    const auto wakeAll = [&] { ui.WakeWaiters(); };
    int tests = 0;
    EXPECT_TRUE(WokenBy(ui, waitFor, nothing, wakeWindow, &tests));
    EXPECT_TRUE(WokenBy(ui, waitFor, nothing, wakeAll, &tests));
    EXPECT_TRUE(WokenBy(ui, plainWait, nothing, wakeWindow, &tests));
    EXPECT_TRUE(WokenBy(ui, waitFor, wakeOther, wakeWindow, &tests));
    EXPECT_LE(tests, 3);
    ui.DestroyWindow(other);
}

// Destroying the window ends a wait for it, as it ends a wait for its dialog's end.
TEST_F(HeadlessWindowSystemTest, AWaitForAWindowEndsWhenTheWindowIsDestroyed) {
    int tests = 0;
    EXPECT_TRUE(WokenBy(
        ui, [&](const std::function<bool()>& done) { ui.WaitPumpingFor(window, done, kInfinite); },
        [] {}, [&] { ui.DestroyWindow(window); }, &tests));
}

TEST_F(HeadlessWindowSystemTest, WaitPumpingGivesUpAfterTheTimeOut) {
    EXPECT_FALSE(ui.WaitPumping([] { return false; }, 20));
    bool onWindowThread = true;
    ASSERT_TRUE(ui.Invoke([&] { onWindowThread = ui.WaitPumping([] { return false; }, 20); }));
    EXPECT_FALSE(onWindowThread);
    EXPECT_TRUE(ui.WaitPumping([] { return true; }, 0));
}

TEST_F(HeadlessWindowSystemTest, PumpUntilOnTheWindowThreadEndsWhenTheSystemStops) {
    WindowSystem* previous = InstallWindowSystem(&ui);
    // A wait for threads that never end while the window system stops: it must give up
    // pumping and return, not go round for ever.
    std::atomic<int> looks{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> result{true};
    handler.onMessage = [&](const Message& message) {
        if (message.msg != kPing) return;
        result = PumpUntil([&] {
            ++looks;
            return false;
        });
        finished = true;
    };
    ASSERT_TRUE(ui.PostMessage(window, kPing));
    ASSERT_TRUE(Eventually([&] { return looks > 0; }));
    ui.Stop();  // returns once the handler has
    InstallWindowSystem(previous);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(result);
}

TEST_F(HeadlessWindowSystemTest, WindowDestroyedFromItsOwnHandlerGetsNoFurtherMessages) {
    handler.onMessage = [&](const Message& message) {
        if (message.wParam == 1) ui.DestroyWindow(window);
    };
    // Queued together from the window thread, so the second is pending when the first runs.
    bool posted = false;
    ASSERT_TRUE(ui.Invoke(
        [&] { posted = ui.PostMessage(window, kPing, 1) && ui.PostMessage(window, kPing, 2); }));
    ASSERT_TRUE(posted);
    ASSERT_TRUE(Eventually([&] { return !ui.IsWindow(window); }));
    ASSERT_TRUE(ui.Invoke([] {}));  // everything queued before has been handled
    ASSERT_EQ(handler.Count(), 1u);
    EXPECT_EQ(handler.Messages()[0].wParam, 1u);
}

TEST_F(HeadlessWindowSystemTest, DestroyFromAnotherThreadWaitsForTheRunningHandler) {
    Event entered(Event::Reset::Manual);
    Event release(Event::Reset::Manual);
    handler.onMessage = [&](const Message&) {
        entered.Set();
        release.Wait(kInfinite);
    };
    ASSERT_TRUE(ui.PostMessage(window, kPing));
    ASSERT_EQ(entered.Wait(kLongMs), WaitResult::Signalled);
    std::atomic<bool> destroyed{false};
    Thread destroyer = Thread::Start([&] {
        ui.DestroyWindow(window);
        destroyed = true;
    });
    ASSERT_TRUE(Eventually([&] { return !ui.IsWindow(window); }));
    SleepMs(20);
    EXPECT_FALSE(destroyed);  // the handler is still running
    release.Set();
    EXPECT_TRUE(destroyer.Join(kLongMs));
    EXPECT_TRUE(destroyed);
}

TEST_F(HeadlessWindowSystemTest, InstalledSystemServesTheFreeFunctions) {
    WindowSystem* previous = InstallWindowSystem(&ui);
    EXPECT_EQ(&Ui(), &ui);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(SendMessage(window, kPing, 4), 8);
    EXPECT_EQ(InstallWindowSystem(previous), &ui);
    // No window is answered without asking any window system.
    EXPECT_FALSE(IsWindow(kNoWindow));
    EXPECT_EQ(SendMessage(kNoWindow, kPing), std::nullopt);
    EXPECT_FALSE(PostMessage(kNoWindow, kPing));
}

TEST(HeadlessMessageBoxTest, WritesCaptionAndTextToStandardErrorOrTheOwnersSink) {
    HeadlessWindowSystem ui;
    RecordingHandler handler;
    const WindowHandle window = ui.CreateWindow(&handler);
    std::vector<std::string> sunk;
    ui.SetMessageBoxSink(window, [&](const std::string& line) { sunk.push_back(line); });
    testing::internal::CaptureStderr();
    ui.MessageBox(kNoWindow, " SetCommMask failed", "");
    ui.MessageBox(kNoWindow, "text", "Caption");
    ui.MessageBox(window, " SetCommMask failed", "");
    ui.SetMessageBoxSink(window, nullptr);
    ui.MessageBox(window, "after", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SetCommMask failed\nCaption: text\nafter\n");
    EXPECT_EQ(sunk, std::vector<std::string>{"SetCommMask failed"});
    ui.DestroyWindow(window);
    ui.Stop();
}

}  // namespace
}  // namespace platform
