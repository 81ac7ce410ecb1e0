#pragma once
// Ctrl-C (SIGINT) and SIGTERM for a program that must end its work in an orderly way: the
// handler only raises a flag and writes to a pipe, and the main thread waits on that pipe
// between its checks. One instance per process; the previous handlers come back when it goes.

#include <cstdint>

class InterruptSignal {
public:
    InterruptSignal();
    ~InterruptSignal();
    InterruptSignal(const InterruptSignal&) = delete;
    InterruptSignal& operator=(const InterruptSignal&) = delete;

    // True once either signal has arrived.
    bool Raised() const;
    // Waits at most ms for a signal; returns Raised().
    bool WaitMs(uint32_t ms) const;
};
