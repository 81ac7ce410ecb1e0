#include "platform/win32/Win32WindowSystem.h"

#include <algorithm>
#include <climits>

#include "platform/Kernel.h"
#include "platform/win32/WideText.h"

namespace platform {

namespace {

// Messages of the hidden window: one queued call to run, or a wake-up of the loop.
constexpr UINT kRunPosted = WM_APP + 1;
constexpr UINT kWake = WM_APP + 2;
constexpr uint32_t kMinTimerPeriodMs = 1;
constexpr const wchar_t* kCallWindowClass = L"QuenloCallWindow";

}  // namespace

Win32WindowSystem::Win32WindowSystem()
    : m_threadId(GetCurrentThreadId()),
      m_calls([this] { return OnWindowThread(); },
              [this](std::function<void()> work) { return Post(std::move(work)); }) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &Win32WindowSystem::CallWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kCallWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when a second system registers it again
    m_hwnd = CreateWindowExW(0, kCallWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             windowClass.hInstance, nullptr);
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32WindowSystem::~Win32WindowSystem() {
    {
        Lock lock = m_calls.Acquire();
        m_calls.ShutDown(lock);
        m_posted.clear();
        m_timers.clear();
        // Threads inside a send or a wait leave before the members they use go.
        m_calls.WaitForCallersToLeave(lock);
    }
    for (const auto& timer : m_nativeTimers)
        ::KillTimer(m_hwnd, timer.second);
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hwnd);
}

LRESULT CALLBACK Win32WindowSystem::CallWindowProc(HWND hwnd, UINT msg, WPARAM wParam,
                                                   LPARAM lParam) {
    auto* self = reinterpret_cast<Win32WindowSystem*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
        switch (msg) {
            case kRunPosted:
                self->RunOnePosted();
                return 0;
            case kWake:
                self->m_wakePosted = false;  // handling it is the point: waits test again
                return 0;
            case WM_TIMER:
                self->OnTimer(static_cast<UINT_PTR>(wParam));
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool Win32WindowSystem::IsWindowThread() const {
    return OnWindowThread();
}

// ---- Windows ----

WindowHandle Win32WindowSystem::CreateWindow(MessageHandler* handler) {
    return m_calls.AddWindow(handler);
}

void Win32WindowSystem::DestroyWindow(WindowHandle window) {
    Lock lock = m_calls.Acquire();
    if (!m_calls.MarkDestroyed(lock, window)) return;
    std::erase_if(m_timers, [&](const auto& timer) { return timer.first.first == window; });
    if (OnWindowThread()) {
        // The native timers of the window stop with the next sync; none fires meanwhile,
        // since OnTimer asks m_timers first.
        for (const auto& timer : m_nativeTimers) {
            if (timer.first.first == window) Post([this, key = timer.first] { SyncTimer(key); });
        }
    }
    m_calls.FinishDestroy(lock, window);
}

bool Win32WindowSystem::IsWindow(WindowHandle window) const {
    Lock lock = m_calls.Acquire();
    return m_calls.IsLive(window);
}

// ---- Calls from other threads ----

bool Win32WindowSystem::Post(std::function<void()> work) {
    if (m_calls.IsShutDown()) return false;
    m_posted.push_back(std::move(work));
    if (::PostMessageW(m_hwnd, kRunPosted, 0, 0)) return true;
    m_posted.pop_back();  // the queue is full: the call is not made
    return false;
}

void Win32WindowSystem::RunOnePosted() {
    std::function<void()> work;
    {
        Lock lock = m_calls.Acquire();
        if (m_posted.empty()) return;  // dropped when the system went away
        work = std::move(m_posted.front());
        m_posted.pop_front();
    }
    work();
}

std::optional<intptr_t> Win32WindowSystem::SendMessage(WindowHandle window, uint32_t msg,
                                                       uintptr_t wParam, intptr_t lParam) {
    return m_calls.Send(window, Message{msg, wParam, lParam});
}

bool Win32WindowSystem::Invoke(const std::function<void()>& fn) {
    return m_calls.Invoke(fn);
}

bool Win32WindowSystem::PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam,
                                    intptr_t lParam) {
    return m_calls.PostToWindow(window, Message{msg, wParam, lParam});
}

// ---- Timers ----

bool Win32WindowSystem::SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) {
    Lock lock = m_calls.Acquire();
    if (!m_calls.IsLive(window)) return false;
    m_timers[{window, id}] = std::max(periodMs, kMinTimerPeriodMs);
    // Always queued: Win32 timers belong to the window thread, and a restart in the timer's
    // own tick must not be undone by the tick's caller.
    return Post([this, key = TimerKey{window, id}] { SyncTimer(key); });
}

