// Windows tells top-level windows of ports coming and going with WM_DEVICECHANGE: a port's
// arrival or removal (DBT_DEVTYP_PORT), a COM port interface's (registered for below), or a
// change anywhere in the device tree (DBT_DEVNODES_CHANGED). The waiter keeps a hidden window
// on a thread of its own that takes the notices as they are sent and sets an event that Wait
// sleeps on; nothing is polled. Its own thread, rather than the one that waits, so that the
// window exists from Create on (a port plugged in while the first list is read is not missed)
// and can be destroyed by its own thread whichever thread ends the waiter.

#include "platform/PortChangeWaiter.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dbt.h>

#include <future>
#include <thread>

namespace platform {

namespace {

constexpr wchar_t kWindowClass[] = L"QuenloPortChangeWaiter";

// The interface every COM port's device offers (the system's GUID_DEVINTERFACE_COMPORT).
constexpr GUID kComPortInterface = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

// Whether a WM_DEVICECHANGE notice may change the list of ports.
bool ConcernsPorts(WPARAM event, LPARAM data) {
    if (event == DBT_DEVNODES_CHANGED) return true;
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return false;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    return header == nullptr || header->dbch_devicetype == DBT_DEVTYP_PORT ||
           header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE;
}

}  // namespace

// Not copied: it holds a thread.
struct PortChangeWaiter::State {
    ~State();

    // Makes the window, then takes its messages until it is closed. ready: whether the
    // window was made.
    void TakeNotices(std::promise<bool> ready);
    // The hidden window of the calling thread; false when none can be made.
    bool OpenWindow();
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Both auto-reset: the changes noticed before one Wait ends it once; one Wake, one Wait.
    HANDLE wakeEvent = nullptr;
    HANDLE changedEvent = nullptr;
    std::thread noticeThread;
    HWND window = nullptr;  // written before ready is set, then read-only
    HDEVNOTIFY interfaceNotices = nullptr;  // the notice thread's
};

PortChangeWaiter::PortChangeWaiter(std::unique_ptr<State> state) : m_state(std::move(state)) {}

std::unique_ptr<PortChangeWaiter> PortChangeWaiter::Create(const std::string& /*simulatorFolder*/) {
    auto state = std::make_unique<State>();
    state->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state->changedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (state->wakeEvent == nullptr || state->changedEvent == nullptr) return nullptr;
    std::promise<bool> ready;
    std::future<bool> made = ready.get_future();
    state->noticeThread = std::thread(&State::TakeNotices, state.get(), std::move(ready));
    if (!made.get()) return nullptr;  // the thread has ended; the state joins it
    return std::unique_ptr<PortChangeWaiter>(new PortChangeWaiter(std::move(state)));
}

PortChangeWaiter::~PortChangeWaiter() = default;

PortChangeWaiter::State::~State() {
    // The window's thread destroys it; the thread then ends.
    if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
    if (noticeThread.joinable()) noticeThread.join();
    if (changedEvent != nullptr) CloseHandle(changedEvent);
    if (wakeEvent != nullptr) CloseHandle(wakeEvent);
}

void PortChangeWaiter::State::TakeNotices(std::promise<bool> ready) {
    const bool opened = OpenWindow();
    ready.set_value(opened);
    if (!opened) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
}

bool PortChangeWaiter::State::OpenWindow() {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &State::Procedure;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kWindowClass;
    // Another waiter may have registered the class already.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }
    // Top-level (not message-only) and never shown: broadcasts reach top-level windows only.
    // The state comes with WM_CREATE, before any notice can.
    window = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                             module, this);
    if (window == nullptr) return false;
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kComPortInterface;
    // Without it, the broadcast notices still come.
    interfaceNotices = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    return true;
}

LRESULT CALLBACK PortChangeWaiter::State::Procedure(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_DEVICECHANGE) {
        if (state != nullptr && ConcernsPorts(wParam, lParam)) SetEvent(state->changedEvent);
        return TRUE;
    }
    if (message == WM_DESTROY) {
        if (state != nullptr && state->interfaceNotices != nullptr) {
            UnregisterDeviceNotification(state->interfaceNotices);
        }
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

PortChangeWaiter::Outcome PortChangeWaiter::Wait(const std::vector<long>& /*processIds*/) {
    // The wake event first: of two set events the wait reports the first.
    const HANDLE events[] = {m_state->wakeEvent, m_state->changedEvent};
    switch (WaitForMultipleObjects(2, events, FALSE, INFINITE)) {
    case WAIT_OBJECT_0:
        return Outcome::Woken;
    case WAIT_OBJECT_0 + 1:
        return Outcome::Changed;
    default:
        return Outcome::Failed;
    }
}

void PortChangeWaiter::Wake() {
    SetEvent(m_state->wakeEvent);
}

}  // namespace platform
