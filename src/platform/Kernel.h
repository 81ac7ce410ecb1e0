#pragma once
// Kernel services the rest of the program uses: events, worker threads, sleeping and the
// system's default language. Portable C++ only; no operating-system header leaks out.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signalled, TimedOut };

// Waits on cond, with lock held, until ready() holds or deadline passes; false when the time ran
// out. A deadline already passed returns at once: a wait given one still sleeps in the kernel
// until its timer fires, tens of microseconds that a zero pause would spend for nothing.
template <typename Ready>
bool WaitUntilDeadline(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                       std::chrono::steady_clock::time_point deadline, Ready ready) {
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        cond.wait_until(lock, deadline);
    }
    return true;
}

// A manual-reset or auto-reset event. Set wakes waiters; a manual-reset event stays
// signalled until Reset, an auto-reset event releases one waiter and clears itself.
class Event {
public:
    enum class Reset { Manual, Auto };

    explicit Event(Reset kind, bool initiallySignalled = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void ResetEvent();
    bool IsSet() const;
    // Waits at most timeoutMs (kInfinite: without end).
    WaitResult Wait(uint32_t timeoutMs);

private:
    const Reset m_kind;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled;
};

// A started worker thread. The handle may be dropped (the thread runs on) or joined.
// A Thread whose handle is destroyed without Join detaches the thread.
class Thread {
public:
    Thread() = default;
    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) noexcept;
    ~Thread();

    // Starts fn on a new thread at once. Never fails silently: on failure returns an empty Thread.
    static Thread Start(std::function<void()> fn);

    bool Valid() const { return static_cast<bool>(m_state); }
    bool Finished() const;
    // Waits until the thread has ended or timeoutMs has passed; true when it has ended.
    bool Join(uint32_t timeoutMs = kInfinite);
    // True when called on this thread.
    bool IsCurrent() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

void SleepMs(uint32_t ms);

// Milliseconds from a steady clock, for measuring time-outs.
uint64_t NowMs();

// The system's default language as a language ID, from LC_ALL, then LC_MESSAGES, then LANG:
// zh_CN 2052, zh_TW 1028, zh_HK 3076, zh_SG 4100, zh_MO 5124, anything else 1033.
uint16_t SystemDefaultLangId();
// The same rule applied to one locale name such as "zh_CN.UTF-8".
uint16_t LangIdFromLocale(const char* locale);

}  // namespace platform
