/*
 * Blocks a fixed set of signals and takes them one at a time with sigwait, so their handling runs
 * as ordinary code.
 */
#include "platform/posix/SimSignalWaiter.h"

#include <pthread.h>
#include <signal.h>

namespace {

sigset_t HandledSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

SimSignalWaiter::SimSignalWaiter() {
    const sigset_t signals = HandledSignals();
    // Without the block, a signal's default action would end the process before sigwait could take
    // it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

SimSignalWaiter::Signal SimSignalWaiter::Wait() {
    const sigset_t signals = HandledSignals();
    for (;;) {
        int number = 0;
        if (sigwait(&signals, &number) != 0) continue;
        if (number == SIGUSR1) return Signal::PowerCycle;
        return Signal::Stop;
    }
}
