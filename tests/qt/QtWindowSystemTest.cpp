/*
 * Tests messages, timers, message boxes and waits of a QtWindowSystem, with the test's own thread
 * as the GUI thread and workers calling in. A worker's send stays queued until the GUI thread
 * pumps, so the choice of wait matters: WaitPumping and RunOnWorker handle queued calls, while
 * WaitUntil only sleeps and leaves them pending. The recording handler notes messages and their
 * threads, and its result is the message number plus one, which shows that an answer came from the
 * handler.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Kernel.h"
#include "platform/qt/QtWindowSystem.h"
#include "support/MessageRecorder.h"
#include "support/RunOnWorker.h"
#include "support/WakeProbe.h"

using platform::Message;
using platform::QtWindowSystem;
using platform::WindowHandle;

namespace {

// Generous bound for conditions that should hold within milliseconds.
constexpr uint32_t kPatienceMs = 10000;

// Waits without pumping: the calls under test must stay queued.
bool WaitUntil(const std::function<bool()>& condition) {
    const uint64_t deadline = platform::NowMs() + kPatienceMs;
    while (!condition()) {
        // Checked only after the condition has failed, so a condition that already holds succeeds
        // without a sleep.
        if (platform::NowMs() > deadline) return false;
        platform::SleepMs(1);
    }
    return true;
}

using RecordingHandler = apptest::MessageRecorder;

// The thread that constructs the fixture is the GUI thread. Member order matters: the window is
// created from ui and handler, so both must be declared before it.
class QtWindowSystemTest : public ::testing::Test {
protected:
    // Runs body on a worker while this (GUI) thread pumps until it has finished.
    void RunOnWorker(const std::function<void()>& body) {
        EXPECT_TRUE(apptest::RunOnWorker(ui, body, kPatienceMs));
    }
    void Pump(uint32_t ms) {
        // The condition never holds, so this pumps for the full time; the time-out it reports is
        // expected.
        ui.WaitPumping([] { return false; }, ms);
    }

    QtWindowSystem ui;
    RecordingHandler handler;
    WindowHandle window = ui.CreateWindow(&handler);
    const std::thread::id guiThread = std::this_thread::get_id();
};

TEST_F(QtWindowSystemTest, SendFromWorkerRunsOnGuiThreadAndReturnsResult) {
    std::optional<intptr_t> result;
    bool invoked = false;
    std::thread::id invokedOn;
    // Starts with the wrong answer, so the check also fails if the worker never gets this far.
    bool workerSeesWindowThread = true;
    RunOnWorker([&] {
        result = ui.SendMessage(window, 1125, 7, 9);
        invoked = ui.Invoke([&] { invokedOn = std::this_thread::get_id(); });
        workerSeesWindowThread = ui.IsWindowThread();
    });
    // The handler's answer to 1125, carried back to the worker's thread.
    EXPECT_EQ(result, 1126);
    EXPECT_TRUE(invoked);
    EXPECT_EQ(invokedOn, guiThread);
    EXPECT_FALSE(workerSeesWindowThread);
    // One message only: Invoke runs its function without passing through the window's handler.
    ASSERT_EQ(handler.Count(), 1u);
    EXPECT_EQ(handler.Messages()[0].wParam, 7u);
    EXPECT_EQ(handler.Messages()[0].lParam, 9);
    EXPECT_EQ(handler.Threads()[0], guiThread);
}

TEST_F(QtWindowSystemTest, SendOnGuiThreadRunsAtOnceEvenFromAHandler) {
    RecordingHandler other;
    WindowHandle second = ui.CreateWindow(&other);
    handler.onMessage = [&](const Message& m) {
        if (m.msg == 1) {
            // Sent from inside a running handler with nobody pumping, so it has to be a direct
            // call; a queued one could not be answered here.
            EXPECT_EQ(ui.SendMessage(second, 5), 6);
        }
    };
    EXPECT_TRUE(ui.IsWindowThread());
    EXPECT_EQ(ui.SendMessage(window, 1), 2);
    EXPECT_EQ(other.Count(), 1u);
}

TEST_F(QtWindowSystemTest, DestroyedWindowTakesNoMessages) {
    ui.DestroyWindow(window);
    EXPECT_FALSE(ui.IsWindow(window));
    EXPECT_FALSE(ui.SendMessage(window, 1).has_value());
    EXPECT_FALSE(ui.PostMessage(window, 1));
    EXPECT_FALSE(ui.SetTimer(window, 1, 10));
    // Holds a value at first, so an empty result can only come from the call itself.
    std::optional<intptr_t> fromWorker = 0;
    RunOnWorker([&] { fromWorker = ui.SendMessage(window, 1); });
    EXPECT_FALSE(fromWorker.has_value());
    EXPECT_FALSE(ui.IsWindow(platform::kNoWindow));
    EXPECT_EQ(handler.Count(), 0u);
}

TEST_F(QtWindowSystemTest, PostedMessagesArriveInOrderUnlessTheWindowIsDestroyedFirst) {
    RecordingHandler doomed;
    WindowHandle gone = ui.CreateWindow(&doomed);
    RunOnWorker([&] {
        for (uint32_t msg = 1; msg <= 3; ++msg)
            EXPECT_TRUE(ui.PostMessage(window, msg));
    });
    // Posted on the GUI thread, which does not pump before the window is destroyed, so the message
    // is still queued at that point.
    EXPECT_TRUE(ui.PostMessage(gone, 1));
    ui.DestroyWindow(gone);
    EXPECT_TRUE(ui.WaitPumping([&] { return handler.Count() == 3; }, kPatienceMs));
    // Gives a stray message time to arrive before the counts are checked.
    Pump(20);
    auto messages = handler.Messages();
    ASSERT_EQ(messages.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(messages[i].msg, i + 1);
    EXPECT_EQ(doomed.Count(), 0u);
}

// The GUI thread is not pumping, so the worker's send stays queued until the window goes.
TEST_F(QtWindowSystemTest, SenderBlockedOnADestroyedWindowIsReleased) {
    std::atomic<bool> returned{false};
    std::optional<intptr_t> result = 0;
    std::thread worker([&] {
        result = ui.SendMessage(window, 1);
        returned = true;
        // The flag alone does not end the GUI thread's wait, which may be asleep; it is set first
        // and the wake follows.
        ui.WakeWaiters();
    });
    // Makes sure the send is really waiting. Destroying the window earlier would test a send to a
    // dead window instead.
    ASSERT_TRUE(WaitUntil([&] { return ui.WaitingCallers() == 1; }));
    ui.DestroyWindow(window);
    EXPECT_TRUE(ui.WaitPumping([&] { return returned.load(); }, kPatienceMs));
    worker.join();
    EXPECT_FALSE(result.has_value());
    Pump(20);  // the dropped call must not reach the handler later
    EXPECT_EQ(handler.Count(), 0u);
}

// Destroying the whole system must release its waiting callers with a failure; otherwise the joins
// below would never return.
TEST(QtWindowSystemShutdown, ReleasesBlockedSendersAndInvokes) {
    auto ui = std::make_unique<QtWindowSystem>();
    // The workers use this plain pointer, because reset() changes the unique_ptr while they are
    // still inside their calls.
    QtWindowSystem* system = ui.get();
    RecordingHandler handler;
    WindowHandle window = system->CreateWindow(&handler);
    std::optional<intptr_t> sent = 0;
    bool invoked = true;
    std::thread sender([&] { sent = system->SendMessage(window, 1); });
    std::thread invoker([&] { invoked = system->Invoke([] {}); });
    // Never pumped: both calls stay queued until the system goes.
    ASSERT_TRUE(WaitUntil([&] { return system->WaitingCallers() == 2; }));
    ui.reset();
    sender.join();
    invoker.join();
    EXPECT_FALSE(sent.has_value());
    EXPECT_FALSE(invoked);
    EXPECT_EQ(handler.Count(), 0u);
}

// DestroyWindow from a worker returns only after the handler that is running has returned,
// so the caller may free the handler then.
TEST_F(QtWindowSystemTest, DestroyFromWorkerWaitsForTheRunningHandler) {
    std::atomic<bool> inHandler{false};
    std::atomic<bool> destroying{false};
    std::atomic<bool> handlerReturned{false};
    // Keeps the handler running until the worker is about to destroy the window, then pumps for 50
    // ms more, so a DestroyWindow that did not wait would return too early and be noticed.
    handler.onMessage = [&](const Message&) {
        inHandler = true;
        ui.WaitPumping([&] { return destroying.load(); }, kPatienceMs);
        Pump(50);  // DestroyWindow must still be waiting when this ends
        handlerReturned = true;
    };
    ASSERT_TRUE(ui.PostMessage(window, 1));
    bool returnedAfterHandler = false;
    std::thread destroyer([&] {
        while (!inHandler)
            std::this_thread::yield();
        // Set before the call, since DestroyWindow does not return while the handler runs.
        destroying = true;
        ui.DestroyWindow(window);
        // Copies the flag at the moment DestroyWindow returns: true only if the handler had
        // finished by then.
        returnedAfterHandler = handlerReturned;
    });
    EXPECT_TRUE(ui.WaitPumping([&] { return handlerReturned.load(); }, kPatienceMs));
    destroyer.join();
    EXPECT_TRUE(returnedAfterHandler);
    EXPECT_FALSE(ui.IsWindow(window));
}

// A job that the GUI thread waits for may still send to the window.
TEST_F(QtWindowSystemTest, WaitPumpingHandlesSendsFromTheAwaitedThread) {
    std::atomic<bool> sent{false};
    platform::Thread job = platform::Thread::Start([&] {
        // Each send blocks the job until the GUI thread has handled it, so the job can finish only
        // if the wait below pumps.
        for (uint32_t msg = 1; msg <= 5; ++msg)
            ui.SendMessage(window, msg);
        sent = true;
        ui.WakeWaiters();
    });
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(ui.WaitPumping([&] { return sent.load(); }, kPatienceMs));
    EXPECT_TRUE(job.Join(kPatienceMs));
    EXPECT_EQ(handler.Count(), 5u);
}

// A wait whose condition another thread makes true sleeps until that thread wakes it: its
// condition is tested when the loop is about to sleep, not on a clock. On the GUI thread and
// off it.
TEST_F(QtWindowSystemTest, WaitPumpingSleepsUntilItIsWoken) {
    const auto wait = [&](const std::function<bool()>& done) {
        return ui.WaitPumping(done, kPatienceMs);
    };
    // The same pair of functions serves the probe on both threads.
    const auto wake = [&] { ui.WakeWaiters(); };
    const apptest::WakeProbeResult onGuiThread = apptest::ProbeWake(wait, wake);
    apptest::WakeProbeResult offGuiThread;
    // The probe's wait runs on the worker this time, while the GUI thread pumps for it.
    RunOnWorker([&] { offGuiThread = apptest::ProbeWake(wait, wake); });
    for (const apptest::WakeProbeResult& result : {onGuiThread, offGuiThread}) {
        // The number of tests separates a wait that sleeps from one that polls: polling would test
        // the condition again and again until the wake.
        EXPECT_TRUE(result.returned);
        // The start, the wake, and what else the loop may handle meanwhile (none expected).
        EXPECT_LE(result.tests, 5);
    }
}

TEST_F(QtWindowSystemTest, WaitPumpingReportsATimeOut) {
    EXPECT_FALSE(ui.WaitPumping([] { return false; }, 10));
    bool offThread = true;
    RunOnWorker([&] { offThread = ui.WaitPumping([] { return false; }, 10); });
    EXPECT_FALSE(offThread);
    // With no time at all a condition that already holds still succeeds, so it is tested before
    // the time-out counts.
    EXPECT_TRUE(ui.WaitPumping([] { return true; }, 0));
}

size_t CountTimer(const RecordingHandler& handler, uintptr_t id) {
    size_t count = 0;
    for (const Message& m : handler.Messages()) {
        // A tick carries its timer's ID in wParam, so several timers on one window can be counted
        // apart.
        if (m.msg == platform::WM_TIMER && m.wParam == id) ++count;
    }
    return count;
}

TEST_F(QtWindowSystemTest, TimersTickUntilKilled) {
    ASSERT_TRUE(ui.SetTimer(window, 100, 5));
    EXPECT_TRUE(ui.WaitPumping([&] { return CountTimer(handler, 100) >= 3; }, kPatienceMs));
    EXPECT_TRUE(ui.KillTimer(window, 100));
    // The second kill finds no such timer and says so.
    EXPECT_FALSE(ui.KillTimer(window, 100));
    const size_t ticks = handler.Count();
    // Ten periods of the 5 ms timer, long enough for a surviving timer to be seen.
    Pump(50);
    EXPECT_EQ(handler.Count(), ticks);
    for (std::thread::id thread : handler.Threads())
        EXPECT_EQ(thread, guiThread);
}

TEST_F(QtWindowSystemTest, TimerSetAndKilledFromAWorker) {
    // The timer is set by a worker that then ends, so its ticks must not depend on that thread.
    RunOnWorker([&] { EXPECT_TRUE(ui.SetTimer(window, 7, 5)); });
    EXPECT_TRUE(ui.WaitPumping([&] { return CountTimer(handler, 7) >= 2; }, kPatienceMs));
    RunOnWorker([&] { EXPECT_TRUE(ui.KillTimer(window, 7)); });
    const size_t ticks = handler.Count();
    Pump(50);
    EXPECT_EQ(handler.Count(), ticks);
}

TEST_F(QtWindowSystemTest, TimerKilledInItsOwnTickAndByDestroy) {
    handler.onMessage = [&](const Message& m) {
        // Kills the timer while its own tick is being handled; no second tick may follow.
        if (m.msg == platform::WM_TIMER && m.wParam == 1) ui.KillTimer(window, 1);
    };
    ASSERT_TRUE(ui.SetTimer(window, 1, 5));
    ASSERT_TRUE(ui.SetTimer(window, 2, 5));
    // Timer 2 serves as the clock: with the same 5 ms period, three of its ticks leave timer 1
    // time to tick again if it were still alive.
    EXPECT_TRUE(ui.WaitPumping([&] { return CountTimer(handler, 2) >= 3; }, kPatienceMs));
    EXPECT_EQ(CountTimer(handler, 1), 1u);
    // Timer 2 is never killed by hand, so the silence afterwards shows that destroying the window
    // stopped it.
    ui.DestroyWindow(window);
    const size_t ticks = handler.Count();
    Pump(50);
    EXPECT_EQ(handler.Count(), ticks);
}

TEST_F(QtWindowSystemTest, MessageBoxFromWorkerShowsOnGuiThread) {
    std::vector<std::string> shown;
    std::thread::id shownOn;
    // The hook takes the place of a real box, which would wait for a user, and records what was
    // asked for and on which thread.
    ui.SetMessageBoxHook([&](WindowHandle owner, const std::string& text, const std::string& cap) {
        EXPECT_EQ(owner, window);
        shown = {text, cap};
        shownOn = std::this_thread::get_id();
    });
    // RunOnWorker pumps until the worker is done, and this lets the box call reach the GUI thread.
    RunOnWorker([&] { ui.MessageBox(window, " SetCommMask failed", ""); });
    EXPECT_EQ(shown, (std::vector<std::string>{" SetCommMask failed", ""}));
    EXPECT_EQ(shownOn, guiThread);
}

}  // namespace
