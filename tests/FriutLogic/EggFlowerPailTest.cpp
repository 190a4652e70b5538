// Eggs, flowers and pails: how each hit advances them, what the harvest then takes, and where an
// overflowing pail's water may land.
#include "PlayTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace boardtest;

namespace {

// Places flowers, pails and eggs on boards without a line and checks how far each hit takes them.
// For a flower or pail, a test writes the value and move status, calls startSpecials, and sets a
// later stage after that, since starting gives the piece its first one. Hits then go straight into
// an update call, or come from a real match whose lists resolve() returns and applyRemoval()
// carries out. Results are read from the board and from what the layer and hooks recorded.
// WaterBoard scripts the random draws, so the cells that receive water can be named exactly.
bool has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// A quiet board (no line anywhere) on a plain stage whose targets are apples and radishes, with the
// recorders hooked in.
struct SpecialsBoard {
    explicit SpecialsBoard(std::uint64_t seed = 7) : random(seed), board(random) {
        board.initData(BoardInitArgs{}, plainStage());
        board.setAnimationLayer(&layer);
        board.setTurnHooks(&hooks);
        placeRows(board, quietRows());
    }
    CustomGoodsSprite& piece(int cell) { return *board.cb_cgArray[cell].item; }
    // The groups the match finder sees now.
    std::vector<MatchGroup> groups() {
        // Callers can treat an empty result as "no line", whatever the finder left in its list.
        FriuteEliminate finder;
        auto [found, g] = finder.check(board.cb_cgArray);
        return found ? g : std::vector<MatchGroup>{};
    }
    // One real match pass over the board as it stands (not the first of a turn).
    EliminateLists resolve() {
        // Works out the lists and leaves the removal to the caller, who passes them to
        // applyRemoval. They are returned by value because the logic object ends with this call. A
        // board without a line fails the expectation.
        EliminateLogic logic(&board);
        QuietEliminateHost host;
        logic.setHost(&host);
        logic.init(board);
        EXPECT_TRUE(logic.doEliminate(board.cb_cgArray, false));
        return logic.tmpEliminateFriuteArray;
    }
    // Has to stay above board: members are built in declaration order, and the board's constructor
    // takes this one.
    PcgBoardRandom random;
    BoardModel board;
    RecordingLayer layer;
    RecordingHooks hooks;
};

// Adds up all entries, because one value can be recorded several times; a value that was not
// recorded gives 0.
int tallied(const RecordingHooks& hooks, int value) {
    int units = 0;
    for (auto [v, n] : hooks.tally)
        if (v == value) units += n;
    return units;
}

}  // namespace

// --- flowers ---------------------------------------------------------------------------------

