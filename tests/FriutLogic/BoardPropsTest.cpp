// The board props in data: the random focus, the shovel on each kind of piece, the cart's row, the
// wand's kind, the +1 on target counts, clean fruit and egg evolution.
#include "PlayTestSupport.h"

#include "BoardProps.h"

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

// A quiet board (no line) of the plain stage (targets apples and oranges) with the recorders.
struct PropsBoard {
    // Builds a board that is ready for a prop call. The quiet rows go in after initData, so the
    // tests start from their values and not from the stage's own start board. The recorders are
    // members whose addresses go to the board, so build a PropsBoard in place and don't copy it.
    explicit PropsBoard(std::uint64_t seed = 5) : random(seed), board(random) {
        board.initData(BoardInitArgs{}, plainStage());
        board.setAnimationLayer(&layer);
        board.setTurnHooks(&hooks);
        placeRows(board, quietRows());
    }
    CustomGoodsSprite& piece(int cell) { return *board.cb_cgArray[cell].item; }
    // Sets the ice terrain and the piece's FREEZE_STATUS together. It overwrites the status, so it
    // has to come after put on the same cell; the other way round, put would leave an iced cell
    // with an unfrozen piece.
    void ice(int cell) {
        board.cb_cgArray[cell].landtype[1] = Constants::TERRAIN_ICE;
        piece(cell).cg_move_status = FREEZE_STATUS;
    }
    // Changes value and move status only. Terrain, count and animation status keep what they had,
    // so a test that depends on those sets them itself.
    void put(int cell, int value, int status = WAIT_STATUS) {
        piece(cell).cg_value = value;
        piece(cell).cg_move_status = status;
    }
    // Marks the terrain and leaves the piece beneath with its fruit value and status, so a prop
    // has to look at the terrain to skip the cell.
    void block(int cell) { board.cb_cgArray[cell].landtype[2] = Constants::TERRAIN_BLOCK; }
    // Must stay declared before board: members are initialised in declaration order, and board's
    // constructor takes this generator.
    PcgBoardRandom random;
    BoardModel board;
    RecordingLayer layer;
    RecordingHooks hooks;
};

}  // namespace

// --- the random focus ---------------------------------------------------------------------------

TEST(PropFocusTest, OnlyFruitsOutsideIceAndBlocksCanBeDrawn) {
    PropsBoard b;
    // Everything but cells 30 (a fruit) and 41 (a dirty fruit) is ruled out one way or another.
    for (int c = 1; c <= 64; ++c) {
        // Without this skip, cell 30 (30 % 6 = 0) would become a block and cell 41 (41 % 6 = 5) a
        // removed piece.
        if (c == 30 || c == 41) continue;
        switch (c % 6) {
            case 0: b.block(c); break;
            case 1: b.ice(c); break;
            case 2: b.put(c, Constants::chickenEgg, WAIT_MERGER); break;
            case 3: b.put(c, Constants::GOODSTYPE_FLOWERS, UNABLE_MOVE_STATUS); break;
            // The bomb keeps WAIT_STATUS and lies on open ground, so its value alone has to rule
            // it out. The default case is the reverse: a plain fruit value ruled out by
            // CLEAR_STATUS alone.
            case 4: b.put(c, Constants::colorfulFruit); break;
            default: b.put(c, 2, CLEAR_STATUS); break;
        }
    }
    // 9 is the dirty form of 3; dirty values lie 6 above the clean ones, as 7 to 1 and 12 to 6 in
    // CleanFruitTest.
    b.put(41, 9);
    std::set<int> drawn;
    // With two candidates, 200 even draws practically can't miss one of them, and the fixed seed
    // makes each run repeat the same draws.
    for (int i = 0; i < 200; ++i) {
        const auto cell = BoardProps::drawFocusCell(b.board, b.random);
        ASSERT_TRUE(cell);
        drawn.insert(*cell);
    }
    EXPECT_EQ(drawn, (std::set<int>{30, 41}));
}

