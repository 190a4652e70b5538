/*
 * Rates positions by how far they are toward their targets and picks swaps on that rating. The
 * greedy and planner players copy the real position into a simulator they own, reseed the copy,
 * play a swap there and read progress, which counts half-finished pieces on the board through
 * boardCredit. The planner uses the same greedy scoring twice, first to shortlist swaps and then
 * to play on inside each imagined future. Every guess is seeded by mix from the game's seed, the
 * turn and a salt, so it can be repeated.
 */
#include "Bots.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace lab {

namespace {

// One 64-bit mix of several numbers (splitmix64 steps): the seeds of a bot's guesses.
std::uint64_t mix(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0) {
    std::uint64_t x = a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL) ^ (c * 0xD6E8FEB86659FD93ULL);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// What the board holds toward one target row, in units.
double boardCredit(const BoardModel& b, int type) {
    double credit = 0;
    for (int c = 1; c <= 64; ++c) {
        const BoardCell& cell = b.cb_cgArray[c];
        // Blocks are skipped before item is dereferenced; the code below relies on every other
        // cell holding a piece.
        if (cell.isBlock()) continue;
        const CustomGoodsSprite& p = *cell.item;
        if (p.getGoodsMoveStatus() == CLEAR_STATUS) continue;
        const int v = p.getValue();
        // Credit is the part of a unit a piece is already worth. A piece of types 1 to 6 with a
        // count of 3 gives 0.5 * 2 = 1.0, and each egg stage is worth a third of the one after it:
        // 1/27, 1/9, 1/3.
        if (type >= 1 && type <= 6) {
            if (v == type && !cell.isIced() && p.getGoodsCount() > 1) credit += 0.5 * (p.getGoodsCount() - 1);
        } else if (type == Constants::GOODSTYPE_FLOWERS && v == Constants::GOODSTYPE_FLOWERS) {
            const int stage = p.getGoodsAnimStatus();
            credit += stage == SEMI_BUD_STATUS ? 1.0 / 3 : stage == BLOOM_STATUS ? 2.0 / 3 : 0.0;
        } else if (type == Constants::chicken) {
            if (v == Constants::chickenBrokenEgg) credit += 1.0 / 3;
            if (v == Constants::chickenEgg) credit += 1.0 / 9;
        } else if (type == Constants::dinosaur) {
            if (v == Constants::dinosaurBrokenEgg) credit += 1.0 / 3;
            if (v == Constants::dinosaurEgg) credit += 1.0 / 9;
            if (v == Constants::dinosaurGrassEgg) credit += 1.0 / 27;
        }
    }
    return credit;
}

// Greedy's score of one swap played on `scratch` (a copy of the position): the progress after it,
// a hair more for each pass; nothing happening scores lowest.
double scoreSwap(BoardSimulator& scratch, const BoardSwap& s) {
    const std::optional<SimTurn> turn = scratch.playSwap(s.a, s.b);
    // A swap that did nothing gets -1, below any real progress; PlannerPlayer relies on the sign
    // to end its shortlist.
    if (!turn || (turn->passes == 0 && !turn->charged)) return -1;
    // The bonus is small enough to act mainly as a tie-break: three passes add 0.0003, while one
    // unit of a 50-unit row in a two-row stage adds 0.01.
    return progress(scratch) + 1e-4 * turn->passes;
}

}  // namespace

double progress(const BoardSimulator& sim) {
    // Moves left lift a win above the cap of 1 that holds for unfinished positions: with five left
    // it scores 1.05, so an earlier win beats a later one.
    if (sim.outcome() == SimOutcome::Won) return 1.0 + 0.01 * sim.movesLeft();
    const BoardModel& b = sim.board();
    const StageLevel& level = sim.stage().level;
    if (level.gameMode == Constants::FarmBossMode) {
        // Rows are pooled in this mode, so a surplus in one can make up for another, and board
        // credit counts half. With 40 needed, 10 collected and 4 of credit the result is (10 + 2)
        // / 40 = 0.3.
        double need = 0, got = 0, credit = 0;
        for (const ItemTarget& t : level.itemTargets) {
            if (t.amount == 0) continue;
            need += t.amount;
            got += sim.collected(t.type);
            credit += boardCredit(b, t.type);
        }
        return need > 0 ? std::min(1.0, (got + 0.5 * credit) / need) : 1.0;
    }
    // Here each row weighs the same whatever its amount. Targets of 10 and 20 with 10 and 5
    // collected, and a credit of 1 toward the second, give (1 + 6/20) / 2 = 0.65.
    double sum = 0;
    int rows = 0;
    for (const ItemTarget& t : level.itemTargets) {
        if (t.amount == 0) continue;
        ++rows;
        const double got = std::min<double>(sim.collected(t.type), t.amount);
        const double credit = got < t.amount ? boardCredit(b, t.type) : 0.0;
        sum += std::min(1.0, (got + credit) / t.amount);
    }
    return rows ? sum / rows : 1.0;
}

BoardSwap RandomPlayer::choose(const BoardSimulator&, const std::vector<BoardSwap>& swaps, int turn,
                               std::uint64_t seed) {
    // The last argument is a salt that keeps the players' guesses apart: 1 here, 2 for greedy, 3
    // and the ranges from 100 and 1000 for the planner. An empty list would make this a modulo by
    // zero.
    return swaps[static_cast<std::size_t>(mix(seed, static_cast<std::uint64_t>(turn), 1) % swaps.size())];
}

