#pragma once
// A serial port in memory behind the Win32 calls: overlapped reads stay pending until the test
// sends bytes, times the read out, hangs the line up or the driver cancels; writes end at once
// or when the test lets them. Completion signals the operation's real event, as Windows does.
// It can also behave as drivers of USB adapters do: fail every read at once, ignore a cancel,
// hold arriving bytes in its own buffer, which a purge drops.
// Include after the project's serial headers (windows.h defines their names as macros).

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/CommApi.h"

namespace win32test {

class FakeCommApi : public platform::win32::CommApi {
public:
    // What the test sets before opening.
    DWORD openError = 0;          // Open fails with this error when not 0
    bool stateFails = false;      // GetCommState fails: not a serial device
    DWORD modemError = ERROR_NOT_SUPPORTED;  // the modem calls fail with this when not 0
    bool ignoreCancels = false;   // CancelIoEx says yes and ends nothing

    // The line.
    void Arrive(const std::string& bytes);
    // The pending read's receiving window passes after it took the bytes given (maybe none),
    // reported with error (ERROR_SUCCESS, ERROR_COUNTER_TIMEOUT or wine's ERROR_TIMEOUT).
    void TimeOutRead(DWORD error, const std::string& taken = "");
    void HangUp();       // the pending read and every later one fail (ERROR_BROKEN_PIPE)
    void SetLineErrors(DWORD errors);
    void HoldWrites();   // writes stay under way until CompleteWrite
    void CompleteWrite();
    void ChangeModemLines(DWORD events);  // ends a pending WaitCommEvent with these events
    // Every later ReadFile fails at once with this error (0: reads work again).
    void FailReadsAtOnce(DWORD error);
    // Arriving bytes stay in the driver's buffer and a pending read ends with none of them,
    // as with a driver that honours no read time-out, until ReleaseReads.
    void StallReads();
    void ReleaseReads();  // ends the pending read with what the buffer holds

    // Waits until a read is pending (the driver is receiving); false after timeoutMs.
    bool WaitForPendingRead(int timeoutMs);
    // Waits until a WaitCommEvent is pending; false after timeoutMs.
    bool WaitForPendingModemWait(int timeoutMs);
    // Waits until ReadFile has been called at least calls times; false after timeoutMs.
    bool WaitForReadCalls(int calls, int timeoutMs);

    // What the driver did.
    int ReadCalls() const;
    int ReadCancels() const;
    bool HandleClosed() const;
    std::string Written() const;
    DWORD PurgeFlags() const;  // all flags the driver purged with, or-ed
    size_t BytesDroppedByPurges() const;
    // DTR and RTS as they stood when the handle was closed (the driver raised or lowered them
    // with EscapeCommFunction; both start asserted).
    bool DtrAtClose() const;
    bool RtsAtClose() const;
    DCB State() const;
    COMMTIMEOUTS Timeouts() const;

    HANDLE Open(const std::wstring& path) override;
    BOOL Close(HANDLE port) override;
    BOOL GetState(HANDLE port, DCB* dcb) override;
    BOOL SetState(HANDLE port, DCB* dcb) override;
    BOOL SetTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) override;
    BOOL SetQueues(HANDLE port, DWORD inQueue, DWORD outQueue) override;
    BOOL Purge(HANDLE port, DWORD flags) override;
    BOOL ClearError(HANDLE port, DWORD* errors, COMSTAT* status) override;
    BOOL Read(HANDLE port, void* buffer, DWORD size, OVERLAPPED* overlapped) override;
    BOOL Write(HANDLE port, const void* data, DWORD size, OVERLAPPED* overlapped) override;
    BOOL Result(HANDLE port, OVERLAPPED* overlapped, DWORD* count, BOOL wait) override;
    BOOL Cancel(HANDLE port, OVERLAPPED* overlapped) override;
    BOOL Escape(HANDLE port, DWORD function) override;
    BOOL ModemStatus(HANDLE port, DWORD* status) override;
    BOOL SetMask(HANDLE port, DWORD mask) override;
    BOOL WaitEvent(HANDLE port, DWORD* events, OVERLAPPED* overlapped) override;

private:
    struct Operation {
        bool done = false;
        DWORD count = 0;
        DWORD error = 0;
        char* buffer = nullptr;  // a pending read's
        DWORD size = 0;
        DWORD* events = nullptr;  // a pending WaitCommEvent's
    };
    enum class Kind { Read, Write, Event };

    void CompleteLocked(OVERLAPPED* overlapped, DWORD count, DWORD error);
    // Ends a pending read with what has arrived, as much as fits.
    void EndReadLocked(OVERLAPPED* read, DWORD error);
    OVERLAPPED* PendingLocked(Kind kind);
    bool WaitForPending(Kind kind, int timeoutMs);
    BOOL Fail(DWORD error);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<OVERLAPPED*, Operation> m_ops;
    std::map<OVERLAPPED*, Kind> m_kinds;
    std::string m_input;  // arrived with no read pending
    bool m_hungUp = false;
    DWORD m_readFailure = 0;
    bool m_stalled = false;
    size_t m_purgeDropped = 0;
    bool m_dtr = true;
    bool m_rts = true;
    bool m_dtrAtClose = false;
    bool m_rtsAtClose = false;
    DWORD m_lineErrors = 0;
    bool m_holdWrites = false;
    int m_readCalls = 0;
    int m_readCancels = 0;
    bool m_closed = false;
    std::string m_written;
    std::string m_writing;  // the held write's bytes
    DWORD m_purgeFlags = 0;
    DCB m_dcb{};
    COMMTIMEOUTS m_timeouts{};
};

}  // namespace win32test
