#include "platform/headless/HeadlessWindowSystem.h"

#include <algorithm>
#include <cstdio>

#include "platform/Kernel.h"

namespace platform {

namespace {
// Shortest timer period; a period of 0 would otherwise keep the window thread spinning.
constexpr auto kMinTimerPeriod = std::chrono::milliseconds(1);
}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem(HandleSeries handles,
                                           std::shared_ptr<WakeGeneration> offThreadWake)
    : m_calls([this] { return OnWindowThread(); },
              [this](std::function<void()> work) { return Post(std::move(work)); }, handles,
              std::move(offThreadWake)) {
    // The thread id is recorded before the thread can look at it: ThreadMain starts by
    // taking the same lock.
    Lock lock = m_calls.Acquire();
    m_thread = std::thread([this] { ThreadMain(); });
    m_threadId = m_thread.get_id();
}

HeadlessWindowSystem::~HeadlessWindowSystem() {
    Stop();
    Lock lock = m_calls.Acquire();
    m_calls.WaitForCallersToLeave(lock);
}

void HeadlessWindowSystem::Stop() {
    ShutDown();
    if (OnWindowThread()) return;  // the loop ends when the current handler returns
    std::lock_guard joinLock(m_joinMutex);
    if (m_thread.joinable()) m_thread.join();
}

void HeadlessWindowSystem::ShutDown() {
    Lock lock = m_calls.Acquire();
    if (m_calls.IsShutDown()) return;
    m_calls.ShutDown(lock);
    m_sent.clear();
    m_posted.clear();
    m_timers.clear();
    WakeAll();
}

void HeadlessWindowSystem::ThreadMain() {
    Lock lock = m_calls.Acquire();
    while (!m_calls.IsShutDown()) {
        if (!DispatchOne(lock)) WaitForWork(lock, std::nullopt);
    }
}

// ---- Windows ----

WindowHandle HeadlessWindowSystem::CreateWindow(MessageHandler* handler) {
    return m_calls.AddWindow(handler);
}

void HeadlessWindowSystem::DestroyWindow(WindowHandle window) {
    Lock lock = m_calls.Acquire();
    if (!m_calls.MarkDestroyed(lock, window)) return;
    DropWorkOf(window);
    WakeAll(window);  // a wait for the window's end is over
    m_calls.FinishDestroy(lock, window);
}

bool HeadlessWindowSystem::IsWindow(WindowHandle window) const {
    Lock lock = m_calls.Acquire();
    return m_calls.IsLive(window);
}

void HeadlessWindowSystem::DropWorkOf(WindowHandle window) {
    // Its sends still queued return "not delivered" (WindowThreadCalls) and do nothing here.
    std::erase_if(m_posted, [&](const PostedItem& item) { return item.window == window; });
    std::erase_if(m_timers, [&](const auto& timer) { return timer.first.first == window; });
}

// ---- Messages ----

std::optional<intptr_t> HeadlessWindowSystem::SendMessage(WindowHandle window, uint32_t msg,
                                                          uintptr_t wParam, intptr_t lParam) {
    return m_calls.Send(window, Message{msg, wParam, lParam});
}

bool HeadlessWindowSystem::Invoke(const std::function<void()>& fn) {
    return m_calls.Invoke(fn);
}

bool HeadlessWindowSystem::Post(std::function<void()> work) {
    if (m_calls.IsShutDown()) return false;
    m_sent.push_back(std::move(work));
    m_workCond.notify_all();
    return true;
}

bool HeadlessWindowSystem::PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam,
                                       intptr_t lParam) {
    Lock lock = m_calls.Acquire();
    if (!m_calls.IsLive(window)) return false;
    m_posted.push_back(PostedItem{window, Message{msg, wParam, lParam}});
    m_workCond.notify_all();
    return true;
}

bool HeadlessWindowSystem::DispatchOne(Lock& lock) {
    if (!m_sent.empty()) {
        std::function<void()> work = std::move(m_sent.front());
        m_sent.pop_front();
        lock.unlock();  // the call takes the lock itself
        work();
        lock.lock();
    } else if (!m_posted.empty()) {
        PostedItem item = m_posted.front();
        m_posted.pop_front();
        m_calls.CallHandler(lock, item.window, item.message);
    } else {
        return FireDueTimer(lock);
    }
    return true;
}

// ---- Timers ----

bool HeadlessWindowSystem::SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) {
    Lock lock = m_calls.Acquire();
    if (!m_calls.IsLive(window)) return false;
    Clock::duration period =
        std::max<Clock::duration>(std::chrono::milliseconds(periodMs), kMinTimerPeriod);
    m_timers[{window, id}] = Timer{period, Clock::now() + period};
    m_workCond.notify_all();  // the window thread may be asleep until a later deadline
    return true;
}

bool HeadlessWindowSystem::KillTimer(WindowHandle window, uintptr_t id) {
    Lock lock = m_calls.Acquire();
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
    m_calls.CallHandler(lock, window, Message{WM_TIMER, id, 0});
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
    // A system that stops ends the wait off the window thread as it ends the window thread's.
    if (!OnWindowThread()) return m_calls.WaitOffWindowThread(done, timeoutMs);
    std::optional<Clock::time_point> deadline;
    if (timeoutMs != kInfinite) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return PumpUntil(done, deadline);
}

bool HeadlessWindowSystem::WaitPumpingFor(WindowHandle window, const std::function<bool()>& done,
                                          uint32_t timeoutMs) {
    if (!OnWindowThread()) return m_calls.WaitOffWindowThread(done, timeoutMs, window);
    return WaitPumping(done, timeoutMs);
}

bool HeadlessWindowSystem::PumpUntil(const std::function<bool()>& done,
                                     std::optional<Clock::time_point> deadline) {
    Lock lock = m_calls.Acquire();
    ++m_pumping;  // so that WakeWindowThread reaches this wait
    bool isDone = false;
    for (;;) {
        const uint64_t seenWakes = m_wakes;
        lock.unlock();
        isDone = done();
        lock.lock();
        if (isDone || m_calls.IsShutDown() || (deadline && Clock::now() >= *deadline)) break;
        // done() is tested again after each piece of work and after each wake, never on a
        // clock: with nothing to do the thread sleeps until work, a timer, a wake or the end.
        if (!DispatchOne(lock) && m_wakes == seenWakes) WaitForWork(lock, deadline);
    }
    --m_pumping;
    lock.unlock();
    return isDone || done();
}

void HeadlessWindowSystem::WakeWaiters() {
    Lock lock = m_calls.Acquire();
    WakeAll();
}

void HeadlessWindowSystem::WakeWaitersFor(WindowHandle window) {
    Lock lock = m_calls.Acquire();
    WakeAll(window);
}

void HeadlessWindowSystem::WakeWindowThread() {
    Lock lock = m_calls.Acquire();
    // The loop outside a pumping wait tests no condition: it need not wake.
    if (m_pumping == 0) return;
    ++m_wakes;
    m_workCond.notify_all();
}

void HeadlessWindowSystem::WakeAll(WindowHandle window) {
    // A pumping wait of the window thread is for anything: it is woken either way. The loop
    // outside one tests no condition and need not wake, but for the end.
    ++m_wakes;
    if (m_pumping > 0 || m_calls.IsShutDown()) m_workCond.notify_all();
    m_calls.WakeOffWindowThread(window);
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
