#include "serial/CSerial.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <shared_mutex>

#include "platform/Kernel.h"
#include "platform/SerialDriver.h"
#include "serial/SerialEventThread.h"
#include "serial/SerialPortGuard.h"
#include "serial/SerialSession.h"

using platform::kNoSerialPort;
using platform::SerialPortHandle;

namespace {

constexpr uint32_t kMaxPortNumber = 1024;
constexpr uint32_t kQueueSize = 4096;
constexpr uint32_t kReadDataStepMs = 10;

// Checks the format before the driver sees it. Eight bits with ONE5STOPBITS are refused, while
// five bits with TWOSTOPBITS pass.
bool ValidLine(const platform::SerialLineSettings& line) {
    if (line.baud < 110 || line.byteSize < 5 || line.byteSize > 8) return false;
    if (line.parity < NOPARITY || line.parity > SPACEPARITY) return false;
    if (line.stopBits == ONE5STOPBITS) return line.byteSize == 5;  // 1.5 exists with 5 bits only
    return line.stopBits == ONESTOPBIT || line.stopBits == TWOSTOPBITS;
}

}  // namespace

struct CSerial::Impl {
    explicit Impl(std::shared_ptr<platform::SerialDriver> serialDriver)
        : driver(std::move(serialDriver)), events(driver, guard) {}

    std::shared_ptr<platform::SerialDriver> driver;

    // The current opening; the write watcher and open change with it, under the guard's
    // exclusive lock.
    SerialPortGuard guard;
    // Only for writers waiting for room; the event thread waits on its own watcher in the session.
    std::unique_ptr<platform::SerialPortWatcher> writeWatcher;
    std::atomic<uint64_t> openings{0};        // openings so far
    // Kept beside the session so that the id can be read without the guard's lock.
    std::atomic<uint64_t> currentOpening{0};  // the open one's id; 0 while closed
    // Raised by each PURGE_TXABORT. A write remembers the value it started with and gives up once
    // the two differ.
    std::atomic<uint64_t> writeAbortGeneration{0};

    // Input purges and reads take turns, so that a read's epoch tells whether its bytes came
    // before or after a purge.
    std::mutex inputMutex;
    std::atomic<uint64_t> inputEpoch{0};
    // The head of the input queue that was there at input purges, oldest first: so many bytes,
    // read later with the epoch they came in. Guarded by inputMutex.
    struct EarlierInput {
        uint32_t count;
        uint64_t epoch;
    };
    std::deque<EarlierInput> earlierInput;
    std::function<void(const char*, uint32_t)> commandSentListener;  // set before opening
    std::function<void()> receiveHandler;                             // set before opening

    // Guards timeouts and path, which are not tied to a session and outlive a Close.
    mutable std::mutex settingsMutex;
    CommTimeouts timeouts;
    std::string path;

    // Copied into the session at opening, so a new mask counts from the next opening on.
    std::atomic<uint32_t> eventMask{EV_DEFAULT_MASK};
    std::atomic<OpenFailure> lastFailure{OpenFailure::None};

    // Declared after driver and guard because it is built from both, and so it is also destroyed
    // before them.
    SerialEventThread events;

    // Discards all input, the bytes still on their way into the queue with it: a line error's
    // rule and the opening's clean start. Called with inputMutex held.
    bool DropInputLocked(SerialSession& s) {
        earlierInput.clear();
        s.inputTaken = true;
        return driver->Flush(s.port, true, false);
    }
    // The input purge of a command: what is queued now is marked as come before it.
    bool MarkEarlierInputLocked(SerialSession& s);
    // Shortens the marks to a queue of queued bytes (one that a driver emptied by itself keeps
    // none that would label later bytes); the count they mark.
    uint32_t FitEarlierInputLocked(uint32_t queued);

    // Reads what is queued; *epoch is the input epoch its bytes came in.
    uint32_t ReadQueued(SerialSession& s, char* buffer, uint32_t maxCount, uint64_t* epoch);
    // Waits for room on the line up to the write time-out unless wait is false.
    uint32_t WriteAll(SerialSession& s, const char* data, uint32_t length, bool wait = true);
    int WriteTimeLimitMs(uint32_t length) const;
    bool OpenDevice(const std::string& devicePath);
    bool SetControlLine(platform::SerialControl line, bool on);
};

// ---- construction, opening and closing ----

CSerial::CSerial() : CSerial(platform::MakeSystemSerialDriver()) {}

