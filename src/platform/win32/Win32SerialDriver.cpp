#include "platform/win32/Win32SerialDriver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

// The project's headers come first: they declare names (EV_RXCHAR, NOPARITY...) that
// <windows.h> defines as macros of the same values.
#include "platform/win32/CommApi.h"

namespace platform::win32 {

namespace {

// An auto-reset or manual-reset kernel event, closed with its owner.
class KernelEvent {
public:
    explicit KernelEvent(bool manualReset) : m_handle(CreateEventW(nullptr, manualReset, FALSE, nullptr)) {}
    ~KernelEvent() {
        if (m_handle != nullptr) CloseHandle(m_handle);
    }
    KernelEvent(const KernelEvent&) = delete;
    KernelEvent& operator=(const KernelEvent&) = delete;

    HANDLE Get() const { return m_handle; }
    bool Valid() const { return m_handle != nullptr; }

private:
    HANDLE m_handle;
};

DWORD WaitTime(int timeoutMs) {
    return timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
}

// Errors of a read or a write that mean the device is no longer there: the peer hung up, the
// adapter was pulled. Any other failure of the receiving read is counted (kMaxFailedReadsInRow).
bool MeansDeviceGone(DWORD error) {
    switch (error) {
        case ERROR_BROKEN_PIPE:
        case ERROR_NOT_READY:
        case ERROR_DEVICE_NOT_CONNECTED:
            return true;
        default:
            return false;
    }
}

OpenFailure FailureOfOpen(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return OpenFailure::NotPresent;
        // A COM port is opened without sharing: "access denied" is another program holding it.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return OpenFailure::Busy;
        case ERROR_TOO_MANY_OPEN_FILES:
            return OpenFailure::TooManyOpenFiles;
        default:
            return OpenFailure::Other;
    }
}

std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// A read that ended because its receiving window passed, with what it took by then (maybe
// nothing). Windows' own serial driver reports that as a success with fewer bytes; other
// drivers report ERROR_COUNTER_TIMEOUT, and wine ERROR_TIMEOUT. None of them is a failure: a
// unit that says nothing for a while passes one window after another.
bool MeansWindowPassed(DWORD error) {
    return error == ERROR_COUNTER_TIMEOUT || error == ERROR_TIMEOUT;
}

// Failures of the receiving read in a row (other than the ones that mean the device is gone)
// after which the device counts as gone. Each failed read is followed by a pause of one
// receiving window, as a read that takes nothing would be: a driver that fails every read at
// once (USB adapters give ERROR_GEN_FAILURE, ERROR_ACCESS_DENIED, ERROR_DEVICE_REMOVED...)
// costs no more than a quiet line, and ends the port after about half a second.
constexpr int kMaxFailedReadsInRow = 10;
constexpr DWORD kFailedReadPauseMs = kReceiveWindowMs;

// How long a cancelled operation may take to end. A driver that ignores the cancel keeps it
// past that: the operation is left to it (see KeepForLateCompletion) and the port goes on
// closing.
constexpr DWORD kCancelGraceMs = 250;

// How long an input flush waits for the receiving read to end: its window, then the grace of
// a cancel. After that the flush empties the queue without it.
constexpr DWORD kPurgeWaitMs = kReceiveWindowMs + kCancelGraceMs;

// One overlapped operation's memory: the OVERLAPPED, its event, and what the driver writes
// into or reads from until the operation ends (the bytes, the event mask).
struct OverlappedSlot {
    OverlappedSlot() { ov.hEvent = done.Get(); }
    OverlappedSlot(const OverlappedSlot&) = delete;
    OverlappedSlot& operator=(const OverlappedSlot&) = delete;

    // Makes the slot ready for a new operation.
    void Reset() {
        ResetEvent(done.Get());
        ov.Internal = ov.InternalHigh = 0;
        ov.Offset = ov.OffsetHigh = 0;
    }

    KernelEvent done{true};
    OVERLAPPED ov{};
    std::vector<char> buffer;
    DWORD events = 0;
};

// A slot whose operation a driver did not end when cancelled may still be written into at
// any later time, even after its port is closed: it is kept until the program ends.
void KeepForLateCompletion(std::shared_ptr<OverlappedSlot> slot) {
    static std::mutex mutex;
    static std::vector<std::shared_ptr<OverlappedSlot>> kept;
    std::lock_guard lock(mutex);
    kept.push_back(std::move(slot));
}

// Cancels the slot's operation and collects it; false when the driver did not end it within
// kCancelGraceMs. The slot is then kept for the late completion and must not be used again;
// the caller goes on without waiting longer.
bool CancelWithinGrace(CommApi& api, HANDLE port, const std::shared_ptr<OverlappedSlot>& slot) {
    api.Cancel(port, &slot->ov);
    if (WaitForSingleObject(slot->done.Get(), kCancelGraceMs) != WAIT_OBJECT_0) {
        KeepForLateCompletion(slot);
        return false;
    }
    DWORD ignored = 0;
    api.Result(port, &slot->ov, &ignored, FALSE);
    return true;
}

}  // namespace

