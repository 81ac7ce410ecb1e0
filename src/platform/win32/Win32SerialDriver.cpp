#include "platform/win32/Win32SerialDriver.h"

#include <algorithm>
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
// adapter was pulled. Other failures of the receiving read are retried a bounded number of
// times in a row (kMaxFailedReadsInRow) before the device counts as gone.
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

// Unexplained failures of the receiving read in a row after which the device counts as gone,
// so that a driver failing every read at once cannot keep the thread busy.
constexpr int kMaxFailedReadsInRow = 100;

}  // namespace

// One open port: its handle, the receiving thread and what it has received, the write under
// way, and the line-event counts. Shared with watchers, which may outlive the driver's entry.
struct CommPort {
    CommPort(std::shared_ptr<CommApi> commApi, HANDLE port)
        : api(std::move(commApi)), handle(port) {
        readOv.hEvent = readDone.Get();
        writeOv.hEvent = writeDone.Get();
    }
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;

    bool Ready() const {
        return readDone.Valid() && writeDone.Valid() && stop.Valid() && gone.Valid();
    }

    void ReceiveLoop();
    // Issues the next read with the lock held; false when the device went away at once.
    bool StartRead(std::unique_lock<std::mutex>& lock);
    // Takes the finished read's result; false when the device went away.
    bool FinishRead(std::unique_lock<std::mutex>& lock);
    void PurgeInputLocked();
    void MarkGone();
    void AddErrorFlags(DWORD errors);
    bool PollErrors(COMSTAT* status);
    // Finishes the write under way if it has ended; true while it is still running.
    bool WriteRunningLocked();

    const std::shared_ptr<CommApi> api;
    const HANDLE handle;

    KernelEvent readDone{true};
    KernelEvent writeDone{true};
    KernelEvent stop{true};  // ends the receiving thread
    KernelEvent gone{true};  // the device went away; never reset
    std::thread receiver;

    // Received input and the receiving read, under inputMutex.
    std::mutex inputMutex;
    std::condition_variable purged;
    OVERLAPPED readOv{};
    char readBuffer[4096]{};
    bool readIssued = false;
    bool receiving = true;  // false once the receiving thread has ended
    bool purgeWanted = false;
    uint64_t purges = 0;
    int failedReads = 0;
    std::deque<char> input;
    std::vector<HANDLE> inputListeners;  // auto-reset events of the watchers

    // The write under way, under writeMutex.
    std::mutex writeMutex;
    OVERLAPPED writeOv{};
    std::vector<char> writeBuffer;
    bool writePending = false;

    std::mutex countersMutex;
    SerialCounters counters;
};

void CommPort::ReceiveLoop() {
    std::unique_lock lock(inputMutex);
    for (;;) {
        if (!StartRead(lock)) break;
        lock.unlock();
        const HANDLE waits[] = {readDone.Get(), stop.Get()};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        lock.lock();
        if (woke != WAIT_OBJECT_0) {
            // Closing: the read is cancelled and collected, so nothing lands in the buffer later.
            api->Cancel(handle, &readOv);
            DWORD ignored = 0;
            api->Result(handle, &readOv, &ignored, TRUE);
            readIssued = false;
            break;
        }
        if (!FinishRead(lock)) break;
    }
    receiving = false;
    purged.notify_all();
}

bool CommPort::StartRead(std::unique_lock<std::mutex>& /*lock*/) {
    if (purgeWanted) PurgeInputLocked();
    ResetEvent(readDone.Get());
    readOv.Internal = readOv.InternalHigh = 0;
    readOv.Offset = readOv.OffsetHigh = 0;
    if (!api->Read(handle, readBuffer, sizeof readBuffer, &readOv)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            if (MeansDeviceGone(error)) {
                MarkGone();
                return false;
            }
            SetEvent(readDone.Get());  // FinishRead reports the failure
        }
    }
    readIssued = true;
    return true;
}

