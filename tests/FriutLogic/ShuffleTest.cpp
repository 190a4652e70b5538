// The shuffle: the plan on a copy (no line, a move left, the colour-bomb fallback, the last cells),
// carrying it out on the board, giving up on a board that cannot have a move.
#include "PlayTestSupport.h"

#include <map>
#include <set>

using namespace boardtest;

namespace {

// Eight blocks in a row, one token per cell. It fills the rows a case doesn't need, so that the
// few loose pieces and their candidates can be worked out by hand.
const std::string B = "# # # # # # # #";

// Collects the addresses of the 64 pieces rather than their values, so two results are equal when
// the same records are on the board, whatever cells they stand in. The multiset keeps the count,
// so a record held by two cells shows up as well.
std::multiset<const CustomGoodsSprite*> recordsOf(const CellArray& cells) {
    std::multiset<const CustomGoodsSprite*> out;
    for (int c = 1; c <= 64; ++c)
        out.insert(cells[c].item.get());
    return out;
}

// With a source that always offers cell 64, every cell tries its candidates in ascending order
// once the random draws are used up: plans become easy to follow by hand.
struct Shuffle : ::testing::Test {
    // Members are built in the order of their declaration, so `random` has to stay above `board`,
    // whose constructor receives it.
    Shuffle() : board(random) { board.initData(BoardInitArgs{}, plainStage()); }
    ConstantRandom random{64};
    BoardModel board;
};

TEST_F(Shuffle, BombFallbackBombsThePieceThatEndsInTheCell) {
    // Cell 1 refuses the grape of 5 (iced grapes below it) and takes the apple of 13. Cell 5 then
    // can take nothing: 13 now holds the apple from 1, and an apple there lines up with the iced
    // apples 6 and 7. That apple — the real piece of cell 1 — becomes the bomb and moves into 5.
    placeRows(board, {"1 # # # 3 1i 1i #", "3i # # # 1 # # #", "3i # # # # # # #", B, B, B, B, B});
    // The records are noted before planning because the carried-out plan moves them between cells.
    // The checks below follow a piece by its address, not by its cell.
    const CustomGoodsSprite* fromOne = board.cb_cgArray[1].item.get();
    const CustomGoodsSprite* fromThirteen = board.cb_cgArray[13].item.get();
    const std::vector<ShufflePlanEntry> plan = board.ResetChessBoxList();
    // Read as exchanges in order: 1 with 13 puts the apple of 13 in cell 1 and that of 1 in 13.
    // Then 5 with 13 brings that apple, now the bomb, to 5 and sends the grape to 13. The entry
    // {13, 13} leaves its cell as it is.
    EXPECT_EQ(plan, (std::vector<ShufflePlanEntry>{{1, 13}, {5, 13}, {13, 13}}));
    EXPECT_EQ(fromOne->getValue(), Constants::colorfulFruit) << "bombed on the real board while planning";
    EXPECT_EQ(fromThirteen->getValue(), 1);
    board.startShuffle(plan);
    EXPECT_EQ(board.cb_cgArray[5].item.get(), fromOne);
    EXPECT_EQ(board.cb_cgArray[1].item.get(), fromThirteen);
    EXPECT_EQ(board.cb_cgArray[13].item->getValue(), 3);
    FriuteEliminate finder;
    EXPECT_FALSE(finder.check(board.cb_cgArray).first);
    ASSERT_FALSE(board.cb_PreTipsList.empty());
    EXPECT_TRUE(board.cb_PreTipsList.back().isBomb);
    EXPECT_EQ(board.cb_PreTipsList.back().cells[0], 5) << "the stored hints are those of the board as shuffled";
}

TEST_F(Shuffle, TheLastCellNeverKeepsALine) {
    // 63 takes the grape of 64, which leaves the apple of 63 under the iced apples 48 and 56:
    // the two trade back, so the board keeps no line.
    placeRows(board, {B, B, B, B, B, "# # # # # # # 1i", "# # # # # # # 1i", "# # # # # # 1 3"});
    const std::vector<ShufflePlanEntry> plan = board.ResetChessBoxList();
    // The size is asserted before plan[0] is read. The second entry is not pinned here; the line
    // check after startShuffle covers what it has to achieve.
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0], (ShufflePlanEntry{63, 64}));
    board.startShuffle(plan);
    FriuteEliminate finder;
    EXPECT_FALSE(finder.check(board.cb_cgArray).first);
}

