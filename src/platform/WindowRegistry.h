#pragma once
// The windows a window system knows: their handlers, whether they were destroyed, and how many
// calls of each handler are running. WindowThreadCalls keeps one under its mutex; the
// registry itself takes no lock.
//
// A destroyed window stays registered while a handler call of it runs, so that a destroyer on
// another thread can wait for that call to return before the handler is freed.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "platform/Window.h"

namespace platform {

// The handles a registry gives out: first, first + step, first + 2 * step, ... Registries with
// one step and different firsts from 1 to step never give out the same handle, so that
// several window systems side by side can tell from a handle whose window it is.
struct HandleSeries {
    WindowHandle first = 1;
    WindowHandle step = 1;
};

class WindowRegistry {
public:
    using Lock = std::unique_lock<std::mutex>;

    explicit WindowRegistry(HandleSeries series = {}) : m_series(series) {}

    // Registers handler under a new handle of the series (handles are never reused);
    // kNoWindow for nullptr.
    WindowHandle Add(MessageHandler* handler);
    // Registered and not destroyed.
    bool IsLive(WindowHandle window) const;
    // Marks the window destroyed; false when it is unknown.
    bool MarkDestroyed(WindowHandle window);
    bool IsDestroyed(WindowHandle window) const;
    // A handler call of the window is running (false for an unknown window).
    bool IsRunning(WindowHandle window) const;
    void Erase(WindowHandle window);

    struct CallOutcome {
        std::optional<intptr_t> result;  // nothing when the window was not live
        bool lastCallEnded = false;      // no other call of this window is running now
    };
    // Calls the live window's handler with lock (the owner's, which guards this registry)
    // released during the call.
    CallOutcome Call(Lock& lock, WindowHandle window, const Message& message);

private:
    struct Entry {
        MessageHandler* handler = nullptr;
        int running = 0;  // handler calls in progress (nested ones count too)
        bool destroyed = false;
    };

    const HandleSeries m_series;
    std::map<WindowHandle, Entry> m_windows;
    WindowHandle m_nextHandle = m_series.first;
};

}  // namespace platform