TEST(FlowerTest, ThreeHitsGrowItThenTheHarvestTakesItInTheSamePass) {
    SpecialsBoard b;
    b.board.cb_cgArray[20].item->cg_value = Constants::GOODSTYPE_FLOWERS;
    b.board.cb_cgArray[20].item->cg_move_status = UNABLE_MOVE_STATUS;
    startSpecials(b.board);
    ASSERT_TRUE(b.groups().empty());

    EliminateLists pass;
    // The flower is listed for removal on each hit, just as a real match lists it. While it is
    // still growing, its fixed status keeps the harvest from taking it.
    pass.removeListIndex = {20};
    pass.flowerListIndex = hitsOn({20});

    // flowerUnits is a running total, because the recorded tally is not cleared between hits: 0,
    // 0, then 1.
    const struct {
        int pre, curr;
        int status;
        int flowerUnits;
    } expected[] = {
        {BUD_STATUS, SEMI_BUD_STATUS, UNABLE_MOVE_STATUS, 0},
        {SEMI_BUD_STATUS, BLOOM_STATUS, UNABLE_MOVE_STATUS, 0},
        {BLOOM_STATUS, DEFAULT_FRUIT_ANIM_STATUS, CLEAR_STATUS, 1},
    };
    for (int hit = 0; hit < 3; ++hit) {
        SCOPED_TRACE(hit + 1);
        b.layer.flowerMarks.clear();
        applyRemoval(b.board, pass);
        ASSERT_EQ(b.layer.flowerMarks.size(), 1u);
        EXPECT_EQ(b.layer.flowerMarks[0].cell, 20);
        EXPECT_EQ(b.layer.flowerMarks[0].pre, expected[hit].pre);
        EXPECT_EQ(b.layer.flowerMarks[0].curr, expected[hit].curr);
        EXPECT_EQ(tallied(b.hooks, Constants::GOODSTYPE_FLOWERS), expected[hit].flowerUnits);
        if (hit < 2) {
            EXPECT_EQ(b.piece(20).getGoodsMoveStatus(), expected[hit].status) << "still fixed: nothing falls through";
            EXPECT_FALSE(b.piece(20).getCustomGoodsVisible()) << "its node stands in for it";
            EXPECT_FALSE(has(b.board.cb_moveSortTag, 20));
        } else {
            // The bloomed flower was harvested (one flight of 701) and its cell takes the piece above.
            ASSERT_EQ(b.layer.flights.size(), 1u);
            EXPECT_EQ(b.layer.flights[0].value, Constants::GOODSTYPE_FLOWERS);
            EXPECT_EQ(b.layer.flights[0].count, 1);
            EXPECT_TRUE(has(b.board.cb_moveSortTag, 20)) << "the flower's cell refills in the same pass";
            // The refill has already overwritten the cleared state, so the harvest shows in the
            // tally and the flight, not in this cell.
            EXPECT_NE(b.piece(20).getGoodsMoveStatus(), CLEAR_STATUS);
            EXPECT_TRUE(has(b.board.cb_avaiableRmList, 20)) << "a bloomed-out cell may take pail water";
        }
        b.board.playAllDropAnim();
        b.hooks.runAll();
    }
    // Each pass plays ice, flower and pail in this order, even when the pass hits no pail.
    EXPECT_EQ(b.layer.nodeAnimations,
              (std::vector<std::string>{"ice", "flower", "pail", "ice", "flower", "pail", "ice", "flower", "pail"}));
}

TEST(FlowerTest, AnswersTrueOnlyWhenOneBloomsOut) {
    SpecialsBoard b;
    for (int c : {10, 30}) {
        b.piece(c).cg_value = Constants::GOODSTYPE_FLOWERS;
        b.piece(c).cg_move_status = UNABLE_MOVE_STATUS;
    }
    startSpecials(b.board);
    // The pair holds the current stage first and the previous one second. It is set after
    // startSpecials, which would otherwise put the flower back to a bud.
    b.piece(30).cg_anim_status = {BLOOM_STATUS, SEMI_BUD_STATUS};
    // Cell 10 goes from bud to half open, which is progress but no harvest, so the answer is
    // false. The second call takes 10 to full bloom and 30 beyond it, and that one flower is
    // enough for true.
    EXPECT_FALSE(b.board.UpdateFlower(hitsOn({10})));
    EXPECT_TRUE(b.board.UpdateFlower(hitsOn({10, 30})));
    EXPECT_EQ(b.piece(10).getGoodsAnimStatus(), BLOOM_STATUS);
    EXPECT_EQ(b.piece(30).getGoodsAnimStatus(), DEFAULT_FRUIT_ANIM_STATUS);
    // Leaving the fixed status is what opens the flower to the harvest. A bare update call stops
    // here and does not clear the cell.
    EXPECT_EQ(b.piece(30).getGoodsMoveStatus(), WAIT_STATUS);
}

