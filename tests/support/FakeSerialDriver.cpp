/*
 * Plays a serial port in memory, with the test thread scripting what the code under test meets.
 * Bytes given to Arrive wait in one input string until Read takes them, and Write collects its
 * bytes for the test to inspect. The driver and its watchers share one State, whose mutex also
 * guards the driver's own fields. Scripting calls that may end a wait notify its single condition
 * variable, and the watchers count their waits there too, so a test can wait until another thread
 * has reached a given point instead of sleeping.
 */
#include "support/FakeSerialDriver.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using platform::SerialCounters;
using platform::SerialPortHandle;

namespace {

// Each successful open yields this same handle, and the calls ignore the handle they get: there is
// one port, whatever path was opened.
constexpr SerialPortHandle kFakePort = 7;

void Add(SerialCounters& to, const SerialCounters& added) {
    to.cts += added.cts;
    to.dsr += added.dsr;
    to.ring += added.ring;
    to.rlsd += added.rlsd;
    to.frame += added.frame;
    to.overrun += added.overrun;
    to.parity += added.parity;
    to.brk += added.brk;
    to.bufferOverrun += added.bufferOverrun;
}

// The lock must be held on entry and is held again on return. A negative timeout waits without
// limit. The watchers ignore the result and read the state afresh, as several reasons may hold at
// once.
template <typename Pred>
bool WaitFor(FakeSerialDriver::State& state, std::unique_lock<std::mutex>& lock, int timeoutMs,
             Pred pred) {
    if (timeoutMs < 0) {
        state.changed.wait(lock, pred);
        return true;
    }
    return state.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

// Shares ownership of the state, so a watcher stays usable even if the driver is destroyed first.
class FakePortWatcher : public platform::SerialPortWatcher {
public:
    // Only arrivals after this point count as news. The count is read through m_state, not the
    // moved-from parameter, which works because m_state is declared, and so initialised, first.
    explicit FakePortWatcher(std::shared_ptr<FakeSerialDriver::State> state)
        : m_state(std::move(state)), m_seenArrivals(m_state->arrivals) {}

    unsigned WaitInput(int timeoutMs) override {
        std::unique_lock lock(m_state->mutex);
        // Counted and announced before blocking, under the lock that the wait releases. A test
        // that sees the new count therefore knows that this thread is waiting or has a reason to
        // return.
        ++m_state->inputWaits;
        m_state->changed.notify_all();
        WaitFor(*m_state, lock, timeoutMs, [&] {
            // Compares arrival counts rather than looking for queued bytes, so input that was
            // reported but left unread doesn't end the next wait. Several arrivals between two
            // waits are reported as one.
            return m_woken || m_state->gone || m_state->arrivals != m_seenArrivals;
        });
        // A vanished port isn't used up by being reported: each wait returns at once with
        // kPortGone until Reappear.
        unsigned woke = m_state->gone ? platform::kPortGone : 0;
        if (m_state->arrivals != m_seenArrivals) woke |= platform::kPortInput;
        if (m_woken) woke |= platform::kPortWoken;
        m_seenArrivals = m_state->arrivals;
        m_woken = false;
        return woke;
    }

    unsigned WaitWritable(int timeoutMs) override {
        std::unique_lock lock(m_state->mutex);
        ++m_state->writeWaits;
        m_state->changed.notify_all();
        WaitFor(*m_state, lock, timeoutMs, [&] { return m_woken || !m_state->writesBlocked; });
        unsigned woke = m_state->writesBlocked ? 0 : platform::kPortWritable;
        if (m_woken) woke |= platform::kPortWoken;
        // Counts only waits that ended with neither room nor a wake.
        if (woke == 0) ++m_state->writeWaitsTimedOut;
        // Both kinds of wait use up the same flag, so one wake ends one wait, whichever comes
        // first.
        m_woken = false;
        return woke;
    }

    void Wake() override {
        std::unique_lock lock(m_state->mutex);
        // The chosen call stops here before its wake takes effect, which lets a test act in the
        // gap. Waiting releases the mutex, so the other threads can go on until ReleaseHeldWake.
        if (++m_state->wakes == m_state->holdAtWake) {
            m_state->wakeHeld = true;
            m_state->changed.notify_all();
            m_state->changed.wait(lock, [&] { return !m_state->wakeHeld; });
        }
        // The flag stays set until a wait uses it, so a wake that comes before the wait isn't
        // lost.
        m_woken = true;
        m_state->changed.notify_all();
    }

private:
    std::shared_ptr<FakeSerialDriver::State> m_state;
    uint64_t m_seenArrivals;
    bool m_woken = false;
};

class FakeModemWatcher : public platform::SerialModemWatcher {
public:
    explicit FakeModemWatcher(std::shared_ptr<FakeSerialDriver::State> state)
        : m_state(std::move(state)), m_seenChanges(m_state->modemChanges) {}

    // Cancelling is final: after it each Wait returns false at once, even if the modem lines
    // changed as well.
    bool Wait() override {
        std::unique_lock lock(m_state->mutex);
        ++m_state->modemWaits;
        m_state->changed.notify_all();
        m_state->changed.wait(
            lock, [&] { return m_cancelled || m_state->modemChanges != m_seenChanges; });
        m_seenChanges = m_state->modemChanges;
        return !m_cancelled;
    }

    void Cancel() override {
        std::lock_guard lock(m_state->mutex);
        m_cancelled = true;
        m_state->changed.notify_all();
    }

private:
    std::shared_ptr<FakeSerialDriver::State> m_state;
    uint64_t m_seenChanges;
    bool m_cancelled = false;
};

}  // namespace

FakeSerialDriver::FakeSerialDriver() : m_state(std::make_shared<State>()) {}

void FakeSerialDriver::FailOpens(OpenFailure why) {
    std::lock_guard lock(m_state->mutex);
    m_openFailure = why;
}

// Call n since the driver was made is the first to fail, and all later ones fail too; 0 turns the
// failure off.
void FakeSerialDriver::FailWatchPortFromCall(int n) {
    std::lock_guard lock(m_state->mutex);
    m_failWatchFrom = n;
}

void FakeSerialDriver::FailInputCount(bool fail) {
    std::lock_guard lock(m_state->mutex);
    m_failInputCount = fail;
}

void FakeSerialDriver::BlockWrites(bool block) {
    std::lock_guard lock(m_state->mutex);
    m_state->writesBlocked = block;
    m_state->changed.notify_all();
}

// Takes effect at the next Write. With n = 2, the OutputCount calls after that write give 1, 1 and
// then 0.
void FakeSerialDriver::DrainOutputAfterCounts(int n) {
    std::lock_guard lock(m_state->mutex);
    m_drainAfterCounts = n;
}

// Counts from now: after 3 wakes, HoldWake(1) holds the fourth.
void FakeSerialDriver::HoldWake(int n) {
    std::lock_guard lock(m_state->mutex);
    m_state->holdAtWake = m_state->wakes + n;
}

int FakeSerialDriver::Wakes() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->wakes;
}

