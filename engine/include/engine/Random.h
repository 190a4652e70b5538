// One seedable random source with its own range mapping, so a seed gives the same game on every
// standard library (bots, replays, tests). Generator: xoshiro256** (Blackman & Vigna), its state
// filled from the seed by splitmix64.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 0) { setSeed(seed); }
    /// Restarts the sequence from `seed`.
    void setSeed(uint64_t seed);
    /// The next raw 64 bits.
    uint64_t nextU64();
    /// The upper 32 bits of the next draw.
    uint32_t nextU32() { return static_cast<uint32_t>(nextU64() >> 32); }
    /// Uniform in [0, n) without modulo bias (Lemire's multiply-and-reject); 0 when n is 0.
    uint64_t nextBelow(uint64_t n);
    /// Uniform in [lo, hi], both ends included; bounds given the wrong way round are swapped.
    int64_t nextInt(int64_t lo, int64_t hi);
    /// Uniform in [0, 1) from 53 random bits.
    double nextDouble();
    /// Uniform in [lo, hi) (hi itself never comes, also where rounding would give it).
    double nextDouble(double lo, double hi);
    /// Uniform in [0, 1) from 24 random bits.
    float nextFloat();
    /// Uniform in [lo, hi) (hi itself never comes, also where rounding would give it).
    float nextFloat(float lo, float hi);
    /// True with probability p.
    bool nextBool(double p = 0.5) { return nextDouble() < p; }

private:
    std::array<uint64_t, 4> m_s{};
};

/// The game's one random source (seeded with 0 until someone seeds it).
Random& randomSource();

}  // namespace engine
