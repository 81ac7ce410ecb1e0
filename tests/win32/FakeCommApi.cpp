/*
 * Simulates a serial port in memory, with one mutex guarding its buffers, flags and operations.
 * Read, Write and WaitEvent register an operation under its OVERLAPPED address, and it ends either
 * within that call or later through a test-side call or Cancel. Each ending goes through
 * CompleteLocked, which stores the outcome for Result and wakes whoever waits. Received bytes pass
 * through m_input, which Arrive fills and reads drain, while m_writing holds a write kept under
 * way. The public settings openError, stateFails and modemError are read without the mutex, so
 * they must be set before other threads use the port.
 */
#include "FakeCommApi.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace win32test {

namespace {

// The calls below ignore the handle they get, so it only has to differ from the
// INVALID_HANDLE_VALUE of a failed Open.
const HANDLE kPort = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x5150));

}  // namespace

// ---- the test's side ----

void FakeCommApi::Arrive(const std::string& bytes) {
    std::lock_guard lock(m_mutex);
    m_input += bytes;
    // While stalled, the bytes wait in m_input and the read stays pending until ReleaseReads.
    if (m_stalled) return;
    if (OVERLAPPED* read = PendingLocked(Kind::Read)) EndReadLocked(read, 0);
}

void FakeCommApi::TimeOutRead(DWORD error, const std::string& taken) {
    std::lock_guard lock(m_mutex);
    // Queuing the bytes first lets EndReadLocked deliver them together with the error. With no
    // read pending they stay for the next Read and the error is dropped.
    m_input += taken;
    if (OVERLAPPED* read = PendingLocked(Kind::Read)) EndReadLocked(read, error);
}

void FakeCommApi::HangUp() {
    std::lock_guard lock(m_mutex);
    m_hungUp = true;
    // Read tests m_hungUp before it looks at m_input, so bytes still queued at this point are no
    // longer delivered.
    if (OVERLAPPED* read = PendingLocked(Kind::Read)) CompleteLocked(read, 0, ERROR_BROKEN_PIPE);
}

void FakeCommApi::SetLineErrors(DWORD errors) {
    std::lock_guard lock(m_mutex);
    m_lineErrors |= errors;
}

void FakeCommApi::HoldWrites() {
    std::lock_guard lock(m_mutex);
    m_holdWrites = true;
}

void FakeCommApi::CompleteWrite() {
    std::lock_guard lock(m_mutex);
    // The hold ends even when no write is pending; a test that wants the next write held must call
    // HoldWrites again.
    m_holdWrites = false;
    OVERLAPPED* write = PendingLocked(Kind::Write);
    if (write == nullptr) return;
    m_written += m_writing;
    CompleteLocked(write, static_cast<DWORD>(m_writing.size()), 0);
    // Cleared last, because its size is the count reported above.
    m_writing.clear();
}

void FakeCommApi::ChangeModemLines(DWORD events) {
    std::lock_guard lock(m_mutex);
    OVERLAPPED* wait = PendingLocked(Kind::Event);
    // A change with no wait pending is lost, not saved for the next WaitEvent.
    if (wait == nullptr) return;
    *m_ops[wait].events = events;
    CompleteLocked(wait, 0, 0);
}

void FakeCommApi::FailReadsAtOnce(DWORD error) {
    std::lock_guard lock(m_mutex);
    m_readFailure = error;
}

void FakeCommApi::StallReads() {
    std::lock_guard lock(m_mutex);
    m_stalled = true;
}

void FakeCommApi::ReleaseReads() {
    std::lock_guard lock(m_mutex);
    m_stalled = false;
    // With an empty buffer the read still ends, successfully and with zero bytes.
    if (OVERLAPPED* read = PendingLocked(Kind::Read)) EndReadLocked(read, 0);
}

bool FakeCommApi::WaitForReadCalls(int calls, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_readCalls >= calls; });
}

bool FakeCommApi::WaitForPendingRead(int timeoutMs) {
    return WaitForPending(Kind::Read, timeoutMs);
}

bool FakeCommApi::WaitForPendingModemWait(int timeoutMs) {
    return WaitForPending(Kind::Event, timeoutMs);
}

bool FakeCommApi::WaitForPending(Kind kind, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping, so a read or wait that is already pending returns
    // at once.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return PendingLocked(kind) != nullptr; });
}

