// The simulator against the game's real turn driver: every stage of the table, several seeds,
// random legal swaps, both ways side by side; after every turn the board (each cell's value,
// status, count, ice and stage), the tallies, the moves left and the end must be equal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DifferentialSupport.h"
#include "LogCapture.h"

namespace {

using namespace differential;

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