CSerial::CSerial(std::shared_ptr<platform::SerialDriver> driver)
    : m_impl(std::make_unique<Impl>(std::move(driver))) {}

CSerial::~CSerial() {
    CloseAndJoin();
}

// Close comes first because its stop flag and wake-ups are what end the event loop that JoinAll
// waits for. A second call finds no session and no threads, so a subclass destructor may call this
// before the base one does.
void CSerial::CloseAndJoin() {
    Close();
    m_impl->events.JoinAll();
}

CSerial::OpeningScope::OpeningScope(CSerial& port, uint64_t openingId) : m_port(port) {
    m_port.m_impl->guard.Bind(openingId);
}

// Must run on the thread that created the scope, since the binding belongs to the calling thread.
CSerial::OpeningScope::~OpeningScope() {
    m_port.m_impl->guard.Unbind();
}

// The answer depends on the calling thread: one bound to an earlier opening gets false even while
// a later one is open.
bool CSerial::IsOpen() const {
    const uint64_t id = m_impl->currentOpening.load();
    return id != 0 && m_impl->guard.MayUseOpening(id);
}

uint64_t CSerial::OpeningId() const {
    return m_impl->currentOpening.load();
}

bool CSerial::Open(unsigned port, uint32_t baud, int byteSize, int parity, int stopBits) {
    if (port == 0 || port > kMaxPortNumber) {
        m_impl->lastFailure = OpenFailure::InvalidPort;
        return false;
    }
    return Open(platform::ComPortDevicePath(port), baud, byteSize, parity, stopBits);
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
    bool cleared = false;
    m_impl->guard.UseCurrent([&](SerialSession& s) {
        std::lock_guard inputLock(m_impl->inputMutex);
        cleared = m_impl->DropInputLocked(s) && m_impl->driver->Flush(s.port, false, true);
    });
    return SetBufferSizes(kQueueSize, kQueueSize) && SetTimeouts(&timeouts) && cleared &&
           ConfigureLine(baud, byteSize, parity, stopBits);
}

bool CSerial::OpenPort(int port) {
    // Tested before the cast, which would turn -1 into a huge port number. The upper limit of 1024
    // applies only in Open.
    if (port < 1) {
        m_impl->lastFailure = OpenFailure::InvalidPort;
        return false;
    }
    return OpenPort(platform::ComPortDevicePath(static_cast<unsigned>(port)));
}

bool CSerial::OpenPort(const std::string& devicePath) {
    if (IsOpen()) {
        m_impl->lastFailure = OpenFailure::AlreadyOpen;
        return false;
    }
    if (!m_impl->OpenDevice(devicePath)) return false;
    std::shared_ptr<SerialSession> s;
    {
        // The session pointer changes under the exclusive lock, so it is copied under the shared
        // one.
        std::shared_lock lock(m_impl->guard.mutex);
        s = m_impl->guard.session;
    }
    if (!m_impl->events.Start(*this, s)) {
        // Without an event thread nothing would be reported, so the port is given back. The reason
        // is stored after Close.
        Close();
        m_impl->lastFailure = OpenFailure::Other;
        return false;
    }
    m_impl->lastFailure = OpenFailure::None;
    return true;
}

// Gets everything that can fail before publishing the session, so a failed try leaves the guard
// and the current opening untouched.
bool CSerial::Impl::OpenDevice(const std::string& devicePath) {
    {
        std::lock_guard lock(settingsMutex);
        path = devicePath;
    }
    OpenFailure why = OpenFailure::None;
    const SerialPortHandle handle = driver->Open(devicePath, why);
    if (handle == kNoSerialPort) {
        // A driver that gives no reason must not leave None behind, which would read as success.
        lastFailure = why == OpenFailure::None ? OpenFailure::Other : why;
        return false;
    }
    auto watcher = driver->WatchPort(handle);
    if (!watcher) {
        driver->Close(handle);
        lastFailure = OpenFailure::Other;
        return false;
    }
    auto s = std::make_shared<SerialSession>(handle, eventMask.load(), ++openings);
    // The counters at opening are the base for later line errors. If the driver has none, the
    // event thread reports no errors, breaks or modem changes.
    s->haveCounters = driver->Counters(handle, s->errorBase);
    std::unique_lock lock(guard.mutex);
    guard.session = s;
    writeWatcher = std::move(watcher);
    currentOpening = s->id;
    return true;
}

