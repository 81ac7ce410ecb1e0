#pragma once
// A serial line held in memory between a host (the program's serial port object, through
// DemoSerialDriver) and a simulated unit (through MemorySimLine). Each direction is a byte
// queue of limited room, as a real line's buffers are, so a writer that outruns its reader
// waits for room. The host side opens and closes the line as a port; a unit that hangs up
// leaves the host a device gone for good.
//
// Threads: every operation may be called from any thread; one mutex guards the line and two
// condition variables wake the waits of each side. Every wait has a deadline or a wake.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class MemoryLine {
public:
    // Bytes each direction holds before a writer must wait.
    static constexpr size_t kRoom = 4096;

    // What one wait of the host remembers between calls; guarded by the line's mutex.
    struct HostWaiter {
        uint64_t seenArrivals = 0;
        bool woken = false;
    };
    // What the unit saw at its last wait.
    struct UnitView {
        bool present = false;
        uint64_t openings = 0;
    };
    struct UnitReady {
        bool readable = false;
        bool writable = false;
        bool hostReturned = false;  // closed and opened again since the last look
        bool present = false;
    };

    // ---- the host's side; opening is a number that stays valid until the port is closed ----
    // Busy while another opening holds the line; Gone once the unit hung up.
    enum class OpenResult { Opened, Busy, Gone };
    OpenResult HostOpen(uint64_t& opening);
    void HostClose(uint64_t opening);
    // Whether opening is the one that holds the line now.
    bool HostHolds(uint64_t opening) const;
    long HostRead(uint64_t opening, char* buffer, size_t size);
    long HostWrite(uint64_t opening, const char* data, size_t size);
    bool HostInputCount(uint64_t opening, uint32_t& count) const;
    bool HostOutputCount(uint64_t opening, uint32_t& count) const;
    bool HostFlush(uint64_t opening, bool input, bool output);
    // A waiter that reports bytes queued now and those arriving later.
    HostWaiter NewHostWaiter() const;
    // kPort bits of platform::SerialDriver: input (new since the last wait), room to write,
    // woken, or gone (the unit hung up or the opening ended). 0 on time-out.
    unsigned HostWait(uint64_t opening, HostWaiter& waiter, bool forInput, int timeoutMs);
    void HostWake(HostWaiter& waiter);

    // ---- the unit's side ----
    UnitReady UnitWait(UnitView& view, int timeoutMs, bool wantWrite);
    long UnitRead(char* buffer, size_t size);
    long UnitWrite(const char* data, size_t size);
    void UnitDiscardUnread();
    void UnitHangUp();
    void UnitWake();

private:
    bool Current(uint64_t opening) const { return m_hostOpen && opening == m_openings; }
    bool UnitHasNews(const UnitView& view, bool wantWrite) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_hostChanged;
    std::condition_variable m_unitChanged;
    std::string m_toUnit;
    std::string m_toHost;
    uint64_t m_arrivals = 0;  // the unit's writes that put bytes for the host
    uint64_t m_openings = 0;  // the host's openings so far; the current one's number
    bool m_hostOpen = false;
    bool m_hungUp = false;
    bool m_unitWoken = false;
};
