#pragma once
// The unit's transmit side: bytes queued with the earliest time they may leave, handed out
// when due. Paced at the line's speed (10 bits a byte, 8N1), so a long report takes as long as
// it would on a real line.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

class SimTransmitter {
public:
    SimTransmitter(uint32_t baud, bool pace);

    // Queues bytes to leave no earlier than notBeforeUs and at least gapUs after the bytes
    // queued before them.
    void Queue(std::string bytes, uint64_t notBeforeUs, uint64_t gapUs = 0);
    // The bytes whose time has come by nowUs, in order.
    std::string TakeDue(uint64_t nowUs);
    // When the next byte is due; empty when nothing is queued.
    std::optional<uint64_t> NextDueUs() const;
    // When everything queued will have left.
    uint64_t IdleAtUs(uint64_t nowUs) const;
    void Clear();

private:
    struct Chunk {
        std::string bytes;
        uint64_t notBeforeNs;
        uint64_t gapNs;
    };
    uint64_t StartNs(const Chunk& chunk) const;

    const bool m_pace;
    const uint64_t m_byteNs;
    std::deque<Chunk> m_chunks;
    uint64_t m_lineFreeNs = 0;  // when the last byte handed out has finished on the line
};
