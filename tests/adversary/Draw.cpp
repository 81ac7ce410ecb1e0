/*
 * Steps a 64-bit state and mixes it, so equal seeds give equal sequences.
 */
#include "adversary/Draw.h"

namespace adversary {

uint64_t Draw::Next() {
    // splitmix64
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t Draw::Range(uint32_t low, uint32_t high) {
    // In 64 bits the full range 0 to 0xFFFFFFFF divides by 2^32; in 32 bits that would wrap to 0.
    return low + static_cast<uint32_t>(Next() % (static_cast<uint64_t>(high) - low + 1));
}

}  // namespace adversary
