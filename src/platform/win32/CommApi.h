#pragma once
// The Win32 calls the serial driver makes on a port, behind one class, so that tests can stand
// a fake in their place and make reads time out, devices vanish and calls fail on demand.
// Kernel events and waits are not part of it: the fake completes overlapped operations by
// signalling their real events. Failures are reported as Win32 does: FALSE with the reason in
// GetLastError.

#include <windows.h>

#include <memory>
#include <string>

namespace platform::win32 {

class CommApi {
public:
    virtual ~CommApi() = default;

    // Opens a device for overlapped I/O with no sharing; INVALID_HANDLE_VALUE on failure.
    virtual HANDLE Open(const std::wstring& path) = 0;
    virtual BOOL Close(HANDLE port) = 0;
    virtual BOOL GetState(HANDLE port, DCB* dcb) = 0;
    virtual BOOL SetState(HANDLE port, DCB* dcb) = 0;
    virtual BOOL SetTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) = 0;
    virtual BOOL SetQueues(HANDLE port, DWORD inQueue, DWORD outQueue) = 0;
    virtual BOOL Purge(HANDLE port, DWORD flags) = 0;
    virtual BOOL ClearError(HANDLE port, DWORD* errors, COMSTAT* status) = 0;
    // Overlapped: the event of overlapped is signalled when the transfer ends.
    virtual BOOL Read(HANDLE port, void* buffer, DWORD size, OVERLAPPED* overlapped) = 0;
    virtual BOOL Write(HANDLE port, const void* data, DWORD size, OVERLAPPED* overlapped) = 0;
    virtual BOOL Result(HANDLE port, OVERLAPPED* overlapped, DWORD* count, BOOL wait) = 0;
    virtual BOOL Cancel(HANDLE port, OVERLAPPED* overlapped) = 0;
    virtual BOOL Escape(HANDLE port, DWORD function) = 0;
    virtual BOOL ModemStatus(HANDLE port, DWORD* status) = 0;
    virtual BOOL SetMask(HANDLE port, DWORD mask) = 0;
    virtual BOOL WaitEvent(HANDLE port, DWORD* events, OVERLAPPED* overlapped) = 0;
};

// The system's own calls.
std::shared_ptr<CommApi> SystemCommApi();

}  // namespace platform::win32
