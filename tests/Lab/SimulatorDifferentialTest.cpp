// The simulator against the game's real turn driver: every stage of the table, several seeds,
// random legal swaps, both ways side by side; after every turn the board (each cell's value,
// status, count, ice and stage), the tallies, the moves left and the end must be equal.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BoardSimulator.h"
#include "DriverGame.h"
#include "LogCapture.h"
#include "StageTable.h"

namespace {

struct Snapshot {
    std::vector<int> values, status, counts, anim;
    std::vector<bool> ice;
    std::map<int, int> tallies;
    int movesLeft = 0;
    std::string end;

    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const BoardModel& board, const std::string& end) {
    Snapshot s;
    for (int c = 1; c <= 64; ++c) {
        const BoardCell& cell = board.cb_cgArray[c];
        s.values.push_back(cell.isBlock() ? Constants::TERRAIN_BLOCK : cell.item->getValue());
        s.status.push_back(cell.item->getGoodsMoveStatus());
        s.counts.push_back(cell.item->getGoodsCount());
        s.anim.push_back(cell.item->getGoodsAnimStatus());
        s.ice.push_back(cell.isIced());
    }
    for (const auto& [type, row] : board.cb_HadGetItemTargets)
        s.tallies[type] = row.amount;
    s.movesLeft = board.cb_remainNumberOfTurns;
    s.end = end;
    return s;
}

std::string driverEnd(DriverGame& g) {
    if (g.won()) return "won";
    if (g.lost()) return "lost";
    return g.board().cb_isEnterHeroMode ? "hero" : "playing";
}

std::string simEnd(const BoardSimulator& s) {
    if (s.isOver()) return s.outcome() == SimOutcome::Won ? "won" : "lost";
    return s.heroMode() ? "hero" : "playing";
}

std::string describeDifference(const Snapshot& real, const Snapshot& sim) {
    std::ostringstream out;
    auto cells = [&](const char* what, const auto& a, const auto& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) out << " " << what << "@" << i + 1 << ": driver " << a[i] << ", simulator " << b[i] << ";";
    };
    cells("value", real.values, sim.values);
    cells("status", real.status, sim.status);
    cells("count", real.counts, sim.counts);
    cells("stage", real.anim, sim.anim);
    cells("ice", real.ice, sim.ice);
    for (const auto& [type, n] : real.tallies)
        if (sim.tallies.count(type) == 0 || sim.tallies.at(type) != n)
            out << " tally " << type << ": driver " << n << ", simulator "
                << (sim.tallies.count(type) ? sim.tallies.at(type) : -1) << ";";
    if (real.movesLeft != sim.movesLeft) out << " moves left " << real.movesLeft << " vs " << sim.movesLeft << ";";
    if (real.end != sim.end) out << " end " << real.end << " vs " << sim.end << ";";
    return out.str();
}

const StageTable& table() {
    static StageTable t = [] {
        StageTable loaded;
        loaded.loadDefault();
        return loaded;
    }();
    return t;
}

constexpr int kShards = 8;
constexpr int kSeeds[] = {1, 2};
constexpr int kMaxTurns = 40;

class SimulatorDifferential : public ::testing::TestWithParam<int> {};

TEST_P(SimulatorDifferential, EveryTurnLeavesTheSameBoardTalliesMovesAndEnd) {
    ASSERT_EQ(table().getStageTotalCount(), 160);
    test_support::LogCapture quiet;  // the stage layer's asset lines are not under test here
    for (int id = 1 + GetParam(); id <= 160; id += kShards) {
        const StageRecord stage = *table().stageInfoForId(id);
        for (int seed : kSeeds) {
            SCOPED_TRACE("stage " + std::to_string(id) + " seed " + std::to_string(seed));
            DriverGame real(stage, static_cast<std::uint64_t>(seed));
            BoardSimulator sim(stage, static_cast<std::uint64_t>(seed));
            PcgBoardRandom picks(static_cast<std::uint64_t>(seed * 1000 + id));
            ASSERT_TRUE(real.idle());
            sim.idle();
            ASSERT_EQ(snapshotOf(real.board(), driverEnd(real)), snapshotOf(sim.board(), simEnd(sim)))
                << "start:" << describeDifference(snapshotOf(real.board(), driverEnd(real)), snapshotOf(sim.board(), simEnd(sim)));
            std::vector<BoardSwap> swaps, simSwaps;
            for (int turn = 1; turn <= kMaxTurns && !real.settled(); ++turn) {
                real.board().legalSwaps(swaps);
                sim.legalSwaps(simSwaps);
                ASSERT_EQ(swaps, simSwaps) << "turn " << turn;
                if (swaps.empty()) break;
                const BoardSwap pick = swaps[static_cast<std::size_t>(picks.nextInt(0, static_cast<int>(swaps.size()) - 1))];
                ASSERT_TRUE(real.playSwap(pick.a, pick.b)) << "turn " << turn << ": the driver never came to rest";
                ASSERT_TRUE(sim.playSwap(pick.a, pick.b)) << "turn " << turn;
                ASSERT_TRUE(real.idle());
                sim.idle();
                const Snapshot a = snapshotOf(real.board(), driverEnd(real));
                const Snapshot b = snapshotOf(sim.board(), simEnd(sim));
                ASSERT_EQ(a, b) << "turn " << turn << " (swap " << pick.a << " " << pick.b << "):" << describeDifference(a, b);
            }
            EXPECT_EQ(real.settled(), sim.isOver());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StagesByShard, SimulatorDifferential, ::testing::Range(0, kShards));

}  // namespace