// One open port: its handle, the receiving thread and what it has received, the write under
// way, and the line-event counts. Shared with watchers, which may outlive the driver's entry.
struct CommPort {
    CommPort(std::shared_ptr<CommApi> commApi, HANDLE port)
        : api(std::move(commApi)), handle(port) {
        readSlot->buffer.resize(4096);
    }
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;

    bool Ready() const {
        return readSlot->done.Valid() && writeSlot->done.Valid() && stop.Valid() && gone.Valid();
    }

    void ReceiveLoop();
    // How a read began or ended, for the receiving loop. Quiet: refused at once as a window
    // that passed, which is no failure but must not be asked again at once either.
    enum class ReadStep { Pending, Done, Quiet, Failed, Gone };
    // Issues the next read with the lock held.
    ReadStep StartRead();
    // Takes the finished read's result with the lock held.
    ReadStep FinishRead();
    // Counts a failed read (when counted) and waits one receiving window, or until Close;
    // false when the receiving thread is to end: the device counts as gone, or the port is
    // closing.
    bool PauseAfterFailure(std::unique_lock<std::mutex>& lock, bool counted);
    void PurgeInputLocked();
    void MarkGone();
    void AddErrorFlags(DWORD errors);
    bool PollErrors(COMSTAT* status);
    // Finishes the write under way if it has ended; true while it is still running.
    bool WriteRunningLocked();
    // Ends the write under way, if any, within the grace of a cancel; writeMutex held. For
    // Close only: a write the driver does not end is left to it with its slot.
    void CancelWriteLocked();
    // Leaves DTR and RTS asserted, whatever the session did with them.
    void RaiseControlLines();

    const std::shared_ptr<CommApi> api;
    const HANDLE handle;

    KernelEvent stop{true};  // ends the receiving thread
    KernelEvent gone{true};  // the device went away; never reset
    std::thread receiver;

    // Received input and the receiving read, under inputMutex.
    std::mutex inputMutex;
    std::condition_variable purged;
    std::shared_ptr<OverlappedSlot> readSlot = std::make_shared<OverlappedSlot>();
    bool readIssued = false;
    bool receiving = true;  // false once the receiving thread has ended
    bool purgeWanted = false;
    uint64_t purges = 0;
    int failedReads = 0;
    std::deque<char> input;
    std::vector<HANDLE> inputListeners;  // auto-reset events of the watchers

    // The write under way, under writeMutex; its bytes are in writeSlot's buffer.
    std::mutex writeMutex;
    std::shared_ptr<OverlappedSlot> writeSlot = std::make_shared<OverlappedSlot>();
    bool writePending = false;

    std::mutex countersMutex;
    SerialCounters counters;
};

void CommPort::ReceiveLoop() {
    std::unique_lock lock(inputMutex);
    for (;;) {
        ReadStep step = StartRead();
        if (step == ReadStep::Pending) {
            lock.unlock();
            // The stop event first: a wait that finds both signalled reports the first, and a
            // read that ends at once every time must not keep Close waiting.
            const HANDLE waits[] = {stop.Get(), readSlot->done.Get()};
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            lock.lock();
            if (woke != WAIT_OBJECT_0 + 1) {
                // Closing: the read is cancelled and collected, so nothing lands in the buffer
                // later; a driver that ignores the cancel keeps the buffer for itself.
                CancelWithinGrace(*api, handle, readSlot);
                readIssued = false;
                break;
            }
            step = FinishRead();
        }
        if (step == ReadStep::Gone) break;
        const bool failed = step == ReadStep::Failed;
        if ((failed || step == ReadStep::Quiet) && !PauseAfterFailure(lock, failed)) break;
    }
    receiving = false;
    purged.notify_all();
}

