// The board's source of random numbers. The model never reaches for a global generator: whoever
// builds a board hands one in, so bots, tools and tests replay a board exactly.
#pragma once

#include <cstdint>

/// Whole numbers for the board's draws.
class BoardRandom {
public:
    virtual ~BoardRandom() = default;
    /// A uniform whole number from lo to hi, both included (lo <= hi).
    virtual int nextInt(int lo, int hi) = 0;
};

/// A small seeded generator (PCG32) with our own range mapping, so a seed gives the same board on
/// every compiler and standard library.
class PcgBoardRandom final : public BoardRandom {
public:
    /// Starts the sequence of `seed`.
    explicit PcgBoardRandom(std::uint64_t seed = 0x853c49e6748fea9bULL);
    /// Restarts the sequence of `seed`.
    void seed(std::uint64_t seed);
    /// The next raw 32-bit output.
    std::uint32_t nextU32();
    int nextInt(int lo, int hi) override;

private:
    std::uint64_t m_state = 0;
    std::uint64_t m_inc = 0;
};