TEST(FlowerTest, AnEmptiedFlowerCellOrAnotherPieceIsNotAdvanced) {
    SpecialsBoard b;
    b.piece(20).cg_value = Constants::GOODSTYPE_FLOWERS;  // harvested: the record keeps its value
    b.piece(20).cg_move_status = CLEAR_STATUS;
    startSpecials(b.board);
    const int before = b.piece(20).getGoodsAnimStatus();
    // Two reasons to be passed over: 20 still has a flower's value but is already cleared, and 21
    // is an ordinary piece. The value alone therefore does not prove that a flower is there.
    EXPECT_FALSE(b.board.UpdateFlower(hitsOn({20, 21})));
    EXPECT_EQ(b.piece(20).getGoodsAnimStatus(), before);
    EXPECT_EQ(b.piece(21).getGoodsAnimStatus(), DEFAULT_FRUIT_ANIM_STATUS);
    EXPECT_TRUE(b.layer.flowerMarks.empty());
}

TEST(FlowerTest, ABloomingFlowerNextToAMatchIsTalliedWithTheMatch) {
    SpecialsBoard b;
    // Apples in 26-28, under the flower in 20 (it touches 28).
    putPiece(b.board, 25, 4);
    // The other kind just placed in 25 keeps this run at three.
    for (int c : {26, 27, 28})
        putPiece(b.board, c, 1);
    b.piece(20).cg_value = Constants::GOODSTYPE_FLOWERS;
    b.piece(20).cg_move_status = UNABLE_MOVE_STATUS;
    startSpecials(b.board);
    // At full bloom the single hit from the apples is enough to finish the flower.
    b.piece(20).cg_anim_status = {BLOOM_STATUS, SEMI_BUD_STATUS};
    ASSERT_EQ(b.groups().size(), 1u);

    const EliminateLists lists = b.resolve();
    // The flower has to stand in both lists: this one advances it, and the removal list lets the
    // harvest take it in the same pass.
    ASSERT_EQ(lists.flowerListIndex.count(20), 1u);
    EXPECT_TRUE(has(lists.removeListIndex, 20));
    applyRemoval(b.board, lists);

    EXPECT_EQ(tallied(b.hooks, Constants::GOODSTYPE_FLOWERS), 1);
    // Three apples at one unit each; the flower is tallied under its own value and adds nothing
    // here.
    EXPECT_EQ(tallied(b.hooks, 1), 3);
    EXPECT_TRUE(has(b.board.cb_moveSortTag, 20));
}

// --- pails -----------------------------------------------------------------------------------

TEST(PailTest, ThreeHitsFillItAndTheThirdSpraysWater) {
    SpecialsBoard b;
    b.piece(36).cg_value = Constants::GOODSTYPE_PAIL;
    b.piece(36).cg_move_status = UNABLE_MOVE_STATUS;
    startSpecials(b.board);

    // Each pair is the stage before and after a hit. The third hit wraps a full pail back to
    // empty, so it can be filled again.
    const int stages[][2] = {
        {EMPTY_STATUS, MIDDLEWATER_STATUS}, {MIDDLEWATER_STATUS, HIGHWATER_STATUS}, {HIGHWATER_STATUS, EMPTY_STATUS}};
    for (int hit = 0; hit < 3; ++hit) {
        SCOPED_TRACE(hit + 1);
        b.layer.pailMarks.clear();
        EXPECT_EQ(b.board.UpdatePailStatus(hitsOn({36})), hit == 2);
        ASSERT_EQ(b.layer.pailMarks.size(), 1u);
        EXPECT_EQ(b.layer.pailMarks[0].pre, stages[hit][0]);
        EXPECT_EQ(b.layer.pailMarks[0].curr, stages[hit][1]);
        EXPECT_EQ(b.piece(36).getGoodsMoveStatus(), UNABLE_MOVE_STATUS) << "a pail stays for the stage";
        // The water list appears with the overflow and not earlier. The test asks with count
        // because operator[] would create the missing entry itself.
        EXPECT_EQ(b.board.cb_destinationWater.count(BoardModel::waterKey(36)), hit == 2 ? 1u : 0u);
    }
    // The key is 20000 plus the pail's cell, so 36 gives 20036.
    const auto& targets = b.board.cb_destinationWater[20036];
    ASSERT_EQ(targets.size(), 3u);
    std::set<int> cells;
    for (const WaterTarget& t : targets) {
        cells.insert(t.index);
        const GoodsPosition centre = b.board.getXYWithIndex(t.index);
        // A target carries the coordinates of its cell as well as the index, and the two must
        // agree with the board's own conversion.
        EXPECT_EQ(t.x, centre.x);
        EXPECT_EQ(t.y, centre.y);
        EXPECT_EQ(b.piece(t.index).getValue(), Constants::water);
    }
    EXPECT_EQ(cells.size(), 3u) << "three different cells";
}