CommPort::ReadStep CommPort::StartRead() {
    if (purgeWanted) PurgeInputLocked();
    readSlot->Reset();
    auto& buffer = readSlot->buffer;
    if (api->Read(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &readSlot->ov) ||
        GetLastError() == ERROR_IO_PENDING) {
        // Ended at once or under way: either way its event is signalled when it has ended.
        readIssued = true;
        return ReadStep::Pending;
    }
    // Refused at once: there is no operation whose result could be asked for.
    const DWORD error = GetLastError();
    if (MeansDeviceGone(error)) {
        MarkGone();
        return ReadStep::Gone;
    }
    if (MeansWindowPassed(error)) return ReadStep::Quiet;
    PollErrors(nullptr);
    return ReadStep::Failed;
}

CommPort::ReadStep CommPort::FinishRead() {
    DWORD count = 0;
    const BOOL ok = api->Result(handle, &readSlot->ov, &count, FALSE);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    readIssued = false;
    if (purgeWanted) {
        // Whatever this read took arrived before the purge that cancelled it.
        PurgeInputLocked();
        return ReadStep::Done;
    }
    // What the read took is input, however it ended.
    if (count > 0) {
        const char* taken = readSlot->buffer.data();
        input.insert(input.end(), taken, taken + count);
        for (HANDLE listener : inputListeners)
            SetEvent(listener);
    }
    if (ok || MeansWindowPassed(error)) {
        failedReads = 0;
        return ReadStep::Done;
    }
    if (MeansDeviceGone(error)) {
        MarkGone();
        return ReadStep::Gone;
    }
    // Aborted by a line error or by something else: clearing the error lets the next read run.
    PollErrors(nullptr);
    return ReadStep::Failed;
}

bool CommPort::PauseAfterFailure(std::unique_lock<std::mutex>& lock, bool counted) {
    if (counted && ++failedReads >= kMaxFailedReadsInRow) {
        MarkGone();
        return false;
    }
    lock.unlock();
    const bool closing = WaitForSingleObject(stop.Get(), kFailedReadPauseMs) == WAIT_OBJECT_0;
    lock.lock();
    return !closing;
}

void CommPort::PurgeInputLocked() {
    input.clear();
    api->Purge(handle, PURGE_RXCLEAR);
    purgeWanted = false;
    ++purges;
    purged.notify_all();
}

void CommPort::MarkGone() {
    SetEvent(gone.Get());
}

void CommPort::AddErrorFlags(DWORD errors) {
    if (errors == 0) return;
    std::lock_guard lock(countersMutex);
    if ((errors & CE_FRAME) != 0) ++counters.frame;
    if ((errors & CE_OVERRUN) != 0) ++counters.overrun;
    if ((errors & CE_RXPARITY) != 0) ++counters.parity;
    if ((errors & CE_BREAK) != 0) ++counters.brk;
    if ((errors & CE_RXOVER) != 0) ++counters.bufferOverrun;
}

bool CommPort::PollErrors(COMSTAT* status) {
    DWORD errors = 0;
    if (!api->ClearError(handle, &errors, status)) return false;
    AddErrorFlags(errors);
    return true;
}

bool CommPort::WriteRunningLocked() {
    if (!writePending) return false;
    DWORD count = 0;
    if (!api->Result(handle, &writeSlot->ov, &count, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) return true;
        if (MeansDeviceGone(error)) MarkGone();
    }
    writePending = false;
    return false;
}

void CommPort::CancelWriteLocked() {
    if (!writePending) return;
    writePending = false;
    CancelWithinGrace(*api, handle, writeSlot);
}

void CommPort::RaiseControlLines() {
    // Ports without modem lines refuse; that is all it means.
    api->Escape(handle, SETDTR);
    api->Escape(handle, SETRTS);
}

namespace {

// Waits on one port for input, room to write, a wake-up or the device going away.
class CommPortWatcher final : public SerialPortWatcher {
public:
    explicit CommPortWatcher(std::shared_ptr<CommPort> port) : m_port(std::move(port)) {
        std::lock_guard lock(m_port->inputMutex);
        m_port->inputListeners.push_back(m_input.Get());
    }
    ~CommPortWatcher() override {
        std::lock_guard lock(m_port->inputMutex);
        auto& listeners = m_port->inputListeners;
        listeners.erase(std::remove(listeners.begin(), listeners.end(), m_input.Get()),
                        listeners.end());
    }

    bool Ready() const { return m_input.Valid() && m_wake.Valid(); }

    unsigned WaitInput(int timeoutMs) override {
        return Wait(m_input.Get(), kPortInput, timeoutMs);
    }