// Works in two steps. The shared lock can be taken beside calls still waiting on the port, so they
// can be woken; the exclusive lock is then granted once they have let go. It does not wait for the
// event thread to end.
void CSerial::Close() {
    Impl& impl = *m_impl;
    std::shared_ptr<SerialSession> s;
    {
        std::shared_lock lock(impl.guard.mutex);
        s = impl.guard.session;
        // Does nothing on a closed port, or from a thread bound to another opening.
        if (!s || !impl.guard.MayUse(*s)) return;
        // Every wait and pause on the port ends now; the waiters see stop and let go of it.
        s->stop = true;
        // Set after stop, so that whoever wakes already sees the flag.
        s->closed.Set();
        {
            std::lock_guard watchLock(s->watchMutex);
            // The event thread creates these watchers itself, so either may still be null here.
            if (s->watcher) s->watcher->Wake();
            if (s->modemWatcher) s->modemWatcher->Cancel();
        }
        impl.writeWatcher->Wake();
    }
    std::unique_lock lock(impl.guard.mutex);
    // Another thread's Close may have ended this opening meanwhile, and an Open begun a new
    // one: that one is not this call's to close.
    if (impl.guard.session != s) return;
    // No holder of the shared lock is left, so nobody is using the handle or the write watcher.
    impl.driver->Close(s->port);
    impl.guard.session.reset();
    impl.writeWatcher.reset();
    impl.currentOpening = 0;
}

OpenFailure CSerial::LastOpenFailure() const {
    return m_impl->lastFailure.load();
}

std::string CSerial::PortPath() const {
    std::lock_guard lock(m_impl->settingsMutex);
    return m_impl->path;
}

std::optional<int> CSerial::EventThreadExitCode() const {
    return m_impl->events.LastExitCode();
}

// ---- line settings and control ----

bool CSerial::ConfigureLine(uint32_t baud, int byteSize, int parity, int stopBits) {
    const platform::SerialLineSettings line{baud, byteSize, parity, stopBits};
    if (!ValidLine(line)) return false;
    bool ok = false;
    m_impl->guard.UseCurrent([&](SerialSession& s) { ok = m_impl->driver->SetLine(s.port, line); });
    // The event thread estimates the drain time from this rate, so it changes only when the line
    // did. At 9600 baud it reckons 11000 / 9600 + 1 = 2 ms per character.
    if (ok) m_impl->events.SetBaud(baud);
    return ok;
}

bool CSerial::SetBufferSizes(uint32_t, uint32_t) {
    // The terminal driver's queues have a fixed size; there is nothing to set.
    return m_impl->guard.UseCurrent([](SerialSession&) {});
}

// The values stay with the object over later openings. Only the two write values have an effect,
// as reads never wait.
bool CSerial::SetTimeouts(const CommTimeouts* timeouts) {
    if (timeouts == nullptr || !IsOpen()) return false;
    std::lock_guard lock(m_impl->settingsMutex);
    m_impl->timeouts = *timeouts;
    return true;
}

bool CSerial::Purge(uint32_t flags) {
    bool ok = false;
    m_impl->guard.UseCurrent([&](SerialSession& s) {
        // Reads take only what is queued and never wait, so only a write can be under way.
        if ((flags & PURGE_TXABORT) != 0) {
            ++m_impl->writeAbortGeneration;
            m_impl->writeWatcher->Wake();
        }
        const bool input = (flags & PURGE_RXCLEAR) != 0;
        const bool output = (flags & PURGE_TXCLEAR) != 0;
        ok = !output || m_impl->driver->Flush(s.port, false, output);
        if (input) {
            std::lock_guard inputLock(m_impl->inputMutex);
            ok = m_impl->MarkEarlierInputLocked(s) && ok;
            ++m_impl->inputEpoch;
            s.inputTaken = true;
        }
    });
    return ok;
}

bool CSerial::Impl::SetControlLine(platform::SerialControl line, bool on) {
    bool ok = false;
    guard.UseCurrent([&](SerialSession& s) { ok = driver->SetControl(s.port, line, on); });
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
    m_impl->events.SetOwner(owner);
}
void CSerial::SetRxThreshold(uint32_t count) {
    m_impl->events.SetRxThreshold(count);
}
void CSerial::SetEventMask(uint32_t mask) {
    m_impl->eventMask = mask;
}

// ---- reading and writing ----

