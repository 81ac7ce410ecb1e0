#pragma once
// A window system without a screen: one window thread of its own dispatches sent messages,
// Invoke calls, posted messages and timers to the registered handlers. Used by the command
// line program and by tests. The thread starts in the constructor and is stopped and joined by
// Stop or the destructor; the object must not be destroyed on its own window thread.
// Several of them side by side make a pool of window threads (HeadlessWindowPool): each gives
// out handles of its own series and may share its wake for waits off the window thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/WakeGeneration.h"
#include "platform/Window.h"
#include "platform/WindowThreadCalls.h"
#include "platform/headless/MessageBoxSinks.h"

namespace platform {

class HeadlessWindowSystem final : public WindowSystem, public MessageBoxSinks {
public:
    // handles and offThreadWake: see WindowThreadCalls.
    explicit HeadlessWindowSystem(HandleSeries handles = {},
                                  std::shared_ptr<WakeGeneration> offThreadWake = nullptr);
    ~HeadlessWindowSystem() override;
    HeadlessWindowSystem(const HeadlessWindowSystem&) = delete;
    HeadlessWindowSystem& operator=(const HeadlessWindowSystem&) = delete;

    // Ends the window thread: pending sends and Invoke calls return "not delivered", posted
    // messages and timers are dropped, later sends fail at once. Waits for the thread unless
    // called on it. Idempotent.
    void Stop();
    // The first half of Stop: everything but the wait for the thread.
    void ShutDown();
    // Lets a wait on the window thread test its condition again, and nothing else: for a
    // change that another system's waiters were told of.
    void WakeWindowThread();

    WindowHandle CreateWindow(MessageHandler* handler) override;
    void DestroyWindow(WindowHandle window) override;
    bool IsWindow(WindowHandle window) const override;
    std::optional<intptr_t> SendMessage(WindowHandle window, uint32_t msg, uintptr_t wParam = 0,
                                        intptr_t lParam = 0) override;
    bool PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam = 0,
                     intptr_t lParam = 0) override;
    bool Invoke(const std::function<void()>& fn) override;
    bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) override;
    bool KillTimer(WindowHandle window, uintptr_t id) override;
    // Writes "caption: text" (or the text alone) to standard error as a line, or hands the
    // line to the owner's sink when it has one.
    void MessageBox(WindowHandle owner, const std::string& text,
                    const std::string& caption) override;
    void SetMessageBoxSink(WindowHandle owner,
                           std::function<void(const std::string& line)> sink) override;
    bool IsWindowThread() const override;
    bool WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) override;
    void WakeWaiters() override;
    bool WaitPumpingFor(WindowHandle window, const std::function<bool()>& done,
                        uint32_t timeoutMs) override;
    void WakeWaitersFor(WindowHandle window) override;

private:
    using Clock = std::chrono::steady_clock;
    using Lock = WindowThreadCalls::Lock;

    struct PostedItem {
        WindowHandle window = kNoWindow;
        Message message;
    };
    struct Timer {
        Clock::duration period;
        Clock::time_point due;
    };
    using TimerKey = std::pair<WindowHandle, uintptr_t>;

    void ThreadMain();
    bool OnWindowThread() const { return std::this_thread::get_id() == m_threadId; }
    // Queues a send or Invoke call for the window thread. Needs the lock.
    bool Post(std::function<void()> work);
    // Handles one piece of work if any is ready: sent messages and Invoke calls first, then
    // posted messages, then due timers. Returns false when nothing was ready.
    bool DispatchOne(Lock& lock);
    bool FireDueTimer(Lock& lock);
    // Waits on the window thread until new work, the nearest timer, or until (whichever first).
    void WaitForWork(Lock& lock, std::optional<Clock::time_point> until);
    void DropWorkOf(WindowHandle window);
    // Lets waits on the window thread and off it test their conditions again: off it, those for
    // window and those for no window; kNoWindow: all. Needs the lock.
    void WakeAll(WindowHandle window = kNoWindow);
    bool PumpUntil(const std::function<bool()>& done, std::optional<Clock::time_point> deadline);

    std::mutex m_sinkMutex;  // guards m_messageBoxSinks, held while a sink runs
    std::map<WindowHandle, std::function<void(const std::string&)>> m_messageBoxSinks;
    // The windows and the calls into the window thread; its lock guards the members below too.
    WindowThreadCalls m_calls;
    std::condition_variable m_workCond;  // the window thread waits for work here
    std::deque<std::function<void()>> m_sent;  // sends and Invoke calls, in order
    std::deque<PostedItem> m_posted;
    std::map<TimerKey, Timer> m_timers;
    uint64_t m_wakes = 0;  // grows with every WakeAll; a pumping wait compares it
    int m_pumping = 0;     // pumping waits on the window thread in progress (nested ones too)
    std::mutex m_joinMutex;  // one joiner at a time when Stop runs on several threads
    std::thread m_thread;
    std::thread::id m_threadId;  // written before the thread runs, read-only afterwards
};

}  // namespace platform
