#include "serial/CSerial.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Kernel.h"
#include "platform/SerialDriver.h"

using platform::kNoSerialPort;
using platform::SerialCounters;
using platform::SerialPortHandle;

namespace {

constexpr uint32_t kMaxPortNumber = 1024;
constexpr uint32_t kQueueSize = 4096;
constexpr uint32_t kReadDataStepMs = 10;
constexpr uint32_t kModemEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;
// Output that has not drained after this many growing waits is taken as stalled (flow control).
constexpr int kMaxDrainChecks = 4;

// The line-error flags for what the driver counted between two readings.
uint32_t ErrorFlagsBetween(const SerialCounters& before, const SerialCounters& after) {
    uint32_t flags = 0;
    if (after.frame != before.frame) flags |= CE_FRAME;
    if (after.overrun != before.overrun) flags |= CE_OVERRUN;
    if (after.parity != before.parity) flags |= CE_RXPARITY;
    if (after.brk != before.brk) flags |= CE_BREAK;
    if (after.bufferOverrun != before.bufferOverrun) flags |= CE_RXOVER;
    return flags;
}

// COMn is the n-th serial port, which Linux numbers from 0.
std::string ComDevicePath(unsigned port) {
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool ValidLine(const platform::SerialLineSettings& line) {
    if (line.baud < 110 || line.byteSize < 5 || line.byteSize > 8) return false;
    if (line.parity < NOPARITY || line.parity > SPACEPARITY) return false;
    if (line.stopBits == ONE5STOPBITS) return line.byteSize == 5;  // 1.5 exists with 5 bits only
    return line.stopBits == ONESTOPBIT || line.stopBits == TWOSTOPBITS;
}

}  // namespace

namespace {

// Everything one opening of the port shares between the caller's threads, the event thread and
// the modem-line thread. It outlives the opening as long as its threads run.
struct SerialSession {
    SerialSession(SerialPortHandle handle, uint32_t eventMask) : port(handle), mask(eventMask) {}

    const SerialPortHandle port;
    const uint32_t mask;  // the events this opening reports, fixed when it starts
    std::atomic<bool> stop{false};

    // Watchers are created once and then only woken from other threads.
    std::mutex watchMutex;
    std::unique_ptr<platform::SerialPortWatcher> watcher;
    std::unique_ptr<platform::SerialModemWatcher> modemWatcher;

    // Line-error counters at the last clearing; absent where the driver keeps none.
    std::mutex errorMutex;
    bool haveCounters = false;
    SerialCounters errorBase;

    // Input bookkeeping, so that the event thread reports arrivals, not every wake-up of the
    // port: set when a read or a purge took input, and when a read left input behind.
    std::atomic<bool> inputTaken{false};
    std::atomic<bool> readLeftInput{false};
    uint32_t lastQueued = 0;  // event thread only
    std::atomic<bool> txPending{false};
    std::mutex modemEventMutex;
    std::deque<uint32_t> modemEvents;

    std::atomic<bool> finished{false};
    std::atomic<int> exitCode{0};
};

// The opening whose event thread runs on this thread; set by the thread's entry.
thread_local SerialSession* t_session = nullptr;
}  // namespace

struct CSerial::Impl {
    using Session = SerialSession;

    explicit Impl(std::shared_ptr<platform::SerialDriver> serialDriver)
        : driver(std::move(serialDriver)) {}

    std::shared_ptr<platform::SerialDriver> driver;

    // Calls that use the port hold portLock shared; Close takes it exclusively, so the handle
    // is never closed under a call nor reused by a later open while one runs. The members
    // below it change only under the exclusive lock.
    mutable std::shared_mutex portLock;
    std::shared_ptr<Session> session;
    std::unique_ptr<platform::SerialPortWatcher> writeWatcher;
    std::atomic<bool> open{false};
    std::atomic<uint64_t> writeAbortGeneration{0};

    mutable std::mutex settingsMutex;
    CommTimeouts timeouts;
    std::string path;
    std::atomic<uint32_t> baud{9600};

    std::atomic<platform::WindowHandle> owner{platform::kNoWindow};
    std::atomic<uint32_t> rxThreshold{0};
    std::atomic<uint32_t> eventMask{EV_DEFAULT_MASK};
    std::atomic<OpenFailure> lastFailure{OpenFailure::None};

