/*
 * Passes each port operation to one Win32 function and returns its result untouched; the object
 * keeps no state, so handles, buffers and OVERLAPPED structures stay the caller's to manage.
 */
#include "platform/win32/CommApi.h"

namespace platform::win32 {

namespace {

class SystemApi final : public CommApi {
public:
    HANDLE Open(const std::wstring& path) override {
        return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    }
    BOOL Close(HANDLE port) override { return CloseHandle(port); }
    BOOL GetState(HANDLE port, DCB* dcb) override { return GetCommState(port, dcb); }
    BOOL SetState(HANDLE port, DCB* dcb) override { return SetCommState(port, dcb); }
    BOOL SetTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) override {
        return SetCommTimeouts(port, timeouts);
    }
    BOOL SetQueues(HANDLE port, DWORD inQueue, DWORD outQueue) override {
        return SetupComm(port, inQueue, outQueue);
    }
    BOOL Purge(HANDLE port, DWORD flags) override { return PurgeComm(port, flags); }
    BOOL ClearError(HANDLE port, DWORD* errors, COMSTAT* status) override {
        return ClearCommError(port, errors, status);
    }
    // FALSE with ERROR_IO_PENDING means the read has started, not failed; buffer and overlapped
    // must stay valid until it ends, and the byte count comes from Result.
    BOOL Read(HANDLE port, void* buffer, DWORD size, OVERLAPPED* overlapped) override {
        return ReadFile(port, buffer, size, nullptr, overlapped);
    }
    BOOL Write(HANDLE port, const void* data, DWORD size, OVERLAPPED* overlapped) override {
        return WriteFile(port, data, size, nullptr, overlapped);
    }
    BOOL Result(HANDLE port, OVERLAPPED* overlapped, DWORD* count, BOOL wait) override {
        return GetOverlappedResult(port, overlapped, count, wait);
    }
    // Only requests cancellation: the operation may still complete normally, so its memory stays
    // in use until Result reports the end.
    BOOL Cancel(HANDLE port, OVERLAPPED* overlapped) override {
        return CancelIoEx(port, overlapped);
    }
    BOOL Escape(HANDLE port, DWORD function) override {
        return EscapeCommFunction(port, function);
    }
    BOOL ModemStatus(HANDLE port, DWORD* status) override {
        return GetCommModemStatus(port, status);
    }
    BOOL SetMask(HANDLE port, DWORD mask) override { return SetCommMask(port, mask); }
    // A pending call fills in events when it completes, so events must live until then; SetMask on
    // the port ends that wait with a zero mask.
    BOOL WaitEvent(HANDLE port, DWORD* events, OVERLAPPED* overlapped) override {
        return WaitCommEvent(port, events, overlapped);
    }
};

}  // namespace

// One object, made on first use, is shared by all callers.
std::shared_ptr<CommApi> SystemCommApi() {
    static const auto api = std::make_shared<SystemApi>();
    return api;
}

}  // namespace platform::win32
