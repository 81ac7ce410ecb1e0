// Ctrl-C, Ctrl-Break and the console being closed, on Windows: the console's handler (which
// the system runs on a thread of its own) raises the flag and signals an event; the watcher
// thread sleeps on that event and tells the program.

#include "platform/InterruptSignal.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> g_raised{false};
HANDLE g_raisedEvent = nullptr;  // auto-reset: one wake-up per signal
HANDLE g_stopEvent = nullptr;    // ends the watcher

BOOL WINAPI OnConsoleControl(DWORD kind) {
    switch (kind) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            g_raised.store(true);
            if (g_raisedEvent != nullptr) SetEvent(g_raisedEvent);
            return TRUE;
        default:
            return FALSE;
    }
}

void CloseEvent(HANDLE& event) {
    if (event != nullptr) CloseHandle(event);
    event = nullptr;
}

}  // namespace

InterruptSignal::InterruptSignal() {
    g_raisedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

InterruptSignal::~InterruptSignal() {
    StopCalling();
    SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
    CloseEvent(g_raisedEvent);
}

bool InterruptSignal::Raised() const {
    return g_raised.load();
}

void InterruptSignal::CallOnRaise(std::function<void()> onRaised) {
    if (m_watcher.joinable() || g_raisedEvent == nullptr) return;
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_stopEvent == nullptr) return;
    m_watcher = std::thread([this, fn = std::move(onRaised)] { Watch(fn); });
}

void InterruptSignal::StopCalling() {
    if (m_watcher.joinable()) {
        SetEvent(g_stopEvent);
        m_watcher.join();
    }
    CloseEvent(g_stopEvent);
}

void InterruptSignal::Watch(const std::function<void()>& onRaised) const {
    const HANDLE waits[] = {g_raisedEvent, g_stopEvent};
    // No time-out: a signal or StopCalling ends the sleep.
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
        if (Raised()) onRaised();
    }
}