bool FakeSerialDriver::WaitForHeldWake(uint32_t timeoutMs) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->wakeHeld; });
}

void FakeSerialDriver::ReleaseHeldWake() {
    std::lock_guard lock(m_state->mutex);
    m_state->wakeHeld = false;
    m_state->changed.notify_all();
}

void FakeSerialDriver::Vanish() {
    std::lock_guard lock(m_state->mutex);
    m_state->gone = true;
    m_state->changed.notify_all();
}

// Needs no notification, since no wait is for the port's return.
void FakeSerialDriver::Reappear() {
    std::lock_guard lock(m_state->mutex);
    m_state->gone = false;
}

void FakeSerialDriver::Arrive(const std::string& bytes) {
    std::lock_guard lock(m_state->mutex);
    m_input += bytes;
    ++m_state->arrivals;
    m_state->changed.notify_all();
}

// Changes the counters without waking a watcher, unlike ChangeModem.
void FakeSerialDriver::Count(SerialCounters added) {
    std::lock_guard lock(m_state->mutex);
    Add(m_counters, added);
}

// Only stores the arrival. The next InputCount or Counters call answers with the old values and
// then lets it in, so the caller's following reading already sees it. A second call before that
// replaces the first, and with empty bytes the counts are not applied either.
void FakeSerialDriver::ArriveBetweenReadings(const std::string& bytes, SerialCounters added) {
    std::lock_guard lock(m_state->mutex);
    m_lateBytes = bytes;
    m_lateCounts = added;
}

// The caller must hold the mutex. Clearing the stored bytes makes the arrival happen once.
void FakeSerialDriver::ApplyLateArrival() {
    if (m_lateBytes.empty()) return;
    Add(m_counters, m_lateCounts);
    m_input += m_lateBytes;
    m_lateBytes.clear();
    ++m_state->arrivals;
    m_state->changed.notify_all();
}

void FakeSerialDriver::ChangeModem(uint32_t status, SerialCounters added) {
    std::lock_guard lock(m_state->mutex);
    m_modemStatus = status;
    Add(m_counters, added);
    ++m_state->modemChanges;
    m_state->changed.notify_all();
}

std::vector<std::string> FakeSerialDriver::OpenedPaths() const {
    std::lock_guard lock(m_state->mutex);
    return m_opened;
}

std::string FakeSerialDriver::Written() const {
    std::lock_guard lock(m_state->mutex);
    return m_written;
}

std::string FakeSerialDriver::Queued() const {
    std::lock_guard lock(m_state->mutex);
    return m_input;
}

int FakeSerialDriver::InputFlushes() const {
    std::lock_guard lock(m_state->mutex);
    return m_inputFlushes;
}