// Each touching group adds one to the hit count, which makes 2 here, yet the pail moves one stage
// per pass, from empty to middle. Advancing by the count would have taken it to high water.
TEST(PailTest, TwoGroupsTouchingOnePailFillItByOneStage) {
    SpecialsBoard b;
    // Apples in 17-19 and radishes in 21-23 on either side of the pail in 20.
    b.piece(20).cg_value = Constants::GOODSTYPE_PAIL;
    b.piece(20).cg_move_status = UNABLE_MOVE_STATUS;
    for (int c : {17, 18, 19})
        putPiece(b.board, c, 1);
    for (int c : {21, 22, 23})
        putPiece(b.board, c, 2);
    // Ends the radish run at three, so that both groups are plain threes.
    putPiece(b.board, 24, 6);
    startSpecials(b.board);
    ASSERT_EQ(b.groups().size(), 2u);

    const EliminateLists lists = b.resolve();
    ASSERT_EQ(lists.flowerListIndex.count(20), 1u);
    EXPECT_EQ(lists.flowerListIndex.at(20).count, 2);
    applyRemoval(b.board, lists);
    ASSERT_EQ(b.layer.pailMarks.size(), 1u);
    EXPECT_EQ(b.piece(20).getGoodsAnimStatus(), MIDDLEWATER_STATUS);
}

// Water-target picks with a scripted draw: a board on a FixedRandom whose draws the test names.
struct WaterBoard {
    // Sets the pail in 60 to high water, so that one hit overflows it and every draw in the script
    // belongs to the choice of targets.
    WaterBoard() : board(random) {
        board.initData(BoardInitArgs{}, plainStage());
        placeRows(board, quietRows());
        board.cb_cgArray[60].item->cg_value = Constants::GOODSTYPE_PAIL;
        board.cb_cgArray[60].item->cg_move_status = UNABLE_MOVE_STATUS;
        startSpecials(board);
        board.cb_cgArray[60].item->cg_anim_status = {HIGHWATER_STATUS, MIDDLEWATER_STATUS};
    }
    // Gives the pail its one hit and returns the target cells in the order they were picked, which
    // the tests compare with their script.
    std::vector<int> overflow() {
        EXPECT_TRUE(board.UpdatePailStatus(hitsOn({60})));
        std::vector<int> cells;
        for (const WaterTarget& t : board.cb_destinationWater[BoardModel::waterKey(60)])
            cells.push_back(t.index);
        return cells;
    }
    FixedRandom random;
    BoardModel board;
};