bool CommPort::FinishRead(std::unique_lock<std::mutex>& /*lock*/) {
    DWORD count = 0;
    const BOOL ok = api->Result(handle, &readOv, &count, FALSE);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    readIssued = false;
    if (purgeWanted) {
        // Whatever this read took arrived before the purge that cancelled it.
        PurgeInputLocked();
        return true;
    }
    // What the read took is input, however it ended.
    if (count > 0) {
        input.insert(input.end(), readBuffer, readBuffer + count);
        for (HANDLE listener : inputListeners)
            SetEvent(listener);
    }
    if (ok || MeansWindowPassed(error)) {
        failedReads = 0;
        return true;
    }
    if (MeansDeviceGone(error)) {
        MarkGone();
        return false;
    }
    // Aborted by a line error (fAbortOnError) or by another purge: clearing the error lets
    // the next read run. A driver that fails every read ends here after a bounded number.
    PollErrors(nullptr);
    if (++failedReads >= kMaxFailedReadsInRow) {
        MarkGone();
        return false;
    }
    return true;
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
    if (!api->Result(handle, &writeOv, &count, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) return true;
        if (MeansDeviceGone(error)) MarkGone();
    }
    writePending = false;
    return false;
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
        return Wait(m_port->writeDone.Get(), kPortWritable, timeoutMs);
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
    explicit CommModemWatcher(std::shared_ptr<CommPort> port) : m_port(std::move(port)) {
        m_ov.hEvent = m_done.Get();
    }

    bool Ready() const { return m_done.Valid() && m_cancel.Valid(); }

    bool Wait() override {
        DWORD events = 0;
        ResetEvent(m_done.Get());
        if (!m_port->api->WaitEvent(m_port->handle, &events, &m_ov)) {
            if (GetLastError() != ERROR_IO_PENDING) return false;
            const HANDLE waits[] = {m_done.Get(), m_cancel.Get(), m_port->gone.Get()};
            if (WaitForMultipleObjects(3, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                m_port->api->Cancel(m_port->handle, &m_ov);
                DWORD ignored = 0;
                m_port->api->Result(m_port->handle, &m_ov, &ignored, TRUE);
                return false;
            }
            DWORD ignored = 0;
            if (!m_port->api->Result(m_port->handle, &m_ov, &ignored, FALSE)) return false;
        }
        if (events == 0) return false;
        std::lock_guard lock(m_port->countersMutex);
        SerialCounters& c = m_port->counters;
        if ((events & EV_CTS) != 0) ++c.cts;
        if ((events & EV_DSR) != 0) ++c.dsr;
        if ((events & EV_RLSD) != 0) ++c.rlsd;
        if ((events & EV_RING) != 0) ++c.ring;
        return true;
    }

    void Cancel() override { SetEvent(m_cancel.Get()); }

private:
    const std::shared_ptr<CommPort> m_port;
    OVERLAPPED m_ov{};
    KernelEvent m_done{true};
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
    SetEvent(port->stop.Get());
    port->receiver.join();
    {
        std::lock_guard lock(port->writeMutex);
        if (port->writePending) {
            m_api->Cancel(port->handle, &port->writeOv);
            DWORD ignored = 0;
            m_api->Result(port->handle, &port->writeOv, &ignored, TRUE);
            port->writePending = false;
        }
    }
    m_api->Purge(port->handle, PURGE_TXABORT | PURGE_TXCLEAR);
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
        if (port->writePending) m_api->Cancel(port->handle, &port->writeOv);
        ok = m_api->Purge(port->handle, PURGE_TXABORT | PURGE_TXCLEAR) != FALSE;
    }
    if (input) {
        std::unique_lock lock(port->inputMutex);
        if (!port->receiving) {
            port->PurgeInputLocked();
            return ok;
        }
        // The receiving thread purges between two reads, so that no byte taken before the
        // purge is queued after it; a read under way is cancelled for that.
        const uint64_t before = port->purges;
        port->purgeWanted = true;
        if (port->readIssued) m_api->Cancel(port->handle, &port->readOv);
        port->purged.wait(lock, [&] { return port->purges != before || !port->receiving; });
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
            count = static_cast<uint32_t>(std::max<size_t>(port->writeBuffer.size(), 1));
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
    port->writeBuffer.assign(bytes, bytes + std::min<size_t>(size, 65536));
    ResetEvent(port->writeDone.Get());
    port->writeOv.Internal = port->writeOv.InternalHigh = 0;
    if (!m_api->Write(port->handle, port->writeBuffer.data(),
                      static_cast<DWORD>(port->writeBuffer.size()), &port->writeOv)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            if (MeansDeviceGone(error)) port->MarkGone();
            SetEvent(port->writeDone.Get());
            return -1;
        }
        // Under way: the bytes are the driver's now, as they are in a terminal's queue.
        port->writePending = true;
        return static_cast<long>(port->writeBuffer.size());
    }
    DWORD written = 0;
    m_api->Result(port->handle, &port->writeOv, &written, FALSE);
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