    // Event threads of this and earlier openings; touched only by the thread that opens and
    // closes the port. lastSession (for EventThreadExitCode) is read by other threads too.
    struct EventThread {
        std::thread thread;
        std::shared_ptr<Session> session;
    };
    std::vector<EventThread> threads;
    mutable std::mutex lastSessionMutex;
    std::shared_ptr<Session> lastSession;

    // Runs fn(session) while the port is held open; false when it is closed.
    template <typename Fn>
    bool UsePort(Fn&& fn) {
        std::shared_lock lock(portLock);
        if (!session || session->stop) return false;
        fn(*session);
        return true;
    }

    // The same for one opening: false once that opening is being closed.
    template <typename Fn>
    bool UseSessionPort(Session& s, Fn&& fn) {
        std::shared_lock lock(portLock);
        if (s.stop) return false;
        fn();
        return true;
    }

    // The event thread's opening, or the current one when a handler is called elsewhere.
    template <typename Fn>
    bool UseEventPort(Fn&& fn) {
        if (t_session != nullptr) return UseSessionPort(*t_session, [&] { fn(*t_session); });
        return UsePort(fn);
    }

    // Reads and clears the line-error flags, and the input count when inQueue is given.
    // Nothing when the count cannot be read. Called with the port held.
    std::optional<uint32_t> ClearLineErrors(Session& s, uint32_t* inQueue) {
        uint32_t flags = 0;
        SerialCounters now;
        if (s.haveCounters && driver->Counters(s.port, now)) {
            std::lock_guard lock(s.errorMutex);
            flags = ErrorFlagsBetween(s.errorBase, now);
            s.errorBase = now;
        }
        if (inQueue != nullptr && !driver->InputCount(s.port, *inQueue)) return std::nullopt;
        return flags;
    }

    void FlushInput(Session& s) {
        driver->Flush(s.port, true, false);
        s.inputTaken = true;
    }

    static void WakeEventThread(Session& s) {
        std::lock_guard lock(s.watchMutex);
        if (s.watcher) s.watcher->Wake();
    }

    uint32_t ReadQueued(Session& s, char* buffer, uint32_t maxCount);
    uint32_t WriteAll(Session& s, const char* data, uint32_t length);
    int WriteTimeLimitMs(uint32_t length) const;
    bool OpenDevice(const std::string& devicePath);
    bool StartEventThread(CSerial& self, const std::shared_ptr<Session>& s);
    void ReapFinishedThreads();
    void JoinEventThreads();
    void Notify(uint32_t msg, intptr_t lParam);
    void NotifyModemLine(uint32_t msg, uint32_t line);
    bool SetControlLine(platform::SerialControl line, bool on);
    void NotifyDeviceGone(Session& s);

    // The event thread's parts.
    static void RunEventThread(CSerial& self, const std::shared_ptr<Session>& s);
    static void Dispatch(CSerial& self, uint32_t eventWord);
    bool StartWatching(Session& s);
    unsigned WaitForEvents(Session& s, int timeoutMs);
    void ReportLineEvents(CSerial& self, Session& s, SerialCounters& seen);
    void ReportInput(CSerial& self, Session& s, bool afterPartialRead);
    void ReportModemEvents(CSerial& self, Session& s);
    std::thread StartModemThread(Session& s);
    void ModemLoop(Session& s, SerialCounters seen);
    static void StopModemThread(Session& s, std::thread& modem);

