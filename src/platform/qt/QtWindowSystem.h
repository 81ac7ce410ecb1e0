#pragma once
// The window system on Qt's GUI thread (the thread that created the QApplication).
//
// Sends and Invoke calls from other threads are posted to the GUI thread as queued calls of a
// dispatcher object; WindowThreadCalls owns their waits, which also end when the window is
// destroyed or the window system goes away, so a sender never hangs on a window that will not
// answer. Timers
// are QTimers per (window, id); which timers run is decided under the lock, the QTimers follow
// on the GUI thread, so a timer killed from any thread delivers no further WM_TIMER.
//
// Create, use and destroy the object on the GUI thread while the QApplication exists.

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/Window.h"
#include "platform/WindowThreadCalls.h"
#include "platform/qt/QtCallDispatcher.h"

class QThread;
class QTimer;

namespace platform {

class QtWindowSystem final : public WindowSystem {
public:
    // Shows a message box in place of QMessageBox; runs on the GUI thread.
    using MessageBoxHook = std::function<void(WindowHandle owner, const std::string& text,
                                              const std::string& caption)>;

    QtWindowSystem();
    ~QtWindowSystem() override;
    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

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
    void MessageBox(WindowHandle owner, const std::string& text,
                    const std::string& caption) override;
    bool IsWindowThread() const override;
    bool WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) override;
    void WakeWaiters() override;

    // The widget that shows window; message boxes owned by window are modal to it. GUI thread.
    void AttachWidget(WindowHandle window, QWidget* widget);
    // Replaces the modal QMessageBox (offscreen tests, logging). GUI thread.
    void SetMessageBoxHook(MessageBoxHook hook);
    // Threads blocked in a send, Invoke or DestroyWindow right now (diagnostics and tests).
    int WaitingCallers() const;

private:
    using Lock = WindowThreadCalls::Lock;
    using TimerKey = std::pair<WindowHandle, uintptr_t>;

    struct TimerSetting {
        uint32_t periodMs = 0;
        uint64_t generation = 0;  // changes on every SetTimer, so a restart is noticed
    };
    struct TimerSlot {
        QTimer* timer = nullptr;  // child of m_dispatcher
        uint64_t generation = 0;
    };

    bool OnGuiThread() const;
    // Queues work for the GUI thread; false when shutting down. Needs the lock.
    bool Post(std::function<void()> work);
    // Brings the QTimer of key in line with m_timers (GUI thread).
    void SyncTimer(TimerKey key);
    void ScheduleSync(TimerKey key);
    void OnTimerTick(TimerKey key);
    // Sleeps in a nested event loop until done() or the time-out (GUI thread).
    bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs);
    // Lets the GUI thread's loop come round (and test pumping waits) once more.
    void WakeGuiThread();

    QThread* const m_guiThread;
    // The windows and the calls into the GUI thread; its lock guards the members below too.
    WindowThreadCalls m_calls;
    std::map<TimerKey, TimerSetting> m_timers;
    uint64_t m_lastTimerGeneration = 0;
    std::atomic<bool> m_wakePosted{false};  // one queued wake-up call at a time is enough

    std::unique_ptr<QtCallDispatcher> m_dispatcher;  // runs queued calls on the GUI thread
    // GUI thread only:
    std::map<TimerKey, TimerSlot> m_timerSlots;
    std::map<WindowHandle, QPointer<QWidget>> m_widgets;
    MessageBoxHook m_messageBoxHook;
};

}  // namespace platform