uint32_t CSerial::ReadAvailable(char* buffer, uint32_t maxCount, uint32_t /*timeoutMs*/,
                                uint64_t* inputEpoch) {
    // Only queued bytes are requested and the port never blocks, so the read completes at
    // once and nothing is left to land in the buffer after the call; the time-out has no use.
    uint32_t count = 0;
    m_impl->guard.UseCurrent([&](SerialSession& s) {
        std::lock_guard inputLock(m_impl->inputMutex);
        uint64_t epoch = 0;
        count = m_impl->ReadQueued(s, buffer, maxCount, &epoch);
        if (inputEpoch != nullptr) *inputEpoch = epoch;
    });
    return count;
}

uint64_t CSerial::InputEpoch() const {
    return m_impl->inputEpoch.load();
}

bool CSerial::Impl::MarkEarlierInputLocked(SerialSession& s) {
    // Nothing is discarded: a flush would also drop what the unit sent a moment ago and what
    // is still on its way into the queue, such as its boot prompt when it restarts as a
    // command goes out. Marked, those bytes still reach the reader, which tells them from
    // the command's answer by their epoch.
    uint32_t queued = 0;
    if (!driver->InputCount(s.port, queued)) return false;
    const uint32_t marked = FitEarlierInputLocked(queued);
    if (queued > marked) earlierInput.push_back({queued - marked, inputEpoch.load()});
    return true;
}

uint32_t CSerial::Impl::FitEarlierInputLocked(uint32_t queued) {
    uint32_t marked = 0;
    for (auto part = earlierInput.begin(); part != earlierInput.end(); ++part) {
        if (marked + part->count >= queued) {
            part->count = queued - marked;
            earlierInput.erase(part->count == 0 ? part : part + 1, earlierInput.end());
            return queued;
        }
        marked += part->count;
    }
    return marked;
}

uint32_t CSerial::Impl::ReadQueued(SerialSession& s, char* buffer, uint32_t maxCount,
                                   uint64_t* epoch) {
    *epoch = inputEpoch.load();
    uint32_t queued = 0;
    const auto errors = s.ClearLineErrors(*driver, &queued);
    if (!errors) return 0;  // no count to go by: read nothing
    if (*errors != 0) {
        DropInputLocked(s);
        return 0;
    }
    FitEarlierInputLocked(queued);
    if (queued == 0 || maxCount == 0 || buffer == nullptr) return 0;
    // One read takes bytes of one epoch: the earliest marked part first.
    uint32_t want = std::min(maxCount, queued);
    if (!earlierInput.empty()) {
        want = std::min(want, earlierInput.front().count);
        *epoch = earlierInput.front().epoch;
    }
    const long got = driver->Read(s.port, buffer, want);
    if (got <= 0) return 0;
    if (!earlierInput.empty()) {
        earlierInput.front().count -= std::min(earlierInput.front().count, static_cast<uint32_t>(got));
        if (earlierInput.front().count == 0) earlierInput.pop_front();
    }
    s.inputTaken = true;
    // Input left behind is reported again, so an owner that reads in pieces gets all of it.
    uint32_t left = 0;
    if (driver->InputCount(s.port, left) && left > 0) {
        s.readLeftInput = true;
        s.WakeEventThread();
    }
    return static_cast<uint32_t>(got);
}

char* CSerial::ReadString(char* buffer, uint32_t size, uint32_t timeoutMs) {
    if (buffer == nullptr || size == 0) return buffer;
    // One byte is kept for the terminator, so a size of 1 reads nothing. A closed port gives an
    // empty string.
    const uint32_t count = ReadAvailable(buffer, size - 1, timeoutMs);
    buffer[count] = '\0';
    return buffer;
}

// Polls until count bytes are queued and only then takes them, so after a time-out the bytes that
// did arrive are still queued. With timeoutMs 25 it checks three times with a 10 ms pause after
// each, as the remainder goes 25, 15, 5; with 0 it checks once and pauses once.
bool CSerial::ReadData(char* buffer, uint32_t count, uint32_t timeoutMs) {
    bool errorSeen = false;
    uint32_t remaining = timeoutMs;
    for (;;) {
        uint32_t queued = 0;
        std::optional<uint32_t> errors;
        const bool open = m_impl->guard.UseCurrent(
            [&](SerialSession& s) { errors = s.ClearLineErrors(*m_impl->driver, &queued); });
        if (!open) return false;
        if (!errors) {
            platform::Ui().MessageBox(platform::kNoWindow, " ClearCommError failed ",
                                      "CSerial::ReadData");
            return false;
        }
        // Remembered over the polls: one error makes the result false even if enough bytes follow,
        // though those are still read.
        if (*errors != 0) errorSeen = true;
        if (queued >= count) return ReadAvailable(buffer, count, remaining) == count && !errorSeen;
        if (!Pause(kReadDataStepMs)) return false;  // closed meanwhile
        if (remaining <= kReadDataStepMs) return false;
        remaining -= kReadDataStepMs;
    }
}

