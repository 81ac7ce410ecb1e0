/*
 * Keeps a queue of byte chunks and works out, from the caller's clock, which bytes have left by a
 * given time. Times come in as microseconds but are kept in nanoseconds, and the moment the line
 * frees links each chunk to the one before.
 */
#include "sim/SimTransmitter.h"

#include <algorithm>

namespace {
constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
}  // namespace

// A baud of 0 counts as 1 to avoid dividing by zero.
SimTransmitter::SimTransmitter(uint32_t baud, bool pace)
    : m_pace(pace), m_byteNs(kBitsPerByte * 1000000000ull / std::max<uint32_t>(baud, 1)) {}

void SimTransmitter::Queue(std::string bytes, uint64_t notBeforeUs, uint64_t gapUs) {
    if (bytes.empty()) return;
    m_chunks.push_back({std::move(bytes), notBeforeUs * kNsPerUs, gapUs * kNsPerUs});
}

uint64_t SimTransmitter::StartNs(const Chunk& chunk) const {
    return std::max(chunk.notBeforeNs, m_lineFreeNs + chunk.gapNs);
}

std::string SimTransmitter::TakeDue(uint64_t nowUs) {
    const uint64_t nowNs = nowUs * kNsPerUs;
    std::string due;
    while (!m_chunks.empty()) {
        Chunk& chunk = m_chunks.front();
        const uint64_t startNs = StartNs(chunk);
        if (startNs > nowNs) break;
        size_t count = chunk.bytes.size();
        // The first byte is due at the start itself, hence the + 1: at 9600 baud a byte takes
        // 1041666 ns, so 3 ms after the start 3 bytes are due.
        if (m_pace) count = std::min<uint64_t>(count, (nowNs - startNs) / m_byteNs + 1);
        due.append(chunk.bytes, 0, count);
        // Counted from the start, not from now, so late polling does not slow the stream.
        m_lineFreeNs = startNs + (m_pace ? count * m_byteNs : 0);
        if (count < chunk.bytes.size()) {
            // The rest follows straight behind, byte by byte as the line frees.
            chunk.bytes.erase(0, count);
            chunk.notBeforeNs = 0;
            chunk.gapNs = 0;
            break;
        }
        m_chunks.pop_front();
    }
    return due;
}

std::optional<uint64_t> SimTransmitter::NextDueUs() const {
    if (m_chunks.empty()) return std::nullopt;
    // Rounded up, so that TakeDue at this microsecond does find the byte due.
    return (StartNs(m_chunks.front()) + kNsPerUs - 1) / kNsPerUs;
}

uint64_t SimTransmitter::IdleAtUs(uint64_t nowUs) const {
    uint64_t endNs = std::max(m_lineFreeNs, nowUs * kNsPerUs);
    for (const Chunk& chunk : m_chunks) {
        endNs = std::max(chunk.notBeforeNs, endNs + chunk.gapNs);
        if (m_pace) endNs += chunk.bytes.size() * m_byteNs;
    }
    return (endNs + kNsPerUs - 1) / kNsPerUs;
}

void SimTransmitter::Clear() {
    m_chunks.clear();
}
