// The props on the simulator against the props of the real stage flows (StagePropActions through
// DriverGame): every stage of the table, random legal swaps with a random prop between them (an aim
// drawn among the cells the prop's mode takes), both ways side by side; after every step the board,
// the tallies, the moves left and the end must be equal. Props are data of the board model, so the
// two must never part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardProps.h"
#include "DifferentialSupport.h"
#include "LogCapture.h"

namespace {

using namespace differential;

constexpr int kShards = 8;
constexpr int kSeeds[] = {3};
constexpr int kMaxSteps = 24;
constexpr int kProps[] = {Constants::PropsNameEradicate, Constants::PropsNameClearRow, Constants::PropsNameFruitAddition,
                          Constants::PropsNameClearMagic, Constants::PropsNameCleanFruit, Constants::PropsNameEvoluation};

bool aims(int type) {
    return type == Constants::PropsNameEradicate || type == Constants::PropsNameClearRow ||
           type == Constants::PropsNameClearMagic;
}

class PropDifferential : public ::testing::TestWithParam<int> {};

TEST_P(PropDifferential, EveryPropLeavesTheSameBoardAsTheStageFlows) {
    test_support::LogCapture quiet;  // the stage layer's asset lines are not under test here
    int propsUsed = 0;
    for (int id = 1 + GetParam(); id <= 160; id += kShards) {
        const StageRecord stage = *table().stageInfoForId(id);
        for (int seed : kSeeds) {
            SCOPED_TRACE("stage " + std::to_string(id) + " seed " + std::to_string(seed));
            DriverGame real(stage, static_cast<std::uint64_t>(seed));
            BoardSimulator sim(stage, static_cast<std::uint64_t>(seed));
            PcgBoardRandom picks(static_cast<std::uint64_t>(seed * 1000 + id));
            ASSERT_TRUE(real.idle());
            sim.idle();
            std::vector<BoardSwap> swaps;
            for (int step = 1; step <= kMaxSteps && !real.settled(); ++step) {
                std::string what;
                if (step % 2 == 1) {
                    const int type = kProps[picks.nextInt(0, 5)];
                    int cell = 0;
                    if (aims(type)) {
                        std::vector<int> cells;
                        for (int c = 1; c <= 64; ++c)
                            if (BoardProps::acceptsTap(sim.board(), BoardProps::boardModeOf(type), c)) cells.push_back(c);
                        if (cells.empty()) continue;
                        cell = cells[static_cast<std::size_t>(picks.nextInt(0, static_cast<int>(cells.size()) - 1))];
                    }
                    what = "prop " + std::to_string(type) + " at " + std::to_string(cell);
                    const DriverGame::PropPlay play = real.playProp(type, cell, true);
                    ASSERT_TRUE(play.aimed) << what;
                    ASSERT_TRUE(play.rested) << what << ": the driver never came to rest";
                    EXPECT_EQ(play.used, sim.playProp(type, cell).has_value()) << what;
                    propsUsed += play.used;
                } else {
                    real.board().legalSwaps(swaps);
                    if (swaps.empty()) break;
                    const BoardSwap pick = swaps[static_cast<std::size_t>(picks.nextInt(0, static_cast<int>(swaps.size()) - 1))];
                    what = "swap " + std::to_string(pick.a) + " " + std::to_string(pick.b);
                    ASSERT_TRUE(real.playSwap(pick.a, pick.b)) << what << ": the driver never came to rest";
                    ASSERT_TRUE(sim.playSwap(pick.a, pick.b)) << what;
                }
                ASSERT_TRUE(real.idle());
                sim.idle();
                const Snapshot a = snapshotOf(real.board(), driverEnd(real));
                const Snapshot b = snapshotOf(sim.board(), simEnd(sim));
                ASSERT_EQ(a, b) << "step " << step << " (" << what << "):" << describeDifference(a, b);
            }
            EXPECT_EQ(real.settled(), sim.isOver());
        }
    }
    EXPECT_GT(propsUsed, 10) << "the props must have acted, not just been refused";
}

INSTANTIATE_TEST_SUITE_P(StagesByShard, PropDifferential, ::testing::Range(0, kShards));

}  // namespace
