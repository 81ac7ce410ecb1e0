#include "serial/SerialEventThread.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "serial/CSerial.h"
#include "serial/SerialPortGuard.h"
#include "serial/SerialSession.h"

using platform::SerialCounters;

namespace {

constexpr uint32_t kModemEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;
// Output that has not drained after this many growing waits is taken as stalled (flow control).
constexpr int kMaxDrainChecks = 4;

// The opening whose event thread runs on this thread; set by the thread's entry.
thread_local SerialSession* t_session = nullptr;

}  // namespace

SerialEventThread::SerialEventThread(std::shared_ptr<platform::SerialDriver> driver,
                                     SerialPortGuard& guard)
    : m_driver(std::move(driver)), m_guard(guard) {}

void SerialEventThread::SetOwner(platform::WindowHandle owner) {
    m_owner = owner;
}
void SerialEventThread::SetRxThreshold(uint32_t count) {
    m_rxThreshold = count;
}
void SerialEventThread::SetBaud(uint32_t baud) {
    m_baud = baud;
}

// ---- the threads of the openings ----

bool SerialEventThread::Start(CSerial& port, const std::shared_ptr<SerialSession>& session) {
    ReapFinished();
    try {
        m_threads.push_back({std::thread([this, &port, session] { Run(port, session); }), session});
    } catch (const std::system_error&) {
        return false;
    }
    std::lock_guard lock(m_lastSessionMutex);
    m_lastSession = session;
    return true;
}

void SerialEventThread::Run(CSerial& port, const std::shared_ptr<SerialSession>& s) {
    t_session = s.get();
    s->exitCode = port.EventLoop();
    t_session = nullptr;
    s->finished = true;
    platform::WakeWaiters(m_owner.load());  // JoinAll may be waiting for this on the window thread
}

void SerialEventThread::ReapFinished() {
    auto finished = [](Thread& t) {
        if (!t.session->finished) return false;
        t.thread.join();
        return true;
    };
    m_threads.erase(std::remove_if(m_threads.begin(), m_threads.end(), finished), m_threads.end());
}

void SerialEventThread::JoinAll() {
    auto allFinished = [this] {
        return std::all_of(m_threads.begin(), m_threads.end(),
                           [](const Thread& t) { return t.session->finished.load(); });
    };
    // A thread may be inside a notification to the owner window; on the window thread keep
    // handling sends while waiting, or neither thread could go on. Without an owner no thread
    // ever waits for the window thread; a window system that stops releases its senders.
    if (!allFinished() && m_owner.load() != platform::kNoWindow &&
        platform::Ui().IsWindowThread()) {
        platform::PumpUntil(allFinished);
    }
    for (Thread& t : m_threads)
        t.thread.join();
    m_threads.clear();
}

std::optional<int> SerialEventThread::LastExitCode() const {
    std::lock_guard lock(m_lastSessionMutex);
    if (!m_lastSession || !m_lastSession->finished) return std::nullopt;
    return m_lastSession->exitCode.load();
}

// ---- the loop ----

int SerialEventThread::Loop(CSerial& port) {
    SerialSession* s = t_session;
    if (s == nullptr) return 0;
    if (!StartWatching(*s)) {
        platform::Ui().MessageBox(m_owner.load(), " SetCommMask failed", "");
        return -1;
    }
    SerialCounters seen;
    m_guard.Use(*s, [&] { m_driver->Counters(s->port, seen); });
    std::thread modem = StartModemThread(*s);
    DrainWatch drain;
    while (!s->stop) {
        const unsigned woke = WaitForEvents(*s, drain.waitMs);
        if ((woke & platform::kPortGone) != 0) {
            Notify(WM_COMM_ERR, CE_DEVICE_GONE);
            break;
        }
        if ((woke & platform::kPortInput) != 0) {
            ReportLineEvents(port, *s, seen);
            ReportInput(port, *s, false);
        }
        if (s->readLeftInput.exchange(false)) ReportInput(port, *s, true);
        ReportModemEvents(port, *s);
        if (s->txPending.exchange(false)) {
            drain.checks = 0;
            CheckTxEmpty(port, *s, drain);
        } else if (woke == 0 && drain.waitMs >= 0) {
            CheckTxEmpty(port, *s, drain);
        }
    }
    StopModemThread(*s, modem);
    return 0;
}