TEST(PailTest, WaterAvoidsFallingCellsWaterBombsEggsAndLastDropsEmpties) {
    WaterBoard w;
    w.board.cb_moveSortTag = {10};           // receives a falling piece in this drop
    putPiece(w.board, 11, Constants::water);  // water already
    putPiece(w.board, 12, Constants::colorfulFruit);
    putPiece(w.board, 13, Constants::chickenBrokenEgg);
    putPiece(w.board, 14, Constants::dinosaurGrassEgg);
    w.board.cb_remainPreRemoveListIndex = {15};  // left empty by the previous drop
    // A draw is a position in this list counted from 1, so 1 means cell 10, 7 means cell 16 and 8
    // means cell 17.
    w.board.cb_avaiableRmList = {10, 11, 12, 13, 14, 15, 16, 17};
    // First pick: every unsuitable cell once, then 16. Second: 16 (picked already), then 17.
    // Third: the six unsuitable and both picked cells drawn: the pail stops with two.
    for (int v : {1, 2, 3, 4, 5, 6, 7, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8})
        w.random.push(v);
    EXPECT_EQ(w.overflow(), (std::vector<int>{16, 17}));
    // All 17 draws are used: 7 for the first pick, 2 for the second and 8 for the third. A pick
    // gives up once each listed cell has been drawn, not after its first rejection.
    EXPECT_EQ(w.random.left(), 0u);
    // The range stays 1 to 8 throughout. Rejected and picked cells are not taken out of the list,
    // which is why 16 can be drawn a second time.
    for (auto [lo, hi] : w.random.asked())
        EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(1, 8));
    // A rejected cell keeps its piece; a draw alone changes nothing on the board.
    EXPECT_EQ(w.board.cb_cgArray[11].item->getValue(), Constants::water);
    EXPECT_EQ(w.board.cb_cgArray[12].item->getValue(), Constants::colorfulFruit);
    EXPECT_EQ(w.board.cb_cgArray[13].item->getValue(), Constants::chickenBrokenEgg);
}

TEST(PailTest, AListOfUnsuitableCellsEndsThePickWithNoTarget) {
    WaterBoard w;
    putPiece(w.board, 11, Constants::water);
    putPiece(w.board, 12, Constants::colorfulFruit);
    w.board.cb_avaiableRmList = {11, 12, 11};  // a cell may be listed twice
    // Position 3 leads to cell 11 again, so after two draws just one distinct cell has been seen
    // and the pick goes on to 12. When that fails too, the pail ends with no target.
    for (int v : {1, 3, 2})  // 11, 11 again, 12: every distinct cell drawn
        w.random.push(v);
    EXPECT_TRUE(w.overflow().empty());
    EXPECT_EQ(w.random.left(), 0u);
    EXPECT_EQ(w.board.cb_cgArray[60].item->getGoodsAnimStatus(), EMPTY_STATUS) << "the pail empties all the same";
}

TEST(PailTest, AnEmptyListPicksNothingAndDrawsNothing) {
    WaterBoard w;
    w.board.cb_avaiableRmList.clear();
    EXPECT_TRUE(w.overflow().empty());
    // The empty case has to be caught before drawing, as a list of length 0 would ask for a number
    // from 1 to 0.
    EXPECT_TRUE(w.random.asked().empty());
    EXPECT_EQ(w.board.cb_destinationWater.count(BoardModel::waterKey(60)), 1u) << "the pail's list exists, empty";
}

TEST(PailTest, EmptyCellsAndFixedPiecesTakeNoWater) {
    WaterBoard w;
    w.board.cb_cgArray[20].item->cg_move_status = CLEAR_STATUS;  // removed and not refilled
    w.board.cb_cgArray[21].item->cg_value = Constants::GOODSTYPE_FLOWERS;
    w.board.cb_cgArray[21].item->cg_move_status = UNABLE_MOVE_STATUS;
    // The cleared cell keeps its old value, so its move status is what shows that it is empty.
    // Water written there would make a piece out of a hole.
    const int before = w.board.cb_cgArray[20].item->getValue();
    w.board.cb_avaiableRmList = {20, 21};
    for (int v : {1, 2})
        w.random.push(v);
    EXPECT_TRUE(w.overflow().empty());
    EXPECT_EQ(w.board.cb_cgArray[20].item->getValue(), before);
}

