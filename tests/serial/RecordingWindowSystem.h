#pragma once
// A window system for tests of the serial port: windows are plain numbers, a sent message is
// recorded and answered on the sending thread (optionally running a test's handler), and
// message boxes are recorded. Installed for the life of the object.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Window.h"

class RecordingWindowSystem : public platform::WindowSystem {
public:
    struct SentMessage {
        platform::WindowHandle window;
        uint32_t msg;
        intptr_t lParam;
    };

    RecordingWindowSystem();
    ~RecordingWindowSystem() override;

    // Runs inside every delivered send, on the sending thread, as the window's handler would.
    void SetSendHandler(std::function<void(const SentMessage&)> handler);
    std::vector<SentMessage> Sent() const;
    std::vector<SentMessage> SentOf(uint32_t msg) const;
    // Waits until at least count messages msg were sent; false after timeoutMs.
    bool WaitForSent(uint32_t msg, size_t count, uint32_t timeoutMs = 10000) const;
    std::vector<std::string> MessageBoxes() const;

    platform::WindowHandle CreateWindow(platform::MessageHandler* handler) override;
    void DestroyWindow(platform::WindowHandle window) override;
    bool IsWindow(platform::WindowHandle window) const override;
    std::optional<intptr_t> SendMessage(platform::WindowHandle window, uint32_t msg,
                                        uintptr_t wParam, intptr_t lParam) override;
    bool PostMessage(platform::WindowHandle window, uint32_t msg, uintptr_t wParam,
                     intptr_t lParam) override;
    bool Invoke(const std::function<void()>& fn) override;
    bool SetTimer(platform::WindowHandle window, uintptr_t id, uint32_t periodMs) override;
    bool KillTimer(platform::WindowHandle window, uintptr_t id) override;
    void MessageBox(platform::WindowHandle owner, const std::string& text,
                    const std::string& caption) override;
    bool IsWindowThread() const override { return false; }
    // Tests done() on a short clock: this stand-in needs no wake.
    bool WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) override;
    void WakeWaiters() override {}

private:
    platform::WindowSystem* m_previous;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::set<platform::WindowHandle> m_windows;
    platform::WindowHandle m_next = 0;
    std::function<void(const SentMessage&)> m_handler;
    std::vector<SentMessage> m_sent;
    std::vector<std::string> m_boxes;
};