TEST(PropFocusTest, ABoardWithoutACandidateGivesNoFocusAndDrawsNothing) {
    PropsBoard b;
    // Odd cells are iced fruits and even cells are pails, so all 64 cells are ruled out.
    for (int c = 1; c <= 64; ++c) c % 2 ? b.ice(c) : b.put(c, Constants::GOODSTYPE_PAIL, UNABLE_MOVE_STATUS);
    FixedRandom never;  // any draw fails the test
    EXPECT_FALSE(BoardProps::drawFocusCell(b.board, never));
}

// --- the shovel -----------------------------------------------------------------------------------

TEST(ShovelTest, AFruitIsHarvestedAndItsColumnRefills) {
    PropsBoard b;
    // Read before the shovel acts, because the cell is emptied and refilled by the call.
    const int value = b.piece(36).getValue();
    const auto out = BoardProps::shovel(b.board, 36);
    EXPECT_EQ(out.hit, BoardProps::ShovelHit::Fruit);
    // An ASSERT, since the next line indexes flights[0].
    ASSERT_EQ(b.layer.flights.size(), 1u);
    EXPECT_EQ(b.layer.flights[0].value, value);
    EXPECT_EQ(b.hooks.tally, (std::vector<std::pair<int, int>>{{value, 1}}));
    EXPECT_TRUE(out.moved);
    // The pieces above fall by one and the top cell spawns.
    EXPECT_EQ(b.board.cb_moveSortTag, (std::vector<int>{36, 28, 20, 12, 4}));
    EXPECT_EQ(b.board.cb_removelistIndex, std::vector<int>{36});
}

TEST(ShovelTest, TheCellsLeftEmptyByTheLastDropJoinTheRemoval) {
    PropsBoard b;
    // A leftover cell is both listed here and marked CLEAR_STATUS below. Cell 12 shares column 4
    // with the shovelled cell and 50 lies in column 2, so both a cell in the refilled column and
    // one outside it are covered.
    b.board.cb_remainPreRemoveListIndex = {12, 50};
    b.board.cb_cgArray[12].item->cg_move_status = CLEAR_STATUS;
    b.board.cb_cgArray[50].item->cg_move_status = CLEAR_STATUS;
    BoardProps::shovel(b.board, 36);
    EXPECT_EQ(b.layer.flights.size(), 1u) << "only the shovelled piece is collected";
}