TEST(PailTest, AStuckRandomSourceStillEndsThePick) {
    // A source that always answers the lowest value keeps drawing the first cell; after its share
    // of draws the pick walks the rest of the list.
    ConstantRandom stuck(1);
    // Built by hand with the same full pail in 60, because WaterBoard carries the scripted source.
    BoardModel board(stuck);
    board.initData(BoardInitArgs{}, plainStage());
    placeRows(board, quietRows());
    board.cb_cgArray[60].item->cg_value = Constants::GOODSTYPE_PAIL;
    board.cb_cgArray[60].item->cg_move_status = UNABLE_MOVE_STATUS;
    startSpecials(board);
    board.cb_cgArray[60].item->cg_anim_status = {HIGHWATER_STATUS, MIDDLEWATER_STATUS};
    putPiece(board, 11, Constants::water);
    putPiece(board, 12, 3);
    putPiece(board, 13, 4);
    board.cb_avaiableRmList = {11, 12, 13};
    EXPECT_TRUE(board.UpdatePailStatus(hitsOn({60})));
    std::vector<int> cells;
    for (const WaterTarget& t : board.cb_destinationWater[20060])
        cells.push_back(t.index);
    // Each draw gives position 1, cell 11, which already holds water, so neither target can come
    // from a draw. The walk finds 12 for the first pick and 13 for the second, and the third has
    // nothing left.
    EXPECT_EQ(cells, (std::vector<int>{12, 13}));
}

TEST(PailTest, ThePickWritesWaterAtOnceDirtyOnDirtKeepingTheCount) {
    WaterBoard w;
    // This entry of landtype describes the ground beneath the piece and is separate from the
    // piece's own dirty value, so the cell is set up with both.
    w.board.cb_cgArray[27].landtype[2] = Constants::TERRAIN_DIRT;
    putPiece(w.board, 27, 9);  // a dirty grape on dirt
    putPiece(w.board, 26, 3);
    w.board.cb_cgArray[26].item->setGoodsCount(4);
    w.board.cb_avaiableRmList = {26, 27};
    // The first 1 and 2 pick cells 26 and 27. The second 1 and 2 meet the same cells again, which
    // uses up the list and ends the third pick.
    for (int v : {1, 2, 1, 2})
        w.random.push(v);
    EXPECT_EQ(w.overflow(), (std::vector<int>{26, 27}));
    const CustomGoodsSprite& clean = *w.board.cb_cgArray[26].item;
    EXPECT_EQ(clean.getValue(), Constants::water);
    // The replaced kind survives as the previous value, and the count of 4 carries over to the
    // water instead of starting again at 1.
    EXPECT_EQ(clean.getPreValue(), 3);
    EXPECT_EQ(clean.getGoodsCount(), 4);
    EXPECT_EQ(w.board.cb_cgArray[27].item->getValue(), Constants::dirty_water);
}

TEST(PailTest, TheNextMatchCheckSeesTheWaterBeforeItsDropLands) {
    WaterBoard w;
    // Blueberries in 41 and 43 with a grape between them: water on 42 makes a line.
    putPiece(w.board, 40, 2);
    putPiece(w.board, 41, 6);
    putPiece(w.board, 42, 3);
    putPiece(w.board, 43, 6);
    putPiece(w.board, 44, 1);
    {
        // Proves that no line stands before the hit, so the one found later is due to the water.
        FriuteEliminate finder;
        ASSERT_FALSE(finder.check(w.board.cb_cgArray).first);
    }
    w.board.cb_avaiableRmList = {42};
    w.random.push(1);
    w.random.push(1);  // second pick: 42 again, picked already: the list is spent
    EXPECT_EQ(w.overflow(), (std::vector<int>{42}));
    FriuteEliminate finder;
    // No drop has been played yet, but the finder already takes the water in 42 as the third
    // blueberry. Code that checks for matches between the pick and the landing has to expect such
    // lines.
    auto [found, groups] = finder.check(w.board.cb_cgArray);
    ASSERT_TRUE(found);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].array.sorted(), (std::vector<int>{41, 42, 43}));
}

