// Random: the frozen sequence (the same game from the same seed on every standard library), the
// inclusive ranges without bias, and the unit-interval draws.
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine {
namespace {

constexpr uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

TEST(RandomTest, FirstOutputFollowsFromSplitmixSeeding) {
    // splitmix64 from seed 0 starts 0xe220a8397b1dcdaf, 0x6e789e6aa1b965f4, ...; xoshiro256**
    // answers rotl(s[1] * 5, 7) * 9 of that state before it steps.
    Random r(0);
    EXPECT_EQ(r.nextU64(), rotl(0x6e789e6aa1b965f4ULL * 5, 7) * 9);
}

TEST(RandomTest, FrozenSequences) {
    // Computed once from this implementation and frozen: a change here changes every seeded game.
    struct Case {
        uint64_t seed;
        std::vector<uint64_t> first;
    };
    const std::vector<Case> cases = {
        {0, {0x99ec5f36cb75f2b4ULL, 0xbf6e1f784956452aULL, 0x1a5f849d4933e6e0ULL, 0x6aa594f1262d2d2cULL}},
        {12345, {0xbe6a36374160d49bULL, 0x214aaa0637a688c6ULL, 0xf69d16de9954d388ULL, 0x0c60048c4e96e033ULL}},
    };
    for (const auto& c : cases) {
        Random r(c.seed);
        for (uint64_t expected : c.first)
            EXPECT_EQ(r.nextU64(), expected) << "seed " << c.seed;
    }

    Random dice(42);
    std::vector<int64_t> rolls;
    for (int i = 0; i < 12; ++i)
        rolls.push_back(dice.nextInt(1, 6));
    EXPECT_EQ(rolls, (std::vector<int64_t>{1, 3, 5, 6, 6, 5, 5, 6, 5, 4, 5, 2}));

    Random wide(1700000000);  // start-up seeds with the time in seconds and draws in 1..1241232
    EXPECT_EQ(wide.nextInt(1, 1241232), 905234);
    EXPECT_EQ(wide.nextInt(1, 1241232), 1237923);
    EXPECT_EQ(wide.nextInt(1, 1241232), 188419);

    Random d(42);
    EXPECT_EQ(d.nextDouble(), 0x1.5780b2e0c2ecp-4);
    EXPECT_EQ(d.nextDouble(), 0x1.84136619b444ep-2);
    Random f(42);
    EXPECT_EQ(f.nextFloat(), 0x1.5780bp-4f);
    EXPECT_EQ(f.nextFloat(), 0x1.841364p-2f);
}

TEST(RandomTest, SeedRestartsTheSequence) {
    Random a(7);
    const uint64_t first = a.nextU64();
    a.nextU64();
    a.setSeed(7);
    EXPECT_EQ(a.nextU64(), first);
    Random b(8);
    EXPECT_NE(b.nextU64(), first);
}

TEST(RandomTest, NextIntStaysInsideInclusiveBoundsAndReachesBoth) {
    struct Case {
        int64_t lo, hi;
        bool expectEnds;  // small ranges must hit both ends in the draws
    };
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const std::vector<Case> cases = {
        {1, 6, true},        {-3, 3, true},          {5, 5, true},           {0, 1, true},        {1, 8, true},
        {kMin, kMax, false}, {kMin, kMin + 2, true}, {kMax - 2, kMax, true}, {1, 1241232, false},
    };
    for (const auto& c : cases) {
        Random r(99);
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 5000; ++i) {
            const int64_t v = r.nextInt(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            sawLo |= v == c.lo;
            sawHi |= v == c.hi;
        }
        if (c.expectEnds) {
            EXPECT_TRUE(sawLo && sawHi) << c.lo << ".." << c.hi;
        }
    }
}

TEST(RandomTest, SwappedBoundsMeanTheSameRange) {
    Random a(5), b(5);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.nextInt(10, 1), b.nextInt(1, 10));
}

TEST(RandomTest, NextIntIsUniformOverBuckets) {
    // Chi-square over 6 faces, 5 degrees of freedom: 20.5 is the 0.1% tail; the seed is fixed.
    Random r(2024);
    constexpr int kDraws = 60000;
    int counts[6] = {};
    for (int i = 0; i < kDraws; ++i)
        ++counts[r.nextInt(1, 6) - 1];
    double chi2 = 0;
    for (int c : counts)
        chi2 += (c - kDraws / 6.0) * (c - kDraws / 6.0) / (kDraws / 6.0);
    EXPECT_LT(chi2, 20.5);
}

TEST(RandomTest, NoModuloBiasOnHugeRanges) {
    // With n = 3 * 2^62, "x mod n" would land below 2^62 half the time instead of a third.
    Random r(1);
    const uint64_t n = 3ULL << 62;
    int below = 0;
    constexpr int kDraws = 30000;
    for (int i = 0; i < kDraws; ++i)
        below += r.nextBelow(n) < (1ULL << 62);
    EXPECT_NEAR(below / double(kDraws), 1.0 / 3.0, 0.02);
    EXPECT_EQ(r.nextBelow(0), 0u);
    EXPECT_EQ(r.nextBelow(1), 0u);
}

TEST(RandomTest, UnitDrawsStayBelowOne) {
    Random r(3);
    double sum = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const double d = r.nextDouble();
        const float f = r.nextFloat();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        ASSERT_GE(f, 0.f);
        ASSERT_LT(f, 1.f);
        sum += d;
    }
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
    for (int i = 0; i < 1000; ++i) {
        const float f = r.nextFloat(-2.f, 3.f);
        ASSERT_GE(f, -2.f);
        ASSERT_LT(f, 3.f);
    }
}

// With seed 8280086 the first draw has all 24 float bits set, the largest unit value there is;
// 1 + 1 × that rounds to 2, which a half-open range must never give.
TEST(RandomTest, TheLargestDrawStaysBelowTheTopOfARange) {
    struct Case {
        float lo, hi;
    };
    const Case cases[] = {{1.f, 2.f}, {0.f, 1.f}, {-2.f, 3.f}, {100.f, 101.f}, {-1.f, 0.f}};
    for (const auto& c : cases) {
        Random probe(8280086);
        ASSERT_EQ(probe.nextU64() >> 40, 0xFFFFFFu) << "the seed no longer gives the largest draw";
        Random r(8280086);
        const float f = r.nextFloat(c.lo, c.hi);
        EXPECT_LT(f, c.hi) << c.lo << ".." << c.hi;
        EXPECT_GE(f, c.lo) << c.lo << ".." << c.hi;
        EXPECT_GT(f, c.hi - (c.hi - c.lo) * 1e-3f) << "still the top of the range";
    }
}

TEST(RandomTest, SharedSourceIsOneObject) {
    randomSource().setSeed(11);
    const uint64_t a = randomSource().nextU64();
    EXPECT_EQ(a, Random(11).nextU64());
    EXPECT_EQ(&randomSource(), &randomSource());
}

}  // namespace
}  // namespace engine
