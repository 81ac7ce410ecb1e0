#include "platform/headless/HeadlessWindowSystem.h"

#include <algorithm>
#include <cstdio>

#include "platform/Kernel.h"

namespace platform {

namespace {
// Shortest timer period; a period of 0 would otherwise keep the window thread spinning.
constexpr auto kMinTimerPeriod = std::chrono::milliseconds(1);
}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem() {
    // The thread id is recorded before the thread can look at it: ThreadMain starts by
    // taking the same lock.
    Lock lock(m_mutex);
    m_thread = std::thread([this] { ThreadMain(); });
    m_threadId = m_thread.get_id();
}

HeadlessWindowSystem::~HeadlessWindowSystem() {
    Stop();
}

void HeadlessWindowSystem::Stop() {
    {
        Lock lock(m_mutex);
        if (!m_stopping) {
            m_stopping = true;
            for (SentItem& item : m_sent)
                Release(item);
            m_sent.clear();
            m_posted.clear();
            m_timers.clear();
            m_stopped = true;
            WakeAll();
        }
    }
    if (OnWindowThread()) return;  // the loop ends when the current handler returns
    std::lock_guard joinLock(m_joinMutex);
    if (m_thread.joinable()) m_thread.join();
}

void HeadlessWindowSystem::ThreadMain() {
    Lock lock(m_mutex);
    while (!m_stopping) {
        if (!DispatchOne(lock)) WaitForWork(lock, std::nullopt);
    }
}

// ---- Windows ----

WindowHandle HeadlessWindowSystem::CreateWindow(MessageHandler* handler) {
    Lock lock(m_mutex);
    return m_windows.Add(handler);
}

void HeadlessWindowSystem::DestroyWindow(WindowHandle window) {
    Lock lock(m_mutex);
    if (!m_windows.MarkDestroyed(window)) return;
    DropWorkOf(window);
    WakeAll();  // a wait for the window's end is over
    if (OnWindowThread()) {
        // Handlers of this window that are running sit below us on this stack; the last one
        // to return removes the entry (CallHandler).
        if (!m_windows.IsRunning(window)) m_windows.Erase(window);
        return;
    }
    // Once this returns the caller may free the handler, so wait for a running call to end.
    m_windowCond.wait(lock, [&] { return !m_windows.IsRunning(window); });
    m_windows.Erase(window);
}

bool HeadlessWindowSystem::IsWindow(WindowHandle window) const {
    Lock lock(m_mutex);
    return IsLive(window);
}

bool HeadlessWindowSystem::IsLive(WindowHandle window) const {
    return m_windows.IsLive(window);
}

void HeadlessWindowSystem::DropWorkOf(WindowHandle window) {
    std::erase_if(m_sent, [&](SentItem& item) {
        if (item.window != window) return false;
        Release(item);
        return true;
    });
    std::erase_if(m_posted, [&](const PostedItem& item) { return item.window == window; });
    std::erase_if(m_timers, [&](const auto& timer) { return timer.first.first == window; });
}

std::optional<intptr_t> HeadlessWindowSystem::CallHandler(Lock& lock, WindowHandle window,
                                                          const Message& message) {
    const WindowRegistry::CallOutcome outcome = m_windows.Call(lock, window, message);
    if (outcome.lastCallEnded && m_windows.IsDestroyed(window)) {
        m_windows.Erase(window);
        m_windowCond.notify_all();
    }
    return outcome.result;
}

// ---- Messages ----

std::optional<intptr_t> HeadlessWindowSystem::SendMessage(WindowHandle window, uint32_t msg,
                                                          uintptr_t wParam, intptr_t lParam) {
    Lock lock(m_mutex);
    if (m_stopping || !IsLive(window)) return std::nullopt;
    Message message{msg, wParam, lParam};
    if (OnWindowThread()) return CallHandler(lock, window, message);
    return SendAndWait(lock, SentItem{window, message, nullptr, std::make_shared<Completion>()});
}

bool HeadlessWindowSystem::Invoke(const std::function<void()>& fn) {
    Lock lock(m_mutex);
    if (m_stopping) return false;
    if (OnWindowThread()) {
        lock.unlock();
        fn();
        return true;
    }
    return SendAndWait(lock, SentItem{kNoWindow, {}, &fn, std::make_shared<Completion>()})
        .has_value();
}

std::optional<intptr_t> HeadlessWindowSystem::SendAndWait(Lock& lock, SentItem item) {
    std::shared_ptr<Completion> completion = item.completion;
    m_sent.push_back(std::move(item));
    m_workCond.notify_all();
    // Ends when the window thread has handled it, or DestroyWindow or Stop dropped it.
    completion->cond.wait(lock, [&] { return completion->state != Completion::State::Pending; });
    if (completion->state == Completion::State::Undelivered) return std::nullopt;
    return completion->result;
}

void HeadlessWindowSystem::Release(SentItem& item) {
    item.completion->state = Completion::State::Undelivered;
    item.completion->cond.notify_all();
}

bool HeadlessWindowSystem::PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam,
                                       intptr_t lParam) {
    Lock lock(m_mutex);
    if (m_stopping || !IsLive(window)) return false;
    m_posted.push_back(PostedItem{window, Message{msg, wParam, lParam}});
    m_workCond.notify_all();
    return true;
}