    unsigned WaitWritable(int timeoutMs) override {
        {
            std::lock_guard lock(m_port->writeMutex);
            if (!m_port->WriteRunningLocked()) return kPortWritable;
        }
        return Wait(m_port->writeSlot->done.Get(), kPortWritable, timeoutMs);
    }

    void Wake() override { SetEvent(m_wake.Get()); }

private:
    unsigned Wait(HANDLE what, unsigned bit, int timeoutMs) {
        const HANDLE waits[] = {m_port->gone.Get(), m_wake.Get(), what};
        switch (WaitForMultipleObjects(3, waits, FALSE, WaitTime(timeoutMs))) {
            case WAIT_OBJECT_0:
                return kPortGone;
            case WAIT_OBJECT_0 + 1:
                return kPortWoken;
            case WAIT_OBJECT_0 + 2:
                return bit;
            case WAIT_TIMEOUT:
                return 0;
            default:
                return kPortGone;  // the wait itself failed: nothing more can be waited for
        }
    }

    const std::shared_ptr<CommPort> m_port;
    KernelEvent m_input{false};
    KernelEvent m_wake{false};
};

// Waits for the modem lines with WaitCommEvent and counts their changes in the port's counters.
class CommModemWatcher final : public SerialModemWatcher {
public:
    explicit CommModemWatcher(std::shared_ptr<CommPort> port) : m_port(std::move(port)) {}

    bool Ready() const { return m_slot->done.Valid() && m_cancel.Valid(); }

    bool Wait() override {
        const HANDLE waits[] = {m_slot->done.Get(), m_cancel.Get(), m_port->gone.Get()};
        // Once cancelled or gone, no wait is started again (nor one on a slot left behind).
        if (WaitForMultipleObjects(2, waits + 1, FALSE, 0) != WAIT_TIMEOUT) return false;
        m_slot->Reset();
        m_slot->events = 0;
        CommApi& api = *m_port->api;
        if (!api.WaitEvent(m_port->handle, &m_slot->events, &m_slot->ov)) {
            if (GetLastError() != ERROR_IO_PENDING) return false;
            if (WaitForMultipleObjects(3, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                // Bounded even where the driver ignores the cancel: the wait is left to it.
                CancelWithinGrace(api, m_port->handle, m_slot);
                return false;
            }
            DWORD ignored = 0;
            if (!api.Result(m_port->handle, &m_slot->ov, &ignored, FALSE)) return false;
        }
        return Count(m_slot->events);
    }

    void Cancel() override { SetEvent(m_cancel.Get()); }

private:
    bool Count(DWORD events) {
        if (events == 0) return false;
        std::lock_guard lock(m_port->countersMutex);
        SerialCounters& c = m_port->counters;
        if ((events & EV_CTS) != 0) ++c.cts;
        if ((events & EV_DSR) != 0) ++c.dsr;
        if ((events & EV_RLSD) != 0) ++c.rlsd;
        if ((events & EV_RING) != 0) ++c.ring;
        return true;
    }

    const std::shared_ptr<CommPort> m_port;
    // Shared so that a wait the driver does not end when cancelled keeps its memory.
    const std::shared_ptr<OverlappedSlot> m_slot = std::make_shared<OverlappedSlot>();
    KernelEvent m_cancel{true};
};

}  // namespace

Win32SerialDriver::Win32SerialDriver(std::shared_ptr<CommApi> api) : m_api(std::move(api)) {}

Win32SerialDriver::~Win32SerialDriver() {
    std::vector<SerialPortHandle> open;
    {
        std::lock_guard lock(m_portsMutex);
        for (const auto& entry : m_ports)
            open.push_back(entry.first);
    }
    for (SerialPortHandle port : open)
        Close(port);
}

std::shared_ptr<CommPort> Win32SerialDriver::Find(SerialPortHandle port) {
    std::lock_guard lock(m_portsMutex);
    auto found = m_ports.find(port);
    return found == m_ports.end() ? nullptr : found->second;
}

SerialPortHandle Win32SerialDriver::Open(const std::string& devicePath, OpenFailure& failure) {
    const HANDLE handle = m_api->Open(Widen(devicePath));
    if (handle == INVALID_HANDLE_VALUE) {
        failure = FailureOfOpen(GetLastError());
        return kNoSerialPort;
    }
    auto fail = [&](OpenFailure why) {
        failure = why;
        m_api->Close(handle);
        return kNoSerialPort;
    };
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!m_api->GetState(handle, &dcb)) return fail(OpenFailure::NotSerial);
    // Reads end 1 ms after the last byte or after the receiving window with nothing; writes
    // have no time-out of their own (the port object bounds them).
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 1;
    timeouts.ReadTotalTimeoutConstant = kReceiveWindowMs;
    if (!m_api->SetTimeouts(handle, &timeouts)) return fail(OpenFailure::NotSerial);
    m_api->SetQueues(handle, 4096, 4096);  // a request; drivers may keep their own sizes
    auto port = std::make_shared<CommPort>(m_api, handle);
    if (!port->Ready()) return fail(OpenFailure::Other);
    try {
        port->receiver = std::thread([raw = port.get()] { raw->ReceiveLoop(); });
    } catch (const std::system_error&) {
        return fail(OpenFailure::Other);
    }
    std::lock_guard lock(m_portsMutex);
    const SerialPortHandle id = m_nextHandle++;
    m_ports[id] = std::move(port);
    return id;
}

