#pragma once
// The window side of the platform layer: windows with message handlers on a window thread,
// sent and posted messages, numbered timers, a window-exists test and message boxes.
// Backends implement WindowSystem: headless ones with a window thread of their own or a pool
// of them (platform/headless), where each window lives on one thread of the pool, and the Qt
// and Win32 ones whose window thread is the GUI thread. "The window thread" below is, for a
// window, the thread it lives on; for code that names no window, any of the system's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Identifies a window. 0 is no window; a handle is never reused, so a stale handle is
// simply a window that no longer exists.
using WindowHandle = uint32_t;
inline constexpr WindowHandle kNoWindow = 0;

// Message numbers keep the values the program's peers know.
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t BN_CLICKED = 0;

struct Message {
    uint32_t msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Receives the messages of one window; always called on the window thread.
class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    virtual intptr_t HandleMessage(const Message& message) = 0;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Registers a window whose messages go to handler. Callable from any thread.
    virtual WindowHandle CreateWindow(MessageHandler* handler) = 0;
    // Unregisters the window: from the moment this starts, sends to it return at once
    // (undelivered) and no further message or timer reaches the handler. Pending sends that
    // wait for it are released, its posted messages and timers are dropped. Called off the
    // window thread it returns after a handler call of this window that is running has
    // returned, so the caller may then free the handler; it must therefore not be called from
    // a thread that such a handler waits for. Called on the window thread (also from the
    // window's own handler) it returns at once; the handler calls below it on the stack finish
    // normally.
    virtual void DestroyWindow(WindowHandle window) = 0;
    virtual bool IsWindow(WindowHandle window) const = 0;

    // Runs the handler on the window thread and waits until it is done; on the window thread
    // it runs at once. Returns nothing when the message was not delivered (no such window,
    // the window was destroyed meanwhile, or the window system is shutting down).
    // A send never deadlocks: the window thread handles sent messages while it waits in
    // WaitPumping, so a thread that the window thread waits for can still send to it.
    virtual std::optional<intptr_t> SendMessage(WindowHandle window, uint32_t msg,
                                                uintptr_t wParam = 0, intptr_t lParam = 0) = 0;
    // Queues the message for the window thread and returns at once; false when no such window.
    virtual bool PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam = 0,
                             intptr_t lParam = 0) = 0;

    // Runs fn on the window thread and waits for it (at once on the window thread); the way
    // worker threads reach controls. False when fn did not run (shutting down).
    virtual bool Invoke(const std::function<void()>& fn) = 0;
    // Invoke on the window thread of window: a system with several window threads runs fn on
    // the one the window lives on (also once it is destroyed, so that what a dialog does there
    // stays on one thread); kNoWindow is Invoke. A system with one window thread is Invoke.
    virtual bool InvokeFor(WindowHandle /*window*/, const std::function<void()>& fn) {
        return Invoke(fn);
    }

    // Starts or restarts timer id of the window: WM_TIMER with wParam = id arrives every
    // periodMs on the window thread. KillTimer stops it; false when it was not running.
    virtual bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) = 0;
    virtual bool KillTimer(WindowHandle window, uintptr_t id) = 0;

    // A modal message box with an OK button (the headless backend writes it to stderr).
    virtual void MessageBox(WindowHandle owner, const std::string& text,
                            const std::string& caption) = 0;

    virtual bool IsWindowThread() const = 0;

    // Waits until done() is true or timeoutMs has passed (kInfinite: no end); returns done().
    // On the window thread it handles sent messages, posted messages and timers meanwhile;
    // off it, it sleeps. done() is tested at the start, after each WakeWaiters and, on the
    // window thread, after each message, call or timer handled; never on a clock of its own, so
    // waiting costs nothing. Code that changes what a waiter waits for calls WakeWaiters after
    // the change, unless it does so in a handler on the window thread that the waiter runs on.
    virtual bool WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) = 0;
    // Makes every WaitPumping in progress test its condition again. Callable from any thread.
    virtual void WakeWaiters() = 0;
    // The same for waits that depend on one window's state alone (its dialog's jobs, its end):
    // off the window thread, WaitPumpingFor window is woken only by WakeWaitersFor that window
    // and by WakeWaiters, so that with many windows open a change of one does not wake the
    // waiters of all. Every other wait, and the window thread, is woken by both. A system
    // without keyed waits wakes everyone.
    virtual bool WaitPumpingFor(WindowHandle /*window*/, const std::function<bool()>& done,
                                uint32_t timeoutMs) {
        return WaitPumping(done, timeoutMs);
    }
    virtual void WakeWaitersFor(WindowHandle /*window*/) { WakeWaiters(); }
};

// The window system the program runs on; installed once at start by the program (or a test).
// Ui() without an installed system is a programming error and aborts.
WindowSystem& Ui();
// Installs system (nullptr uninstalls) and returns the one installed before, so a test can
// put it back.
WindowSystem* InstallWindowSystem(WindowSystem* system);

// Waits until done() holds, handling the window thread's messages meanwhile where called on
// it, for threads that may be sending to the window thread. Returns true once done() holds;
// false as soon as the window system no longer handles messages (it is stopping): sends to
// it are then no longer waited for, so the caller can wait for such threads plainly. Never
// spins: it sleeps until woken (see WaitPumping).
bool PumpUntil(const std::function<bool()>& done);

// Convenience wrappers over Ui(). Calls for kNoWindow are answered without a window system,
// so code whose owner window was never set runs without one installed.
inline std::optional<intptr_t> SendMessage(WindowHandle w, uint32_t msg, uintptr_t wp = 0,
                                           intptr_t lp = 0) {
    if (w == kNoWindow) return std::nullopt;
    return Ui().SendMessage(w, msg, wp, lp);
}
inline bool PostMessage(WindowHandle w, uint32_t msg, uintptr_t wp = 0, intptr_t lp = 0) {
    return w != kNoWindow && Ui().PostMessage(w, msg, wp, lp);
}
// WakeWaiters on the installed window system; nothing when none is installed (a worker that
// outlives the program's windows, or code run without any).
void WakeWaiters();
// WakeWaitersFor window; kNoWindow wakes every waiter.
void WakeWaiters(WindowHandle window);
inline bool IsWindow(WindowHandle w) {
    return w != kNoWindow && Ui().IsWindow(w);
}

}  // namespace platform