uint32_t CSerial::WriteData(const void* data, uint32_t length) {
    uint32_t written = 0;
    m_impl->guard.UseCurrent([&](SerialSession& s) {
        written = m_impl->WriteAll(s, static_cast<const char*>(data), length);
    });
    return written;
}

int CSerial::Impl::WriteTimeLimitMs(uint32_t length) const {
    std::lock_guard lock(settingsMutex);
    // Computed in 64 bits, since the product can exceed 32, and then capped to fit an int. With
    // the values set by Open, 50 bytes get 1 * 50 + 1000 = 1050 ms.
    const uint64_t limit = uint64_t{timeouts.WriteTotalTimeoutMultiplier} * length +
                           timeouts.WriteTotalTimeoutConstant;
    if (limit == 0) return -1;  // no limit: only a purge or Close ends the write
    return static_cast<int>(std::min<uint64_t>(limit, INT32_MAX));
}

uint32_t CSerial::Impl::WriteAll(SerialSession& s, const char* data, uint32_t length,
                                 bool wait) {
    const auto errors = s.ClearLineErrors(*driver, nullptr);
    if (errors && *errors != 0) {
        std::lock_guard inputLock(inputMutex);
        DropInputLocked(s);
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
        if (!wait || s.stop || writeAbortGeneration.load() != generation) break;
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
        s.WakeEventThread();
    }
    return done;
}

uint32_t CSerial::WriteString(const char* text) {
    if (text == nullptr) return 0;
    return WriteData(text, static_cast<uint32_t>(std::char_traits<char>::length(text)));
}

uint32_t CSerial::WriteNoWait(const char* text) {
    if (text == nullptr) return 0;
    const auto length = static_cast<uint32_t>(std::char_traits<char>::length(text));
    uint32_t written = 0;
    m_impl->guard.UseCurrent(
        [&](SerialSession& s) { written = m_impl->WriteAll(s, text, length, false); });
    return written;
}

// The purge raises the abort number before this write records it, so it ends an earlier write but
// not its own. The listener gets only the bytes written, which may be fewer than length.
uint32_t CSerial::PurgeAndWrite(const void* data, uint32_t length) {
    Purge(PURGE_ALL);
    const uint32_t written = WriteData(data, length);
    if (written > 0 && m_impl->commandSentListener) {
        m_impl->commandSentListener(static_cast<const char*>(data), written);
    }
    return written;
}

void CSerial::SetCommandSentListener(
    std::function<void(const char* data, uint32_t length)> listener) {
    m_impl->commandSentListener = std::move(listener);
}

bool CSerial::Pause(uint32_t ms) {
    std::shared_ptr<SerialSession> s;
    {
        std::shared_lock lock(m_impl->guard.mutex);
        s = m_impl->guard.session;
        if (!s || s->stop || !m_impl->guard.MayUse(*s)) return false;
    }
    // Waits without the guard's lock, so Close is not held up; the shared pointer keeps the
    // session alive meanwhile.
    return s->closed.Wait(ms) == platform::WaitResult::TimedOut;
}

// ---- the event thread and its notifications ----

int CSerial::EventLoop() {
    return m_impl->events.Loop(*this);
}

void CSerial::SetReceiveHandler(std::function<void()> handler) {
    m_impl->receiveHandler = std::move(handler);
}

void CSerial::OnRxChar() {
    if (m_impl->receiveHandler) return m_impl->receiveHandler();
    m_impl->events.Notify(WM_COMM_RXCHAR, 0);
}
void CSerial::OnTxEmpty() {
    m_impl->events.Notify(WM_COMM_TXEMPTY, 0);
}
void CSerial::OnRing() {
    m_impl->events.Notify(WM_COMM_RING, 0);
}
void CSerial::OnRlsd() {
    m_impl->events.Notify(WM_COMM_RLSD, 0);
}
void CSerial::OnBreak() {
    m_impl->events.Notify(WM_COMM_BREAK, 0);
}
void CSerial::OnCts() {
    m_impl->events.NotifyModemLine(WM_COMM_CTS, MS_CTS_ON);
}
void CSerial::OnDsr() {
    m_impl->events.NotifyModemLine(WM_COMM_DSR, MS_DSR_ON);
}
void CSerial::OnError() {
    m_impl->events.NotifyLineErrors();
}
