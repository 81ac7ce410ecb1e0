#pragma once
// The simulator program's signals, taken synchronously: SIGUSR1 power-cycles the unit, SIGINT
// and SIGTERM end the program. Construct it before any thread starts, so every thread inherits
// the blocked mask and the signals reach only Wait.

class SimSignalWaiter {
public:
    enum class Signal { PowerCycle, Stop };

    SimSignalWaiter();
    // Blocks until one of the signals arrives.
    Signal Wait();
};
