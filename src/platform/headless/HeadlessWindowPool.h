#pragma once
// A window system without a screen with several window threads, so that the windows of many
// dialogs do their window-thread work side by side. Each window lives on one thread of the
// pool for its whole life: every call for it (sends, posts, timers, its destruction, its keyed
// waits, Invoke for it, its message boxes) goes to that thread's system. A window made on a
// thread of the pool lives on that thread; one made elsewhere, and Invoke for no window from
// outside the pool, go to the threads in turn, so that a dialog created through Invoke
// (CDialog::Create) lands on the next thread. Handles tell their thread: thread k of n gives
// out k + 1, k + 1 + n, ..., so that a destroyed window's handle still names its thread.
//
// Waits and wakes keep the meaning of one window thread: WakeWaiters reaches every wait on
// every thread; WakeWaitersFor a window reaches that window's keyed waits and every wait that
// is not keyed, on any thread. A wait on a thread of the pool handles that thread's work.
//
// Threads of the pool must not wait for each other: a handler on one thread that sends to a
// window of another waits plainly, so two such sends in opposite directions would never end.
// The dialogs of the command line never call into one another's windows.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WakeGeneration.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "platform/headless/MessageBoxSinks.h"

namespace platform {

class HeadlessWindowPool final : public WindowSystem, public MessageBoxSinks {
public:
    // threads: how many window threads (at least 1).
    explicit HeadlessWindowPool(size_t threads);
    ~HeadlessWindowPool() override;
    HeadlessWindowPool(const HeadlessWindowPool&) = delete;
    HeadlessWindowPool& operator=(const HeadlessWindowPool&) = delete;

    // Ends every window thread (see HeadlessWindowSystem::Stop); waits for them, except for the
    // calling thread when it is one of them. Idempotent.
    void Stop();
    size_t Threads() const { return m_systems.size(); }

    WindowHandle CreateWindow(MessageHandler* handler) override;
    void DestroyWindow(WindowHandle window) override;
    bool IsWindow(WindowHandle window) const override;
    std::optional<intptr_t> SendMessage(WindowHandle window, uint32_t msg, uintptr_t wParam = 0,
                                        intptr_t lParam = 0) override;
    bool PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam = 0,
                     intptr_t lParam = 0) override;
    // On a thread of the pool: at once. Elsewhere: on the next thread in turn.
    bool Invoke(const std::function<void()>& fn) override;
    // On window's thread; for kNoWindow as Invoke.
    bool InvokeFor(WindowHandle window, const std::function<void()>& fn) override;
    bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) override;
    bool KillTimer(WindowHandle window, uintptr_t id) override;
    void MessageBox(WindowHandle owner, const std::string& text,
                    const std::string& caption) override;
    void SetMessageBoxSink(WindowHandle owner,
                           std::function<void(const std::string& line)> sink) override;
    // True on any thread of the pool.
    bool IsWindowThread() const override;
    bool WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) override;
    void WakeWaiters() override;
    bool WaitPumpingFor(WindowHandle window, const std::function<bool()>& done,
                        uint32_t timeoutMs) override;
    void WakeWaitersFor(WindowHandle window) override;

private:
    // The system window lives on (the first for kNoWindow).
    HeadlessWindowSystem& SystemOf(WindowHandle window) const;
    // The system whose thread calls, or nullptr off the pool.
    HeadlessWindowSystem* CallingSystem() const;
    // The calling thread's system on the pool, else the next one in turn.
    HeadlessWindowSystem& NearestSystem();

    // Waits off the pool for no window sleep here, whichever system wakes them.
    const std::shared_ptr<WakeGeneration> m_offThreadWake = std::make_shared<WakeGeneration>();
    std::vector<std::unique_ptr<HeadlessWindowSystem>> m_systems;  // made once, then read-only
    std::atomic<size_t> m_nextTurn{0};
};

}  // namespace platform
