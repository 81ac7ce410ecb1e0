/*
 * Stands in for the platform's window system: it puts itself in place while it lives, hands out
 * numbers as windows and keeps logs of sends and message boxes. A send runs the test's handler on
 * the caller's thread and only then enters the log, which wakes a test waiting for it. One mutex
 * guards the windows, the handler and the logs, so that sending and checking may happen on
 * different threads. Posts and timers are refused.
 */
#include "RecordingWindowSystem.h"

#include <chrono>
#include <thread>

RecordingWindowSystem::RecordingWindowSystem() : m_previous(platform::InstallWindowSystem(this)) {}

RecordingWindowSystem::~RecordingWindowSystem() {
    // Puts back what was installed before, so nested objects must go in the reverse order of their
    // creation.
    platform::InstallWindowSystem(m_previous);
}

void RecordingWindowSystem::SetSendHandler(std::function<void(const SentMessage&)> handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::vector<RecordingWindowSystem::SentMessage> RecordingWindowSystem::Sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::vector<RecordingWindowSystem::SentMessage> RecordingWindowSystem::SentOf(uint32_t msg) const {
    std::vector<SentMessage> matching;
    for (const SentMessage& sent : Sent()) {
        if (sent.msg == msg) matching.push_back(sent);
    }
    return matching;
}

bool RecordingWindowSystem::WaitForSent(uint32_t msg, size_t count, uint32_t timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t seen = 0;
        for (const SentMessage& sent : m_sent)
            seen += sent.msg == msg ? 1 : 0;
        return seen >= count;
    });
}

std::vector<std::string> RecordingWindowSystem::MessageBoxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

platform::WindowHandle RecordingWindowSystem::CreateWindow(platform::MessageHandler*) {
    std::lock_guard lock(m_mutex);
    // Counts up before use: the first window is 1, and destroying it does not free its number for
    // reuse.
    m_windows.insert(++m_next);
    return m_next;
}

void RecordingWindowSystem::DestroyWindow(platform::WindowHandle window) {
    std::lock_guard lock(m_mutex);
    m_windows.erase(window);
}

bool RecordingWindowSystem::IsWindow(platform::WindowHandle window) const {
    std::lock_guard lock(m_mutex);
    return m_windows.count(window) != 0;
}

std::optional<intptr_t> RecordingWindowSystem::SendMessage(platform::WindowHandle window,
                                                           uint32_t msg, uintptr_t,
                                                           intptr_t lParam) {
    std::function<void(const SentMessage&)> handler;
    const SentMessage sent{window, msg, lParam};
    {
        std::lock_guard lock(m_mutex);
        // A send to an unknown window gets no answer, runs no handler and leaves no log entry.
        if (m_windows.count(window) == 0) return std::nullopt;
        // Copies the handler and lets go of the lock, so the handler may call Sent() or
        // SetSendHandler() without a deadlock.
        handler = m_handler;
    }
    if (handler) handler(sent);
    {
        // Logged after the handler has returned, so a successful WaitForSent means the handler is
        // done with that message.
        std::lock_guard lock(m_mutex);
        m_sent.push_back(sent);
    }
    m_changed.notify_all();
    return 0;
}

bool RecordingWindowSystem::PostMessage(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return false;
}

bool RecordingWindowSystem::Invoke(const std::function<void()>& fn) {
    fn();
    return true;
}

bool RecordingWindowSystem::SetTimer(platform::WindowHandle, uintptr_t, uint32_t) {
    return false;
}

bool RecordingWindowSystem::KillTimer(platform::WindowHandle, uintptr_t) {
    return false;
}

void RecordingWindowSystem::MessageBox(platform::WindowHandle, const std::string& text,
                                       const std::string& caption) {
    {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back(caption.empty() ? text : caption + ": " + text);
    }
    m_changed.notify_all();
}

bool RecordingWindowSystem::WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // done() is tested before the clock, so a timeout of 0 still gets one test.
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
