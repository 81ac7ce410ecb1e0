#pragma once
// The window system on a Win32 thread: the thread that creates the object is the window
// thread, and its Win32 message queue carries everything. A hidden message-only window takes
// the calls that other threads send or post (each a posted message, never polled) and the
// dialogs' timers; WaitPumping on the window thread is the modal message loop, which gives
// each message to the dialog views first (their keys, the dialog manager's Tab and Enter).
//
// Sends and Invoke calls from other threads wait in WindowThreadCalls, whose waits also end
// when the window is destroyed or the window system goes away, so a sender never hangs on a
// window that will not answer. Create, use and destroy the object on its window thread.

#include "platform/win32/Win32Api.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowThreadCalls.h"

namespace platform {

// A dialog shown on the window thread: sees the thread's messages for its window before they
// are dispatched. True: the message was handled and goes no further.
class Win32MessageFilter {
public:
    virtual ~Win32MessageFilter() = default;
    virtual HWND FilteredWindow() const = 0;
    virtual bool PreTranslate(MSG& message) = 0;
};

class Win32WindowSystem final : public WindowSystem {
public:
    Win32WindowSystem();
    ~Win32WindowSystem() override;
    Win32WindowSystem(const Win32WindowSystem&) = delete;
    Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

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

    // Window thread: the dialog window that shows window, and the filter of its messages
    // (nullptr detaches). The newest attached dialog is the owner of the next one.
    void AttachDialog(WindowHandle window, Win32MessageFilter* filter);
    // The native window of window (nullptr when none is attached). Window thread.
    HWND NativeWindow(WindowHandle window) const;
    // The newest dialog window shown, to own message boxes and modal dialogs. Window thread.
    HWND ActiveDialog() const;

private:
    using Lock = WindowThreadCalls::Lock;
    using TimerKey = std::pair<WindowHandle, uintptr_t>;

    static LRESULT CALLBACK CallWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool OnWindowThread() const { return GetCurrentThreadId() == m_threadId; }
    // Queues work for the window thread (one posted message each); false when shutting down.
    // Needs the lock.
    bool Post(std::function<void()> work);
    void RunOnePosted();
    // Brings the thread's Win32 timer of key in line with m_timers (window thread).
    void SyncTimer(TimerKey key);
    void OnTimer(UINT_PTR nativeId);
    // Hands one message to the dialogs' filters and the dialog manager, or dispatches it.
    void Dispatch(MSG& message);

    const DWORD m_threadId;
    // The windows and the calls into the window thread; its lock guards the members below too.
    WindowThreadCalls m_calls;
    std::deque<std::function<void()>> m_posted;  // work for the window thread, in order
    std::map<TimerKey, uint32_t> m_timers;       // the timers that run: their periods
    std::atomic<bool> m_wakePosted{false};

    HWND m_hwnd = nullptr;  // message-only window of the window thread
    // Window thread only:
    std::map<TimerKey, UINT_PTR> m_nativeTimers;
    std::map<UINT_PTR, TimerKey> m_timerKeys;
    UINT_PTR m_lastNativeTimer = 0;
    std::vector<std::pair<WindowHandle, Win32MessageFilter*>> m_dialogs;  // oldest first
};

}  // namespace platform
