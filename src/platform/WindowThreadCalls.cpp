#include "platform/WindowThreadCalls.h"

#include <chrono>
#include <utility>

#include "platform/Kernel.h"

namespace platform {

WindowThreadCalls::WindowThreadCalls(IsWindowThreadFn isWindowThread, PostFn post,
                                     HandleSeries handles,
                                     std::shared_ptr<WakeGeneration> offThreadWake)
    : m_isWindowThread(std::move(isWindowThread)),
      m_post(std::move(post)),
      m_windows(handles),
      m_offThreadWake(offThreadWake ? std::move(offThreadWake)
                                    : std::make_shared<WakeGeneration>()) {}

bool WindowThreadCalls::IsLive(WindowHandle window) const {
    return !m_shutdown && m_windows.IsLive(window);
}

WindowHandle WindowThreadCalls::AddWindow(MessageHandler* handler) {
    Lock lock(m_mutex);
    if (m_shutdown) return kNoWindow;
    return m_windows.Add(handler);
}

int WindowThreadCalls::WaitingCallers() const {
    Lock lock(m_mutex);
    return m_waitingCallers;
}

std::optional<intptr_t> WindowThreadCalls::CallHandler(Lock& lock, WindowHandle window,
                                                       const Message& message) {
    if (!IsLive(window)) return std::nullopt;
    const WindowRegistry::CallOutcome outcome = m_windows.Call(lock, window, message);
    if (outcome.lastCallEnded) {
        // Handlers run on the window thread only, so a window destroyed there during its own
        // call is removed here, by the last call to return.
        if (m_windows.IsDestroyed(window) && m_isWindowThread()) m_windows.Erase(window);
        m_cond.notify_all();  // a destroyer may be waiting for this call
    }
    return outcome.result;
}

// ---- Destroying windows ----

bool WindowThreadCalls::MarkDestroyed(Lock& /*lock*/, WindowHandle window) {
    if (!m_windows.IsLive(window)) return false;
    m_windows.MarkDestroyed(window);
    m_cond.notify_all();
    WakeAllCallsLocked();  // senders waiting for this window give up
    WakeOffWindowThread(window);  // so does a wait for the window's end
    return true;
}

void WindowThreadCalls::FinishDestroy(Lock& lock, WindowHandle window) {
    if (m_isWindowThread()) {
        // Handler calls of this window that are running sit below us on this stack; the last
        // one to return removes the entry (CallHandler).
        if (!m_windows.IsRunning(window)) m_windows.Erase(window);
        return;
    }
    // Once this returns the caller may free the handler, so a running call is waited for,
    // also when the system shuts down meanwhile: it runs on the window thread and returns.
    ++m_waitingCallers;
    m_cond.wait(lock, [&] { return !m_windows.IsRunning(window); });
    m_windows.Erase(window);
    --m_waitingCallers;
    m_cond.notify_all();
}

// ---- Calls from other threads ----

std::optional<intptr_t> WindowThreadCalls::Send(WindowHandle window, const Message& message) {
    Lock lock(m_mutex);
    if (!IsLive(window)) return std::nullopt;
    if (m_isWindowThread()) return CallHandler(lock, window, message);

    auto call = std::make_shared<Call>();
    call->window = window;
    RunQueued(lock, call, [this, call, window, message] {
        Lock windowLock(m_mutex);
        if (!Start(*call)) return;
        Finish(*call, CallHandler(windowLock, window, message));
    });
    if (call->state != Call::State::Done) return std::nullopt;
    return call->result;
}

bool WindowThreadCalls::Invoke(const std::function<void()>& fn) {
    Lock lock(m_mutex);
    if (m_shutdown) return false;
    if (m_isWindowThread()) {
        lock.unlock();
        fn();
        return true;
    }
    auto call = std::make_shared<Call>();
    // fn is used only while this thread waits: the call runs only from the Queued state.
    RunQueued(lock, call, [this, call, &fn] {
        Lock windowLock(m_mutex);
        if (!Start(*call)) return;
        windowLock.unlock();
        fn();
        windowLock.lock();
        Finish(*call, 0);
    });
    return call->state == Call::State::Done;
}

bool WindowThreadCalls::PostToWindow(WindowHandle window, const Message& message) {
    Lock lock(m_mutex);
    if (!IsLive(window)) return false;
    return m_post([this, window, message] {
        Lock windowLock(m_mutex);
        CallHandler(windowLock, window, message);
    });
}

void WindowThreadCalls::RunQueued(Lock& lock, const std::shared_ptr<Call>& call,
                                  std::function<void()> work) {
    if (!m_post(std::move(work))) {
        call->state = Call::State::Undelivered;
        return;
    }
    ++m_waitingCallers;
    m_waitingCalls.push_back(call.get());
    // Ends when the window thread has run the call, or when the window or the system went
    // away before it started; a call that has started is always waited for.
    call->changed.wait(lock, [&] {
        if (call->state == Call::State::Done || call->state == Call::State::Undelivered) {
            return true;
        }
        const bool gone = m_shutdown || (call->window != kNoWindow && !IsLive(call->window));
        return call->state == Call::State::Queued && gone;
    });
    std::erase(m_waitingCalls, call.get());
    if (call->state == Call::State::Queued) call->state = Call::State::Undelivered;
    if (--m_waitingCallers == 0) m_cond.notify_all();
}

void WindowThreadCalls::WakeAllCallsLocked() {
    for (Call* call : m_waitingCalls)
        call->changed.notify_one();
}

bool WindowThreadCalls::Start(Call& call) {
    if (call.state != Call::State::Queued) return false;
    call.state = Call::State::Running;
    return true;
}

void WindowThreadCalls::Finish(Call& call, std::optional<intptr_t> result) {
    call.state = result ? Call::State::Done : Call::State::Undelivered;
    call.result = result.value_or(0);
    call.changed.notify_one();
}

// ---- Waits off the window thread and the end ----

bool WindowThreadCalls::WaitOffWindowThread(const std::function<bool()>& done, uint32_t timeoutMs,
                                            WindowHandle window) {
    std::optional<WakeGeneration::Clock::time_point> deadline;
    if (timeoutMs != kInfinite) {
        deadline = WakeGeneration::Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    {
        Lock lock(m_mutex);
        if (m_shutdown) return done();
        ++m_waitingCallers;  // the owner's end waits for this wait to leave
    }
    const auto ended = [&] { return done() || m_goingAway.load(); };
    if (window == kNoWindow) {
        m_offThreadWake->WaitUntil(ended, deadline);
    } else {
        std::shared_ptr<WakeGeneration> wake;
        {
            std::lock_guard wakesLock(m_windowWakesMutex);
            std::shared_ptr<WakeGeneration>& entry = m_windowWakes[window];
            if (!entry) entry = std::make_shared<WakeGeneration>();
            wake = entry;
        }
        wake->WaitUntil(ended, deadline);
        std::lock_guard wakesLock(m_windowWakesMutex);
        // The map's reference and this one: no other wait for the window is left.
        if (wake.use_count() == 2) m_windowWakes.erase(window);
    }
    Lock lock(m_mutex);
    --m_waitingCallers;
    m_cond.notify_all();
    lock.unlock();
    return done();
}

void WindowThreadCalls::WakeOffWindowThread(WindowHandle window) {
    m_offThreadWake->Wake();
    std::lock_guard wakesLock(m_windowWakesMutex);
    if (window != kNoWindow) {
        const auto found = m_windowWakes.find(window);
        if (found != m_windowWakes.end()) found->second->Wake();
        return;
    }
    for (const auto& [handle, wake] : m_windowWakes)
        wake->Wake();
}

void WindowThreadCalls::ShutDown(Lock& /*lock*/) {
    m_shutdown = true;
    m_goingAway = true;
    m_cond.notify_all();
    WakeAllCallsLocked();
    WakeOffWindowThread();
}

void WindowThreadCalls::WaitForCallersToLeave(Lock& lock) {
    // Released callers still need the lock to return; this object must outlive them.
    m_cond.wait(lock, [&] { return m_waitingCallers == 0; });
}

}  // namespace platform
