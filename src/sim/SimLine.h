#pragma once
// The serial line a simulated unit is served on, as the serving loop needs it. The system's
// side (pseudo-terminals, serial devices, poll) lives in platform/posix.

#include <memory>
#include <string>

class SimLine {
public:
    struct Ready {
        bool readable = false;  // input from the host is waiting
        bool writable = false;  // the line takes output again (asked with wantWrite)
        // A host closed the port and one opened it again since the last Wait, too fast for
        // HostPresent alone to show it: to the unit this is one leaving and one arriving.
        bool hostReturned = false;
        bool failed = false;  // the line broke; serving ends
    };

    virtual ~SimLine() = default;

    // The path a host opens.
    virtual std::string Path() const = 0;
    // Blocks until one of Ready's conditions, a Wake or timeoutMs (negative: no time-out).
    virtual Ready Wait(int timeoutMs, bool wantWrite) = 0;
    // Whether a host has the port open, as of the last Wait.
    virtual bool HostPresent() const = 0;
    // Bytes read (0: none waiting), or -1 when the line failed.
    virtual long Read(char* buffer, size_t size) = 0;
    // Bytes the line took (0: it is full for now), or -1 when the line failed.
    virtual long Write(const char* data, size_t size) = 0;
    // Drops output the host has not read, as a real line loses what was sent to nobody.
    virtual void DiscardUnread() = 0;
    // Makes the line go dead: the host sees the device gone. Later Waits see only Wake.
    virtual void HangUp() = 0;
    // Ends a Wait in progress on another thread; safe from any thread.
    virtual void Wake() = 0;
};

// A new pseudo-terminal in raw mode whose slave side is the port for hosts. Nullptr and a
// reason in error when it cannot be made.
std::unique_ptr<SimLine> OpenSimPty(std::string& error);
// A real serial device at 115200 baud 8N1, raw; a host is taken to be present always.
std::unique_ptr<SimLine> OpenSimSerialDevice(const std::string& path, std::string& error);
