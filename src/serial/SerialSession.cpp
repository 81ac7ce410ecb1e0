#include "serial/SerialSession.h"

std::optional<uint32_t> SerialSession::ClearLineErrors(platform::SerialDriver& driver,
                                                       uint32_t* inQueue) {
    // The queue is counted before the errors: the driver counts a bad byte's error before it
    // queues the byte, so every byte counted here has its error, if any, in the flags.
    if (inQueue != nullptr && !driver.InputCount(port, *inQueue)) return std::nullopt;
    if (!haveCounters) return 0;
    // Reading and moving the base in one step keeps two threads that clear at once from
    // putting an older reading back as the base, which would report an error twice.
    std::lock_guard lock(errorMutex);
    platform::SerialCounters now;
    if (!driver.Counters(port, now)) return 0;
    const uint32_t flags = ErrorFlagsBetween(errorBase, now);
    errorBase = now;
    return flags;
}

void SerialSession::WakeEventThread() {
    std::lock_guard lock(watchMutex);
    if (watcher) watcher->Wake();
}

uint32_t ErrorFlagsBetween(const platform::SerialCounters& before,
                           const platform::SerialCounters& after) {
    uint32_t flags = 0;
    if (after.frame != before.frame) flags |= CE_FRAME;
    if (after.overrun != before.overrun) flags |= CE_OVERRUN;
    if (after.parity != before.parity) flags |= CE_RXPARITY;
    if (after.brk != before.brk) flags |= CE_BREAK;
    if (after.bufferOverrun != before.bufferOverrun) flags |= CE_RXOVER;
    return flags;
}
