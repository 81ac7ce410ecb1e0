#include "platform/Kernel.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Runs wait(deadline) or wait() on cond until ready() holds; false when the time ran out.
template <typename Ready>
bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs,
             Ready ready) {
    if (timeoutMs == kInfinite) {
        cond.wait(lock, ready);
        return true;
    }
    return WaitUntilDeadline(cond, lock, Clock::now() + std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace

// ---- Event ----

Event::Event(Reset kind, bool initiallySignalled) : m_kind(kind), m_signalled(initiallySignalled) {}

void Event::Set() {
    // Notified under the lock: a released waiter may destroy the event right away.
    std::lock_guard lock(m_mutex);
    m_signalled = true;
    if (m_kind == Reset::Manual) {
        m_cond.notify_all();
    } else {
        m_cond.notify_one();
    }
}

void Event::ResetEvent() {
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

WaitResult Event::Wait(uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (!WaitFor(m_cond, lock, timeoutMs, [this] { return m_signalled; })) {
        return WaitResult::TimedOut;
    }
    if (m_kind == Reset::Auto) m_signalled = false;
    return WaitResult::Signalled;
}

// ---- Thread ----

// Shared by the handle and the running thread. The running thread touches only the
// finished flag; the std::thread object and its id belong to the handle side.
struct Thread::State {
    std::mutex mutex;
    std::condition_variable finishedCond;
    bool finished = false;
    std::thread::id id;
    // Serialises join/detach of the std::thread between concurrent Join calls.
    std::mutex joinMutex;
    std::thread thread;
};

Thread::Thread(Thread&&) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        Thread dropped(std::move(*this));  // detaches or reaps the old thread
        m_state = std::move(other.m_state);
    }
    return *this;
}

Thread::~Thread() {
    if (!m_state) return;
    std::lock_guard joinLock(m_state->joinMutex);
    if (!m_state->thread.joinable()) return;
    // A thread that already ended is reaped; one still running goes on detached.
    if (Finished() && !IsCurrent()) {
        m_state->thread.join();
    } else {
        m_state->thread.detach();
    }
}

Thread Thread::Start(std::function<void()> fn) {
    Thread handle;
    if (!fn) return handle;
    auto state = std::make_shared<State>();
    std::lock_guard lock(state->mutex);  // the new thread's id is recorded before anyone asks
    try {
        state->thread = std::thread([state, body = std::move(fn)] {
            body();
            std::lock_guard finishedLock(state->mutex);
            state->finished = true;
            state->finishedCond.notify_all();
        });
    } catch (const std::system_error&) {
        return handle;
    }
    state->id = state->thread.get_id();
    handle.m_state = std::move(state);
    return handle;
}

bool Thread::Finished() const {
    if (!m_state) return true;
    std::lock_guard lock(m_state->mutex);
    return m_state->finished;
}

bool Thread::Join(uint32_t timeoutMs) {
    if (!m_state) return true;
    if (IsCurrent()) return false;  // a thread cannot outlive itself
    {
        std::unique_lock lock(m_state->mutex);
        if (!WaitFor(m_state->finishedCond, lock, timeoutMs,
                     [this] { return m_state->finished; })) {
            return false;
        }
    }
    std::lock_guard joinLock(m_state->joinMutex);
    if (m_state->thread.joinable()) m_state->thread.join();
    return true;
}

bool Thread::IsCurrent() const {
    if (!m_state) return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->id == std::this_thread::get_id();
}

// ---- Time ----

void SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t NowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count());
}

// ---- Language ----

uint16_t LangIdFromLocale(const char* locale) {
    if (locale == nullptr) return 1033;
    std::string_view name(locale);
    // "zh_CN.UTF-8" and "zh_CN.GB18030@modifier": only language and territory count.
    name = name.substr(0, name.find_first_of(".@"));
    struct Entry {
        std::string_view name;
        uint16_t langId;
    };
    static constexpr Entry kChinese[] = {
        {"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100}, {"zh_MO", 5124}};
    for (const Entry& entry : kChinese) {
        if (name == entry.name) return entry.langId;
    }
    return 1033;
}

uint16_t SystemDefaultLangId() {
    // The precedence of the C library's message catalogue: an empty variable is skipped.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return LangIdFromLocale(value);
    }
    return 1033;
}

}  // namespace platform