TEST_F(Shuffle, ACellSixtyThreeBesideABlockNeverKeepsALine) {
    // 55 takes the grape of 63 and would leave the apple of 55 beside the iced apples 61 and 62,
    // where 63 is never tested (64 is a block).
    placeRows(board, {B, B, B, B, B, B, "# # # # # # 1 #", "# # # # 1i 1i 3 #"});
    const std::vector<ShufflePlanEntry> plan = board.ResetChessBoxList();
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan[0], (ShufflePlanEntry{55, 63}));
    board.startShuffle(plan);
    FriuteEliminate finder;
    EXPECT_FALSE(finder.check(board.cb_cgArray).first);
    // The grape being back in 63 shows that the first exchange did not stand, since {55, 63} alone
    // would have left it in 55.
    EXPECT_EQ(board.cb_cgArray[63].item->getValue(), 3);
}

// The two loose pieces stand in opposite corners with blocks all around, so neither has a
// neighbour to swap with, and no exchange between them can change that.
TEST_F(Shuffle, ABoardThatCannotHaveAMoveStaysAsItIs) {
    LogCapture log;
    placeRows(board, {"1 # # # # # # #", B, B, B, B, B, B, "# # # # # # # 3"});
    const auto before = recordsOf(board.cb_cgArray);
    board.CheckChessStatus();
    EXPECT_TRUE(log.has(BoardLog::Level::Error, "no shuffle"));
    EXPECT_EQ(board.cb_cgArray[1].item->getValue(), 1);
    EXPECT_EQ(board.cb_cgArray[64].item->getValue(), 3);
    EXPECT_EQ(recordsOf(board.cb_cgArray), before);
    // Giving up must also leave the board playable in state: unlocked, in normal mode and without
    // hints. A lock kept here would have no shuffle moves to wait for.
    EXPECT_FALSE(board.getLockScreen());
    EXPECT_EQ(board.getChessModeStatus(), Constants::ChessNormalMode);
    // Despite its name, this flag is true when the board ends up with a move. It is false here and
    // true after a successful shuffle, and the property test compares it with bruteForceMoves.
    EXPECT_FALSE(board.cb_isChessboxDied);
    EXPECT_TRUE(board.cb_PreTipsList.empty());
}

