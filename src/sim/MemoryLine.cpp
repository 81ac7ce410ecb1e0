#include "sim/MemoryLine.h"

#include <algorithm>
#include <chrono>

#include "platform/SerialDriver.h"

namespace {

// Waits on cond until ready() or timeoutMs (negative: no limit); returns ready().
template <typename Ready>
bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, int timeoutMs,
             Ready ready) {
    if (timeoutMs < 0) {
        cond.wait(lock, ready);
        return true;
    }
    return cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

// Moves up to size bytes from the front of queue into buffer.
long TakeFront(std::string& queue, char* buffer, size_t size) {
    const size_t n = std::min(size, queue.size());
    std::copy_n(queue.data(), n, buffer);
    queue.erase(0, n);
    return static_cast<long>(n);
}

// Appends what fits of data to queue; the bytes taken.
size_t PutBack(std::string& queue, const char* data, size_t size) {
    const size_t n = std::min(size, MemoryLine::kRoom - std::min(MemoryLine::kRoom, queue.size()));
    queue.append(data, n);
    return n;
}

}  // namespace

MemoryLine::OpenResult MemoryLine::HostOpen(uint64_t& opening) {
    {
        std::lock_guard lock(m_mutex);
        if (m_hungUp) return OpenResult::Gone;
        if (m_hostOpen) return OpenResult::Busy;
        m_hostOpen = true;
        opening = ++m_openings;
        // Nothing of an earlier opening reaches this one.
        m_toUnit.clear();
        m_toHost.clear();
    }
    m_unitChanged.notify_all();
    return OpenResult::Opened;
}

// Output the unit has not read yet is dropped, as a port's close discards it.
void MemoryLine::HostClose(uint64_t opening) {
    {
        std::lock_guard lock(m_mutex);
        if (!Current(opening)) return;
        m_hostOpen = false;
        m_toUnit.clear();
        m_toHost.clear();
    }
    m_unitChanged.notify_all();
    m_hostChanged.notify_all();  // waits of the ended opening see it gone
}

bool MemoryLine::HostHolds(uint64_t opening) const {
    std::lock_guard lock(m_mutex);
    return Current(opening);
}

long MemoryLine::HostRead(uint64_t opening, char* buffer, size_t size) {
    long got = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!Current(opening)) return -1;
        got = TakeFront(m_toHost, buffer, size);
    }
    if (got > 0) m_unitChanged.notify_all();  // room for the unit's output
    return got;
}

long MemoryLine::HostWrite(uint64_t opening, const char* data, size_t size) {
    size_t put = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!Current(opening) || m_hungUp) return -1;
        put = PutBack(m_toUnit, data, size);
    }
    if (put > 0) m_unitChanged.notify_all();
    return static_cast<long>(put);
}

bool MemoryLine::HostInputCount(uint64_t opening, uint32_t& count) const {
    std::lock_guard lock(m_mutex);
    if (!Current(opening)) return false;
    count = static_cast<uint32_t>(m_toHost.size());
    return true;
}

bool MemoryLine::HostOutputCount(uint64_t opening, uint32_t& count) const {
    std::lock_guard lock(m_mutex);
    if (!Current(opening)) return false;
    count = static_cast<uint32_t>(m_toUnit.size());
    return true;
}

bool MemoryLine::HostFlush(uint64_t opening, bool input, bool output) {
    {
        std::lock_guard lock(m_mutex);
        if (!Current(opening)) return false;
        if (input) m_toHost.clear();
        if (output) m_toUnit.clear();
    }
    m_unitChanged.notify_all();
    return true;
}

MemoryLine::HostWaiter MemoryLine::NewHostWaiter() const {
    std::lock_guard lock(m_mutex);
    // Bytes queued already count as new, so that none is left unreported.
    HostWaiter waiter;
    waiter.seenArrivals = m_toHost.empty() ? m_arrivals : m_arrivals - 1;
    return waiter;
}

unsigned MemoryLine::HostWait(uint64_t opening, HostWaiter& waiter, bool forInput,
                              int timeoutMs) {
    std::unique_lock lock(m_mutex);
    unsigned bits = 0;
    WaitFor(m_hostChanged, lock, timeoutMs, [&] {
        bits = 0;
        if (waiter.woken) bits |= platform::kPortWoken;
        if (!Current(opening) || m_hungUp) bits |= platform::kPortGone;
        if (forInput && m_arrivals != waiter.seenArrivals) bits |= platform::kPortInput;
        if (!forInput && m_toUnit.size() < kRoom) bits |= platform::kPortWritable;
        return bits != 0;
    });
    if (bits & platform::kPortWoken) waiter.woken = false;
    if (bits & platform::kPortInput) waiter.seenArrivals = m_arrivals;
    return bits;
}

void MemoryLine::HostWake(HostWaiter& waiter) {
    {
        std::lock_guard lock(m_mutex);
        waiter.woken = true;
    }
    m_hostChanged.notify_all();
}

bool MemoryLine::UnitHasNews(const UnitView& view, bool wantWrite) const {
    // A line that hung up is dead: only a wake ends the unit's wait.
    if (m_unitWoken) return true;
    if (m_hungUp) return false;
    return !m_toUnit.empty() || (wantWrite && m_toHost.size() < kRoom) ||
           m_hostOpen != view.present || m_openings != view.openings;
}

MemoryLine::UnitReady MemoryLine::UnitWait(UnitView& view, int timeoutMs, bool wantWrite) {
    std::unique_lock lock(m_mutex);
    WaitFor(m_unitChanged, lock, timeoutMs, [&] { return UnitHasNews(view, wantWrite); });
    m_unitWoken = false;
    UnitReady ready;
    if (m_hungUp) return ready;
    ready.readable = !m_toUnit.empty();
    ready.writable = wantWrite && m_toHost.size() < kRoom;
    ready.present = m_hostOpen && !m_hungUp;
    // Present at the last look and now, yet opened again in between: it left and came back.
    ready.hostReturned = view.present && ready.present && m_openings != view.openings;
    view.present = ready.present;
    view.openings = m_openings;
    return ready;
}

long MemoryLine::UnitRead(char* buffer, size_t size) {
    std::lock_guard lock(m_mutex);
    if (m_hungUp) return -1;
    return TakeFront(m_toUnit, buffer, size);
}

// Bytes sent while no host listens are lost, as on a real line.
long MemoryLine::UnitWrite(const char* data, size_t size) {
    {
        std::lock_guard lock(m_mutex);
        if (m_hungUp) return -1;
        if (!m_hostOpen) return static_cast<long>(size);
        const size_t put = PutBack(m_toHost, data, size);
        if (put == 0) return 0;
        ++m_arrivals;
        size = put;
    }
    m_hostChanged.notify_all();
    return static_cast<long>(size);
}

void MemoryLine::UnitDiscardUnread() {
    std::lock_guard lock(m_mutex);
    m_toHost.clear();
}

void MemoryLine::UnitHangUp() {
    {
        std::lock_guard lock(m_mutex);
        m_hungUp = true;
        m_toUnit.clear();
        m_toHost.clear();
    }
    m_hostChanged.notify_all();
    m_unitChanged.notify_all();
}

void MemoryLine::UnitWake() {
    {
        std::lock_guard lock(m_mutex);
        m_unitWoken = true;
    }
    m_unitChanged.notify_all();
}