    struct DrainWatch {
        int waitMs = -1;
        int checks = 0;
    };
    void CheckTxEmpty(CSerial& self, Session& s, DrainWatch& drain);
};

// ---- construction, opening and closing ----

CSerial::CSerial() : CSerial(platform::MakeSystemSerialDriver()) {}

CSerial::CSerial(std::shared_ptr<platform::SerialDriver> driver)
    : m_impl(std::make_unique<Impl>(std::move(driver))) {}

CSerial::~CSerial() {
    Close();
    m_impl->JoinEventThreads();
}

bool CSerial::IsOpen() const {
    return m_impl->open.load();
}

bool CSerial::Open(unsigned port, uint32_t baud, int byteSize, int parity, int stopBits) {
    if (port == 0 || port > kMaxPortNumber) {
        m_impl->lastFailure = OpenFailure::InvalidPort;
        return false;
    }
    return Open(ComDevicePath(port), baud, byteSize, parity, stopBits);
}

bool CSerial::Open(const std::string& devicePath, uint32_t baud, int byteSize, int parity,
                   int stopBits) {
    if (!OpenPort(devicePath)) return false;
    // Queue sizes, time-outs of 100 ms between bytes and 1000 ms plus 1 ms per byte in total,
    // a clean start, then the line format. A failure here leaves the port open.
    CommTimeouts timeouts;
    timeouts.ReadIntervalTimeout = 100;
    timeouts.ReadTotalTimeoutMultiplier = 1;
    timeouts.ReadTotalTimeoutConstant = 1000;
    timeouts.WriteTotalTimeoutMultiplier = 1;
    timeouts.WriteTotalTimeoutConstant = 1000;
    return SetBufferSizes(kQueueSize, kQueueSize) && SetTimeouts(&timeouts) && Purge(PURGE_ALL) &&
           ConfigureLine(baud, byteSize, parity, stopBits);
}

bool CSerial::OpenPort(int port) {
    if (port < 1) {
        m_impl->lastFailure = OpenFailure::InvalidPort;
        return false;
    }
    return OpenPort(ComDevicePath(static_cast<unsigned>(port)));
}

bool CSerial::OpenPort(const std::string& devicePath) {
    if (IsOpen()) {
        m_impl->lastFailure = OpenFailure::AlreadyOpen;
        return false;
    }
    if (!m_impl->OpenDevice(devicePath)) return false;
    std::shared_ptr<Impl::Session> s;
    {
        std::shared_lock lock(m_impl->portLock);
        s = m_impl->session;
    }
    if (!m_impl->StartEventThread(*this, s)) {
        Close();
        m_impl->lastFailure = OpenFailure::Other;
        return false;
    }
    m_impl->lastFailure = OpenFailure::None;
    return true;
}

bool CSerial::Impl::OpenDevice(const std::string& devicePath) {
    {
        std::lock_guard lock(settingsMutex);
        path = devicePath;
    }
    OpenFailure why = OpenFailure::None;
    const SerialPortHandle handle = driver->Open(devicePath, why);
    if (handle == kNoSerialPort) {
        lastFailure = why == OpenFailure::None ? OpenFailure::Other : why;
        return false;
    }
    auto watcher = driver->WatchPort(handle);
    if (!watcher) {
        driver->Close(handle);
        lastFailure = OpenFailure::Other;
        return false;
    }
    auto s = std::make_shared<Session>(handle, eventMask.load());
    s->haveCounters = driver->Counters(handle, s->errorBase);
    std::unique_lock lock(portLock);
    session = s;
    writeWatcher = std::move(watcher);
    open = true;
    return true;
}

bool CSerial::Impl::StartEventThread(CSerial& self, const std::shared_ptr<Session>& s) {
    ReapFinishedThreads();
    try {
        threads.push_back({std::thread([&self, s] { RunEventThread(self, s); }), s});
    } catch (const std::system_error&) {
        return false;
    }
    std::lock_guard lock(lastSessionMutex);
    lastSession = s;
    return true;
}

void CSerial::Close() {
    Impl& impl = *m_impl;
    std::shared_ptr<Impl::Session> s;
    {
        std::shared_lock lock(impl.portLock);
        s = impl.session;
        if (!s) return;
        // Every wait on the port ends now; the waiters see stop and let go of the port.
        s->stop = true;
        {
            std::lock_guard watchLock(s->watchMutex);
            if (s->watcher) s->watcher->Wake();
            if (s->modemWatcher) s->modemWatcher->Cancel();
        }
        impl.writeWatcher->Wake();
    }
    std::unique_lock lock(impl.portLock);
    impl.driver->Close(s->port);
    impl.session.reset();
    impl.writeWatcher.reset();
    impl.open = false;
}

void CSerial::Impl::ReapFinishedThreads() {
    auto finished = [](EventThread& t) {
        if (!t.session->finished) return false;
        t.thread.join();
        return true;
    };
    threads.erase(std::remove_if(threads.begin(), threads.end(), finished), threads.end());
}

void CSerial::Impl::JoinEventThreads() {
    auto allFinished = [this] {
        return std::all_of(threads.begin(), threads.end(),
                           [](const EventThread& t) { return t.session->finished.load(); });
    };
    // A thread may be inside a notification to the owner window; on the window thread keep
    // handling sends while waiting, or neither thread could go on. Without an owner no thread
    // ever waits for the window thread.
    if (!allFinished() && owner.load() != platform::kNoWindow && platform::Ui().IsWindowThread()) {
        while (!platform::Ui().WaitPumping(allFinished, 1000)) {
        }
    }
    for (EventThread& t : threads)
        t.thread.join();
    threads.clear();
}

OpenFailure CSerial::LastOpenFailure() const {
    return m_impl->lastFailure.load();
}

std::string CSerial::PortPath() const {
    std::lock_guard lock(m_impl->settingsMutex);
    return m_impl->path;
}

std::optional<int> CSerial::EventThreadExitCode() const {
    std::lock_guard lock(m_impl->lastSessionMutex);
    const auto& s = m_impl->lastSession;
    if (!s || !s->finished) return std::nullopt;
    return s->exitCode.load();
}

// ---- line settings and control ----

bool CSerial::ConfigureLine(uint32_t baud, int byteSize, int parity, int stopBits) {
    const platform::SerialLineSettings line{baud, byteSize, parity, stopBits};
    if (!ValidLine(line)) return false;
    bool ok = false;
    m_impl->UsePort([&](Impl::Session& s) { ok = m_impl->driver->SetLine(s.port, line); });
    if (ok) m_impl->baud = baud;
    return ok;
}

bool CSerial::SetBufferSizes(uint32_t, uint32_t) {
    // The terminal driver's queues have a fixed size; there is nothing to set.
    return m_impl->UsePort([](Impl::Session&) {});
}

bool CSerial::SetTimeouts(const CommTimeouts* timeouts) {
    if (timeouts == nullptr || !IsOpen()) return false;
    std::lock_guard lock(m_impl->settingsMutex);
    m_impl->timeouts = *timeouts;
    return true;
}

bool CSerial::Purge(uint32_t flags) {
    bool ok = false;
    m_impl->UsePort([&](Impl::Session& s) {
        // Reads take only what is queued and never wait, so only a write can be under way.
        if ((flags & PURGE_TXABORT) != 0) {
            ++m_impl->writeAbortGeneration;
            m_impl->writeWatcher->Wake();
        }
        const bool input = (flags & PURGE_RXCLEAR) != 0;
        const bool output = (flags & PURGE_TXCLEAR) != 0;
        ok = (!input && !output) || m_impl->driver->Flush(s.port, input, output);
        if (input) s.inputTaken = true;
    });
    return ok;
}

bool CSerial::Impl::SetControlLine(platform::SerialControl line, bool on) {
    bool ok = false;
    UsePort([&](Session& s) { ok = driver->SetControl(s.port, line, on); });
    return ok;
}

bool CSerial::SetDtr(bool on) {
    return m_impl->SetControlLine(platform::SerialControl::Dtr, on);
}
bool CSerial::SetRts(bool on) {
    return m_impl->SetControlLine(platform::SerialControl::Rts, on);
}
bool CSerial::SetBreak(bool on) {
    return m_impl->SetControlLine(platform::SerialControl::Break, on);
}

void CSerial::SetOwner(platform::WindowHandle owner) {
    m_impl->owner = owner;
}
void CSerial::SetRxThreshold(uint32_t count) {
    m_impl->rxThreshold = count;
}
void CSerial::SetEventMask(uint32_t mask) {
    m_impl->eventMask = mask;
}

// ---- reading and writing ----

uint32_t CSerial::ReadAvailable(char* buffer, uint32_t maxCount, uint32_t /*timeoutMs*/) {
    // Only queued bytes are requested and the port never blocks, so the read completes at
    // once and nothing is left to land in the buffer after the call; the time-out has no use.
    uint32_t count = 0;
    m_impl->UsePort([&](Impl::Session& s) { count = m_impl->ReadQueued(s, buffer, maxCount); });
    return count;
}

uint32_t CSerial::Impl::ReadQueued(Session& s, char* buffer, uint32_t maxCount) {
    uint32_t queued = 0;
    const auto errors = ClearLineErrors(s, &queued);
    if (!errors) return 0;  // no count to go by: read nothing
    if (*errors != 0) {
        FlushInput(s);
        return 0;
    }
    if (queued == 0 || maxCount == 0 || buffer == nullptr) return 0;
    const long got = driver->Read(s.port, buffer, std::min(maxCount, queued));
    if (got <= 0) return 0;
    s.inputTaken = true;
    // Input left behind is reported again, so an owner that reads in pieces gets all of it.
    uint32_t left = 0;
    if (driver->InputCount(s.port, left) && left > 0) {
        s.readLeftInput = true;
        WakeEventThread(s);
    }
    return static_cast<uint32_t>(got);
}

char* CSerial::ReadString(char* buffer, uint32_t size, uint32_t timeoutMs) {
    if (buffer == nullptr || size == 0) return buffer;
    const uint32_t count = ReadAvailable(buffer, size - 1, timeoutMs);
    buffer[count] = '\0';
    return buffer;
}

bool CSerial::ReadData(char* buffer, uint32_t count, uint32_t timeoutMs) {
    bool errorSeen = false;
    uint32_t remaining = timeoutMs;
    for (;;) {
        uint32_t queued = 0;
        std::optional<uint32_t> errors;
        const bool open = m_impl->UsePort(
            [&](Impl::Session& s) { errors = m_impl->ClearLineErrors(s, &queued); });
        if (!open) return false;
        if (!errors) {
            platform::Ui().MessageBox(platform::kNoWindow, " ClearCommError failed ",
                                      "CSerial::ReadData");
            return false;
        }
        if (*errors != 0) errorSeen = true;
        if (queued >= count) return ReadAvailable(buffer, count, remaining) == count && !errorSeen;
        platform::SleepMs(kReadDataStepMs);
        if (remaining <= kReadDataStepMs) return false;
        remaining -= kReadDataStepMs;
    }
}

uint32_t CSerial::WriteData(const void* data, uint32_t length) {
    uint32_t written = 0;
    m_impl->UsePort([&](Impl::Session& s) {
        written = m_impl->WriteAll(s, static_cast<const char*>(data), length);
    });
    return written;
}

int CSerial::Impl::WriteTimeLimitMs(uint32_t length) const {
    std::lock_guard lock(settingsMutex);
    const uint64_t limit = uint64_t{timeouts.WriteTotalTimeoutMultiplier} * length +
                           timeouts.WriteTotalTimeoutConstant;
    if (limit == 0) return -1;  // no limit: only a purge or Close ends the write
    return static_cast<int>(std::min<uint64_t>(limit, INT32_MAX));
}

uint32_t CSerial::Impl::WriteAll(Session& s, const char* data, uint32_t length) {
    const auto errors = ClearLineErrors(s, nullptr);
    if (errors && *errors != 0) {
        FlushInput(s);
        return 0;
    }
    if (data == nullptr || length == 0) return 0;
    const uint64_t generation = writeAbortGeneration.load();
    const int limitMs = WriteTimeLimitMs(length);
    const uint64_t deadline = platform::NowMs() + static_cast<uint64_t>(std::max(limitMs, 0));
    uint32_t done = 0;
    while (done < length) {
        const long n = driver->Write(s.port, data + done, length - done);
        if (n < 0) break;
        if (n > 0) {
            done += static_cast<uint32_t>(n);
            continue;
        }
        if (s.stop || writeAbortGeneration.load() != generation) break;
        int waitMs = -1;
        if (limitMs >= 0) {
            const uint64_t now = platform::NowMs();
            if (now >= deadline) break;
            waitMs = static_cast<int>(deadline - now);
        }
        if ((writeWatcher->WaitWritable(waitMs) & platform::kPortGone) != 0) break;
        if (s.stop || writeAbortGeneration.load() != generation) break;
    }
    if (done > 0 && (s.mask & EV_TXEMPTY) != 0) {
        s.txPending = true;
        WakeEventThread(s);
    }
    return done;
}

uint32_t CSerial::WriteString(const char* text) {
    if (text == nullptr) return 0;
    return WriteData(text, static_cast<uint32_t>(std::char_traits<char>::length(text)));
}

uint32_t CSerial::PurgeAndWrite(const void* data, uint32_t length) {
    Purge(PURGE_ALL);
    return WriteData(data, length);
}

// ---- the event thread ----

void CSerial::Impl::RunEventThread(CSerial& self, const std::shared_ptr<Session>& s) {
    t_session = s.get();
    s->exitCode = self.EventLoop();
    t_session = nullptr;
    s->finished = true;
}

int CSerial::EventLoop() {
    Impl& impl = *m_impl;
    Impl::Session* s = t_session;
    if (s == nullptr) return 0;
    if (!impl.StartWatching(*s)) {
        platform::Ui().MessageBox(impl.owner.load(), " SetCommMask failed", "");
        return -1;
    }
    SerialCounters seen;
    impl.UseSessionPort(*s, [&] { impl.driver->Counters(s->port, seen); });
    std::thread modem = impl.StartModemThread(*s);
    Impl::DrainWatch drain;
    while (!s->stop) {
        const unsigned woke = impl.WaitForEvents(*s, drain.waitMs);
        if ((woke & platform::kPortGone) != 0) {
            impl.NotifyDeviceGone(*s);
            break;
        }
        if ((woke & platform::kPortInput) != 0) {
            impl.ReportLineEvents(*this, *s, seen);
            impl.ReportInput(*this, *s, false);
        }
        if (s->readLeftInput.exchange(false)) impl.ReportInput(*this, *s, true);
        impl.ReportModemEvents(*this, *s);
        if (s->txPending.exchange(false)) {
            drain.checks = 0;
            impl.CheckTxEmpty(*this, *s, drain);
        } else if (woke == 0 && drain.waitMs >= 0) {
            impl.CheckTxEmpty(*this, *s, drain);
        }
    }
    Impl::StopModemThread(*s, modem);
    return 0;
}

bool CSerial::Impl::StartWatching(Session& s) {
    std::unique_ptr<platform::SerialPortWatcher> watcher;
    const bool portOpen = UseSessionPort(s, [&] { watcher = driver->WatchPort(s.port); });
    if (!portOpen) return true;  // closed before the thread got going: the loop ends at once
    if (!watcher) return false;
    std::lock_guard lock(s.watchMutex);
    s.watcher = std::move(watcher);
    return true;
}

unsigned CSerial::Impl::WaitForEvents(Session& s, int timeoutMs) {
    unsigned woke = 0;
    UseSessionPort(s, [&] { woke = s.watcher->WaitInput(timeoutMs); });
    return woke;
}

void CSerial::Impl::Dispatch(CSerial& self, uint32_t eventWord) {
    switch (eventWord) {
        case EV_RXCHAR:
            self.OnRxChar();
            break;
        case EV_TXEMPTY:
            self.OnTxEmpty();
            break;
        case EV_CTS:
            self.OnCts();
            break;
        case EV_DSR:
            self.OnDsr();
            break;
        case EV_RLSD:
            self.OnRlsd();
            break;
        case EV_BREAK:
            self.OnBreak();
            break;
        case EV_ERR:
            self.OnError();
            break;
        case EV_RING:
            self.OnRing();
            break;
        default:
            break;  // no event, or several at once: nothing to dispatch
    }
}

// Errors and breaks arrive with input; the driver's counters tell which happened.
void CSerial::Impl::ReportLineEvents(CSerial& self, Session& s, SerialCounters& seen) {
    if (!s.haveCounters || (s.mask & (EV_ERR | EV_BREAK)) == 0) return;
    SerialCounters now;
    bool ok = false;
    UseSessionPort(s, [&] { ok = driver->Counters(s.port, now); });
    if (!ok) return;
    const uint32_t flags = ErrorFlagsBetween(seen, now);
    seen = now;
    if ((flags & ~CE_BREAK) != 0 && (s.mask & EV_ERR) != 0) Dispatch(self, EV_ERR);
    if ((flags & CE_BREAK) != 0 && (s.mask & EV_BREAK) != 0) Dispatch(self, EV_BREAK);
}

// A wake-up of the port is new input only when the queue grew or was read meanwhile; input
// that nobody reads is thus reported once, not on every later wake-up.
void CSerial::Impl::ReportInput(CSerial& self, Session& s, bool afterPartialRead) {
    if ((s.mask & EV_RXCHAR) == 0) return;
    uint32_t queued = 0;
    std::optional<uint32_t> errors;
    UseSessionPort(s, [&] { errors = ClearLineErrors(s, &queued); });
    if (!errors) queued = 0;  // count unknown: taken as empty
    const bool taken = s.inputTaken.exchange(false);
    const bool grew = queued > s.lastQueued;
    s.lastQueued = queued;
    if (afterPartialRead ? queued == 0 : !(taken || grew)) return;
    if (queued >= rxThreshold.load()) Dispatch(self, EV_RXCHAR);
}

void CSerial::Impl::ReportModemEvents(CSerial& self, Session& s) {
    for (;;) {
        uint32_t word = 0;
        {
            std::lock_guard lock(s.modemEventMutex);
            if (s.modemEvents.empty()) return;
            word = s.modemEvents.front();
            s.modemEvents.pop_front();
        }
        Dispatch(self, word);
    }
}

void CSerial::Impl::CheckTxEmpty(CSerial& self, Session& s, DrainWatch& drain) {
    uint32_t queued = 0;
    bool ok = false;
    UseSessionPort(s, [&] { ok = driver->OutputCount(s.port, queued); });
    drain.waitMs = -1;
    if (!ok) return;
    if (queued == 0) {
        Dispatch(self, EV_TXEMPTY);
        return;
    }
    if (++drain.checks > kMaxDrainChecks) return;  // stalled: wait for the next write
    // Time for the queued characters at about 11 bits each, doubled on every further check.
    const uint64_t perChar = 11000 / std::max<uint32_t>(baud.load(), 1) + 1;
    const uint64_t ms = (uint64_t{queued} * perChar + 1) << (drain.checks - 1);
    drain.waitMs = static_cast<int>(std::min<uint64_t>(ms, 10000));
}

// Modem lines change without input, so a second thread waits for them where the driver can
// report changes, and hands the events to the event thread to notify in order.
std::thread CSerial::Impl::StartModemThread(Session& s) {
    if ((s.mask & kModemEvents) == 0 || !s.haveCounters) return {};
    std::unique_ptr<platform::SerialModemWatcher> watcher;
    SerialCounters seen;
    bool counted = false;
    UseSessionPort(s, [&] {
        watcher = driver->WatchModem(s.port);
        counted = driver->Counters(s.port, seen);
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

void CSerial::Impl::ModemLoop(Session& s, SerialCounters seen) {
    // The watcher is only replaced with the session, so it can be used without the lock here.
    for (;;) {
        bool changed = false;
        UseSessionPort(s, [&] { changed = s.modemWatcher->Wait(); });
        SerialCounters now;
        bool counted = false;
        if (changed) UseSessionPort(s, [&] { counted = driver->Counters(s.port, now); });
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
        WakeEventThread(s);
    }
}

void CSerial::Impl::StopModemThread(Session& s, std::thread& modem) {
    if (!modem.joinable()) return;
    {
        std::lock_guard lock(s.watchMutex);
        s.modemWatcher->Cancel();
    }
    modem.join();
}

// ---- notifications ----

void CSerial::Impl::Notify(uint32_t msg, intptr_t lParam) {
    const platform::WindowHandle window = owner.load();
    if (window == platform::kNoWindow) return;
    // Nothing more for an opening that is being closed.
    if (t_session != nullptr && t_session->stop) return;
    if (!platform::IsWindow(window)) return;
    platform::SendMessage(window, msg, 0, lParam);
}

void CSerial::Impl::NotifyDeviceGone(Session&) {
    Notify(WM_COMM_ERR, CE_DEVICE_GONE);
}

void CSerial::OnRxChar() {
    m_impl->Notify(WM_COMM_RXCHAR, 0);
}
void CSerial::OnTxEmpty() {
    m_impl->Notify(WM_COMM_TXEMPTY, 0);
}
void CSerial::OnRing() {
    m_impl->Notify(WM_COMM_RING, 0);
}
void CSerial::OnRlsd() {
    m_impl->Notify(WM_COMM_RLSD, 0);
}
void CSerial::OnBreak() {
    m_impl->Notify(WM_COMM_BREAK, 0);
}

void CSerial::Impl::NotifyModemLine(uint32_t msg, uint32_t line) {
    uint32_t status = 0;
    bool ok = false;
    UseEventPort([&](Session& s) { ok = driver->ModemStatus(s.port, status); });
    if (ok) Notify(msg, (status & line) != 0 ? 1 : 0);
}

void CSerial::OnCts() {
    m_impl->NotifyModemLine(WM_COMM_CTS, MS_CTS_ON);
}
void CSerial::OnDsr() {
    m_impl->NotifyModemLine(WM_COMM_DSR, MS_DSR_ON);
}

void CSerial::OnError() {
    // Reading the flags clears them, whether or not anybody is told.
    std::optional<uint32_t> flags;
    m_impl->UseEventPort([&](Impl::Session& s) { flags = m_impl->ClearLineErrors(s, nullptr); });
    m_impl->Notify(WM_COMM_ERR, static_cast<intptr_t>(flags.value_or(0)));
}
