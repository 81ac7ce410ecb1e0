#include "platform/WindowRegistry.h"

namespace platform {

WindowHandle WindowRegistry::Add(MessageHandler* handler) {
    if (handler == nullptr) return kNoWindow;
    const WindowHandle window = m_nextHandle;
    m_nextHandle += m_series.step;
    m_windows[window].handler = handler;
    return window;
}

bool WindowRegistry::IsLive(WindowHandle window) const {
    auto it = m_windows.find(window);
    return it != m_windows.end() && !it->second.destroyed;
}

bool WindowRegistry::MarkDestroyed(WindowHandle window) {
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return false;
    it->second.destroyed = true;
    return true;
}

bool WindowRegistry::IsDestroyed(WindowHandle window) const {
    auto it = m_windows.find(window);
    return it != m_windows.end() && it->second.destroyed;
}

bool WindowRegistry::IsRunning(WindowHandle window) const {
    auto it = m_windows.find(window);
    return it != m_windows.end() && it->second.running > 0;
}

void WindowRegistry::Erase(WindowHandle window) {
    m_windows.erase(window);
}

WindowRegistry::CallOutcome WindowRegistry::Call(Lock& lock, WindowHandle window,
                                                 const Message& message) {
    auto it = m_windows.find(window);
    if (it == m_windows.end() || it->second.destroyed) return {};
    MessageHandler* handler = it->second.handler;
    // Counted before the lock is released, so a destroyer that takes the lock during the call sees
    // the handler running.
    ++it->second.running;
    lock.unlock();
    const intptr_t result = handler->HandleMessage(message);
    lock.lock();
    // Nobody erases a window whose handler is running: destroyers wait for the call, and the
    // last call of a window destroyed meanwhile erases it after this returns.
    it = m_windows.find(window);
    // If a handler sends to its own window, the count reaches 2; the inner return leaves 1 and
    // reports false, and only the outer one reports true.
    const bool lastCallEnded = it == m_windows.end() || --it->second.running == 0;
    return {result, lastCallEnded};
}

}  // namespace platform
