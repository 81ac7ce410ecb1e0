#pragma once
// Everything one opening of the port shares between the caller's threads, the event thread and
// the modem-line thread. It outlives the opening as long as its threads run.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/Kernel.h"
#include "platform/SerialDriver.h"

struct SerialSession {
    SerialSession(platform::SerialPortHandle handle, uint32_t eventMask, uint64_t openingId)
        : port(handle), mask(eventMask), id(openingId) {}

    // Reads and clears the line-error flags, and the input count when inQueue is given.
    // Nothing when the count cannot be read. Called with the port held.
    std::optional<uint32_t> ClearLineErrors(platform::SerialDriver& driver, uint32_t* inQueue);
    // Ends the event thread's current wait, so that it looks at what another thread flagged.
    void WakeEventThread();

    const platform::SerialPortHandle port;
    const uint32_t mask;  // the events this opening reports, fixed when it starts
    const uint64_t id;    // counts the openings of the port from 1
    std::atomic<bool> stop{false};
    // Set together with stop: ends the pauses taken on this opening.
    platform::Event closed{platform::Event::Reset::Manual};

    // Watchers are created once and then only woken from other threads.
    std::mutex watchMutex;
    std::unique_ptr<platform::SerialPortWatcher> watcher;
    std::unique_ptr<platform::SerialModemWatcher> modemWatcher;

    // Line-error counters at the last clearing; absent where the driver keeps none.
    std::mutex errorMutex;
    bool haveCounters = false;
    platform::SerialCounters errorBase;

    // Input bookkeeping, so that the event thread reports arrivals, not every wake-up of the
    // port: set when a read or a purge took input, and when a read left input behind.
    std::atomic<bool> inputTaken{false};
    std::atomic<bool> readLeftInput{false};
    uint32_t lastQueued = 0;  // event thread only
    std::atomic<bool> txPending{false};
    std::mutex modemEventMutex;
    std::deque<uint32_t> modemEvents;

    std::atomic<bool> finished{false};
    std::atomic<int> exitCode{0};
};

// The line-error flags for what the driver counted between two readings.
uint32_t ErrorFlagsBetween(const platform::SerialCounters& before,
                           const platform::SerialCounters& after);