TEST(PailTest, InARealPassWaterNeverLandsWhereAPieceFalls) {
    // Each seed gives other targets, so the rule is tried on many picks instead of one scripted
    // choice.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        SpecialsBoard b(seed);
        // Apples in 50-52 under the pail in 42; the pail is full.
        b.piece(42).cg_value = Constants::GOODSTYPE_PAIL;
        b.piece(42).cg_move_status = UNABLE_MOVE_STATUS;
        putPiece(b.board, 49, 4);
        for (int c : {50, 51, 52})
            putPiece(b.board, c, 1);
        putPiece(b.board, 53, 5);
        startSpecials(b.board);
        b.piece(42).cg_anim_status = {HIGHWATER_STATUS, MIDDLEWATER_STATUS};
        ASSERT_EQ(b.groups().size(), 1u);
        const EliminateLists lists = b.resolve();
        // The removal has to settle which cells receive a falling piece before it picks water
        // targets. In the other order the pick could not avoid those cells, and the check below
        // would fail for some seeds.
        applyRemoval(b.board, lists);
        const auto& targets = b.board.cb_destinationWater[BoardModel::waterKey(42)];
        EXPECT_EQ(targets.size(), 3u);
        for (const WaterTarget& t : targets) {
            EXPECT_FALSE(has(b.board.cb_moveSortTag, t.index)) << t.index;
            EXPECT_EQ(b.piece(t.index).getValue(), Constants::water);
        }
        EXPECT_EQ(b.layer.nodeAnimations, (std::vector<std::string>{"ice", "flower", "pail"}));
    }
}

// --- eggs ------------------------------------------------------------------------------------

TEST(EggTest, FamiliesAdvanceOneCodePerHitAndHatchWithOneUnit) {
    // hitsToHatch counts from the starting code, so an egg that is already broken needs fewer
    // hits: chickenEgg takes 2, chickenBrokenEgg takes 1.
    const struct {
        int start;
        int hitsToHatch;
        int animal;
    } cases[] = {
        {Constants::chickenEgg, 2, Constants::chicken},
        {Constants::chickenBrokenEgg, 1, Constants::chicken},
        {Constants::dinosaurGrassEgg, 3, Constants::dinosaur},
        {Constants::dinosaurBrokenEgg, 1, Constants::dinosaur},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.start);
        SpecialsBoard b;
        putPiece(b.board, 30, tc.start);
        for (int hit = 1; hit <= tc.hitsToHatch; ++hit) {
            b.board.UpdateEggsStatus({30});
            // A hit adds one to the code, so the codes of a family have to stay consecutive. After
            // two hits a chickenEgg stands at its starting code plus 2.
            EXPECT_EQ(b.piece(30).getValue(), tc.start + hit);
            EXPECT_FALSE(b.piece(30).getCustomGoodsVisible());
            // The list is rebuilt by each call; if calls appended to it, the second hit would
            // leave 30 in it twice.
            EXPECT_EQ(b.board.cb_cornerEggList, (std::vector<int>{30}));
            if (hit < tc.hitsToHatch) {
                // An egg that is still growing waits in its cell and yields nothing; the unit is
                // tallied by the hit that hatches it.
                EXPECT_EQ(b.piece(30).getGoodsMoveStatus(), WAIT_MERGER);
                EXPECT_TRUE(b.hooks.tally.empty());
            }
        }
        EXPECT_EQ(b.piece(30).getGoodsMoveStatus(), CLEAR_STATUS) << "the hatched animal leaves its cell";
        EXPECT_EQ(b.hooks.tally, (std::vector<std::pair<int, int>>{{tc.animal, 1}}));
    }
}

TEST(EggTest, AnIcedAnchorDoesNotAdvance) {
    SpecialsBoard b;
    putPiece(b.board, 30, Constants::chickenBrokenEgg);
    // Ice is recorded twice, in the cell's terrain and in the piece's move status, so the test
    // sets both to keep them in step.
    b.board.cb_cgArray[30].landtype[1] = Constants::TERRAIN_ICE;
    b.piece(30).cg_move_status = FREEZE_STATUS;
    b.board.UpdateEggsStatus({30});
    EXPECT_EQ(b.piece(30).getValue(), Constants::chickenBrokenEgg);
    EXPECT_TRUE(b.hooks.tally.empty());
    // The egg did not change, but it still has to be listed; without the entry the harvest would
    // treat it like the other eggs of its group and clear it.
    EXPECT_EQ(b.board.cb_cornerEggList, (std::vector<int>{30})) << "the harvest keeps it as the anchor";
}

