/*
 * Drains the line on a thread that runs from construction until the destructor stops and joins it.
 */
#include "figures/SilentUnit.h"

#include <unistd.h>

SilentUnit::SilentUnit() : m_line(OpenSimPty(m_error)) {
    if (!m_line) return;
    m_reader = std::thread([this] {
        m_readerTid = gettid();
        char buffer[4096];
        while (!m_stop) {
            const SimLine::Ready ready = m_line->Wait(-1, false);
            if (ready.failed) return;
            while (ready.readable && m_line->Read(buffer, sizeof buffer) > 0) {
            }
        }
    });
}

SilentUnit::~SilentUnit() {
    if (!m_line) return;
    // Set before Wake, so the reader finds it true once Wait returns.
    m_stop = true;
    m_line->Wake();
    m_reader.join();
}