TEST(ShovelTest, EachKindOfPiece) {
    struct Case {
        const char* name;
        std::function<void(PropsBoard&)> place;
        BoardProps::ShovelHit hit;
        size_t flights;
        std::function<void(PropsBoard&, const BoardProps::ShovelOutcome&)> check;
    };
    // As a const int with a constant initialiser, F can be read in the lambdas without a capture,
    // as long as only its value is used. Making it a runtime value would need captures in each of
    // them.
    const int F = 27;
    const std::vector<Case> cases{
        {"iced fruit: the ice breaks, the fruit stays", [](PropsBoard& b) { b.ice(F); }, BoardProps::ShovelHit::Fruit, 0,
         [](PropsBoard& b, const BoardProps::ShovelOutcome& out) {
             EXPECT_FALSE(b.board.cb_cgArray[F].isIced());
             // Breaking the ice has to undo the FREEZE_STATUS set by ice() as well as the terrain.
             // The hit is still reported as Fruit, although nothing is collected or tallied.
             EXPECT_EQ(b.piece(F).getGoodsMoveStatus(), WAIT_STATUS);
             EXPECT_FALSE(out.moved);
             EXPECT_TRUE(b.hooks.tally.empty());
         }},
        {"bud flower: one stage, nothing moves",
         [](PropsBoard& b) {
             b.put(F, Constants::GOODSTYPE_FLOWERS, UNABLE_MOVE_STATUS);
             // The first entry is the current stage, which the shovel moves on: BUD_STATUS becomes
             // SEMI_BUD_STATUS here, and the pail below goes from MIDDLEWATER_STATUS to
             // HIGHWATER_STATUS.
             b.piece(F).cg_anim_status = {BUD_STATUS, BUD_STATUS};
         },
         BoardProps::ShovelHit::Flower, 0,
         [](PropsBoard& b, const BoardProps::ShovelOutcome& out) {
             EXPECT_FALSE(out.bloomed);
             EXPECT_FALSE(out.moved);
             EXPECT_EQ(b.piece(F).getGoodsAnimStatus(), SEMI_BUD_STATUS);
         }},
        {"flower in bloom: harvested, its cell refills",
         [](PropsBoard& b) {
             b.put(F, Constants::GOODSTYPE_FLOWERS, UNABLE_MOVE_STATUS);
             b.piece(F).cg_anim_status = {BLOOM_STATUS, SEMI_BUD_STATUS};
         },
         BoardProps::ShovelHit::Flower, 1,
         [](PropsBoard& b, const BoardProps::ShovelOutcome& out) {
             EXPECT_TRUE(out.bloomed);
             EXPECT_TRUE(out.moved);
             EXPECT_EQ(b.hooks.tally, (std::vector<std::pair<int, int>>{{Constants::GOODSTYPE_FLOWERS, 1}}));
         }},
        {"filling pail: one stage, no water",
         [](PropsBoard& b) {
             b.put(F, Constants::GOODSTYPE_PAIL, UNABLE_MOVE_STATUS);
             b.piece(F).cg_anim_status = {MIDDLEWATER_STATUS, EMPTY_STATUS};
         },
         BoardProps::ShovelHit::Pail, 0,
         [](PropsBoard& b, const BoardProps::ShovelOutcome& out) {
             EXPECT_FALSE(out.poured);
             EXPECT_EQ(b.piece(F).getGoodsAnimStatus(), HIGHWATER_STATUS);
             EXPECT_TRUE(b.board.cb_destinationWater.empty());
         }},
        {"full pail: it pours",
         [](PropsBoard& b) {
             // Runs before the pail is placed, so that put and the animation status have the last
             // word on cell F.
             startSpecials(b.board);
             b.put(F, Constants::GOODSTYPE_PAIL, UNABLE_MOVE_STATUS);
             b.piece(F).cg_anim_status = {HIGHWATER_STATUS, MIDDLEWATER_STATUS};
         },
         BoardProps::ShovelHit::Pail, 0,
         [](PropsBoard& b, const BoardProps::ShovelOutcome& out) {
             EXPECT_TRUE(out.poured);
             // Pouring takes the pail from its last stage back to the first, so it can fill again.
             EXPECT_EQ(b.piece(F).getGoodsAnimStatus(), EMPTY_STATUS);
             const auto& water = b.board.cb_destinationWater[BoardModel::waterKey(F)];
             EXPECT_EQ(water.size(), 3u);
             // The water values are already in the cells when shovel returns; no animation has to
             // run first.
             for (const WaterTarget& t : water) EXPECT_EQ(b.piece(t.index).getValue(), Constants::water);
         }},
        {"egg: one stage on, nothing harvested yet", [](PropsBoard& b) { b.put(F, Constants::chickenEgg, WAIT_MERGER); },
         BoardProps::ShovelHit::Egg, 0,
         [](PropsBoard& b, const BoardProps::ShovelOutcome& out) {
             EXPECT_EQ(out.eggBefore, Constants::chickenEgg);
             EXPECT_EQ(out.eggAfter, Constants::chickenBrokenEgg);
             EXPECT_FALSE(b.piece(F).getCustomGoodsVisible()) << "the egg animation shows it again";
             EXPECT_EQ(b.board.cb_removelistIndex, std::vector<int>{F}) << "kept for a hatching's refill";
         }},
        {"broken egg: it hatches", [](PropsBoard& b) { b.put(F, Constants::chickenBrokenEgg, WAIT_MERGER); },
         BoardProps::ShovelHit::Egg, 0,
         [](PropsBoard& b, const BoardProps::ShovelOutcome& out) {
             EXPECT_EQ(out.eggAfter, Constants::chicken);
             // The egg's cell is emptied and the chicken tallied at once, yet the case expects no
             // flight. The animal is queued later, when the egg layer's sequence ends, as
             // CatepillarLayerTest shows.
             EXPECT_EQ(b.piece(F).getGoodsMoveStatus(), CLEAR_STATUS);
             EXPECT_EQ(b.hooks.tally, (std::vector<std::pair<int, int>>{{Constants::chicken, 1}}));
         }},
        {"iced egg: the ice breaks, the egg stays",
         [](PropsBoard& b) {
             // The ice goes on second and replaces WAIT_MERGER with FREEZE_STATUS. Unlike an iced
             // fruit, which reports Fruit, an iced egg has a hit kind of its own.
             b.put(F, Constants::dinosaurGrassEgg, WAIT_MERGER);
             b.ice(F);
         },
         BoardProps::ShovelHit::IcedEgg, 0,
         [](PropsBoard& b, const BoardProps::ShovelOutcome&) {
             EXPECT_FALSE(b.board.cb_cgArray[F].isIced());
             EXPECT_EQ(b.piece(F).getValue(), Constants::dinosaurGrassEgg);
             EXPECT_NE(b.piece(F).getGoodsMoveStatus(), CLEAR_STATUS);
         }},
        {"colour bomb: nothing", [](PropsBoard& b) { b.put(F, Constants::colorfulFruit); }, BoardProps::ShovelHit::Nothing,
         0, [](PropsBoard& b, const BoardProps::ShovelOutcome&) { EXPECT_TRUE(b.board.cb_removelistIndex.empty()); }},
        {"removed cell: nothing", [](PropsBoard& b) { b.put(F, 3, CLEAR_STATUS); }, BoardProps::ShovelHit::Nothing, 0,
         [](PropsBoard&, const BoardProps::ShovelOutcome& out) { EXPECT_FALSE(out.moved); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh board for each case, so terrain, tallies and flights from one case can't reach
        // the next.
        PropsBoard b;
        c.place(b);
        // Asked before the shovel acts, because the call changes what the cell holds; the outcome
        // must then name the same hit.
        EXPECT_EQ(BoardProps::shovelHitOf(b.board, F), c.hit);
        const auto out = BoardProps::shovel(b.board, F);
        EXPECT_EQ(out.hit, c.hit);
        EXPECT_EQ(b.layer.flights.size(), c.flights);
        c.check(b, out);
    }
}

// --- the cart and the wand ------------------------------------------------------------------------

TEST(CartTest, RowThreeKeepsItsBlockIceAndEgg) {
    PropsBoard b;
    b.block(18);
    b.ice(21);
    b.put(23, Constants::chickenEgg, WAIT_MERGER);
    // Row three is cells 17 to 24, so this tries both ends and the middle. Cell 24 catches a row
    // computed as focus / 8, which gives 3 where (focus - 1) / 8 gives 2.
    for (int focus : {17, 20, 24}) {
        const EliminateLists lists = BoardProps::cartLists(b.board, focus);
        EXPECT_EQ(lists.removeListIndex, (std::vector<int>{17, 19, 20, 22, 24})) << focus;
        EXPECT_TRUE(lists.flowerListIndex.empty());
        EXPECT_TRUE(lists.eggListIndex.empty());
    }
}

TEST(MagicWandTest, ADirtyAppleTakesEveryDirtyAppleOutsideIceAndBlocks) {
    PropsBoard b;
    const int dirtyApple = BoardCode::dirtyForm(1);
    for (int c : {3, 20, 44, 61}) b.put(c, dirtyApple);
    b.ice(44);
    b.put(52, 1);  // a clean apple stays
    // The wand's value keeps the dirt: it is 7 here and not the apple kind 1, which is why the
    // clean apple in 52 is left out.
    EXPECT_EQ(BoardProps::magicValue(b.board, 20), dirtyApple);
    EXPECT_FALSE(BoardProps::magicValue(b.board, 44)) << "iced";
    const EliminateLists lists = BoardProps::magicLists(b.board, dirtyApple);
    // The list runs from the highest cell down, and the iced 44 is missing. The sound list holds
    // just the first entry, 61.
    EXPECT_EQ(lists.removeListIndex, (std::vector<int>{61, 20, 3}));
    EXPECT_EQ(lists.soundListIndex, std::vector<int>{61});
}

TEST(MagicWandTest, ACellWithoutAFruitGivesNoValue) {
    PropsBoard b;
    b.put(10, Constants::GOODSTYPE_FLOWERS, UNABLE_MOVE_STATUS);
    b.put(11, Constants::chickenEgg, WAIT_MERGER);
    b.put(12, 4, CLEAR_STATUS);
    b.block(13);
    // 0 and 65 lie just outside the cells 1 to 64 and must give an empty result. Cell 13 still
    // holds its piece, so the block terrain is what rules it out.
    for (int c : {10, 11, 12, 13, 0, 65}) EXPECT_FALSE(BoardProps::magicValue(b.board, c)) << c;
}

// --- +1, clean fruit, egg evolution -------------------------------------------------------------

TEST(FruitAdditionTest, TargetPiecesGainOneUpToTen) {
    PropsBoard b;
    // Apples (1) and oranges (2) are the targets; a flower target keeps its count.
    b.board.tmpTargetList = {1, Constants::GOODSTYPE_FLOWERS};
    // Fills the board with 3, 4 and 5, so the apples placed below are the only ones that can show
    // up in the changes.
    for (int c = 1; c <= 64; ++c) b.put(c, 3 + c % 3);
    b.put(5, 1);
    b.piece(5).cg_count = 1;
    b.put(6, 1);
    b.piece(6).cg_count = 3;
    b.put(7, 1);
    b.piece(7).cg_count = 10;
    b.put(8, 1);
    // Ice does not stop the +1, unlike the wand and the random focus: the apple in 8 goes from 1
    // to 2.
    b.ice(8);
    b.put(9, 2);  // not a target here
    b.put(10, Constants::GOODSTYPE_FLOWERS, UNABLE_MOVE_STATUS);
    const auto changes = BoardProps::fruitAddition(b.board);
    // Each change is a cell and its new count, in cell order. Cell 7 is already at the cap of 10,
    // so it is left out and not reported as unchanged.
    EXPECT_EQ(changes, (std::vector<BoardProps::CountChange>{{5, 2}, {6, 4}, {8, 2}}));
    EXPECT_EQ(b.piece(7).getGoodsCount(), 10);
    EXPECT_EQ(b.piece(9).getGoodsCount(), 1);
    EXPECT_EQ(b.piece(10).getGoodsCount(), 1);
}

TEST(CleanFruitTest, DirtyFruitsTurnCleanExceptOnDirtAndUnderIce) {
    PropsBoard b;
    b.put(3, 7);
    b.put(4, 12);
    b.put(5, 8);
    // Dirt uses the same terrain slot as a block. The 8 on it stays dirty, where open ground would
    // have turned it into 2.
    b.board.cb_cgArray[5].landtype[2] = Constants::TERRAIN_DIRT;
    b.put(6, 9);
    b.ice(6);
    const auto changes = BoardProps::cleanAllFruit(b.board);
    EXPECT_EQ(changes, (std::vector<BoardProps::ValueChange>{{3, 7, 1}, {4, 12, 6}}));
    EXPECT_EQ(b.piece(3).getValue(), 1);
    EXPECT_EQ(b.piece(5).getValue(), 8);
    EXPECT_EQ(b.piece(6).getValue(), 9);
}

TEST(EggEvolutionTest, FirstStageEggsMoveOnIcedAndLaterOnesStay) {
    PropsBoard b;
    b.put(10, Constants::chickenEgg, WAIT_MERGER);
    b.put(11, Constants::dinosaurGrassEgg, WAIT_MERGER);
    b.put(12, Constants::chickenEgg, WAIT_MERGER);
    b.ice(12);
    // Cells 13 and 14 already hold the second stages, 703 and 713. They must neither hatch nor
    // appear in the changes, so one call moves an egg on by one stage at most.
    b.put(13, Constants::chickenBrokenEgg, WAIT_MERGER);
    b.put(14, Constants::dinosaurEgg, WAIT_MERGER);
    const auto changes = BoardProps::evolveAllEggs(b.board);
    EXPECT_EQ(changes, (std::vector<BoardProps::ValueChange>{{10, 702, 703}, {11, 712, 713}}));
    // The evolved egg is hidden, as after a shovel hit; the end of the egg layer's sequence makes
    // the piece visible again.
    EXPECT_FALSE(b.piece(10).getCustomGoodsVisible());
    EXPECT_EQ(b.piece(12).getValue(), 702);
    EXPECT_EQ(b.piece(13).getValue(), 703);
    EXPECT_EQ(b.piece(14).getValue(), 713);
}