bool Win32WindowSystem::KillTimer(WindowHandle window, uintptr_t id) {
    Lock lock = m_calls.Acquire();
    if (m_timers.erase({window, id}) == 0) return false;
    Post([this, key = TimerKey{window, id}] { SyncTimer(key); });
    return true;
}

void Win32WindowSystem::SyncTimer(TimerKey key) {
    Lock lock = m_calls.Acquire();
    auto setting = m_timers.find(key);
    auto native = m_nativeTimers.find(key);
    if (setting == m_timers.end()) {
        if (native == m_nativeTimers.end()) return;
        ::KillTimer(m_hwnd, native->second);
        m_timerKeys.erase(native->second);
        m_nativeTimers.erase(native);
        return;
    }
    UINT_PTR nativeId = 0;
    if (native != m_nativeTimers.end()) {
        nativeId = native->second;
    } else {
        nativeId = ++m_lastNativeTimer;
        m_nativeTimers[key] = nativeId;
        m_timerKeys[nativeId] = key;
    }
    // SetTimer on a running id restarts it with the new period.
    ::SetTimer(m_hwnd, nativeId, setting->second, nullptr);
}

void Win32WindowSystem::OnTimer(UINT_PTR nativeId) {
    Lock lock = m_calls.Acquire();
    auto key = m_timerKeys.find(nativeId);
    // A timer killed on another thread may tick once more before its sync runs.
    if (key == m_timerKeys.end() || m_timers.count(key->second) == 0) return;
    const TimerKey timer = key->second;
    m_calls.CallHandler(lock, timer.first, Message{WM_TIMER, timer.second, 0});
}

// ---- The message loop ----

bool Win32WindowSystem::WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) {
    if (!OnWindowThread()) return m_calls.WaitOffWindowThread(done, timeoutMs);
    const uint64_t start = NowMs();
    const auto timeLeft = [&]() -> DWORD {
        if (timeoutMs == kInfinite) return INFINITE;
        const uint64_t passed = NowMs() - start;
        return passed >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - passed);
    };
    // done() is tested after each message handled; with none the thread sleeps in the
    // system until a message, a sent call, a timer or a wake-up arrives.
    for (;;) {
        if (done()) return true;
        MSG message{};
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));  // for the outer loop
                return done();
            }
            Dispatch(message);
            continue;
        }
        const DWORD wait = timeLeft();
        if (wait == 0) return done();
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void Win32WindowSystem::Dispatch(MSG& message) {
    // The newest dialog first: a modal one sits on top of its owner.
    for (auto it = m_dialogs.rbegin(); it != m_dialogs.rend(); ++it) {
        HWND dialog = it->second->FilteredWindow();
        if (message.hwnd != dialog && !IsChild(dialog, message.hwnd)) continue;
        if (it->second->PreTranslate(message)) return;
        if (IsDialogMessageW(dialog, &message)) return;
        break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void Win32WindowSystem::WakeWaiters() {
    m_calls.WakeOffWindowThread();
    // On the window thread the loop tests its waits after the message being handled anyway.
    if (OnWindowThread() || m_wakePosted.exchange(true)) return;
    if (!::PostMessageW(m_hwnd, kWake, 0, 0)) m_wakePosted = false;
}

// ---- Dialogs and message boxes ----

void Win32WindowSystem::AttachDialog(WindowHandle window, Win32MessageFilter* filter) {
    std::erase_if(m_dialogs, [&](const auto& dialog) { return dialog.first == window; });
    if (filter != nullptr) m_dialogs.emplace_back(window, filter);
}

HWND Win32WindowSystem::NativeWindow(WindowHandle window) const {
    for (const auto& dialog : m_dialogs) {
        if (dialog.first == window) return dialog.second->FilteredWindow();
    }
    return nullptr;
}

HWND Win32WindowSystem::ActiveDialog() const {
    return m_dialogs.empty() ? nullptr : m_dialogs.back().second->FilteredWindow();
}

void Win32WindowSystem::MessageBox(WindowHandle owner, const std::string& text,
                                   const std::string& caption) {
    Invoke([&] {
        HWND parent = NativeWindow(owner);
        MessageBoxW(parent != nullptr ? parent : ActiveDialog(), Widen(text).c_str(),
                    Widen(caption).c_str(), MB_OK);
    });
}

}  // namespace platform
