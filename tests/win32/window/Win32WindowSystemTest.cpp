/*
 * Checks the Win32 window system across threads: the thread that builds the fixture owns the
 * window, and workers send, post, invoke and set timers on it. Nothing is delivered until the
 * window thread pumps, so the tests alternate between giving work and calling WaitPumping, then
 * read what the recorder holds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Kernel.h"
#include "platform/win32/Win32WindowSystem.h"
#include "support/MessageRecorder.h"
#include "support/RunOnWorker.h"
#include "support/WakeProbe.h"

using platform::Message;
using platform::WindowHandle;

namespace {

// An upper limit for waits that should end early on their condition; only a failing test uses it
// up.
constexpr uint32_t kPatienceMs = 10000;

using RecordingHandler = apptest::MessageRecorder;

class Win32WindowSystemTest : public ::testing::Test {
protected:
    // Runs body on a worker while this (window) thread pumps until it has finished.
    void RunOnWorker(const std::function<void()>& body) {
        EXPECT_TRUE(apptest::RunOnWorker(ui, body, kPatienceMs));
    }

    platform::Win32WindowSystem ui;
    RecordingHandler handler;
    WindowHandle window = ui.CreateWindow(&handler);
    const std::thread::id windowThread = std::this_thread::get_id();
};

TEST_F(Win32WindowSystemTest, CallsFromAWorkerRunOnTheWindowThread) {
    std::optional<intptr_t> result;
    std::thread::id invokedOn;
    RunOnWorker([&] {
        // The expected 1126 is one above the message number sent, so an answer really has to
        // travel back to the worker.
        result = ui.SendMessage(window, 1125, 7, 9);
        EXPECT_TRUE(ui.Invoke([&] { invokedOn = std::this_thread::get_id(); }));
        EXPECT_FALSE(ui.IsWindowThread());
        for (uint32_t msg = 1; msg <= 3; ++msg)
            EXPECT_TRUE(ui.PostMessage(window, msg));
    });
    // One sent message plus three posted ones make 4. Posting does not wait for delivery, so the
    // worker may finish before the posted ones arrive.
    EXPECT_TRUE(ui.WaitPumping([&] { return handler.Count() == 4; }, kPatienceMs));
    EXPECT_EQ(result, 1126);
    EXPECT_EQ(invokedOn, windowThread);
    const std::vector<Message> messages = handler.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].wParam, 7u);
    EXPECT_EQ(messages[0].lParam, 9);
    for (uint32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(messages[i].msg, i);  // posted ones in order
    for (const std::thread::id thread : handler.Threads())
        EXPECT_EQ(thread, windowThread);
}

TEST_F(Win32WindowSystemTest, ADestroyedWindowTakesNothingAndReleasesItsSender) {
    RecordingHandler doomed;
    const WindowHandle gone = ui.CreateWindow(&doomed);
    EXPECT_TRUE(ui.PostMessage(gone, 1));
    EXPECT_TRUE(ui.SetTimer(gone, 1, 1));
    // The window thread does not pump: the worker's send is queued or refused, and either way
    // it returns undelivered once the window is gone.
    std::optional<intptr_t> fromWorker = 0;
    // fromWorker starts out holding 0, so finding it empty later proves that the send returned
    // without a result.
    std::thread worker([&] { fromWorker = ui.SendMessage(gone, 2); });
    ui.DestroyWindow(gone);
    // Would hang here if destroying the window left the sender blocked, since this thread is not
    // pumping.
    worker.join();
    EXPECT_FALSE(fromWorker.has_value());
    EXPECT_FALSE(ui.IsWindow(gone));
    EXPECT_FALSE(ui.SendMessage(gone, 3).has_value());
    EXPECT_FALSE(ui.PostMessage(gone, 3));
    EXPECT_FALSE(ui.SetTimer(gone, 1, 10));
    // What was queued for it is dropped: the other window's message comes, the doomed one's not.
    EXPECT_TRUE(ui.PostMessage(window, 4));
    ui.WaitPumping([&] { return handler.Count() == 1; }, kPatienceMs);
    // Pumps 50 ms more, giving a leftover post or a tick of the 1 ms timer time to show up in
    // doomed.
    ui.WaitPumping([] { return false; }, 50);
    EXPECT_EQ(doomed.Count(), 0u);
}

TEST_F(Win32WindowSystemTest, TimersTickUntilKilledAlsoInTheirOwnTick) {
    RunOnWorker([&] { EXPECT_TRUE(ui.SetTimer(window, 7, 5)); });
    EXPECT_TRUE(ui.WaitPumping([&] { return handler.Count() >= 2; }, kPatienceMs));
    // Hooked in only after two ticks have proved that the timer repeats; from here on the next
    // tick kills its own timer while it is being handled.
    handler.onMessage = [&](const Message& message) {
        if (message.msg == WM_TIMER) ui.KillTimer(window, message.wParam);
    };
    const size_t before = handler.Count();
    EXPECT_TRUE(ui.WaitPumping([&] { return handler.Count() > before; }, kPatienceMs));
    const size_t killed = handler.Count();
    // At a 5 ms period, 100 ms would hold about twenty ticks if the timer were still alive.
    ui.WaitPumping([] { return false; }, 100);
    EXPECT_EQ(handler.Count(), killed);
    for (const Message& message : handler.Messages()) {
        EXPECT_EQ(message.msg, WM_TIMER);
        EXPECT_EQ(message.wParam, 7u);
    }
    // Killing a timer that is already gone reports false.
    EXPECT_FALSE(ui.KillTimer(window, 7));
}

TEST_F(Win32WindowSystemTest, WaitPumpingSleepsUntilWokenAndEndsAtItsTimeOut) {
    const apptest::WakeProbeResult onWindowThread = apptest::ProbeWake(
        [&](const std::function<bool()>& done) { return ui.WaitPumping(done, kPatienceMs); },
        [&] { ui.WakeWaiters(); });
    EXPECT_TRUE(onWindowThread.returned);
    // A wait that polled would test its condition far more often than four times.
    EXPECT_LE(onWindowThread.tests, 4);
    const uint64_t start = platform::NowMs();
    EXPECT_FALSE(ui.WaitPumping([] { return false; }, 60));
    // Allows 10 ms less than the 60 ms asked for.
    EXPECT_GE(platform::NowMs() - start, 50u);
}

}  // namespace