int FakeSerialDriver::InputWaits() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->inputWaits;
}

// Here and in the two similar waits below, n is a total since the driver was made, not a number of
// further waits; if it has been reached already, the call returns at once.
bool FakeSerialDriver::WaitForWriteWaits(int n, uint32_t timeoutMs) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->writeWaits >= n; });
}

bool FakeSerialDriver::WaitForModemWaits(int n, uint32_t timeoutMs) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->modemWaits >= n; });
}

int FakeSerialDriver::WriteWaitsTimedOut() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->writeWaitsTimedOut;
}

int FakeSerialDriver::OutputCounts() const {
    std::lock_guard lock(m_state->mutex);
    return m_outputCounts;
}

int FakeSerialDriver::Closes() const {
    std::lock_guard lock(m_state->mutex);
    return m_closes;
}

bool FakeSerialDriver::WaitForInputWaits(int n, uint32_t timeoutMs) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->inputWaits >= n; });
}

SerialPortHandle FakeSerialDriver::Open(const std::string& devicePath, OpenFailure& failure) {
    std::lock_guard lock(m_state->mutex);
    // Recorded before the failure check, so refused attempts are listed too.
    m_opened.push_back(devicePath);
    if (m_openFailure != OpenFailure::None) {
        failure = m_openFailure;
        return platform::kNoSerialPort;
    }
    return kFakePort;
}

// Only counts the call: queued input and written text survive for the test to look at, and for a
// later open.
void FakeSerialDriver::Close(SerialPortHandle) {
    std::lock_guard lock(m_state->mutex);
    ++m_closes;
}

bool FakeSerialDriver::SetLine(SerialPortHandle, const platform::SerialLineSettings&) {
    return true;
}

// Only the input side has an effect; what was written stays in Written.
bool FakeSerialDriver::Flush(SerialPortHandle, bool input, bool) {
    std::lock_guard lock(m_state->mutex);
    if (input) {
        m_input.clear();
        ++m_inputFlushes;
    }
    return true;
}

bool FakeSerialDriver::InputCount(SerialPortHandle, uint32_t& count) {
    std::lock_guard lock(m_state->mutex);
    // The count is taken before the late arrival is let in. With 3 bytes queued and 2 stored, this
    // call reports 3 and the next one 5.
    count = static_cast<uint32_t>(m_input.size());
    ApplyLateArrival();
    return !m_failInputCount;
}

bool FakeSerialDriver::OutputCount(SerialPortHandle, uint32_t& count) {
    std::lock_guard lock(m_state->mutex);
    ++m_outputCounts;
    count = m_outputCountsLeft > 0 ? 1 : 0;
    if (m_outputCountsLeft > 0) --m_outputCountsLeft;
    return true;
}

long FakeSerialDriver::Read(SerialPortHandle, void* buffer, size_t size) {
    std::lock_guard lock(m_state->mutex);
    // An empty queue gives 0 at once; Read never blocks, and waiting is left to the watcher.
    const size_t n = std::min(size, m_input.size());
    std::memcpy(buffer, m_input.data(), n);
    m_input.erase(0, n);
    return static_cast<long>(n);
}

long FakeSerialDriver::Write(SerialPortHandle, const void* data, size_t size) {
    std::lock_guard lock(m_state->mutex);
    // A blocked port accepts nothing but reports no error, so the caller sees a full buffer and
    // can wait for room.
    if (m_state->writesBlocked) return 0;
    m_written.append(static_cast<const char*>(data), size);
    // Each accepted write starts the countdown of OutputCount again.
    m_outputCountsLeft = m_drainAfterCounts;
    return static_cast<long>(size);
}

bool FakeSerialDriver::SetControl(SerialPortHandle, platform::SerialControl, bool) {
    return true;
}

bool FakeSerialDriver::ModemStatus(SerialPortHandle, uint32_t& status) {
    std::lock_guard lock(m_state->mutex);
    status = m_modemStatus;
    return true;
}

bool FakeSerialDriver::Counters(SerialPortHandle, SerialCounters& counters) {
    std::lock_guard lock(m_state->mutex);
    // Copied before the late arrival, in the same order as in InputCount, so whichever of the two
    // is called first opens the gap.
    counters = m_counters;
    ApplyLateArrival();
    return true;
}

std::unique_ptr<platform::SerialPortWatcher> FakeSerialDriver::WatchPort(SerialPortHandle) {
    // The lock also covers building the watcher, whose constructor reads the arrival count.
    std::lock_guard lock(m_state->mutex);
    ++m_watchCalls;
    if (m_failWatchFrom != 0 && m_watchCalls >= m_failWatchFrom) return nullptr;
    return std::make_unique<FakePortWatcher>(m_state);
}

std::unique_ptr<platform::SerialModemWatcher> FakeSerialDriver::WatchModem(SerialPortHandle) {
    return std::make_unique<FakeModemWatcher>(m_state);
}
