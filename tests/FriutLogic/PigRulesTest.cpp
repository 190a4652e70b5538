// The pig thief's rules in data: which cell it takes, when a removal stuns it, and how its cell
// refills when it runs off.
#include "PlayTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace boardtest;

namespace {

// A quiet board on the plain stage; `random` decides the steal draws.
struct PigBoard {
    // The board is built on the caller's random source, which therefore has to be declared before
    // this object in each test and outlive it.
    explicit PigBoard(BoardRandom& random) : board(random) {
        board.initData(BoardInitArgs{}, plainStage());
        board.setAnimationLayer(&layer);
        board.setTurnHooks(&hooks);
        placeRows(board, quietRows());
        startSpecials(board);
    }
    // Looks the piece up anew on each call. After a refill the same cell can hold another piece,
    // so a reference kept from earlier may no longer belong to it.
    CustomGoodsSprite& piece(int cell) { return *board.cb_cgArray[cell].item; }
    BoardModel board;
    RecordingLayer layer;
    RecordingHooks hooks;
};

}  // namespace

TEST(PigStunTest, ARemovalOnAnOrthogonalNeighbourStunsOnEveryEdge) {
    // Neighbours share a side, and being one number apart is not enough: 8 and 9, 24 and 25, and
    // 56 and 57 lie on different rows. Diagonal cells and the pig's own cell do not stun it.
    const struct {
        int pig;
        std::vector<int> removed;
        bool stunned;
    } cases[] = {
        {63, {64}, true},  {56, {64}, true},  {56, {48}, true},   {56, {55}, true}, {56, {57}, false},
        {57, {56}, false}, {57, {49}, true},  {57, {58}, true},   {1, {2}, true},   {1, {9}, true},
        {1, {10}, false},  {8, {7}, true},    {8, {16}, true},    {8, {9}, false},  {64, {63}, true},
        {64, {56}, true},  {24, {25}, false}, {25, {24}, false},  {28, {27}, true}, {28, {29}, true},
        {28, {20}, true},  {28, {36}, true},  {28, {19, 21, 35, 37}, false},         {28, {28}, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(::testing::Message() << "pig " << tc.pig << " removal " << tc.removed.front());
        PcgBoardRandom random(1);
        // A fresh board for each case, because a stun changes the flag that the next case starts
        // from.
        PigBoard b(random);
        b.board.cb_pigIndex = tc.pig;
        b.board.cb_isCanFleeStunPig = true;
        b.board.cb_removelistIndex = tc.removed;
        EXPECT_EQ(b.board.hitStunPig(), tc.stunned);
        // The flag says that the pig can still flee, so it is the opposite of the expected stun.
        EXPECT_EQ(b.board.cb_isCanFleeStunPig, !tc.stunned);
    }
}

TEST(PigStunTest, NoPigNoStunAndAStunLastsUntilTheNextChargedSwap) {
    PcgBoardRandom random(1);
    PigBoard b(random);
    // With no pig the index is 0, which is no cell; cells 1, 2 and 9 at the corner must not be
    // taken for its neighbours.
    b.board.cb_removelistIndex = {1, 2, 9};
    EXPECT_FALSE(b.board.hitStunPig());
    EXPECT_TRUE(b.board.cb_isCanFleeStunPig);

    b.board.cb_pigIndex = 10;
    // The removal list is still {1, 2, 9}: for a pig in cell 10, 2 lies above and 9 to the left.
    EXPECT_TRUE(b.board.hitStunPig());
    b.board.cb_removelistIndex = {40};
    // The result tells whether this removal hit the pig, while the flag keeps the earlier stun. A
    // miss returns false and leaves the flag as it was.
    EXPECT_FALSE(b.board.hitStunPig());
    EXPECT_FALSE(b.board.cb_isCanFleeStunPig) << "a removal far off does not wake it";
}

TEST(PigStealTest, TakesARandomRadishAndHoldsItsCell) {
    FixedRandom random{2};
    PigBoard b(random);
    for (int c : {10, 20, 30})
        putPiece(b.board, c, Constants::radish);
    b.board.cb_orangeIndexList = {10, 20, 30};
    b.piece(20).setGoodsCount(3);

    // Without a given cell the board draws one. The source answers 2, and the draw counts from 1,
    // so the second of the three listed cells is taken.
    EXPECT_EQ(b.board.stealCell(std::nullopt), 20);
    EXPECT_EQ(random.asked(), (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_FALSE(b.board.rabbitIsFlee);
    EXPECT_EQ(b.board.cb_pigIndex, 20);
    EXPECT_EQ(b.piece(20).getValue(), Constants::colorfulFruit);
    EXPECT_EQ(b.piece(20).getGoodsMoveStatus(), UNABLE_MOVE_STATUS);
    EXPECT_FALSE(b.piece(20).getCustomGoodsVisible());
    EXPECT_FALSE(b.board.isMovableCell(20)) << "nothing selects, swaps with or falls through it";

    // Neither a drawn nor a given cell gets through while a pig is out. The refusal comes before
    // any draw, as the source has no value left.
    EXPECT_FALSE(b.board.stealCell(std::nullopt).has_value()) << "one pig at a time";
    EXPECT_FALSE(b.board.stealCell(10).has_value());
    EXPECT_EQ(random.left(), 0u);
}

TEST(PigStealTest, NeverTakesTheSelectedCell) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        PcgBoardRandom random(seed);
        PigBoard b(random);
        for (int c : {5, 6, 30})
            putPiece(b.board, c, Constants::radish);
        b.board.cb_orangeIndexList = {5, 6, 30};
        // The remainder of the seed moves the selection through all three listed cells, 20 seeds
        // each, so the rule is tried at each place in the list.
        b.board.cb_currentSelectitemIndex = static_cast<int>(seed % 3 == 0 ? 5 : seed % 3 == 1 ? 6 : 30);
        const std::optional<int> taken = b.board.stealCell(std::nullopt);
        ASSERT_TRUE(taken.has_value());
        EXPECT_NE(*taken, b.board.cb_currentSelectitemIndex);
    }
    // Holds no values, so the refusal has to come without a draw.
    FixedRandom none;
    PigBoard only(none);
    putPiece(only.board, 5, Constants::radish);
    only.board.cb_orangeIndexList = {5};
    only.board.cb_currentSelectitemIndex = 5;
    EXPECT_FALSE(only.board.stealCell(std::nullopt).has_value()) << "the only radish is in the player's hand";
    EXPECT_TRUE(only.board.rabbitIsFlee);
}

TEST(PigStealTest, TakesAListedCellWhateverPieceItHoldsNowButNoHoleOrIce) {
    FixedRandom random{1};
    PigBoard b(random);
    // The list was built at the last turn end; since then 10 became an apple and 40 a dirty radish
    // (a shuffle), 20 is iced and 30 was removed and not refilled. The pig takes a listed cell
    // whatever piece stands there, but a hole or an iced cell has no piece to take.
    putPiece(b.board, 10, 1);
    putPiece(b.board, 20, Constants::radish);
    b.board.cb_cgArray[20].landtype[1] = Constants::TERRAIN_ICE;
    // Land and piece are both set, giving the cell the state of an iced one on the two sides the
    // board may look at.
    b.piece(20).cg_move_status = FREEZE_STATUS;
    putPiece(b.board, 30, Constants::radish);
    b.piece(30).cg_move_status = CLEAR_STATUS;
    putPiece(b.board, 40, Constants::dirty_radish);
    putPiece(b.board, 50, Constants::radish);
    b.board.cb_orangeIndexList = {10, 20, 30, 40, 50};

    EXPECT_EQ(b.board.stealCell(std::nullopt), 10);
    // The draw runs over the 3 cells left after filtering, not the 5 listed, so the answer 1 means
    // cell 10. Drawing over the full list could land on the hole or the ice.
    EXPECT_EQ(random.asked(), (std::vector<std::pair<int, int>>{{1, 3}})) << "candidates 10, 40 and 50";
    EXPECT_EQ(b.piece(10).getValue(), Constants::colorfulFruit);
    EXPECT_EQ(b.piece(10).getGoodsMoveStatus(), UNABLE_MOVE_STATUS);
    EXPECT_EQ(b.piece(30).getGoodsMoveStatus(), CLEAR_STATUS);
}

TEST(PigStealTest, TakesAListedCellThatAShuffleFilledWithAnotherPiece) {
    PlayBoard pb(3);
    placeRows(pb.board, {"1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2",
                         "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2"});
    // The list is built before the shuffle and not rebuilt after it, so it names cells whose
    // pieces have since changed.
    pb.board.rebuildOrangeIndexList();
    const std::vector<int> listed = pb.board.cb_orangeIndexList;
    pb.board.RefreshChessBox();
    int shuffledIn = 0;
    // Finds the first listed cell that no longer holds a radish. Cells start at 1, so 0 can mean
    // that none was found.
    for (int c : listed)
        if (pb.value(c) != Constants::radish) {
            shuffledIn = c;
            break;
        }
    ASSERT_NE(shuffledIn, 0) << "the shuffle moved every radish's neighbour in";
    // With one entry left, the drawn cell is certain whatever the random source gives.
    pb.board.cb_orangeIndexList = {shuffledIn};
    EXPECT_EQ(pb.board.stealCell(std::nullopt), shuffledIn);
    EXPECT_EQ(pb.board.cb_pigIndex, shuffledIn);
    EXPECT_EQ(pb.value(shuffledIn), Constants::colorfulFruit);
    EXPECT_EQ(pb.status(shuffledIn), UNABLE_MOVE_STATUS);
}

TEST(PigStealTest, NoCandidateLeftMeansNoPigAndNoDraw) {
    FixedRandom random;
    PigBoard b(random);
    // Listed: the player's selected cell and a cell emptied since.
    putPiece(b.board, 10, Constants::radish);
    b.board.cb_currentSelectitemIndex = 10;
    putPiece(b.board, 30, Constants::radish);
    b.piece(30).cg_move_status = CLEAR_STATUS;
    b.board.cb_orangeIndexList = {10, 30};
    EXPECT_FALSE(b.board.stealCell(std::nullopt).has_value());
    // The second round tries an empty list, which must end the same way as a list whose entries
    // are all ruled out.
    b.board.cb_orangeIndexList.clear();
    EXPECT_FALSE(b.board.stealCell(std::nullopt).has_value());
    EXPECT_TRUE(b.board.rabbitIsFlee);
    EXPECT_EQ(b.board.cb_pigIndex, 0);
    // No draw was even asked for: with no candidates the range would run from 1 to 0.
    EXPECT_TRUE(random.asked().empty());
}

TEST(PigStealTest, AGivenCellIsTakenAsItIs) {
    // Stays empty, so taking a given cell must work without a draw. Cell 38 is on no list either;
    // the list applies only when the board chooses.
    FixedRandom random;
    PigBoard b(random);
    EXPECT_EQ(b.board.stealCell(38), 38);
    EXPECT_EQ(b.board.cb_pigIndex, 38);
    EXPECT_EQ(b.piece(38).getValue(), Constants::colorfulFruit);

    PigBoard blocked(random);
    blocked.board.cb_cgArray[38].landtype[2] = Constants::TERRAIN_BLOCK;
    // Started after the successful steal, so the warning found below can only come from the two
    // refusals: a block, and cell 65 past the end of the board.
    LogCapture log;
    EXPECT_FALSE(blocked.board.stealCell(38).has_value());
    EXPECT_FALSE(blocked.board.stealCell(65).has_value());
    EXPECT_TRUE(blocked.board.rabbitIsFlee);
    EXPECT_TRUE(log.has(BoardLog::Level::Warning, "pig"));
}

TEST(PigFleeTest, ItsCellIsClearedWithoutYieldAndRefilledFromAbove) {
    PcgBoardRandom random(5);
    PigBoard b(random);
    putPiece(b.board, 20, Constants::radish);
    b.board.cb_orangeIndexList = {20};
    ASSERT_EQ(b.board.stealCell(std::nullopt), 20);
    // Remembers the piece object itself, so the later check proves that this very piece moved down
    // and not that an equal one was made.
    const CustomGoodsSprite* above = b.board.cb_cgArray[12].item.get();

    // The index is cleared before the refill, so the cell no longer counts as held by a pig when
    // the pieces fall.
    b.board.cb_pigIndex = 0;  // the turn end starts the run
    b.board.pigFleeRefill(20);
    EXPECT_TRUE(b.board.rabbitIsFlee);
    // No flight and no tally: the cleared piece earns the player nothing, unlike a normal removal.
    EXPECT_TRUE(b.layer.flights.empty());
    EXPECT_TRUE(b.hooks.tally.empty());
    EXPECT_TRUE(b.board.cb_removelistIndex.empty());
    EXPECT_EQ(b.board.cb_cgArray[20].item.get(), above) << "the piece above falls in";
    // Cell 20 is in the third row with 12 and 4 above it. The column is listed from the bottom up,
    // each cell being filled from the one over it and the top one with a new piece.
    EXPECT_EQ(b.board.cb_cb_moveTag, (std::vector<int>{20, 12, 4}));
    EXPECT_TRUE(b.board.cb_remainPreRemoveListIndex.empty());
    // The moves are started by timers, so none is recorded until these have run.
    b.hooks.runAll();
    std::vector<int> started;
    for (const auto& [cell, kind] : b.hooks.moves)
        started.push_back(cell);
    EXPECT_EQ(started, (std::vector<int>{20, 12, 4}));
}

TEST(PigFleeTest, ACellNothingCanReachStaysEmptyForTheNextRemoval) {
    PcgBoardRandom random(5);
    PigBoard b(random);
    // 12 lies straight above cell 20, with 11 and 13 on the two diagonals. Blocking all three
    // closes each way in from the row above.
    for (int c : {11, 12, 13})
        b.board.cb_cgArray[c].landtype[2] = Constants::TERRAIN_BLOCK;
    ASSERT_EQ(b.board.stealCell(20), 20);
    b.board.cb_pigIndex = 0;
    b.board.pigFleeRefill(20);
    EXPECT_TRUE(b.board.rabbitIsFlee);
    EXPECT_EQ(b.board.cb_cgArray[20].item->getGoodsMoveStatus(), CLEAR_STATUS);
    // The cell is kept in the list of holes still to be filled, so it is not forgotten although
    // nothing moved.
    EXPECT_EQ(b.board.cb_remainPreRemoveListIndex, (std::vector<int>{20}));
    EXPECT_TRUE(b.hooks.tally.empty());
}

TEST(PigCandidatesTest, TheTurnEndListsMovableRadishesInCellOrder) {
    PcgBoardRandom random(1);
    PigBoard b(random);
    // Radishes are the 2s, in cells 1, 8, 10, 37 and 64. Cell 10 carries the ice mark and drops
    // out, and so does the 8 in cell 23, which is another kind of piece.
    placeRows(b.board, {
                           "2 3 4 5 6 1 3 2",
                           "3 2i 5 6 1 3 4 5",
                           "4 5 # 1 3 4 8 6",
                           "5 6 1 3 4 5 6 1",
                           "6 1 3 4 2 6 1 3",
                           "1 3 4 5 6 1 3 4",
                           "3 4 5 6 1 3 4 5",
                           "4 5 6 1 3 4 5 2",
                       });
    putPiece(b.board, 30, Constants::radish);
    b.piece(30).cg_move_status = CLEAR_STATUS;  // removed, not refilled
    // Stale entries, both on cells without a radish: the rebuild has to replace the list, not add
    // to it.
    b.board.cb_orangeIndexList = {2, 3};
    b.board.rebuildOrangeIndexList();
    EXPECT_EQ(b.board.cb_orangeIndexList, (std::vector<int>{1, 8, 37, 64}));
}
