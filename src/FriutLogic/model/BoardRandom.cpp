/*
 * Steps a 64-bit state, scrambles the old state into 32 bits and maps that onto a range, so equal
 * seeds and equal calls replay equal numbers.
 */
#include "BoardRandom.h"

PcgBoardRandom::PcgBoardRandom(std::uint64_t s) { seed(s); }

void PcgBoardRandom::seed(std::uint64_t s) {
    m_state = 0;
    m_inc = (0xda3e39cb94b95bdbULL << 1u) | 1u;
    nextU32();
    m_state += s;
    nextU32();
}

std::uint32_t PcgBoardRandom::nextU32() {
    std::uint64_t old = m_state;
    m_state = old * 6364136223846793005ULL + m_inc;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a left shift of 32, undefined when rot is 0, into 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int PcgBoardRandom::nextInt(int lo, int hi) {
    // Returns without drawing, so the sequence does not advance.
    if (hi <= lo) return lo;
    // Rejection keeps every value equally likely (no modulo bias).
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    if (span > 0xffffffffULL) return lo + static_cast<int>(nextU32());
    const auto range = static_cast<std::uint32_t>(span);
    // This is 2^32 mod range: for range 6 it is 4, so outputs 0 to 3 are redrawn.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
    for (;;) {
        std::uint32_t r = nextU32();
        if (r >= threshold) return static_cast<int>(static_cast<std::int64_t>(lo) + r % range);
    }
}
