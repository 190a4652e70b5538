// Guards around the match resolution and the refill draw: empty cells are no fruit, colour bombs
// and the pig's cell never evolve as eggs, and a refill draw that keeps hitting full rows ends.
#include "BoardTestSupport.h"

#include "EliminateLogic.h"
#include "FriuteEliminate.h"

using namespace boardtest;

namespace {

const std::string E = ". . . . . . . .";

// Passes the found flag straight back and keeps a copy of the last lists it was handed. The
// pointer can be null, so it is tested first and the earlier copy then stays.
class SilentHost final : public EliminateHost {
public:
    int getBonusCount() override { return 0; }
    void addFruitNum(const std::map<int, int>&) override {}
    bool DropCallbackFunctionByEliminate(bool found, const EliminateLists* lists) override {
        if (lists) last = *lists;
        return found;
    }
    void initTimeLine() override {}
    EliminateLists last;
};

struct Resolution {
    // The board is initialised first and its cells are then replaced by the test's rows, so the
    // logic is bound to the final cells. Value 2 is the stage's target. `logic` is declared last
    // and is therefore destroyed before the host and board it was given.
    explicit Resolution(const std::vector<std::string>& rows) : board(random) {
        board.initData(BoardInitArgs{}, makeStage(50, {}, {SpawnableItem{1, 1, 0, 0}}, {{10, 2}}));
        board.cb_cgArray = makeCells(rows);
        logic.setHost(&host);
        logic.init(board);
    }
    FixedRandom random;
    BoardModel board;
    SilentHost host;
    EliminateLogic logic;
};

TEST(ResolutionGuards, AnEmptyCellIsNoFruitWhateverItsRecordHolds) {
    Resolution r({"2 - 2 . . . . .", E, E, E, E, E, E, E});
    // The status says removed while the value still names a target fruit. Checks that look only at
    // the value would accept this cell; cells 1 and 3, live with the same value, show the
    // difference.
    r.board.cb_cgArray[2].item->cg_value = 2;  // a removed orange, not yet refilled
    EXPECT_FALSE(r.logic.isFriut(r.board.cb_cgArray[2]));
    EXPECT_FALSE(r.logic.getMissionFriutByIndex(2));
    EXPECT_FALSE(r.logic.isClearFriut(2));
    EXPECT_TRUE(r.logic.getMissionFriutByIndex(1));
    EXPECT_TRUE(r.logic.isClearFriut(3));
}

TEST(ResolutionGuards, AGroupGrowsNoEmptyNeighbour) {
    // A three of apples with a removed orange (a target) above its middle and a live one beside it.
    Resolution r({". - . . . . . .", "1 1 1 2 . . . .", E, E, E, E, E, E});
    r.board.cb_cgArray[2].item->cg_value = 2;
    ASSERT_TRUE(r.logic.doEliminate(r.board.cb_cgArray, false));
    const auto& effects = r.logic.createAnimation();
    ASSERT_EQ(effects.size(), 1u);
    ASSERT_EQ(effects[0].around.size(), 1u);
    EXPECT_EQ(effects[0].around[0].cell, 12);
    EXPECT_EQ(r.board.cb_cgArray[2].item->getGoodsCount(), 1);
}

TEST(ResolutionGuards, ALineOfColourBombsIsRemovedButNeverListedToEvolve) {
    // Two lines in one pass, bombs at 1 to 3 and eggs at 17 to 19. The isEgg flag of a group is
    // not enough to list it for evolving, since the bombs carry it too. With no swap the egg
    // anchor is 17, the first cell of its line.
    Resolution r({"* * * . . . . .", E, "702 702 702 . . . . .", E, E, E, E, E});
    ASSERT_TRUE(r.logic.doEliminate(r.board.cb_cgArray, false));
    ASSERT_EQ(r.logic.eliminateFriute.size(), 2u);
    EXPECT_TRUE(r.logic.eliminateFriute[0].isEgg) << "the finder still calls it an egg group";
    EXPECT_EQ(r.host.last.eggListIndex, (std::vector<int>{17})) << "only the chicken eggs' anchor";
    // Removal covers both groups and runs from the highest cell down.
    EXPECT_EQ(r.host.last.removeListIndex, (std::vector<int>{19, 18, 17, 3, 2, 1}));
}

TEST(ResolutionGuards, ThePigsCellBreaksEveryLine) {
    CellArray cells = makeCells({"* * * . . . . .", E, E, E, E, E, E, E});
    // Without this status 1, 2 and 3 would form the same bomb line as in the test above. The
    // finder has to enter the pig's piece as 0 so that it joins no neighbour.
    cells[2].item->cg_move_status = UNABLE_MOVE_STATUS;  // the pig sits on 2 (its value reads 999)
    FriuteEliminate finder;
    EXPECT_FALSE(finder.check(cells).first);
    EXPECT_EQ(finder.gridValue(8, 2), 0);
}

TEST(RefillDraw, ASourceThatKeepsHittingAFullRowEndsWithTheFirstOpenRow) {
    LogCapture log;
    StageRecord stage = makeStage(50, {{1}}, {});
    // The third number caps how many pieces a row may supply, and 0 means no cap. Fruit 1 may
    // appear once and fruit 2 without limit.
    stage.level.spawnableItems = {SpawnableItem{1, 1, 1, 0}, SpawnableItem{2, 1, 0, 0}};
    ConstantRandom random(1);  // always the first row, which the start piece already filled
    BoardModel board(random);
    board.initData(BoardInitArgs{}, stage);
    // Precondition of the test: the start piece has used up the first row's cap of 1, so each draw
    // of 1 lands on a full row. The draw must give up after a bounded number of tries, log a
    // warning and take the first open row, fruit 2.
    ASSERT_EQ(board.cb_HadSpawnableItem[0].amount, 1);
    EXPECT_EQ(board.FruitProbabilityValue(), 2);
    EXPECT_TRUE(log.has(BoardLog::Level::Warning, "refill draw kept hitting full spawn rows"));
}

TEST(RefillDraw, TheFallbackCountsACappedRow) {
    LogCapture log;
    StageRecord stage = makeStage(50, {{1}}, {});
    // Here the second row is capped as well, at 5. The piece handed out by the fallback must raise
    // its amount from 0 to 1, or the cap could be exceeded by draws that end this way.
    stage.level.spawnableItems = {SpawnableItem{1, 1, 1, 0}, SpawnableItem{2, 1, 5, 0}};
    ConstantRandom random(1);
    BoardModel board(random);
    board.initData(BoardInitArgs{}, stage);
    EXPECT_EQ(board.FruitProbabilityValue(), 2);
    EXPECT_EQ(board.cb_HadSpawnableItem[1].amount, 1);
}

TEST(GridPrint, EachValueIsFollowedByOneBlank) {
    std::vector<std::string> lines;
    print2_DArray({{1, 2}, {3, 4}}, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"1 2 ", "3 4 "}));
    LogCapture log;
    // Without a sink argument the lines go to the board log at Info level.
    print2_DArray({{7}});
    EXPECT_TRUE(log.has(BoardLog::Level::Info, "7 "));
}

}  // namespace
