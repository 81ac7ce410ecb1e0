#pragma once
// The adversary's random numbers.

#include <cstdint>

namespace adversary {

// A small, fixed generator, so that a seed draws the same scenario with every library.
class Draw {
public:
    explicit Draw(uint64_t seed) : m_state(seed) {}
    uint64_t Next();
    // A number in [low, high].
    uint32_t Range(uint32_t low, uint32_t high);
    bool Chance(uint32_t percent) { return Range(1, 100) <= percent; }

private:
    uint64_t m_state;
};

}  // namespace adversary
