/*
 * Waits on the shared line for the serving loop; host presence stays in m_view, not Ready.
 */
#include "sim/MemorySimLine.h"

SimLine::Ready MemorySimLine::Wait(int timeoutMs, bool wantWrite) {
    const MemoryLine::UnitReady got = m_line->UnitWait(m_view, timeoutMs, wantWrite);
    Ready ready;
    ready.readable = got.readable;
    ready.writable = got.writable;
    ready.hostReturned = got.hostReturned;
    return ready;
}