// Follows a whole shuffle from CheckChessStatus. The layer counts the notices and the hooks
// collect the cells whose pieces have to move, so the locked state in between can be inspected
// before the moves are ended by hand.
TEST(ShuffleRun, ADeadBoardShufflesThroughTheCentreAndLocksUntilTheMovesEnd) {
    PlayBoard pb(11);
    RecordingLayer layer;
    RecordingHooks hooks;
    BoardModel& board = pb.board;
    board.setAnimationLayer(&layer);
    board.setTurnHooks(&hooks);
    placeRows(board, {"1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2",
                      "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", "1 2 3 4 1 2 3 F", "3 4 1 2 3 4 1 #"});
    // Guards the layout: if the pattern had a move, CheckChessStatus would have no reason to
    // shuffle and the checks below would fail for the wrong cause.
    ASSERT_TRUE(bruteForceMoves(board.cb_cgArray).empty()) << "the board must be dead";
    const auto before = recordsOf(board.cb_cgArray);
    board.CheckChessStatus();

    EXPECT_EQ(layer.refreshNotices, 1);
    EXPECT_EQ(board.getChessModeStatus(), Constants::ChessRefreshMode);
    EXPECT_TRUE(board.getLockScreen());
    EXPECT_EQ(board.step, 1);
    EXPECT_EQ(recordsOf(board.cb_cgArray), before) << "pieces only change cells";
    EXPECT_EQ(board.cb_cgArray[56].item->getValue(), Constants::GOODSTYPE_FLOWERS) << "fixed pieces stay";
    FriuteEliminate finder;
    EXPECT_FALSE(finder.check(board.cb_cgArray).first);
    EXPECT_FALSE(bruteForceMoves(board.cb_cgArray).empty());
    EXPECT_TRUE(board.cb_isChessboxDied);

    // The hooks must hear of as many moves as animAccount counts. A mismatch would leave the count
    // out of step with the animations whose end it stands for.
    ASSERT_EQ(static_cast<int>(hooks.shuffleMoves.size()), board.animAccount);
    EXPECT_TRUE(std::is_sorted(hooks.shuffleMoves.begin(), hooks.shuffleMoves.end()));
    int throughCentre = 0;
    for (int cell : hooks.shuffleMoves) {
        const auto& path = board.cb_cgArray[cell].item->getMovePath();
        ASSERT_FALSE(path.empty()) << cell;
        // The piece already belongs to its new cell while its path is still to be played, so the
        // last point of the path must be the position of the cell it is now stored in.
        EXPECT_FLOAT_EQ(path.back().x, board.getXYWithIndex(cell).x) << cell;
        EXPECT_FLOAT_EQ(path.back().y, board.getXYWithIndex(cell).y) << cell;
        // A detour has exactly two points, the centre at (320, 320) and then the target. With 10
        // moving pieces, at least 9 must take it.
        if (path.size() == 2 && path[0].x == 320 && path[0].y == 320) ++throughCentre;
    }
    EXPECT_GE(throughCentre, board.animAccount - 1) << "only a chain's last piece goes straight";
    // The recording hooks play no animation, so the test itself reports the end of the moves.
    // Until this call the board stays locked in refresh mode.
    board.ResetChessModeStatus();
    EXPECT_FALSE(board.getLockScreen());
    EXPECT_EQ(board.getChessModeStatus(), Constants::ChessNormalMode);
}

TEST(ShuffleRun, CellsSixtyThreeAndSixtyFourWithABlockStillEndTheShuffle) {
    PlayBoard pb(5);
    RecordingHooks hooks;
    pb.board.setTurnHooks(&hooks);
    placeRows(pb.board, {"1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2",
                         "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 #"});
    // Calls the shuffle directly, without the check for a dead board that CheckChessStatus makes
    // first.
    pb.board.RefreshChessBox();
    EXPECT_EQ(static_cast<int>(hooks.shuffleMoves.size()), pb.board.animAccount);
    // Without this the equality above would also hold for a shuffle that moved nothing, as 0
    // equals 0.
    EXPECT_GT(pb.board.animAccount, 0);
    EXPECT_EQ(std::count(hooks.shuffleMoves.begin(), hooks.shuffleMoves.end(), 64), 0) << "the block never moves";
    FriuteEliminate finder;
    EXPECT_FALSE(finder.check(pb.board.cb_cgArray).first);
}

// With neither a layer nor hooks there is nobody to report the end of the moves. The shuffle has
// to unlock by itself, leave no paths behind and put the pieces straight at their cells.
TEST(ShuffleRun, HeadlessShuffleIsOverAtOnce) {
    PlayBoard pb(3);
    placeRows(pb.board, {"1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2",
                         "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2"});
    pb.board.RefreshChessBox();
    EXPECT_FALSE(pb.board.getLockScreen());
    EXPECT_EQ(pb.board.getChessModeStatus(), Constants::ChessNormalMode);
    for (int c = 1; c <= 64; ++c) {
        EXPECT_TRUE(pb.board.cb_cgArray[c].item->getMovePath().empty()) << c;
        EXPECT_FLOAT_EQ(pb.board.cb_cgArray[c].item->getPosition().y, pb.board.getXYWithIndex(c).y) << c;
    }
}

