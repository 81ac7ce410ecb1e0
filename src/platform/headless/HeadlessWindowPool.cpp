#include "platform/headless/HeadlessWindowPool.h"

#include <algorithm>

namespace platform {

HeadlessWindowPool::HeadlessWindowPool(size_t threads) {
    const size_t count = std::max<size_t>(threads, 1);
    m_systems.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const HandleSeries handles{static_cast<WindowHandle>(k + 1),
                                   static_cast<WindowHandle>(count)};
        m_systems.push_back(std::make_unique<HeadlessWindowSystem>(handles, m_offThreadWake));
    }
}

HeadlessWindowPool::~HeadlessWindowPool() {
    Stop();
}

void HeadlessWindowPool::Stop() {
    // Every thread refuses new work before any is waited for: a handler still running on one
    // may be sending to another, and that send then returns at once.
    for (const auto& system : m_systems)
        system->ShutDown();
    for (const auto& system : m_systems)
        system->Stop();
}

HeadlessWindowSystem& HeadlessWindowPool::SystemOf(WindowHandle window) const {
    if (window == kNoWindow) return *m_systems.front();
    return *m_systems[(window - 1) % m_systems.size()];
}

HeadlessWindowSystem* HeadlessWindowPool::CallingSystem() const {
    for (const auto& system : m_systems) {
        if (system->IsWindowThread()) return system.get();
    }
    return nullptr;
}

HeadlessWindowSystem& HeadlessWindowPool::NearestSystem() {
    if (HeadlessWindowSystem* calling = CallingSystem()) return *calling;
    return *m_systems[m_nextTurn.fetch_add(1, std::memory_order_relaxed) % m_systems.size()];
}

// ---- Windows and their calls, each on the window's own thread ----

WindowHandle HeadlessWindowPool::CreateWindow(MessageHandler* handler) {
    return NearestSystem().CreateWindow(handler);
}

void HeadlessWindowPool::DestroyWindow(WindowHandle window) {
    SystemOf(window).DestroyWindow(window);
}

bool HeadlessWindowPool::IsWindow(WindowHandle window) const {
    return window != kNoWindow && SystemOf(window).IsWindow(window);
}

std::optional<intptr_t> HeadlessWindowPool::SendMessage(WindowHandle window, uint32_t msg,
                                                        uintptr_t wParam, intptr_t lParam) {
    if (window == kNoWindow) return std::nullopt;
    return SystemOf(window).SendMessage(window, msg, wParam, lParam);
}

bool HeadlessWindowPool::PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam,
                                     intptr_t lParam) {
    return window != kNoWindow && SystemOf(window).PostMessage(window, msg, wParam, lParam);
}

bool HeadlessWindowPool::Invoke(const std::function<void()>& fn) {
    return NearestSystem().Invoke(fn);
}

bool HeadlessWindowPool::InvokeFor(WindowHandle window, const std::function<void()>& fn) {
    if (window == kNoWindow) return Invoke(fn);
    return SystemOf(window).Invoke(fn);
}

bool HeadlessWindowPool::SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) {
    return window != kNoWindow && SystemOf(window).SetTimer(window, id, periodMs);
}

bool HeadlessWindowPool::KillTimer(WindowHandle window, uintptr_t id) {
    return window != kNoWindow && SystemOf(window).KillTimer(window, id);
}

void HeadlessWindowPool::MessageBox(WindowHandle owner, const std::string& text,
                                    const std::string& caption) {
    SystemOf(owner).MessageBox(owner, text, caption);
}

void HeadlessWindowPool::SetMessageBoxSink(WindowHandle owner,
                                           std::function<void(const std::string&)> sink) {
    SystemOf(owner).SetMessageBoxSink(owner, std::move(sink));
}

// ---- Waits and wakes ----

bool HeadlessWindowPool::IsWindowThread() const {
    return CallingSystem() != nullptr;
}

bool HeadlessWindowPool::WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) {
    // On a thread of the pool it handles that thread's work. Off it, every system's waits for
    // no window share one wake, so the first system's wait hears them all.
    HeadlessWindowSystem* calling = CallingSystem();
    return (calling != nullptr ? *calling : *m_systems.front()).WaitPumping(done, timeoutMs);
}

bool HeadlessWindowPool::WaitPumpingFor(WindowHandle window, const std::function<bool()>& done,
                                        uint32_t timeoutMs) {
    if (HeadlessWindowSystem* calling = CallingSystem())
        return calling->WaitPumping(done, timeoutMs);
    return SystemOf(window).WaitPumpingFor(window, done, timeoutMs);
}

void HeadlessWindowPool::WakeWaiters() {
    for (const auto& system : m_systems)
        system->WakeWaiters();
}

void HeadlessWindowPool::WakeWaitersFor(WindowHandle window) {
    if (window == kNoWindow) return WakeWaiters();
    HeadlessWindowSystem& own = SystemOf(window);
    // The window's keyed waits and the waits off the pool (their wake is shared) hear it from
    // its system; the waits on other threads of the pool are for anything, and hear it too.
    own.WakeWaitersFor(window);
    for (const auto& system : m_systems) {
        if (system.get() != &own) system->WakeWindowThread();
    }
}

}  // namespace platform
