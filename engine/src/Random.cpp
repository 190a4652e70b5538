#include "engine/Random.h"

#include <cmath>

namespace engine {

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::setSeed(uint64_t seed) {
    // splitmix64 never yields four zero words in a row, so the state is never all zero.
    for (auto& w : m_s)
        w = splitmix64(seed);
}

uint64_t Random::nextU64() {
    const uint64_t result = rotl(m_s[1] * 5, 7) * 9;
    const uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = rotl(m_s[3], 45);
    return result;
}

uint64_t Random::nextBelow(uint64_t n) {
    if (n == 0) return 0;
    // Lemire: the high word of x * n is uniform in [0, n) once the few low words below
    // 2^64 mod n are rejected.
    unsigned __int128 m = static_cast<unsigned __int128>(nextU64()) * n;
    uint64_t low = static_cast<uint64_t>(m);
    if (low < n) {
        const uint64_t threshold = (0 - n) % n;
        while (low < threshold) {
            m = static_cast<unsigned __int128>(nextU64()) * n;
            low = static_cast<uint64_t>(m);
        }
    }
    return static_cast<uint64_t>(m >> 64);
}

int64_t Random::nextInt(int64_t lo, int64_t hi) {
    if (lo > hi) {
        const int64_t t = lo;
        lo = hi;
        hi = t;
    }
    // Work in unsigned arithmetic: hi - lo may not fit an int64_t.
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
    const uint64_t offset = span == UINT64_MAX ? nextU64() : nextBelow(span + 1);
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
}

double Random::nextDouble() { return static_cast<double>(nextU64() >> 11) * 0x1.0p-53; }

float Random::nextFloat() { return static_cast<float>(nextU64() >> 40) * 0x1.0p-24f; }

// lo + (hi - lo) * u rounds to hi for the largest u in many ranges ([1, 2) among them): the range
// is half-open, so such a draw becomes the last value below hi.
double Random::nextDouble(double lo, double hi) {
    const double v = lo + (hi - lo) * nextDouble();
    return hi > lo && v >= hi ? std::nextafter(hi, lo) : v;
}

float Random::nextFloat(float lo, float hi) {
    const float v = lo + (hi - lo) * nextFloat();
    return hi > lo && v >= hi ? std::nextafter(hi, lo) : v;
}

Random& randomSource() {
    static Random r(0);
    return r;
}

}  // namespace engine