BoardSwap GreedyPlayer::choose(const BoardSimulator& position, const std::vector<BoardSwap>& swaps, int turn,
                               std::uint64_t seed) {
    // Allocated on the first turn and overwritten before each use, so nothing carries over from
    // one swap or turn to the next.
    if (!m_scratch) m_scratch = std::make_unique<BoardSimulator>(position);
    // One guess of the refills for every swap of the turn, so the swaps compare on equal terms.
    const std::uint64_t guess = mix(seed, static_cast<std::uint64_t>(turn), 2);
    double best = -std::numeric_limits<double>::infinity();
    BoardSwap pick = swaps.front();
    for (const BoardSwap& s : swaps) {
        *m_scratch = position;
        // Reseeding has to follow the copy, or the assignment would replace the guess.
        m_scratch->reseed(guess);
        const double score = scoreSwap(*m_scratch, s);
        if (score > best) {
            best = score;
            pick = s;
        }
    }
    return pick;
}

// Shortlists by greedy score, then averages the progress at the end of each candidate's futures.
// The work grows with the product of the settings: 4 candidates, 6 futures and depth 2 mean up to
// 48 inner greedy turns, each trying every legal swap on a fresh copy.
BoardSwap PlannerPlayer::choose(const BoardSimulator& position, const std::vector<BoardSwap>& swaps, int turn,
                                std::uint64_t seed) {
    if (!m_scratch) {
        m_scratch = std::make_unique<BoardSimulator>(position);
        m_future = std::make_unique<BoardSimulator>(position);
    }
    // The greedy score of every swap picks the few worth a closer look.
    const std::uint64_t guess = mix(seed, static_cast<std::uint64_t>(turn), 3);
    std::vector<std::pair<double, std::size_t>> ranked;
    ranked.reserve(swaps.size());
    for (std::size_t i = 0; i < swaps.size(); ++i) {
        *m_scratch = position;
        m_scratch->reseed(guess);
        ranked.emplace_back(scoreSwap(*m_scratch, swaps[i]), i);
    }
    // Only the score is compared, and the stable sort leaves equal scores in the order of swaps.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    const std::size_t looked = std::min<std::size_t>(static_cast<std::size_t>(m_settings.candidates), ranked.size());
    if (looked <= 1) return swaps[ranked.front().second];

    double best = -std::numeric_limits<double>::infinity();
    BoardSwap pick = swaps[ranked.front().second];
    for (std::size_t k = 0; k < looked; ++k) {
        // The list is sorted downwards, so all later candidates did nothing either. If the very
        // first is negative, pick stays at that swap.
        if (ranked[k].first < 0) break;
        const BoardSwap candidate = swaps[ranked[k].second];
        double total = 0;
        for (int f = 0; f < m_settings.futures; ++f) {
            // The same imagined futures for every candidate.
            BoardSimulator& future = *m_future;
            future = position;
            future.reseed(mix(seed, static_cast<std::uint64_t>(turn), 100 + static_cast<std::uint64_t>(f)));
            future.playSwap(candidate.a, candidate.b);
            for (int d = 0; d < m_settings.depth && !future.isOver() && future.outcome() != SimOutcome::Won; ++d) {
                future.idle();
                future.legalSwaps(m_swaps);
                if (m_swaps.empty()) break;
                // A greedy step inside the future, guessing with the future's own stream.
                const std::uint64_t inner = mix(seed, static_cast<std::uint64_t>(turn), 1000 + 10 * f + d);
                double bestInner = -std::numeric_limits<double>::infinity();
                BoardSwap step = m_swaps.front();
                for (const BoardSwap& s : m_swaps) {
                    *m_scratch = future;
                    m_scratch->reseed(inner);
                    const double score = scoreSwap(*m_scratch, s);
                    if (score > bestInner) {
                        bestInner = score;
                        step = s;
                    }
                }
                // The chosen step is played on the future's own stream, so it may draw other
                // pieces than the guess that picked it.
                future.playSwap(step.a, step.b);
            }
            total += progress(future);
        }
        // A won future counts more than 1 here: three wins at 1.05 and three ends at 0.8 average
        // 0.925. The division needs at least one future.
        const double mean = total / m_settings.futures;
        if (mean > best) {
            best = mean;
            pick = candidate;
        }
    }
    return pick;
}

std::unique_ptr<Player> makePlayer(const std::string& name) {
    if (name == "random") return std::make_unique<RandomPlayer>();
    if (name == "greedy") return std::make_unique<GreedyPlayer>();
    if (name == "planner" || name == "strong") return std::make_unique<PlannerPlayer>();
    // "planner:K,F,D": K candidates, F futures, depth D (for trying settings out).
    if (name.rfind("planner:", 0) == 0) {
        PlannerPlayer::Settings s;
        if (std::sscanf(name.c_str() + 8, "%d,%d,%d", &s.candidates, &s.futures, &s.depth) != 3) return nullptr;
        // Depth 0 is allowed and rates each future right after the candidate swap.
        if (s.candidates < 1 || s.futures < 1 || s.depth < 0 || s.candidates > 32 || s.futures > 64 || s.depth > 8)
            return nullptr;
        return std::make_unique<PlannerPlayer>(s);
    }
    return nullptr;
}

}  // namespace lab