void Win32SerialDriver::Close(SerialPortHandle handle) {
    std::shared_ptr<CommPort> port;
    {
        std::lock_guard lock(m_portsMutex);
        auto found = m_ports.find(handle);
        if (found == m_ports.end()) return;
        port = std::move(found->second);
        m_ports.erase(found);
    }
    // Each step is bounded whatever the driver does with a cancel: the receiving thread ends
    // within a window or the grace of a cancel, and so does the write under way.
    SetEvent(port->stop.Get());
    port->receiver.join();
    {
        std::lock_guard lock(port->writeMutex);
        port->CancelWriteLocked();
    }
    m_api->Purge(port->handle, PURGE_TXABORT | PURGE_TXCLEAR);
    port->RaiseControlLines();
    m_api->Close(port->handle);
    // Watchers still holding the port see it gone.
    port->MarkGone();
}

bool Win32SerialDriver::SetLine(SerialPortHandle handle, const SerialLineSettings& line) {
    auto port = Find(handle);
    if (!port) return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!m_api->GetState(port->handle, &dcb)) return false;
    dcb.BaudRate = line.baud;
    dcb.ByteSize = static_cast<BYTE>(line.byteSize);
    dcb.Parity = static_cast<BYTE>(line.parity);
    dcb.StopBits = static_cast<BYTE>(line.stopBits);
    dcb.fBinary = TRUE;
    dcb.fParity = line.parity != NOPARITY ? TRUE : FALSE;
    // Raw bytes, no flow control, DTR and RTS on and left alone, a line error aborts nothing.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    return m_api->SetState(port->handle, &dcb) != FALSE;
}

bool Win32SerialDriver::Flush(SerialPortHandle handle, bool input, bool output) {
    auto port = Find(handle);
    if (!port) return false;
    bool ok = true;
    if (output) {
        std::lock_guard lock(port->writeMutex);
        if (port->writePending) m_api->Cancel(port->handle, &port->writeSlot->ov);
        ok = m_api->Purge(port->handle, PURGE_TXABORT | PURGE_TXCLEAR) != FALSE;
    }
    if (input) {
        std::unique_lock lock(port->inputMutex);
        if (!port->receiving) {
            port->PurgeInputLocked();
            return ok;
        }
        // The receiving thread purges between two reads, so that no byte taken before the
        // purge is queued after it; a read under way is cancelled for that. A driver that
        // ignores the cancel still ends the read when its window passes; one that does
        // neither is not waited for past kPurgeWaitMs: the flush is done here, and what that
        // read takes in the end is kept as input.
        const uint64_t before = port->purges;
        port->purgeWanted = true;
        if (port->readIssued) m_api->Cancel(port->handle, &port->readSlot->ov);
        port->purged.wait_for(lock, std::chrono::milliseconds(kPurgeWaitMs),
                              [&] { return port->purges != before || !port->receiving; });
        if (port->purgeWanted) port->PurgeInputLocked();
    }
    return ok;
}

bool Win32SerialDriver::InputCount(SerialPortHandle handle, uint32_t& count) {
    auto port = Find(handle);
    if (!port) return false;
    std::lock_guard lock(port->inputMutex);
    count = static_cast<uint32_t>(port->input.size());
    return true;
}

bool Win32SerialDriver::OutputCount(SerialPortHandle handle, uint32_t& count) {
    auto port = Find(handle);
    if (!port) return false;
    {
        std::lock_guard lock(port->writeMutex);
        if (port->WriteRunningLocked()) {
            count = static_cast<uint32_t>(std::max<size_t>(port->writeSlot->buffer.size(), 1));
            return true;
        }
    }
    COMSTAT status{};
    if (!port->PollErrors(&status)) return false;
    count = status.cbOutQue;
    return true;
}

