#pragma once
// A serial driver under the test's control: input arrives when the test says, line errors
// and modem changes happen on demand, written output drains when the test says, writes can
// stall as on a wedged adapter, and single calls can be made to fail.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SerialDriver.h"

class FakeSerialDriver : public platform::SerialDriver {
public:
    FakeSerialDriver();

    // ---- the test's controls ----
    void FailOpens(OpenFailure why);
    // WatchPort call number n (from 1) and every later one return nothing.
    void FailWatchPortFromCall(int n);
    void FailInputCount(bool fail);
    // While blocked the line takes no output, as a wedged adapter: every write waits for room.
    void BlockWrites(bool block);
    // Written bytes stay in the output queue for the next n readings of its count after each
    // write, then the queue is empty (drained).
    void DrainOutputAfterCounts(int n);
    // The n-th Wake of a port watcher from now on (1: the next) holds its caller, before it
    // wakes anything, until ReleaseHeldWake.
    void HoldWake(int n);
    // Wakes of port watchers so far.
    int Wakes() const;
    bool WaitForHeldWake(uint32_t timeoutMs = 10000) const;
    void ReleaseHeldWake();
    // The device goes away (an adapter pulled): port waits report it.
    void Vanish();
    // The device is back: openings from now on are not gone.
    void Reappear();
    // Queues bytes as if they came down the line and reports an arrival.
    void Arrive(const std::string& bytes);
    // Adds to the driver's counters (no arrival is reported).
    void Count(platform::SerialCounters added);
    // A bad byte that comes down the line just after the next reading of the input count or of
    // the counters, whichever the port takes first: between its two readings.
    void ArriveBetweenReadings(const std::string& bytes, platform::SerialCounters added);
    // Sets the modem lines and reports a change of the counted ones.
    void ChangeModem(uint32_t status, platform::SerialCounters added);

    std::vector<std::string> OpenedPaths() const;
    std::string Written() const;
    std::string Queued() const;
    int InputFlushes() const;
    // Waits until the event thread has entered WaitInput at least n times.
    bool WaitForInputWaits(int n, uint32_t timeoutMs = 10000) const;
    int InputWaits() const;
    // Waits until n waits for room to write (or for a modem change) have begun.
    bool WaitForWriteWaits(int n, uint32_t timeoutMs = 10000) const;
    bool WaitForModemWaits(int n, uint32_t timeoutMs = 10000) const;
    // Waits for room to write that ended by their time-out, the line still full.
    int WriteWaitsTimedOut() const;
    int OutputCounts() const;
    int Closes() const;

    // ---- the driver ----
    platform::SerialPortHandle Open(const std::string& devicePath, OpenFailure& failure) override;
    void Close(platform::SerialPortHandle port) override;
    bool SetLine(platform::SerialPortHandle port,
                 const platform::SerialLineSettings& line) override;
    bool Flush(platform::SerialPortHandle port, bool input, bool output) override;
    bool InputCount(platform::SerialPortHandle port, uint32_t& count) override;
    bool OutputCount(platform::SerialPortHandle port, uint32_t& count) override;
    long Read(platform::SerialPortHandle port, void* buffer, size_t size) override;
    long Write(platform::SerialPortHandle port, const void* data, size_t size) override;
    bool SetControl(platform::SerialPortHandle port, platform::SerialControl line,
                    bool on) override;
    bool ModemStatus(platform::SerialPortHandle port, uint32_t& status) override;
    bool Counters(platform::SerialPortHandle port, platform::SerialCounters& counters) override;
    std::unique_ptr<platform::SerialPortWatcher> WatchPort(
        platform::SerialPortHandle port) override;
    std::unique_ptr<platform::SerialModemWatcher> WatchModem(
        platform::SerialPortHandle port) override;

    // Shared with the watchers, which may outlive a test's use of the driver.
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        uint64_t arrivals = 0;
        uint64_t modemChanges = 0;
        bool writesBlocked = false;
        int inputWaits = 0;
        int writeWaits = 0;
        int writeWaitsTimedOut = 0;
        int modemWaits = 0;
        bool gone = false;
        int wakes = 0;
        int holdAtWake = 0;  // 0: none held
        bool wakeHeld = false;
    };

private:
    std::shared_ptr<State> m_state;
    OpenFailure m_openFailure = OpenFailure::None;
    int m_failWatchFrom = 0;
    int m_watchCalls = 0;
    bool m_failInputCount = false;
    std::vector<std::string> m_opened;
    std::string m_input;
    std::string m_written;
    int m_drainAfterCounts = 0;
    int m_outputCountsLeft = 0;  // readings of the count before the written output drains
    int m_outputCounts = 0;
    int m_closes = 0;
    int m_inputFlushes = 0;
    uint32_t m_modemStatus = 0;
    platform::SerialCounters m_counters;
    std::string m_lateBytes;
    platform::SerialCounters m_lateCounts;

    void ApplyLateArrival();  // with the state's lock held
};
