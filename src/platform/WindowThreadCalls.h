#pragma once
// What every window system shares about calls into its window thread: the windows and their
// handlers, the sends and Invoke calls that other threads hand to the window thread and wait
// for, and the end of it all. A backend says only which thread is its window thread and how
// work reaches that thread (a queued Qt call, one posted Win32 message, its own loop).
//
// Every wait here has a way to end. A send or Invoke from another thread returns when the
// window thread has run it, or as soon as its window is destroyed or the system shuts down
// before it started; a call that has started is always waited for, so a handler is never
// freed under its own feet. On the window thread itself sends and Invoke calls run at once:
// nothing here ever makes the window thread wait for another thread.
//
// One mutex guards this object; backends guard their own state (timers, queues) with the same
// lock, taken through Acquire, so that a queue and the calls in it change together.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/WakeGeneration.h"
#include "platform/Window.h"
#include "platform/WindowRegistry.h"

namespace platform {

class WindowThreadCalls {
public:
    using Lock = std::unique_lock<std::mutex>;
    // Whether the calling thread is the window thread.
    using IsWindowThreadFn = std::function<bool()>;
    // Queues work to run once on the window thread; called with the lock held. False when it
    // cannot be queued. Work that has not run when the backend goes away is dropped, never
    // run late; work runs without the lock held, and takes it itself.
    using PostFn = std::function<bool(std::function<void()> work)>;

    // handles: the handles this system's windows get. offThreadWake: where the waits off the
    // window thread for no window in particular sleep; systems that share one wake each
    // other's such waits (none given: a wake of this system's own).
    WindowThreadCalls(IsWindowThreadFn isWindowThread, PostFn post, HandleSeries handles = {},
                      std::shared_ptr<WakeGeneration> offThreadWake = nullptr);
    WindowThreadCalls(const WindowThreadCalls&) = delete;
    WindowThreadCalls& operator=(const WindowThreadCalls&) = delete;

    // The lock of this object and of the backend's own state.
    [[nodiscard]] Lock Acquire() const { return Lock(m_mutex); }

    // The following need the lock.
    bool IsShutDown() const { return m_shutdown; }
    // Registered, not destroyed, and the system not shut down.
    bool IsLive(WindowHandle window) const;
    // Calls the window's handler with the lock released; nothing when the window is gone.
    std::optional<intptr_t> CallHandler(Lock& lock, WindowHandle window, const Message& message);
    // The first half of DestroyWindow: marks the window destroyed, so that no handler call of
    // it starts any more, and lets the senders waiting for it go. False when it was not live.
    bool MarkDestroyed(Lock& lock, WindowHandle window);
    // The second half: off the window thread, waits for a running handler call of the window
    // to return (the caller may free the handler next); on it, the last running call removes
    // the window when it returns.
    void FinishDestroy(Lock& lock, WindowHandle window);
    // Refuses every later call and lets the waiting ones go: those not yet started return "not
    // delivered". Idempotent.
    void ShutDown(Lock& lock);
    // Waits until every thread that ShutDown let go has left this object, so that it can be
    // destroyed. The waits ShutDown ended need nothing from the window thread to leave.
    void WaitForCallersToLeave(Lock& lock);

    // These take the lock themselves.
    WindowHandle AddWindow(MessageHandler* handler);
    // Runs the handler on the window thread and returns its result; nothing when the window
    // is gone or went away before the call started.
    std::optional<intptr_t> Send(WindowHandle window, const Message& message);
    // Runs fn on the window thread; false when it did not run.
    bool Invoke(const std::function<void()>& fn);
    // Queues message for the window's handler without waiting for it; false when the window
    // is gone or the message could not be queued. It reaches nobody if the window goes first.
    bool PostToWindow(WindowHandle window, const Message& message);
    // Off the window thread: sleeps until done() holds, the time-out passes or the system
    // shuts down; returns done(). done() is tested at the start and after every wake. A wait
    // for a window (not kNoWindow) is woken only by wakes for that window and wakes for all.
    bool WaitOffWindowThread(const std::function<bool()>& done, uint32_t timeoutMs,
                             WindowHandle window = kNoWindow);
    // Lets the waits off the window thread test their conditions again: those for window and
    // those for no window in particular; kNoWindow: all of them. Any thread, any lock but the
    // one of the keyed waits (taken here).
    void WakeOffWindowThread(WindowHandle window = kNoWindow);
    // Threads blocked in a send, Invoke, DestroyWindow or a wait off the window thread now.
    int WaitingCallers() const;

private:
    // A send or Invoke handed to the window thread; guarded by m_mutex.
    struct Call {
        enum class State { Queued, Running, Done, Undelivered };
        State state = State::Queued;
        intptr_t result = 0;
        WindowHandle window = kNoWindow;  // kNoWindow for Invoke
        // Its caller sleeps here alone, so that one call's end wakes one thread, not every
        // caller of every window.
        std::condition_variable changed;
    };

    // Queues work for call and waits until it ran or was dropped.
    void RunQueued(Lock& lock, const std::shared_ptr<Call>& call, std::function<void()> work);
    // On the window thread, under the lock: false when the call was dropped meanwhile.
    static bool Start(Call& call);
    void Finish(Call& call, std::optional<intptr_t> result);
    // Wakes every caller waiting for a call (a window destroyed, the system shut down).
    void WakeAllCallsLocked();

    const IsWindowThreadFn m_isWindowThread;
    const PostFn m_post;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;  // calls finishing, windows destroyed, handlers returning
    WindowRegistry m_windows;
    bool m_shutdown = false;
    int m_waitingCallers = 0;  // threads blocked inside this object; ShutDown's end waits for them
    std::vector<Call*> m_waitingCalls;  // the calls whose callers sleep in RunQueued
    // Waits off the window thread for no window sleep here; never null.
    const std::shared_ptr<WakeGeneration> m_offThreadWake;
    // Waits off the window thread for one window sleep on that window's wake, made by the
    // first such wait; an entry goes when its last wait leaves. Taken after m_mutex, never
    // before it.
    std::mutex m_windowWakesMutex;
    std::map<WindowHandle, std::shared_ptr<WakeGeneration>> m_windowWakes;  // guarded by it
    std::atomic<bool> m_goingAway{false};  // m_shutdown, for those waits
};

}  // namespace platform