bool SerialEventThread::StartWatching(SerialSession& s) {
    std::unique_ptr<platform::SerialPortWatcher> watcher;
    const bool portOpen = m_guard.Use(s, [&] { watcher = m_driver->WatchPort(s.port); });
    if (!portOpen) return true;  // closed before the thread got going: the loop ends at once
    if (!watcher) return false;
    std::lock_guard lock(s.watchMutex);
    s.watcher = std::move(watcher);
    return true;
}

unsigned SerialEventThread::WaitForEvents(SerialSession& s, int timeoutMs) {
    unsigned woke = 0;
    m_guard.Use(s, [&] { woke = s.watcher->WaitInput(timeoutMs); });
    return woke;
}

void SerialEventThread::Dispatch(CSerial& port, uint32_t eventWord) {
    switch (eventWord) {
        case EV_RXCHAR:
            port.OnRxChar();
            break;
        case EV_TXEMPTY:
            port.OnTxEmpty();
            break;
        case EV_CTS:
            port.OnCts();
            break;
        case EV_DSR:
            port.OnDsr();
            break;
        case EV_RLSD:
            port.OnRlsd();
            break;
        case EV_BREAK:
            port.OnBreak();
            break;
        case EV_ERR:
            port.OnError();
            break;
        case EV_RING:
            port.OnRing();
            break;
        default:
            break;  // no event, or several at once: nothing to dispatch
    }
}

// Errors and breaks arrive with input; the driver's counters tell which happened.
void SerialEventThread::ReportLineEvents(CSerial& port, SerialSession& s, SerialCounters& seen) {
    if (!s.haveCounters || (s.mask & (EV_ERR | EV_BREAK)) == 0) return;
    SerialCounters now;
    bool ok = false;
    m_guard.Use(s, [&] { ok = m_driver->Counters(s.port, now); });
    if (!ok) return;
    const uint32_t flags = ErrorFlagsBetween(seen, now);
    seen = now;
    if ((flags & ~CE_BREAK) != 0 && (s.mask & EV_ERR) != 0) Dispatch(port, EV_ERR);
    if ((flags & CE_BREAK) != 0 && (s.mask & EV_BREAK) != 0) Dispatch(port, EV_BREAK);
}

// A wake-up of the port is new input only when the queue grew or was read meanwhile; input
// that nobody reads is thus reported once, not on every later wake-up.
void SerialEventThread::ReportInput(CSerial& port, SerialSession& s, bool afterPartialRead) {
    if ((s.mask & EV_RXCHAR) == 0) return;
    uint32_t queued = 0;
    std::optional<uint32_t> errors;
    m_guard.Use(s, [&] { errors = s.ClearLineErrors(*m_driver, &queued); });
    if (!errors) queued = 0;  // count unknown: taken as empty
    const bool taken = s.inputTaken.exchange(false);
    const bool grew = queued > s.lastQueued;
    s.lastQueued = queued;
    if (afterPartialRead ? queued == 0 : !(taken || grew)) return;
    if (queued >= m_rxThreshold.load()) Dispatch(port, EV_RXCHAR);
}

void SerialEventThread::ReportModemEvents(CSerial& port, SerialSession& s) {
    for (;;) {
        uint32_t word = 0;
        {
            std::lock_guard lock(s.modemEventMutex);
            if (s.modemEvents.empty()) return;
            word = s.modemEvents.front();
            s.modemEvents.pop_front();
        }
        Dispatch(port, word);
    }
}