long Win32SerialDriver::Read(SerialPortHandle handle, void* buffer, size_t size) {
    auto port = Find(handle);
    if (!port) return -1;
    std::lock_guard lock(port->inputMutex);
    if (port->input.empty()) {
        return WaitForSingleObject(port->gone.Get(), 0) == WAIT_OBJECT_0 ? -1 : 0;
    }
    const size_t n = std::min(size, port->input.size());
    std::copy_n(port->input.begin(), n, static_cast<char*>(buffer));
    port->input.erase(port->input.begin(), port->input.begin() + static_cast<long>(n));
    return static_cast<long>(n);
}

long Win32SerialDriver::Write(SerialPortHandle handle, const void* data, size_t size) {
    auto port = Find(handle);
    if (!port) return -1;
    if (WaitForSingleObject(port->gone.Get(), 0) == WAIT_OBJECT_0) return -1;
    std::lock_guard lock(port->writeMutex);
    if (port->WriteRunningLocked()) return 0;
    if (size == 0) return 0;
    const auto* bytes = static_cast<const char*>(data);
    OverlappedSlot& slot = *port->writeSlot;
    slot.buffer.assign(bytes, bytes + std::min<size_t>(size, 65536));
    slot.Reset();
    if (!m_api->Write(port->handle, slot.buffer.data(), static_cast<DWORD>(slot.buffer.size()),
                      &slot.ov)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            if (MeansDeviceGone(error)) port->MarkGone();
            SetEvent(slot.done.Get());
            return -1;
        }
        // Under way: the bytes are the driver's now, as they are in a terminal's queue.
        port->writePending = true;
        return static_cast<long>(slot.buffer.size());
    }
    DWORD written = 0;
    m_api->Result(port->handle, &slot.ov, &written, FALSE);
    return static_cast<long>(written);
}

bool Win32SerialDriver::SetControl(SerialPortHandle handle, SerialControl line, bool on) {
    auto port = Find(handle);
    if (!port) return false;
    DWORD function = 0;
    switch (line) {
        case SerialControl::Dtr:
            function = on ? SETDTR : CLRDTR;
            break;
        case SerialControl::Rts:
            function = on ? SETRTS : CLRRTS;
            break;
        case SerialControl::Break:
            function = on ? SETBREAK : CLRBREAK;
            break;
    }
    // Ports without modem lines (ERROR_NOT_SUPPORTED) refuse; that is all it means.
    return m_api->Escape(port->handle, function) != FALSE;
}

bool Win32SerialDriver::ModemStatus(SerialPortHandle handle, uint32_t& status) {
    auto port = Find(handle);
    if (!port) return false;
    DWORD lines = 0;
    if (!m_api->ModemStatus(port->handle, &lines)) return false;
    status = lines & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
    return true;
}

bool Win32SerialDriver::Counters(SerialPortHandle handle, SerialCounters& counters) {
    auto port = Find(handle);
    if (!port || !port->PollErrors(nullptr)) return false;
    std::lock_guard lock(port->countersMutex);
    counters = port->counters;
    return true;
}

std::unique_ptr<SerialPortWatcher> Win32SerialDriver::WatchPort(SerialPortHandle handle) {
    auto port = Find(handle);
    if (!port) return nullptr;
    auto watcher = std::make_unique<CommPortWatcher>(port);
    if (!watcher->Ready()) return nullptr;
    return watcher;
}

std::unique_ptr<SerialModemWatcher> Win32SerialDriver::WatchModem(SerialPortHandle handle) {
    auto port = Find(handle);
    if (!port) return nullptr;
    // Only where the driver reports modem-line events (not on every virtual port).
    if (!m_api->SetMask(port->handle, EV_CTS | EV_DSR | EV_RLSD | EV_RING)) return nullptr;
    auto watcher = std::make_unique<CommModemWatcher>(port);
    if (!watcher->Ready()) return nullptr;
    return watcher;
}

}  // namespace platform::win32

namespace platform {

std::string ComPortDevicePath(unsigned number) {
    // The device namespace reaches COM10 and above too.
    return "\\\\.\\COM" + std::to_string(number);
}

std::shared_ptr<SerialDriver> MakeNativeSerialDriver() {
    return std::make_shared<win32::Win32SerialDriver>(win32::SystemCommApi());
}

}  // namespace platform