TEST(EggTest, AMatchedChickenGroupHatchesItsAnchorAndClearsTheOthersWithoutYield) {
    SpecialsBoard b;
    putPiece(b.board, 25, 4);
    for (int c : {26, 27, 28})
        putPiece(b.board, c, Constants::chickenBrokenEgg);
    ASSERT_EQ(b.groups().size(), 1u);
    const EliminateLists lists = b.resolve();
    // One egg stands for the whole group; the other two are plain removals.
    ASSERT_EQ(lists.eggListIndex.size(), 1u);
    const int anchor = lists.eggListIndex[0];
    applyRemoval(b.board, lists);
    // Three eggs give one chicken unit, not three, because the yield belongs to the anchor.
    EXPECT_EQ(b.hooks.tally, (std::vector<std::pair<int, int>>{{Constants::chicken, 1}}));
    EXPECT_TRUE(b.layer.flights.empty()) << "the other eggs vanish without a flight";
    // The anchor's cell is among the three: its animal leaves at once, so that cell refills like
    // the others.
    for (int c : {26, 27, 28})
        EXPECT_TRUE(has(b.board.cb_moveSortTag, c)) << c << " refills (anchor " << anchor << ")";
}

TEST(EggTest, AnIcedAnchorInAMatchKeepsItsCodeLosesItsIceAndTheOthersVanish) {
    SpecialsBoard b;
    putPiece(b.board, 25, 4);
    for (int c : {26, 27, 28})
        putPiece(b.board, c, Constants::dinosaurEgg);
    b.board.cb_cgArray[26].landtype[1] = Constants::TERRAIN_ICE;
    b.piece(26).cg_move_status = FREEZE_STATUS;
    // Ice does not keep a cell out of a line, so 26 to 28 still form one group.
    ASSERT_EQ(b.groups().size(), 1u);
    const EliminateLists lists = b.resolve();
    ASSERT_EQ(lists.eggListIndex, (std::vector<int>{26})) << "the group's first cell is its anchor";
    applyRemoval(b.board, lists);
    // The ice takes the hit in place of the egg. The egg step therefore has to see the ice before
    // it is removed, or the anchor would advance in the same pass.
    EXPECT_EQ(b.piece(26).getValue(), Constants::dinosaurEgg);
    EXPECT_FALSE(b.board.cb_cgArray[26].isIced());
    EXPECT_NE(b.piece(26).getGoodsMoveStatus(), CLEAR_STATUS);
    EXPECT_TRUE(b.hooks.tally.empty());
    EXPECT_TRUE(has(b.board.cb_moveSortTag, 27));
    EXPECT_TRUE(has(b.board.cb_moveSortTag, 28));
}

TEST(EggTest, ACellWithoutAnEggIsLeftAloneWithALogLine) {
    SpecialsBoard b;
    // Has to exist before the update call, or the warning would be missed.
    LogCapture log;
    putPiece(b.board, 30, Constants::chicken);
    putPiece(b.board, 31, 3);
    // An animal that has already hatched, a fruit, and 0, which lies outside cells 1 to 64. None
    // of them may stop the call or change the board.
    b.board.UpdateEggsStatus({30, 31, 0});
    EXPECT_EQ(b.piece(30).getValue(), Constants::chicken);
    EXPECT_EQ(b.piece(31).getValue(), 3);
    EXPECT_TRUE(b.hooks.tally.empty());
    EXPECT_TRUE(log.has(BoardLog::Level::Warning, "egg update"));
}