void SerialEventThread::CheckTxEmpty(CSerial& port, SerialSession& s, DrainWatch& drain) {
    uint32_t queued = 0;
    bool ok = false;
    m_guard.Use(s, [&] { ok = m_driver->OutputCount(s.port, queued); });
    drain.waitMs = -1;
    if (!ok) return;
    if (queued == 0) {
        Dispatch(port, EV_TXEMPTY);
        return;
    }
    if (++drain.checks > kMaxDrainChecks) return;  // stalled: wait for the next write
    // Time for the queued characters at about 11 bits each, doubled on every further check.
    const uint64_t perChar = 11000 / std::max<uint32_t>(m_baud.load(), 1) + 1;
    const uint64_t ms = (uint64_t{queued} * perChar + 1) << (drain.checks - 1);
    drain.waitMs = static_cast<int>(std::min<uint64_t>(ms, 10000));
}

// ---- the modem-line thread ----

// Modem lines change without input, so a second thread waits for them where the driver can
// report changes, and hands the events to the event thread to notify in order.
std::thread SerialEventThread::StartModemThread(SerialSession& s) {
    if ((s.mask & kModemEvents) == 0 || !s.haveCounters) return {};
    std::unique_ptr<platform::SerialModemWatcher> watcher;
    SerialCounters seen;
    bool counted = false;
    m_guard.Use(s, [&] {
        watcher = m_driver->WatchModem(s.port);
        counted = m_driver->Counters(s.port, seen);
    });
    if (!watcher || !counted) return {};
    {
        std::lock_guard lock(s.watchMutex);
        s.modemWatcher = std::move(watcher);
    }
    try {
        return std::thread([this, &s, seen] { ModemLoop(s, seen); });
    } catch (const std::system_error&) {
        return {};
    }
}

void SerialEventThread::ModemLoop(SerialSession& s, SerialCounters seen) {
    // The watcher is only replaced with the session, so it can be used without the lock here.
    for (;;) {
        bool changed = false;
        m_guard.Use(s, [&] { changed = s.modemWatcher->Wait(); });
        SerialCounters now;
        bool counted = false;
        if (changed) m_guard.Use(s, [&] { counted = m_driver->Counters(s.port, now); });
        if (!counted || s.stop) return;
        const std::pair<uint32_t, uint32_t> changes[] = {{seen.cts != now.cts, EV_CTS},
                                                         {seen.dsr != now.dsr, EV_DSR},
                                                         {seen.rlsd != now.rlsd, EV_RLSD},
                                                         {seen.ring != now.ring, EV_RING}};
        seen = now;
        {
            std::lock_guard lock(s.modemEventMutex);
            for (const auto& [changedLine, word] : changes) {
                if (changedLine != 0 && (s.mask & word) != 0) s.modemEvents.push_back(word);
            }
        }
        s.WakeEventThread();
    }
}

void SerialEventThread::StopModemThread(SerialSession& s, std::thread& modem) {
    if (!modem.joinable()) return;
    {
        std::lock_guard lock(s.watchMutex);
        s.modemWatcher->Cancel();
    }
    modem.join();
}

// ---- notifications ----

// The event thread's opening, or the current one when a handler is called elsewhere.
template <typename Fn>
bool SerialEventThread::UseEventPort(Fn&& fn) {
    if (t_session != nullptr) return m_guard.Use(*t_session, [&] { fn(*t_session); });
    return m_guard.UseCurrent(fn);
}

void SerialEventThread::Notify(uint32_t msg, intptr_t lParam) {
    const platform::WindowHandle window = m_owner.load();
    if (window == platform::kNoWindow) return;
    // Nothing more for an opening that is being closed.
    if (t_session != nullptr && t_session->stop) return;
    if (!platform::IsWindow(window)) return;
    platform::SendMessage(window, msg, 0, lParam);
}

void SerialEventThread::NotifyModemLine(uint32_t msg, uint32_t line) {
    uint32_t status = 0;
    bool ok = false;
    UseEventPort([&](SerialSession& s) { ok = m_driver->ModemStatus(s.port, status); });
    if (ok) Notify(msg, (status & line) != 0 ? 1 : 0);
}

void SerialEventThread::NotifyLineErrors() {
    std::optional<uint32_t> flags;
    UseEventPort([&](SerialSession& s) { flags = s.ClearLineErrors(*m_driver, nullptr); });
    Notify(WM_COMM_ERR, static_cast<intptr_t>(flags.value_or(0)));
}
