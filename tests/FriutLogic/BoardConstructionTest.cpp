// Building a board from a stage definition: cells, grounds, start fill, weighted draws, start rules.
#include "BoardTestSupport.h"

#include "FriuteEliminate.h"

using namespace boardtest;

namespace {

// Builds boards from stage records and checks the result cell by cell: grounds, statuses, start
// pieces, lists, tallies and start rules. A stage record goes into Built, whose build runs
// initData, which takes over the stage's numbers, spawn weights and counts of fixed pieces, and
// then initUI, which lays out the cells. Random sources with a fixed queue of numbers make the
// draws traceable: a random cell takes one provisional draw when it is made and at least one more
// in the fill. B marks a blocked cell in the stage layouts.
constexpr int B = Constants::TERRAIN_BLOCK;

// The third field is the row's cap, and 0 leaves the row uncapped, so weight alone decides these
// draws.
std::vector<SpawnableItem> weights(std::initializer_list<std::pair<int, int>> rows) {
    std::vector<SpawnableItem> out;
    for (auto [type, weight] : rows)
        out.push_back(SpawnableItem{type, weight, 0, 0});
    return out;
}

// A board of one stage, built from a record with the given random source.
struct Built {
    // Both pointers are handed over before build, since the board reports sprites, ice and badges
    // while it is being built. The two members are declared ahead of board, so they are destroyed
    // after it.
    explicit Built(BoardRandom& random) : board(random) {
        board.setPresenter(&presenter);
        board.setStageHooks(&hooks);
    }
    // A missing stage id is taken from the record, so tests that need no other argument can pass
    // none. initUI comes second because it lays out the stage that initData has stored.
    void build(const StageRecord& stage, BoardInitArgs args = {}) {
        if (!args.stageId) args.stageId = stage.id;
        board.initData(args, stage);
        board.initUI();
    }
    int value(int cell) const { return board.cb_cgArray[cell].item->getValue(); }
    int status(int cell) const { return board.cb_cgArray[cell].item->getGoodsMoveStatus(); }
    RecordingPresenter presenter;
    FakeHooks hooks;
    BoardModel board;
};

// --- the two sample stages ------------------------------------------------------------------

TEST(BoardConstruction, SampleStage10BuildsItsBoard) {
    const StageRecord stage = loadStageFile("stage_10.json");
    PcgBoardRandom random(10);
    Built b(random);
    BoardInitArgs args;
    args.stageId = 10;
    // The turns left are set from the arguments, so the stage's own number has to be passed on to
    // get the 18 below.
    args.NumberOfTurns = stage.level.numberOfTurns;
    b.build(stage, args);
    const BoardModel& board = b.board;

    EXPECT_FALSE(board.getLockScreen());
    EXPECT_EQ(board.getChessModeStatus(), "chessbox_normal");
    EXPECT_EQ(board.cb_remainNumberOfTurns, 18);
    EXPECT_EQ(board.tmpTargetList, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(board.cb_HadGetItemTargets.size(), 6u) << "amount-0 rows are tallied too";
    EXPECT_EQ(board.cb_HadGetItemTargets.at(1).amount, 0);
    EXPECT_EQ(board.cb_HadGetItemTargets.at(2).type, 2);
    // Running sums of six rows of weight 100; the last sum, 600, is the upper end of a weighted
    // draw.
    EXPECT_EQ(board.cb_areaLevel, (std::vector<int>{100, 200, 300, 400, 500, 600}));
    EXPECT_EQ(board.maxWeight, 600);

    for (int cell = 1; cell <= 64; ++cell) {
        SCOPED_TRACE(cell);
        const BoardCell& c = board.cb_cgArray[cell];
        EXPECT_EQ(c.isSpawn(), cell <= 8);
        EXPECT_EQ(c.ground(), Constants::TERRAIN_NORMAL);
        EXPECT_FALSE(c.isIced());
        EXPECT_EQ(c.landtype[3], 0);
        EXPECT_TRUE(BoardCode::isPlainFruit(c.item->getValue()));
        EXPECT_EQ(c.item->getGoodsMoveStatus(), WAIT_STATUS);
        EXPECT_EQ(c.item->getPreValue(), c.item->getValue());
        EXPECT_EQ(c.item->getPreCustomForLand(), 0);
    }
    // Fixed pieces stay as the stage gives them.
    const std::pair<int, int> fixed[] = {{20, 6}, {21, 6}, {22, 1}, {27, 1}, {28, 3}, {29, 3}, {30, 2}, {31, 6},
                                         {35, 6}, {36, 2}, {37, 2}, {38, 3}, {39, 1}, {44, 1}, {45, 1}, {46, 6}};
    for (auto [cell, value] : fixed)
        EXPECT_EQ(b.value(cell), value) << cell;
    // 16 fixed pieces leave 48 cells to draw. The removable list still holds 64, as this stage has
    // no ice, egg, flower, pail or block.
    EXPECT_EQ(board.randomCells().size(), 64u - 16u);
    EXPECT_EQ(board.cb_avaiableRmList.size(), 64u);
    EXPECT_FALSE(board.cb_isCleanFruitProps);
    EXPECT_EQ(countLinesOfThree(board.cb_cgArray), 0);
    EXPECT_EQ(b.presenter.layerCells.size(), 64u);
    EXPECT_TRUE(b.presenter.iceCells.empty());

    // Start tallies: fixed pieces of each type plus one per accepted draw.
    int total = 0;
    for (const SpawnTally& t : board.cb_HadSpawnableItem)
        total += t.amount;
    // A whole-list refill would count its draws a second time and push the sum past 64, so this
    // also shows that seed 10 needs none.
    EXPECT_EQ(total, 16 + 48);
    for (const SpawnTally& t : board.cb_HadSpawnableItem) {
        int onBoard = 0;
        for (int cell = 1; cell <= 64; ++cell)
            onBoard += b.value(cell) == t.type;
        EXPECT_EQ(t.amount, onBoard) << "type " << t.type;
    }
}

TEST(BoardConstruction, SampleStage100BuildsItsBoard) {
    const StageRecord stage = loadStageFile("stage_100.json");
    PcgBoardRandom random(100);
    Built b(random);
    b.build(stage);
    const BoardModel& board = b.board;

    EXPECT_EQ(board.tmpTargetList, (std::vector<int>{701, 6, 3, 4}));
    const std::vector<int> blocks = {1, 8, 9, 12, 13, 16, 49, 52, 53, 56, 57, 64};
    const std::vector<int> pails = {17, 24, 25, 32, 33, 40, 41, 48};
    const std::vector<int> flowers = {18, 23, 26, 31, 34, 39, 42, 47};
    auto in = [](const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    for (int cell = 1; cell <= 64; ++cell) {
        SCOPED_TRACE(cell);
        const BoardCell& c = board.cb_cgArray[cell];
        EXPECT_EQ(c.isSpawn(), cell >= 2 && cell <= 7);
        // Blocks are tested first: cells 1 and 8 lie in the top row but are blocked and no spawn
        // cells, and their item is a bare record without a sprite.
        if (in(blocks, cell)) {
            EXPECT_TRUE(c.isBlock());
            EXPECT_EQ(c.item->getValue(), 0);
            EXPECT_EQ(c.item->getGoodsCount(), 1);
            EXPECT_EQ(c.item->getGoodsMoveStatus(), 0);
            EXPECT_EQ(c.item->cg_Sprite, nullptr);
        } else if (in(pails, cell)) {
            // A pail's record is hidden but still has its place on the layer, so pails count among
            // the 52 layer cells checked below.
            EXPECT_EQ(c.item->getValue(), Constants::GOODSTYPE_PAIL);
            EXPECT_EQ(c.item->getGoodsMoveStatus(), UNABLE_MOVE_STATUS);
            EXPECT_EQ(c.item->getGoodsAnimStatus(), EMPTY_STATUS);
            EXPECT_FALSE(c.item->getCustomGoodsVisible()) << "the pail node draws it";
        } else if (in(flowers, cell)) {
            EXPECT_EQ(c.item->getValue(), Constants::GOODSTYPE_FLOWERS);
            EXPECT_EQ(c.item->getGoodsMoveStatus(), UNABLE_MOVE_STATUS);
            EXPECT_EQ(c.item->getGoodsAnimStatus(), BUD_STATUS);
        } else {
            EXPECT_GE(c.item->getValue(), 1);
            EXPECT_LE(c.item->getValue(), 5) << "stage 100 spawns kinds 1 to 5 only";
            EXPECT_EQ(c.item->getGoodsMoveStatus(), WAIT_STATUS);
        }
    }
    EXPECT_EQ(board.randomCells().size(), 64u - 12u - 8u - 8u);
    EXPECT_EQ(b.presenter.pailCells, pails);
    for (auto [pre, curr] : b.presenter.pailStatuses) {
        EXPECT_EQ(pre, EMPTY_STATUS);
        EXPECT_EQ(curr, EMPTY_STATUS);
    }
    EXPECT_EQ(b.presenter.layerCells.size(), 64u - 12u) << "blocks have no sprite";
    EXPECT_EQ(countLinesOfThree(board.cb_cgArray), 0);
    // The list follows the final values: a cell whose provisional 2 was replaced in the fill must
    // have left it.
    for (int cell : board.cb_orangeIndexList)
        EXPECT_EQ(b.value(cell), 2) << cell;
}

TEST(BoardConstruction, SampleStartBoardsNeverHoldALineOverManySeeds) {
    const StageRecord stages[] = {loadStageFile("stage_10.json"), loadStageFile("stage_100.json")};
    for (const StageRecord& stage : stages) {
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            PcgBoardRandom random(seed);
            Built b(random);
            b.build(stage);
            FriuteEliminate finder;
            auto [found, groups] = finder.check(b.board.cb_cgArray);
            EXPECT_FALSE(found) << "stage " << stage.id << " seed " << seed << " groups " << groups.size();
            EXPECT_EQ(countLinesOfThree(b.board.cb_cgArray), 0) << "stage " << stage.id << " seed " << seed;
        }
    }
}

TEST(BoardConstruction, TheSameSeedBuildsTheSameBoard) {
    const StageRecord stage = loadStageFile("stage_10.json");
    // Two sources with one seed, since a shared source would already have moved on when the second
    // board draws.
    PcgBoardRandom r1(77), r2(77);
    Built a(r1), b(r2);
    a.build(stage);
    b.build(stage);
    for (int cell = 1; cell <= 64; ++cell)
        EXPECT_EQ(a.value(cell), b.value(cell)) << cell;
}

// --- cells ----------------------------------------------------------------------------------

TEST(BoardConstruction, CellCodesSetGroundsStatusesAndPieces) {
    // One cell per case, at cell 1, the rest blocks; spawn table of kind 3 only.
    struct Case {
        const char* what;
        std::vector<int> codes;
        int value;  // -1: any plain fruit
        int status;
        std::array<int, 3> slots;  // spawn, ice, ground
        bool random;               // joins the random cells
        bool removable;            // joins cb_avaiableRmList
        // True once the board holds dirt ground or a dirty fruit: code 8 alone is enough, and so
        // is 717 under an egg.
        bool cleanProps;
    };
    // The spawn table offers kind 3 alone, so a random cell reads 3, or 9 on dirt (3 + 6); fixed
    // fruit 2 on dirt becomes 8. Eggs and flowers keep their code on dirt. Ice sets FREEZE_STATUS
    // ahead of the piece's own status: egg 713 would wait to merge without it. Slots without a
    // spawn or ice code hold -1, a missing ground code 0.
    const Case cases[] = {
        {"random", {0}, 3, WAIT_STATUS, {-1, -1, 0}, true, true, false},
        {"fixed fruit", {4}, 4, WAIT_STATUS, {-1, -1, 0}, false, true, false},
        {"fixed dirty fruit", {8}, 8, WAIT_STATUS, {-1, -1, 0}, false, true, true},
        {"only spawn", {601}, 3, WAIT_STATUS, {601, -1, 0}, true, true, false},
        {"only lawn", {711}, 3, WAIT_STATUS, {-1, -1, 711}, true, true, false},
        {"only ice", {502}, 3, FREEZE_STATUS, {-1, 502, 0}, true, false, false},
        {"ice and random", {502, 0}, 3, FREEZE_STATUS, {-1, 502, 0}, true, false, false},
        {"ice over fruit", {502, 5}, 5, FREEZE_STATUS, {-1, 502, 0}, false, false, false},
        {"egg", {702}, 702, WAIT_MERGER, {-1, -1, 0}, false, false, false},
        {"egg under ice", {502, 713}, 713, FREEZE_STATUS, {-1, 502, 0}, false, false, false},
        {"flower", {701}, 701, UNABLE_MOVE_STATUS, {-1, -1, 0}, false, false, false},
        {"pail", {710}, 710, UNABLE_MOVE_STATUS, {-1, -1, 0}, false, false, false},
        {"dirt and fixed fruit", {717, 2}, 8, WAIT_STATUS, {-1, -1, 717}, false, true, true},
        {"dirt and egg", {717, 712}, 712, WAIT_MERGER, {-1, -1, 717}, false, false, true},
        {"dirt and flower", {717, 701}, 701, UNABLE_MOVE_STATUS, {-1, -1, 717}, false, false, true},
        {"dirt and random", {717, 0}, 9, WAIT_STATUS, {-1, -1, 717}, true, true, true},
        {"hatched chicken is no start code", {704}, 3, WAIT_STATUS, {-1, -1, 0}, true, true, false},
        {"bomb is no start code", {999}, 3, WAIT_STATUS, {-1, -1, 0}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConstantRandom random(1);
        Built b(random);
        b.build(makeStage(50, {c.codes}, weights({{3, 10}})));
        const BoardCell& cell = b.board.cb_cgArray[1];
        EXPECT_EQ(b.value(1), c.value);
        EXPECT_EQ(b.status(1), c.status);
        EXPECT_EQ(cell.landtype[0], c.slots[0]);
        EXPECT_EQ(cell.landtype[1], c.slots[1]);
        EXPECT_EQ(cell.landtype[2], c.slots[2]);
        EXPECT_EQ(cell.item->getPreCustomForLand(), c.slots[2]);
        auto has = [](const std::vector<int>& v) { return std::find(v.begin(), v.end(), 1) != v.end(); };
        EXPECT_EQ(has(b.board.randomCells()), c.random);
        EXPECT_EQ(has(b.board.cb_avaiableRmList), c.removable);
        EXPECT_EQ(b.board.cb_isCleanFruitProps, c.cleanProps);
        EXPECT_EQ(b.presenter.iceCells.size(), c.slots[1] == 502 ? 1u : 0u);
    }
}

TEST(BoardConstruction, BlockCellsHoldABareRecord) {
    ConstantRandom random(1);
    Built b(random);
    b.build(makeStage(50, {{504}, {2}, {0}}, weights({{2, 1}})));
    const BoardCell& block = b.board.cb_cgArray[1];
    EXPECT_TRUE(block.isBlock());
    EXPECT_EQ(block.item->getValue(), 0);
    EXPECT_EQ(block.item->getGoodsCount(), 1);
    EXPECT_EQ(block.item->getGoodsMoveStatus(), 0);
    EXPECT_EQ(block.item->cg_Sprite, nullptr);
    auto has = [](const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    EXPECT_FALSE(has(b.board.randomCells(), 1));
    EXPECT_FALSE(has(b.board.cb_avaiableRmList, 1));
    EXPECT_FALSE(has(b.board.cb_orangeIndexList, 1));
    EXPECT_TRUE(has(b.board.cb_orangeIndexList, 2)) << "a fixed radish (2) is a pig candidate";
    EXPECT_EQ(b.presenter.layerCells, (std::vector<int>{2, 3}));
}

TEST(BoardConstruction, CodesOnABlockedCellAreDroppedWithAWarning) {
    LogCapture log;
    ConstantRandom random(1);
    Built b(random);
    // Code 504 wins wherever it stands in the list: first, last, or after a spawn code. Cell 3
    // keeps its spawn slot all the same, while ice, fruit and random codes leave no trace.
    b.build(makeStage(50, {{504, 502, 3}, {0, 504}, {601, 504}}, weights({{2, 1}})));
    for (int cell : {1, 2, 3}) {
        SCOPED_TRACE(cell);
        EXPECT_TRUE(b.board.cb_cgArray[cell].isBlock());
        EXPECT_FALSE(b.board.cb_cgArray[cell].isIced());
        EXPECT_EQ(b.value(cell), 0);
        EXPECT_EQ(b.board.cb_cgArray[cell].item->cg_Sprite, nullptr);
    }
    EXPECT_TRUE(b.board.cb_cgArray[3].isSpawn());
    EXPECT_TRUE(b.board.randomCells().empty());
    EXPECT_TRUE(b.presenter.iceCells.empty());
    EXPECT_TRUE(log.has(BoardLog::Level::Warning, "cell 1 is blocked"));
}

TEST(BoardConstruction, IcedRadishIsNoPigCandidate) {
    ConstantRandom random(1);
    Built b(random);
    // Cell 1 stays off the list because its 2 is iced. Cell 3 enters while it still holds 2 and
    // stays listed after the dirt turns it into 8.
    b.build(makeStage(50, {{502, 2}, {2}, {717, 2}}, weights({{1, 1}})));
    EXPECT_EQ(b.board.cb_orangeIndexList, (std::vector<int>{2, 3}))
        << "listed at construction before the dirt rule; refreshed at each turn end";
    EXPECT_EQ(b.value(3), 8);
}

// --- start fill -----------------------------------------------------------------------------

TEST(StartFill, RandomCellNextToTwoFixedApplesNeverDrawsAnApple) {
    // Row 1: 1 1 [random]; kinds 1 (weight 1) and 2 (weight 1). Draws: build 1, fill 1, 1, 2.
    FixedRandom random{1, 1, 1, 2};
    Built b(random);
    // The first draw belongs to construction. In the fill the 1 completes 1 1 1 and is refused,
    // the next 1 is a kind that has already failed, and 2 fits.
    b.build(makeStage(50, {{1}, {1}, {0}}, weights({{1, 1}, {2, 1}})));
    EXPECT_EQ(b.value(3), 2);
    EXPECT_EQ(b.board.cb_cgArray[3].item->getPreValue(), 2);
    EXPECT_EQ(random.left(), 0u);
    EXPECT_EQ(b.board.cb_HadSpawnableItem[0].amount, 2) << "the two fixed apples";
    EXPECT_EQ(b.board.cb_HadSpawnableItem[1].amount, 1) << "one accepted draw; the provisional one is not counted";
}

TEST(StartFill, DirtyApplesBlockApplesToo) {
    FixedRandom random{1, 1, 2};
    Built b(random);
    // 7 is the dirty apple and lines compare kinds, so 7 1 1 would be a line and the first fill
    // draw is refused.
    b.build(makeStage(50, {{7}, {1}, {0}}, weights({{1, 1}, {2, 1}})));
    EXPECT_EQ(b.value(3), 2);
}

TEST(StartFill, VerticalAndSplitLinesAreAvoided) {
    // Cell 9 sits between apples at 1 and 17; cell 11 has an apple on each side (10 and 12).
    std::vector<std::vector<int>> board(64, {B});
    // Slots are zero-based: board[8] is cell 9. An apple at 9 would complete the column 1, 9, 17,
    // one at 11 the row 10, 11, 12; refusing it needs the neighbours on both sides counted
    // together.
    board[0] = {1};
    board[8] = {0};
    board[16] = {1};
    board[9] = {1};
    board[10] = {0};
    board[11] = {1};
    // Build: 9 -> 1, 11 -> 1 (provisional). Fill: 9 draws 1 (line), 2; 11 draws 1 (line), 2.
    FixedRandom random{1, 1, 1, 2, 1, 2};
    Built b(random);
    b.build(makeStage(50, board, weights({{1, 1}, {2, 1}})));
    EXPECT_EQ(b.value(9), 2);
    EXPECT_EQ(b.value(11), 2);
    EXPECT_EQ(random.left(), 0u);
}

TEST(StartFill, DrawsAreTestedAgainstProvisionalNeighbours) {
    // Cells 1..3 random. Build draws 2, 2, 2. Fill: 1 draws 2 (neighbours 2, 2 -> line) then 1;
    // 2 draws 2 (left 1, right 2: no line); 3 draws 2 (left 2, 1: no line).
    FixedRandom random{2, 2, 2, 2, 1, 2, 2};
    Built b(random);
    b.build(makeStage(50, {{0}, {0}, {0}}, weights({{1, 1}, {2, 1}})));
    EXPECT_EQ(b.value(1), 1);
    EXPECT_EQ(b.value(2), 2);
    EXPECT_EQ(b.value(3), 2);
    // Seven numbers are drawn but three tallied: the three provisional draws and the refused 2 for
    // cell 1 are left out.
    EXPECT_EQ(b.board.cb_HadSpawnableItem[0].amount, 1);
    EXPECT_EQ(b.board.cb_HadSpawnableItem[1].amount, 2);
    EXPECT_EQ(b.board.cb_orangeIndexList, (std::vector<int>{2, 3})) << "cell 1 left the list when it took 1";
}

TEST(StartFill, FillOnDirtGivesDirtyFruitAndOnIceFrozen) {
    // Blocks at 2 and 4 keep the three cells of kind 3 apart, so a source that offers one kind can
    // fill them.
    std::vector<std::vector<int>> board = {{717, 0}, {B}, {502}, {B}, {502, 0}};
    ConstantRandom random(1);
    Built b(random);
    b.build(makeStage(50, board, weights({{3, 1}})));
    EXPECT_EQ(b.value(1), 9);
    EXPECT_EQ(b.board.cb_cgArray[1].item->getPreValue(), 9);
    EXPECT_EQ(b.status(1), WAIT_STATUS);
    EXPECT_EQ(b.value(3), 3);
    EXPECT_EQ(b.status(3), FREEZE_STATUS);
    EXPECT_EQ(b.value(5), 3);
    EXPECT_EQ(b.status(5), FREEZE_STATUS);
}

TEST(StartFill, DrawnEggsWaitToMergeUnlessIced) {
    // Two provisional draws and two fill draws; with two cells side by side, nothing can line up.
    FixedRandom random{1, 1, 1, 1};
    Built b(random);
    b.build(makeStage(50, {{0}, {502, 0}}, weights({{702, 1}})));
    EXPECT_EQ(b.value(1), 702);
    EXPECT_EQ(b.status(1), WAIT_MERGER);
    EXPECT_EQ(b.value(2), 702);
    EXPECT_EQ(b.status(2), FREEZE_STATUS);
}

TEST(StartFill, EveryTypeFailingRefillsTheWholeListThenTheCellDrawsAgain) {
    // Cell 1 (A) and cell 2 (S) are random; a fixed apple at 3, fixed radishes at 10 and 18
    // under S. Kinds 1 and 2, weight 1 each (a draw of 1 is an apple, 2 a radish).
    std::vector<std::vector<int>> board(64, {B});
    board[0] = {0};
    board[1] = {0};
    board[2] = {1};
    board[9] = {2};
    board[17] = {2};
    FixedRandom random{
        1, 2,     // construction: A 1, S 2 (provisional)
        1,        // fill A: apple fits
        1, 2, 1,  // fill S: apple (A, 3 make a line), radish (10, 18), apple again: every type failed
        2, 1,     // whole-list refill: A radish, S apple
        1,        // S draws again: apple fits
    };
    Built b(random);
    // The way out is the change at A. While A is an apple, S fails both kinds, since 1 1 1 and the
    // column 2, 10, 18 would line up. Once the refill has turned A into 2, the row reads 2 1 1 and
    // the apple fits.
    b.build(makeStage(50, board, weights({{1, 1}, {2, 1}})));
    EXPECT_EQ(random.left(), 0u);
    EXPECT_EQ(b.value(1), 2);
    EXPECT_EQ(b.value(2), 1);
    // Replaced pieces are not taken back out of the tally, so it can exceed what lies on the
    // board: 4 apples are counted and 2 are there.
    EXPECT_EQ(b.board.cb_HadSpawnableItem[0].amount, 1 + 3) << "fixed apple, A's first draw, S twice";
    EXPECT_EQ(b.board.cb_HadSpawnableItem[1].amount, 2 + 1) << "fixed radishes, A's refill";
    EXPECT_EQ(countLinesOfThree(b.board.cb_cgArray), 0);
}

TEST(StartFill, AFillThatCannotSucceedEndsWithAnError) {
    // Cell 2 sits between fixed apples (1, 3) above fixed radishes (10, 18): nothing fits there.
    // Cell 40 is another random cell; every whole-list refill draws it anew.
    std::vector<std::vector<int>> board(64, {B});
    // Both pairs around cell 2 are fixed, so unlike in the test above a refill cannot free it; it
    // can only draw cell 40 again.
    board[0] = {1};
    board[1] = {0};
    board[2] = {1};
    board[9] = {2};
    board[17] = {2};
    board[39] = {0};
    LogCapture log;
    PcgBoardRandom random(5);
    Built b(random);
    b.build(makeStage(50, board, weights({{1, 1}, {2, 1}})));
    EXPECT_TRUE(log.has(BoardLog::Level::Error, "start fill found no piece for cell 2 without a line"));
    // Giving up still leaves a fruit in the cell and the screen unlocked; an endless retry would
    // hang the build.
    EXPECT_TRUE(BoardCode::isPlainFruit(b.value(2))) << "the stuck cell keeps its last draw";
    EXPECT_FALSE(b.board.getLockScreen());
    int total = 0;
    for (const SpawnTally& t : b.board.cb_HadSpawnableItem)
        total += t.amount;
    // Four fixed pieces and two random cells would make 6 in a build without refills.
    EXPECT_GT(total, 4 + 2) << "refills count their draws again";

    // A random source that only ever offers one kind ends the same way.
    LogCapture log2;
    ConstantRandom ones(1);
    Built stuck(ones);
    // Kind 2 never comes up here, so the fill must not wait until each type has failed before it
    // gives up.
    stuck.build(makeStage(50, board, weights({{1, 1}, {2, 1}})));
    EXPECT_TRUE(log2.has(BoardLog::Level::Error, "cell 2"));
}

// --- weighted draws -------------------------------------------------------------------------

TEST(WeightedDraw, RowIsTheFirstWhoseRunningSumReachesTheDraw) {
    // With weights 5, 3, 2 the running sums are 5, 8, 10. A sum includes its own value: 5 still
    // picks row 0 and 6 starts row 1. The types 4, 1, 6 are in no order, so mixing up row and type
    // shows for rows 0 and 2.
    const std::pair<int, int> cases[] = {{1, 0}, {5, 0}, {6, 1}, {8, 1}, {9, 2}, {10, 2}};
    for (auto [r, row] : cases) {
        FixedRandom random{r};
        BoardModel board(random);
        board.initData(BoardInitArgs{}, makeStage(50, {}, weights({{4, 5}, {1, 3}, {6, 2}})));
        EXPECT_EQ(board.cb_areaLevel, (std::vector<int>{5, 8, 10}));
        auto [type, index] = board.FruitProbabilityValueForPatch();
        EXPECT_EQ(index, row) << r;
        EXPECT_EQ(type, (std::array<int, 3>{4, 1, 6})[static_cast<std::size_t>(row)]) << r;
        EXPECT_EQ(random.asked().back(), std::make_pair(1, 10));
        for (const SpawnTally& t : board.cb_HadSpawnableItem)
            EXPECT_EQ(t.amount, 0) << "the patch draw counts nothing";
    }
}

TEST(WeightedDraw, RefillDrawCountsCappedRowsAndSkipsFullOnes) {
    StageRecord stage = makeStage(50, {}, {});
    // The third field is the cap: type 1 stops after two pieces, type 2 has 0 and is unlimited.
    stage.level.spawnableItems = {SpawnableItem{1, 1, 2, 0}, SpawnableItem{2, 1, 0, 0}};
    // The first two 1s fill row 0, then 2 picks row 1. The fourth call draws 1 and 1, finds row 0
    // full both times and ends on 2.
    FixedRandom random{1, 1, 2, 1, 1, 2};
    BoardModel board(random);
    board.initData(BoardInitArgs{}, stage);
    EXPECT_EQ(board.FruitProbabilityValue(), 1);
    EXPECT_EQ(board.FruitProbabilityValue(), 1);
    EXPECT_EQ(board.cb_HadSpawnableItem[0].amount, 2);
    EXPECT_EQ(board.FruitProbabilityValue(), 2) << "uncapped row";
    EXPECT_EQ(board.cb_HadSpawnableItem[1].amount, 0) << "an uncapped row counts nothing";
    EXPECT_EQ(board.FruitProbabilityValue(), 2) << "the full row is drawn past (1, 1 skipped)";
    EXPECT_EQ(board.cb_HadSpawnableItem[0].amount, 2);
    EXPECT_EQ(random.left(), 0u);
}

TEST(WeightedDraw, StartPiecesCountTowardACap) {
    // Counted are the fixed 1s in cells 1, 2 and 3, under ice and on dirt alike. The random cell 4
    // and the blocked cell 5 add nothing.
    StageRecord stage = makeStage(50, {{1}, {502, 1}, {717, 1}, {0}, {504, 1}}, {});
    // Type 1 has two rows, and the count goes to the first of them alone.
    stage.level.spawnableItems = {SpawnableItem{1, 1, 3, 0}, SpawnableItem{1, 1, 0, 0}, SpawnableItem{2, 1, 0, 0}};
    FixedRandom random;
    BoardModel board(random);
    board.initData(BoardInitArgs{}, stage);
    EXPECT_EQ(board.cb_HadSpawnableItem[0].amount, 3) << "first row of the type; random and blocked cells do not count";
    EXPECT_EQ(board.cb_HadSpawnableItem[1].amount, 0);
}

TEST(WeightedDraw, EveryRowFullGivesUpOnCapsWithAnError) {
    LogCapture log;
    StageRecord stage = makeStage(50, {{1}}, {});
    // The fixed apple uses up the cap of 1 before the first draw, so no row is open; the call
    // still has to return a type instead of drawing forever.
    stage.level.spawnableItems = {SpawnableItem{1, 1, 1, 0}};
    FixedRandom random{1};
    BoardModel board(random);
    board.initData(BoardInitArgs{}, stage);
    EXPECT_EQ(board.FruitProbabilityValue(), 1);
    EXPECT_TRUE(log.has(BoardLog::Level::Error, "every spawn row is at its cap"));
}

TEST(WeightedDraw, NoSpawnRowsFallsBackToPlainFruits) {
    LogCapture log;
    // Without weights there is no running sum to search: the 4 is taken as the fruit itself, and
    // the index -1 says that no row stands behind it.
    FixedRandom random{4};
    BoardModel board(random);
    board.initData(BoardInitArgs{}, makeStage(50, {}, {}));
    auto [type, index] = board.FruitProbabilityValueForPatch();
    EXPECT_EQ(type, 4);
    EXPECT_EQ(index, -1);
    board.ConfrimFruitProbability(index);  // harmless
    EXPECT_TRUE(log.has(BoardLog::Level::Warning, "no spawn weights"));
}

// --- would-make-a-line tests ----------------------------------------------------------------

TEST(LinkTests, ValueAtACellCompletesALine) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int cell, value;
        bool line;
    };
    const std::vector<std::string> empty(8, ". . . . . . . .");
    auto with = [&](std::initializer_list<std::pair<int, std::string>> rows) {
        auto r = empty;
        for (auto& [i, s] : rows)
            r[static_cast<std::size_t>(i)] = s;
        return r;
    };
    // A line needs two matching neighbours on one axis, counted from both sides. Cell 10 with one
    // on the left (9) and one above (2) has one per axis and fails. The wrap cases use cells whose
    // numbers are adjacent but whose rows differ: 7 and 8 precede 9, and 9 and 10 follow 8. Fruits
    // compare by kind, so 7 matches 1; eggs compare by exact code.
    const Case cases[] = {
        {"two on the left", with({{0, "1 1 . . . . . ."}}), 3, 1, true},
        {"two on the right", with({{0, ". 1 1 . . . . ."}}), 1, 1, true},
        {"one each side", with({{0, "1 . 1 . . . . ."}}), 2, 1, true},
        {"two above", with({{0, "1 . . . . . . ."}, {1, "1 . . . . . . ."}}), 17, 1, true},
        {"one above one below", with({{0, "1 . . . . . . ."}, {2, "1 . . . . . . ."}}), 9, 1, true},
        {"one left one above", with({{0, ". 1 . . . . . ."}, {1, "1 . . . . . . ."}}), 10, 1, false},
        {"dirty counts as its kind", with({{0, "7 1 . . . . . ."}}), 3, 1, true},
        {"dirty value meets clean", with({{0, "1 1 . . . . . ."}}), 3, 7, true},
        {"iced neighbours count", with({{0, "1i 1i . . . . . ."}}), 3, 1, true},
        {"other kind breaks", with({{0, "1 2 . . . . . ."}}), 3, 1, false},
        {"eggs match equal eggs", with({{0, "702 702 . . . . . ."}}), 3, 702, true},
        {"eggs of two codes do not", with({{0, "702 703 . . . . . ."}}), 3, 702, false},
        {"flowers match flowers", with({{0, "F F . . . . . ."}}), 3, 701, true},
        {"no wrap from column 1 to the row above", with({{0, ". . . . . . 1 1"}}), 9, 1, false},
        {"no wrap from column 8 to the row below", with({{1, "1 1 . . . . . ."}}), 8, 1, false},
        {"top edge", with({{1, "1 . . . . . . ."}}), 1, 1, false},
        {"bottom edge", with({{6, ". . . . . . . 1"}}), 64, 1, false},
    };
    FixedRandom random;
    BoardModel board(random);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellArray cells = makeCells(c.rows);
        EXPECT_EQ(board.wouldCompleteLine(cells, c.cell, c.value), c.line);
        // One board serves the whole table, so a count left over from one case would carry into
        // the next and could report a line that is not there.
        EXPECT_EQ(board.HorizontalLinkCount + board.VerticalLinkCount + board.LHorizontalLinkCount +
                      board.RHorizontalLinkCount + board.TVerticalLinkCount + board.BVerticalLinkCount,
                  0)
            << "the counters go back to 0";
    }
}

TEST(LinkTests, LeftAndRightShareTheHorizontalCounter) {
    FixedRandom random;
    BoardModel board(random);
    CellArray cells = makeCells({"1 . 1 . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                                 ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . ."});
    // The direction helpers are called directly, without the reset that wouldCompleteLine does, so
    // their counters can be read between calls.
    EXPECT_FALSE(board.isLinkFruitItemForLHorizontal(cells, 2, 1));
    EXPECT_EQ(board.HorizontalLinkCount, 1);
    EXPECT_EQ(board.LHorizontalLinkCount, 1);
    // Cell 2 lies in the top row, so nothing above it is counted and the horizontal count stays 1.
    EXPECT_FALSE(board.isLinkFruitItemForTVertical(cells, 2, 1));
    // The left neighbour alone gives 1, which is no line; the right one raises the shared count to
    // 2, and that makes this call return true. With nothing but separate counters, a piece that
    // fills the gap in 1 . 1 would be missed.
    EXPECT_TRUE(board.isLinkFruitItemForRHorizontal(cells, 2, 1));
    EXPECT_EQ(board.RHorizontalLinkCount, 1);
    EXPECT_EQ(board.HorizontalLinkCount, 2);
}

// --- start rules ----------------------------------------------------------------------------

TEST(StartRules, TargetFruitOnLawnStartsWithCountThree) {
    ConstantRandom random(1);
    Built b(random);
    // Targets: kind 2 (amount 5) and kind 3 (amount 0, ignored).
    b.build(makeStage(50, {{711, 2}, {2}, {711, 3}, {711, 702}, {711, 502, 2}, {711, 8}}, weights({{1, 1}}),
                      {{5, 2}, {0, 3}}));
    // Kind 2 is wanted, amount 5, and lies on lawn 711, so it starts with 3 instead of 1.
    EXPECT_EQ(b.board.cb_cgArray[1].item->getGoodsCount(), 3);
    EXPECT_EQ(b.presenter.badges.at(1), 3) << "badge +2";
    EXPECT_EQ(b.board.cb_cgArray[2].item->getGoodsCount(), 1) << "normal ground";
    EXPECT_EQ(b.board.cb_cgArray[3].item->getGoodsCount(), 1) << "amount 0 is no target";
    EXPECT_EQ(b.board.cb_cgArray[4].item->getGoodsCount(), 1) << "eggs never";
    EXPECT_EQ(b.board.cb_cgArray[5].item->getGoodsCount(), 3) << "under ice too";
    // 8 would be kind 2 when cleaned, but the rule compares the code itself with the target type.
    EXPECT_EQ(b.board.cb_cgArray[6].item->getGoodsCount(), 1) << "a dirty fruit's value is no target type";
    EXPECT_EQ(b.presenter.badges.size(), 2u);
}

TEST(StartRules, TutorialBombOnStage6OnlyWhilePending) {
    for (bool pending : {true, false}) {
        SCOPED_TRACE(pending);
        ConstantRandom random(1);
        Built b(random);
        if (pending) b.hooks.pending.insert(6);
        // The source offers kind 1 alone, so 64 random cells cannot be filled without lines; what
        // counts here is cell 36, which the tutorial rule turns into the bomb.
        std::vector<std::vector<int>> board(64, {0});
        b.build(makeStage(6, board, weights({{1, 1}, {2, 1}, {3, 1}})));
        EXPECT_EQ(b.value(36) == Constants::colorfulFruit, pending);
    }
}

TEST(StartRules, PigTakesCell38OnStage138WhileItsTutorialIsPending) {
    ConstantRandom random(1);
    Built b(random);
    b.hooks.pending.insert(138);
    b.build(makeStage(138, std::vector<std::vector<int>>(64, {0}), weights({{1, 1}, {2, 1}, {3, 1}})));
    EXPECT_EQ(b.hooks.stolen, std::vector<int>{38});

    ConstantRandom random2(1);
    Built other(random2);
    // The same tutorial is pending, but the stage is 137: the pending entry alone does not start
    // the theft.
    other.hooks.pending.insert(138);
    other.build(makeStage(137, std::vector<std::vector<int>>(64, {0}), weights({{1, 1}, {2, 1}, {3, 1}})));
    EXPECT_TRUE(other.hooks.stolen.empty());
}

TEST(StartRules, BombItemLandsOnARandomCellOffIceAndLawn) {
    // Random cells 1 (ice), 2 (lawn), 3, 4; fixed 5. Candidates: 3, 4 -> the draw 2 picks 4.
    std::vector<std::vector<int>> board = {{502, 0}, {711}, {0}, {0}, {1}};
    // Build 2, 1, 2, 1; fill: 1 -> 1; 2 -> 2; 3 -> 1 (line with 4, 5), 2; 4 -> 2 (line), 1.
    FixedRandom random{2, 1, 2, 1, /*fill*/ 1, 2, 1, 2, 2, 1, /*bomb*/ 2};
    Built b(random);
    BoardInitArgs args;
    args.IsUsedBomb = true;
    b.build(makeStage(50, board, weights({{1, 1}, {2, 1}})), args);
    EXPECT_EQ(b.value(4), Constants::colorfulFruit);
    // Two candidates, hence a draw from 1 to 2; the list 3, 4 is counted from 1, so 2 means cell
    // 4.
    EXPECT_EQ(random.asked().back(), std::make_pair(1, 2));
    EXPECT_EQ(random.left(), 0u);
    // The fill left a 1 in cell 4 and the bomb replaces it afterwards; the other four cells keep
    // what the fill gave them.
    const int rest[] = {1, 2, 2, 999, 1};
    for (int cell = 1; cell <= 5; ++cell)
        EXPECT_EQ(b.value(cell), rest[cell - 1]) << cell;
}

TEST(StartRules, BombItemWithoutACandidatePlacesNothing) {
    // Two provisional and two fill draws. Cell 1 is iced and cell 2 is lawn, so there is no cell
    // to pick from and no further number is queued.
    FixedRandom random{1, 1, 1, 1};
    Built b(random);
    BoardInitArgs args;
    args.IsUsedBomb = true;
    b.build(makeStage(50, {{502, 0}, {711}}, weights({{1, 1}})), args);
    for (int cell = 1; cell <= 64; ++cell)
        EXPECT_NE(b.value(cell), Constants::colorfulFruit) << cell;
    EXPECT_EQ(random.left(), 0u);
}

// --- initData through a stage source --------------------------------------------------------

TEST(BoardInit, MissingStageIdBuildsStage12) {
    MapStageSource stages;
    stages.add(makeStage(12, {{1}}, weights({{1, 1}})));
    FixedRandom random;
    BoardModel board(random);
    EXPECT_TRUE(board.initData(BoardInitArgs{}, stages));
    EXPECT_EQ(stages.m_asked, std::vector<int>{12});
    EXPECT_EQ(board.stageInfoData.id, 12);
    EXPECT_EQ(board.stageId, 12);
}

TEST(BoardInit, UnknownStageLogsAndLeavesAnEmptyBoard) {
    LogCapture log;
    MapStageSource stages;
    FixedRandom random;
    BoardModel board(random);
    BoardInitArgs args;
    args.stageId = 161;
    EXPECT_FALSE(board.initData(args, stages));
    EXPECT_TRUE(log.has(BoardLog::Level::Error, "stage 161 has no definition"));
    // After a failed initData this has no cell codes to work from, and 64 blocks have to be the
    // result.
    board.initUI();
    for (int cell = 1; cell <= 64; ++cell)
        EXPECT_TRUE(board.cb_cgArray[cell].isBlock()) << cell;
    EXPECT_FALSE(board.getLockScreen());
}

TEST(BoardInit, ArgumentsReachTheBoardAndFieldsStartIdle) {
    MapStageSource stages;
    stages.add(makeStage(7, {{1}}, weights({{1, 1}})));
    FixedRandom random;
    BoardModel board(random);
    // Values as an earlier game could leave them: the next initData must put both back to their
    // start state.
    board.cb_turnOnceGainCount = 9;
    board.setChessModeStatus("chessbox_refresh");
    BoardInitArgs args;
    args.stageId = 7;
    args.NumberOfTurns = 25;
    args.IsUsedBomb = true;
    args.stealType = "rabbit";
    ASSERT_TRUE(board.initData(args, stages));
    EXPECT_EQ(board.cb_remainNumberOfTurns, 25);
    EXPECT_TRUE(board.cb_IsUsedBomb);
    EXPECT_EQ(board.stealType, std::optional<std::string>("rabbit"));
    EXPECT_EQ(board.cb_turnOnceGainCount, 0);
    EXPECT_EQ(board.getChessModeStatus(), "chessbox_normal");
    EXPECT_EQ(board.step, 1);
    EXPECT_EQ(board.PreTipsRandom, -1);
    EXPECT_TRUE(board.cb_isChessboxDied);
    EXPECT_TRUE(board.rabbitIsFlee);
    EXPECT_TRUE(board.cb_turnOnceRound);
    EXPECT_EQ(board.cb_currentSelectitemIndex, -1);
}

}  // namespace