int FakeCommApi::ReadCalls() const {
    std::lock_guard lock(m_mutex);
    return m_readCalls;
}
int FakeCommApi::ReadCancels() const {
    std::lock_guard lock(m_mutex);
    return m_readCancels;
}
bool FakeCommApi::HandleClosed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}
std::string FakeCommApi::Written() const {
    std::lock_guard lock(m_mutex);
    return m_written;
}
DWORD FakeCommApi::PurgeFlags() const {
    std::lock_guard lock(m_mutex);
    return m_purgeFlags;
}
size_t FakeCommApi::BytesDroppedByPurges() const {
    std::lock_guard lock(m_mutex);
    return m_purgeDropped;
}
bool FakeCommApi::DtrAtClose() const {
    std::lock_guard lock(m_mutex);
    return m_dtrAtClose;
}
bool FakeCommApi::RtsAtClose() const {
    std::lock_guard lock(m_mutex);
    return m_rtsAtClose;
}
DCB FakeCommApi::State() const {
    std::lock_guard lock(m_mutex);
    return m_dcb;
}
COMMTIMEOUTS FakeCommApi::Timeouts() const {
    std::lock_guard lock(m_mutex);
    return m_timeouts;
}

// ---- bookkeeping ----

void FakeCommApi::CompleteLocked(OVERLAPPED* overlapped, DWORD count, DWORD error) {
    Operation& op = m_ops[overlapped];
    op.done = true;
    op.count = count;
    op.error = error;
    // The outcome is stored before either signal. A driver may sleep on the event or inside
    // Result, which waits on m_changed, so both are signalled.
    SetEvent(overlapped->hEvent);
    m_changed.notify_all();
}

void FakeCommApi::EndReadLocked(OVERLAPPED* read, DWORD error) {
    Operation& op = m_ops[read];
    // Bytes that don't fit stay queued: with size 4 and "abcdef" waiting, the read gets "abcd" and
    // "ef" is left for the next one.
    const DWORD n = std::min<DWORD>(op.size, static_cast<DWORD>(m_input.size()));
    std::memcpy(op.buffer, m_input.data(), n);
    m_input.erase(0, n);
    CompleteLocked(read, n, error);
}

OVERLAPPED* FakeCommApi::PendingLocked(Kind kind) {
    for (auto& [overlapped, op] : m_ops) {
        // Finished operations stay in the map so that Result can still read them, hence the test
        // of done.
        if (!op.done && m_kinds[overlapped] == kind) return overlapped;
    }
    return nullptr;
}

BOOL FakeCommApi::Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// ---- the Win32 calls ----

HANDLE FakeCommApi::Open(const std::wstring& /*path*/) {
    if (openError != 0) {
        SetLastError(openError);
        return INVALID_HANDLE_VALUE;
    }
    return kPort;
}

BOOL FakeCommApi::Close(HANDLE /*port*/) {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_dtrAtClose = m_dtr;
    m_rtsAtClose = m_rts;
    return TRUE;
}

BOOL FakeCommApi::GetState(HANDLE /*port*/, DCB* dcb) {
    if (stateFails) return Fail(ERROR_INVALID_FUNCTION);
    std::lock_guard lock(m_mutex);
    *dcb = m_dcb;
    return TRUE;
}

BOOL FakeCommApi::SetState(HANDLE /*port*/, DCB* dcb) {
    std::lock_guard lock(m_mutex);
    m_dcb = *dcb;
    return TRUE;
}

BOOL FakeCommApi::SetTimeouts(HANDLE /*port*/, COMMTIMEOUTS* timeouts) {
    std::lock_guard lock(m_mutex);
    m_timeouts = *timeouts;
    return TRUE;
}

BOOL FakeCommApi::SetQueues(HANDLE /*port*/, DWORD /*inQueue*/, DWORD /*outQueue*/) {
    return TRUE;
}

BOOL FakeCommApi::Purge(HANDLE /*port*/, DWORD flags) {
    std::lock_guard lock(m_mutex);
    m_purgeFlags |= flags;
    // Only this flag changes anything here; the others are just recorded, and pending operations
    // go on.
    if ((flags & PURGE_RXCLEAR) != 0) {
        m_purgeDropped += m_input.size();
        m_input.clear();
    }
    return TRUE;
}

BOOL FakeCommApi::ClearError(HANDLE /*port*/, DWORD* errors, COMSTAT* status) {
    std::lock_guard lock(m_mutex);
    if (m_hungUp) return Fail(ERROR_NOT_READY);
    // Reading the errors clears them, so they are reported once; a null pointer leaves them for a
    // later call.
    if (errors != nullptr) *errors = std::exchange(m_lineErrors, 0);
    if (status != nullptr) {
        *status = COMSTAT{};
        status->cbInQue = static_cast<DWORD>(m_input.size());
        status->cbOutQue = static_cast<DWORD>(m_writing.size());
    }
    return TRUE;
}