TEST(ShuffleRun, CopyExchangeSwapsRecordsAndPositions) {
    PlayBoard pb;
    placeRows(pb.board, {"1 2 . . . . . .", B, B, B, B, B, B, B});
    CellArray copy = pb.board.cb_cgArray.deepCopy();
    // The address comes from the deep copy, whose records are separate from those of the real
    // board. That is why the value check on the real cell 1 can prove that it was left alone.
    const CustomGoodsSprite* one = copy[1].item.get();
    BoardModel::exchangeCopyFruitItem(copy, 1, 2);
    EXPECT_EQ(copy[2].item.get(), one);
    EXPECT_FLOAT_EQ(copy[2].item->getPosition().x, pb.board.getXYWithIndex(2).x);
    EXPECT_EQ(pb.board.cb_cgArray[1].item->getValue(), 1) << "the real board is untouched";
}

// --- properties -------------------------------------------------------------------------------

TEST(ShuffleProperties, PlansNeverLeaveALineAndAlwaysLeaveAMove) {
    // These counters show that the 200 seeds really reach all three outcomes. Without them the
    // test could pass while a branch was never exercised.
    int planned = 0, gaveUp = 0, bombs = 0;
    FriuteEliminate finder;
    for (int seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("board seed " + std::to_string(seed));
        PcgBoardRandom r(static_cast<std::uint64_t>(seed) * 15485863);
        PlayBoard pb(static_cast<std::uint64_t>(seed));
        BoardModel& board = pb.board;
        LogCapture quiet;
        restBoard(board, r, seed % 4 == 0 ? 60 : 10);
        // A board that already holds a line is skipped, because the check that no line is left
        // needs a start without one.
        if (finder.check(board.cb_cgArray).first) continue;

        // Values are kept by record and not by cell, since a piece may stand elsewhere after the
        // shuffle.
        std::map<const CustomGoodsSprite*, int> valueOf;
        std::array<const CustomGoodsSprite*, 65> fixedAt{};
        for (int c = 1; c <= 64; ++c) {
            const BoardCell& cell = board.cb_cgArray[c];
            valueOf[cell.item.get()] = cell.item->getValue();
            const int s = cell.item->getGoodsMoveStatus();
            // Blocks, iced cells and pieces with these two statuses must keep their exact record.
            // The others get a null entry, which means free to move.
            const bool fixed = cell.isBlock() || cell.isIced() || s == UNABLE_MOVE_STATUS || s == CLEAR_STATUS;
            fixedAt[static_cast<std::size_t>(c)] = fixed ? cell.item.get() : nullptr;
        }
        const auto before = recordsOf(board.cb_cgArray);
        const std::vector<ShufflePlanEntry> plan = board.ResetChessBoxList();
        // An empty plan is carried out too, so the record, line and flag checks below also cover
        // the boards that gave up.
        board.startShuffle(plan);

        EXPECT_EQ(recordsOf(board.cb_cgArray), before);
        for (int c = 1; c <= 64; ++c) {
            const CustomGoodsSprite* r0 = fixedAt[static_cast<std::size_t>(c)];
            if (r0) {
                EXPECT_EQ(board.cb_cgArray[c].item.get(), r0) << "fixed cell " << c << " moved";
            }
            const CustomGoodsSprite* now = board.cb_cgArray[c].item.get();
            if (now->getValue() != valueOf[now]) {
                EXPECT_EQ(now->getValue(), Constants::colorfulFruit) << "only a bomb changes a piece, cell " << c;
                ++bombs;
            }
        }
        EXPECT_FALSE(finder.check(board.cb_cgArray).first) << "the shuffle left a line";
        if (plan.empty()) {
            ++gaveUp;
            // Giving up doesn't prove that the board is dead, so the flag is compared with what an
            // exhaustive search finds.
            EXPECT_EQ(board.cb_isChessboxDied, !bruteForceMoves(board.cb_cgArray).empty());
        } else {
            ++planned;
            EXPECT_TRUE(board.cb_isChessboxDied);
            EXPECT_FALSE(bruteForceMoves(board.cb_cgArray).empty()) << "the shuffled board has no move";
        }
    }
    EXPECT_GT(planned, 100);
    EXPECT_GT(gaveUp, 0) << "sparse boards must reach the give-up";
    EXPECT_GT(bombs, 0) << "some plan must fall back to a bomb";
}

}  // namespace
