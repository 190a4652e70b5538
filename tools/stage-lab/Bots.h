// Players for the simulator: a random one, a greedy one that tries every legal swap and keeps the
// one that brings the targets furthest, and a planner that looks a few turns ahead (the stand-in
// for a skilled player). None of them sees the board's coming refills: every swap they try is
// played on a copy whose random stream is reseeded, so their guesses draw other pieces than the
// game will.
#pragma once

#include "BoardSimulator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lab {

/// How far a position is toward its stage's targets: for each target row with an amount, the
/// share of it collected (capped at 1), with credit for what the board holds toward it (flowers
/// part grown, eggs part hatched, counts grown on target fruits); the mean over the rows, or 1 for
/// a stage already won.
double progress(const BoardSimulator& sim);

/// A player: picks one of the legal swaps of a position.
class Player {
public:
    virtual ~Player() = default;
    /// The player's name as the harness spells it ("random", "greedy", "planner").
    virtual std::string name() const = 0;
    /// One of `swaps` (never empty) for the position; `turn` counts from 1, `seed` is the game's.
    virtual BoardSwap choose(const BoardSimulator& position, const std::vector<BoardSwap>& swaps, int turn,
                             std::uint64_t seed) = 0;
};

/// A uniformly random legal swap.
class RandomPlayer final : public Player {
public:
    std::string name() const override { return "random"; }
    BoardSwap choose(const BoardSimulator& position, const std::vector<BoardSwap>& swaps, int turn,
                     std::uint64_t seed) override;
};

/// Tries every legal swap once on an imagined copy and keeps the one with the most progress
/// (ties: the earlier swap).
class GreedyPlayer final : public Player {
public:
    std::string name() const override { return "greedy"; }
    BoardSwap choose(const BoardSimulator& position, const std::vector<BoardSwap>& swaps, int turn,
                     std::uint64_t seed) override;

private:
    std::unique_ptr<BoardSimulator> m_scratch;
};

/// Looks ahead: the greedy player's best few swaps are each played out over several imagined
/// futures — the swap, then a few greedy turns — and the swap whose futures end furthest toward
/// the targets (a win counting most) is played.
class PlannerPlayer final : public Player {
public:
    struct Settings {
        int candidates = 4;  // the greedy player's best swaps looked at further
        int futures = 6;     // imagined futures per candidate
        int depth = 2;       // greedy turns after the candidate in each future
    };
    PlannerPlayer() = default;
    explicit PlannerPlayer(Settings settings) : m_settings(settings) {}
    std::string name() const override { return "planner"; }
    BoardSwap choose(const BoardSimulator& position, const std::vector<BoardSwap>& swaps, int turn,
                     std::uint64_t seed) override;

private:
    Settings m_settings;
    std::unique_ptr<BoardSimulator> m_scratch, m_future;
    std::vector<BoardSwap> m_swaps;
};

/// A player by its harness name; null for an unknown one.
std::unique_ptr<Player> makePlayer(const std::string& name);

}  // namespace lab