bool HeadlessWindowSystem::DispatchOne(Lock& lock) {
    if (!m_sent.empty()) {
        SentItem item = std::move(m_sent.front());
        m_sent.pop_front();
        DispatchSent(lock, std::move(item));
    } else if (!m_posted.empty()) {
        PostedItem item = m_posted.front();
        m_posted.pop_front();
        CallHandler(lock, item.window, item.message);
    } else {
        return FireDueTimer(lock);
    }
    return true;
}

void HeadlessWindowSystem::DispatchSent(Lock& lock, SentItem item) {
    Completion& completion = *item.completion;
    if (item.fn != nullptr) {
        lock.unlock();
        (*item.fn)();
        lock.lock();
        completion.state = Completion::State::Done;
    } else if (std::optional<intptr_t> result = CallHandler(lock, item.window, item.message)) {
        completion.result = *result;
        completion.state = Completion::State::Done;
    } else {
        completion.state = Completion::State::Undelivered;
    }
    completion.cond.notify_all();
}

// ---- Timers ----

bool HeadlessWindowSystem::SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) {
    Lock lock(m_mutex);
    if (m_stopping || !IsLive(window)) return false;
    Clock::duration period =
        std::max<Clock::duration>(std::chrono::milliseconds(periodMs), kMinTimerPeriod);
    m_timers[{window, id}] = Timer{period, Clock::now() + period};
    m_workCond.notify_all();  // the window thread may be asleep until a later deadline
    return true;
}

bool HeadlessWindowSystem::KillTimer(WindowHandle window, uintptr_t id) {
    Lock lock(m_mutex);
    return m_timers.erase({window, id}) > 0;
}

bool HeadlessWindowSystem::FireDueTimer(Lock& lock) {
    const Clock::time_point now = Clock::now();
    auto due = std::min_element(m_timers.begin(), m_timers.end(), [](const auto& a, const auto& b) {
        return a.second.due < b.second.due;
    });
    if (due == m_timers.end() || due->second.due > now) return false;
    // Late ticks are not caught up: one WM_TIMER, then the next a full period later.
    due->second.due = now + due->second.period;
    const auto [window, id] = due->first;
    CallHandler(lock, window, Message{WM_TIMER, id, 0});
    return true;
}

void HeadlessWindowSystem::WaitForWork(Lock& lock, std::optional<Clock::time_point> until) {
    for (const auto& timer : m_timers) {
        if (!until || timer.second.due < *until) until = timer.second.due;
    }
    if (until) {
        m_workCond.wait_until(lock, *until);
    } else {
        m_workCond.wait(lock);
    }
}

bool HeadlessWindowSystem::WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) {
    std::optional<Clock::time_point> deadline;
    if (timeoutMs != kInfinite) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!OnWindowThread()) {
        // A system that stops ends the wait as it ends the window thread's.
        m_offThreadWake.WaitUntil([&] { return done() || m_stopped.load(); }, deadline);
        return done();
    }
    return PumpUntil(done, deadline);
}

bool HeadlessWindowSystem::PumpUntil(const std::function<bool()>& done,
                                     std::optional<Clock::time_point> deadline) {
    Lock lock(m_mutex);
    for (;;) {
        const uint64_t seenWakes = m_wakes;
        lock.unlock();
        if (done()) return true;
        lock.lock();
        if (m_stopping || (deadline && Clock::now() >= *deadline)) break;
        // done() is tested again after each piece of work and after each wake, never on a
        // clock: with nothing to do the thread sleeps until work, a timer, a wake or the end.
        if (!DispatchOne(lock) && m_wakes == seenWakes) WaitForWork(lock, deadline);
    }
    lock.unlock();
    return done();
}

void HeadlessWindowSystem::WakeWaiters() {
    Lock lock(m_mutex);
    WakeAll();
}

void HeadlessWindowSystem::WakeAll() {
    ++m_wakes;
    m_workCond.notify_all();
    m_offThreadWake.Wake();
}

// ---- Rest ----

void HeadlessWindowSystem::MessageBox(WindowHandle owner, const std::string& text,
                                      const std::string& caption) {
    const size_t start = text.find_first_not_of(' ');
    const std::string trimmed = start == std::string::npos ? std::string() : text.substr(start);
    const std::string line = caption.empty() ? trimmed : caption + ": " + trimmed;
    {
        std::lock_guard lock(m_sinkMutex);
        const auto sink = m_messageBoxSinks.find(owner);
        if (owner != kNoWindow && sink != m_messageBoxSinks.end()) {
            sink->second(line);
            return;
        }
    }
    const std::string whole = line + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
}

void HeadlessWindowSystem::SetMessageBoxSink(WindowHandle owner,
                                             std::function<void(const std::string&)> sink) {
    std::lock_guard lock(m_sinkMutex);
    if (sink) {
        m_messageBoxSinks[owner] = std::move(sink);
    } else {
        m_messageBoxSinks.erase(owner);
    }
}

bool HeadlessWindowSystem::IsWindowThread() const {
    return OnWindowThread();
}

}  // namespace platform
