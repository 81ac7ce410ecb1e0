#include "serial/SerialSession.h"

std::optional<uint32_t> SerialSession::ClearLineErrors(platform::SerialDriver& driver,
                                                       uint32_t* inQueue) {
    uint32_t flags = 0;
    platform::SerialCounters now;
    if (haveCounters && driver.Counters(port, now)) {
        std::lock_guard lock(errorMutex);
        flags = ErrorFlagsBetween(errorBase, now);
        errorBase = now;
    }
    if (inQueue != nullptr && !driver.InputCount(port, *inQueue)) return std::nullopt;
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