BOOL FakeCommApi::Read(HANDLE /*port*/, void* buffer, DWORD size, OVERLAPPED* overlapped) {
    std::lock_guard lock(m_mutex);
    // Counted before the failure checks, so WaitForReadCalls also sees reads that are refused at
    // once.
    ++m_readCalls;
    m_changed.notify_all();
    if (m_hungUp) return Fail(ERROR_BROKEN_PIPE);
    if (m_readFailure != 0) return Fail(m_readFailure);
    m_kinds[overlapped] = Kind::Read;
    // Replaces any finished operation at this address, so a driver can reuse one OVERLAPPED for
    // read after read.
    m_ops[overlapped] = Operation{false, 0, 0, static_cast<char*>(buffer), size, nullptr};
    if (!m_input.empty() && !m_stalled) {
        const DWORD n = std::min<DWORD>(size, static_cast<DWORD>(m_input.size()));
        std::memcpy(buffer, m_input.data(), n);
        m_input.erase(0, n);
        // An immediate success is recorded as well, so its count can also be fetched through
        // Result.
        CompleteLocked(overlapped, n, 0);
        return TRUE;
    }
    m_changed.notify_all();
    return Fail(ERROR_IO_PENDING);
}

BOOL FakeCommApi::Write(HANDLE /*port*/, const void* data, DWORD size, OVERLAPPED* overlapped) {
    std::lock_guard lock(m_mutex);
    if (m_hungUp) return Fail(ERROR_BROKEN_PIPE);
    m_kinds[overlapped] = Kind::Write;
    m_ops[overlapped] = Operation{};
    const std::string bytes(static_cast<const char*>(data), size);
    if (m_holdWrites) {
        // A copy is held, so the bytes don't depend on the caller's buffer once this returns.
        m_writing = bytes;
        return Fail(ERROR_IO_PENDING);
    }
    m_written += bytes;
    CompleteLocked(overlapped, size, 0);
    return TRUE;
}

BOOL FakeCommApi::Result(HANDLE /*port*/, OVERLAPPED* overlapped, DWORD* count, BOOL wait) {
    std::unique_lock lock(m_mutex);
    auto found = m_ops.find(overlapped);
    if (found == m_ops.end()) return Fail(ERROR_INVALID_PARAMETER);
    if (!found->second.done) {
        if (!wait) return Fail(ERROR_IO_INCOMPLETE);
        // The wait releases the mutex, without which no other thread could complete the operation.
        m_changed.wait(lock, [&] { return m_ops[overlapped].done; });
    }
    const Operation& op = m_ops[overlapped];
    *count = op.count;
    // The count is set even on failure: a read timed out after taking 3 bytes returns FALSE with a
    // count of 3.
    if (op.error != 0) return Fail(op.error);
    return TRUE;
}

BOOL FakeCommApi::Cancel(HANDLE /*port*/, OVERLAPPED* overlapped) {
    std::lock_guard lock(m_mutex);
    auto found = m_ops.find(overlapped);
    if (found == m_ops.end() || found->second.done) return Fail(ERROR_NOT_FOUND);
    // Counted before ignoreCancels is tested, so ignored cancels show in ReadCancels too.
    if (m_kinds[overlapped] == Kind::Read) ++m_readCancels;
    if (ignoreCancels) return TRUE;
    CompleteLocked(overlapped, 0, ERROR_OPERATION_ABORTED);
    return TRUE;
}

BOOL FakeCommApi::Escape(HANDLE /*port*/, DWORD function) {
    if (modemError != 0) return Fail(modemError);
    std::lock_guard lock(m_mutex);
    // Each function touches only its own line: CLRDTR makes m_dtr false and leaves m_rts alone.
    if (function == SETDTR || function == CLRDTR) m_dtr = function == SETDTR;
    if (function == SETRTS || function == CLRRTS) m_rts = function == SETRTS;
    return TRUE;
}

BOOL FakeCommApi::ModemStatus(HANDLE /*port*/, DWORD* status) {
    if (modemError != 0) return Fail(modemError);
    *status = MS_CTS_ON;
    return TRUE;
}

BOOL FakeCommApi::SetMask(HANDLE /*port*/, DWORD /*mask*/) {
    return modemError != 0 ? Fail(modemError) : TRUE;
}

BOOL FakeCommApi::WaitEvent(HANDLE /*port*/, DWORD* events, OVERLAPPED* overlapped) {
    std::lock_guard lock(m_mutex);
    m_kinds[overlapped] = Kind::Event;
    m_ops[overlapped] = Operation{};
    // ChangeModemLines writes through this pointer later, so the caller's variable must live until
    // the wait ends. A cancel leaves it unwritten.
    m_ops[overlapped].events = events;
    m_changed.notify_all();
    return Fail(ERROR_IO_PENDING);
}

}  // namespace win32test
