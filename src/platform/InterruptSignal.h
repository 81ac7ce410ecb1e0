#pragma once
// Ctrl-C (SIGINT) and SIGTERM for a program that must end its work in an orderly way: the
// handler only raises a flag and writes to a pipe; a watcher thread sleeps on that pipe and
// tells the program, so that its waits need no clock to notice. One instance per process; the
// previous handlers come back when it goes.

#include <functional>
#include <thread>

class InterruptSignal {
public:
    InterruptSignal();
    ~InterruptSignal();
    InterruptSignal(const InterruptSignal&) = delete;
    InterruptSignal& operator=(const InterruptSignal&) = delete;

    // True once either signal has arrived.
    bool Raised() const;
    // Calls onRaised on a thread of its own each time a signal arrives (after Raised() turned
    // true), until StopCalling or until this object goes. Call once.
    void CallOnRaise(std::function<void()> onRaised);
    // Ends the calls: once this returns onRaised runs no more. Idempotent.
    void StopCalling();

private:
    void Watch(const std::function<void()>& onRaised) const;

    int m_stopPipe[2] = {-1, -1};  // ends the watcher
    std::thread m_watcher;
};
