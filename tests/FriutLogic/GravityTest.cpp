// Gravity and refill: harvest and melting, the drop sources, the chains (falls, diagonal slides,
// spawns), the move starts; the edge boards as one table.
#include "PlayTestSupport.h"

#include <set>

using namespace boardtest;

namespace {

// A full board (every cell a fruit) with blocks where asked, exits on the top row.
std::vector<std::string> fullRows(const std::vector<int>& blocks) {
    // Cells are numbered 1 to 64 row by row from the top, so row r, column c is r * 8 + c. The
    // fruit is (r * 3 + c) % 6 + 1: cell 35 is r 4, c 3, giving 15 % 6 + 1 = 4. Side neighbours
    // differ by one step and vertical neighbours by three, modulo 6, so no two touching cells in a
    // row or column hold the same fruit.
    std::vector<std::string> rows;
    for (int r = 0; r < 8; ++r) {
        std::string line;
        for (int c = 1; c <= 8; ++c) {
            const int cell = r * 8 + c;
            const bool block = std::find(blocks.begin(), blocks.end(), cell) != blocks.end();
            line += (c > 1 ? " " : "") + (block ? std::string("#") : std::to_string((r * 3 + c) % 6 + 1));
        }
        rows.push_back(line);
    }
    return rows;
}

// A path point: the centre of `cell` raised by `above` cells.
struct Pt {
    int cell;
    int above = 0;
    // Set on a point reached by a diagonal slide; points reached by a straight fall keep it false.
    bool inflection = false;
};

// Where a piece ends: from a cell (its record moved there), or spawned as the k-th piece of an exit.
struct Landing {
    int dest;
    int from;       // 0 for a spawned piece
    int exit = 0;   // spawned: its exit
    int spawnK = 0; // spawned: the k-th piece of that exit in this drop
    // Points in order of travel. A moved record's path leaves out its starting cell. A spawned
    // piece's path opens at its exit raised by spawnK - 1 cells, so a first piece that rests in
    // its exit has that point twice.
    std::vector<Pt> path;
};

// One board and the complete outcome expected of it. The landings must name every cell that
// receives a piece, because their set is compared with the board's whole moved set, not just
// searched in it.
struct DropCase {
    const char* name;
    std::vector<int> blocks;
    std::vector<int> nonExits;  // top-row cells that do not spawn
    std::vector<int> removed;
    std::vector<Landing> landings;
    // Higher cell numbers start first in all the cases. The position in this list also fixes the
    // start delay, 0.01 s per place.
    std::vector<int> order;      // cells in the order their moves start
    // Holds removed cells that no piece reached as well as cells that gave their piece away and
    // got none back. It is compared element by element, so the ascending order matters.
    std::vector<int> leftEmpty;  // ascending
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

Landing spawned(int dest, int exit, int k, std::vector<Pt> path) { return Landing{dest, 0, exit, k, std::move(path)}; }

// In FallThenSlideInOneMove, 19 is a block and 27 and 35 are emptied. The piece of 26 slides into
// 35, those of 18 and 10 drop one cell each, then the piece now in 18 slides on into 27. The
// record of 10 therefore makes one move with two points, 18 and then 27 as an inflection. In
// SourceEmptiedByAnEarlierChainMovesNothing, 35 pulls 27 and 27 pulls 19, so 28 finds its source
// 19 already empty and stays empty, although 21 still holds a fruit.
const DropCase kDropCases[] = {
    {"TwoRemovedInAColumn",
     {},
     {},
     {43, 51},
     {{51, 35, 0, 0, {{43}, {51}}},
      {43, 27, 0, 0, {{35}, {43}}},
      {35, 19, 0, 0, {{27}, {35}}},
      {27, 11, 0, 0, {{19}, {27}}},
      {19, 3, 0, 0, {{11}, {19}}},
      spawned(11, 3, 1, {{3}, {11}}),
      spawned(3, 3, 2, {{3, 1}, {3}})},
     {51, 43, 35, 27, 19, 11, 3},
     {}},
    {"ExitSpawnsAWholeColumn",
     {},
     {},
     {3, 11, 19, 27, 35},
     {spawned(35, 3, 1, {{3}, {11}, {19}, {27}, {35}}),
      spawned(27, 3, 2, {{3, 1}, {11}, {19}, {27}}),
      spawned(19, 3, 3, {{3, 2}, {11}, {19}}),
      spawned(11, 3, 4, {{3, 3}, {11}}),
      spawned(3, 3, 5, {{3, 4}, {3}})},
     {35, 27, 19, 11, 3},
     {}},
    {"SideSourceSlidesUnderABlock",
     {27},
     {},
     {35},
     {{35, 26, 0, 0, {{35, 0, true}}},
      {26, 18, 0, 0, {{26}}},
      {18, 10, 0, 0, {{18}}},
      {10, 2, 0, 0, {{10}}},
      spawned(2, 2, 1, {{2}, {2}})},
     {35, 26, 18, 10, 2},
     {}},
    {"FallThenSlideInOneMove",
     {19},
     {},
     {27, 35},
     {{35, 26, 0, 0, {{35, 0, true}}},
      {26, 18, 0, 0, {{26}}},
      {27, 10, 0, 0, {{18}, {27, 0, true}}},
      {18, 2, 0, 0, {{10}, {18}}},
      spawned(10, 2, 1, {{2}, {10}}),
      spawned(2, 2, 2, {{2, 1}, {2}})},
     {35, 27, 26, 18, 10, 2},
     {}},
    {"NothingReachesACellUnderThreeBlocks", {26, 27, 28}, {}, {35}, {}, {}, {35}},
    {"ExitToppedRunTakesNoSlide",
     {12},
     {},
     {2, 10, 18, 20},
     {{20, 11, 0, 0, {{20, 0, true}}},
      {11, 3, 0, 0, {{11}}},
      spawned(3, 3, 1, {{3}, {3}}),
      spawned(18, 2, 1, {{2}, {10}, {18}}),
      spawned(10, 2, 2, {{2, 1}, {10}}),
      spawned(2, 2, 3, {{2, 2}, {2}})},
     {20, 18, 11, 10, 3, 2},
     {}},
    {"TopCellWithoutAnExitStaysEmpty", {}, {4}, {4, 12}, {}, {}, {4, 12}},
    // Exit 3's first piece rests, then slides on into 10 under the block at 2: the next piece of
    // exit 3 still enters two cells above it.
    {"SpawnAfterASlideEntersAboveThePreviousOne",
     {1, 2},
     {},
     {26, 27, 28},
     {{28, 20, 0, 0, {{28}}},
      {27, 19, 0, 0, {{27}}},
      {26, 18, 0, 0, {{26}}},
      {20, 12, 0, 0, {{20}}},
      {19, 11, 0, 0, {{19}}},
      {18, 10, 0, 0, {{18}}},
      {12, 4, 0, 0, {{12}}},
      {11, 3, 0, 0, {{11}}},
      spawned(10, 3, 1, {{3}, {3}, {10, 0, true}}),
      spawned(4, 4, 1, {{4}, {4}}),
      spawned(3, 3, 2, {{3, 1}, {3}})},
     {28, 27, 26, 20, 19, 18, 12, 11, 10, 4, 3},
     {}},
    {"SourceEmptiedByAnEarlierChainMovesNothing",
     {10, 11, 12, 20},
     {},
     {28, 35},
     {{35, 27, 0, 0, {{35}}}, {27, 19, 0, 0, {{27}}}},
     {35, 27},
     {19, 28}},
};

class DropTable : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropTable, RecordsPathsSpawnsAndOrder) {
    const DropCase& tc = GetParam();
    PlayBoard pb;
    RecordingPresenter presenter;  // spawned records get a sprite placed where they enter
    RecordingLayer layer;
    RecordingHooks hooks;
    BoardModel& board = pb.board;
    board.setPresenter(&presenter);
    board.setAnimationLayer(&layer);
    board.setTurnHooks(&hooks);
    placeRows(board, fullRows(tc.blocks));
    // A top-row cell with -1 in landtype slot 0 is no exit; without this, cell 4 in
    // TopCellWithoutAnExitStaysEmpty would spawn.
    for (int c : tc.nonExits)
        board.cb_cgArray[c].landtype[0] = -1;

    // Sized 65 so that cell numbers index it directly; slot 0 stays unused. Records are compared
    // by address because fruit values repeat across the board and could not tell which piece
    // moved.
    std::array<const CustomGoodsSprite*, 65> before{};
    std::set<const CustomGoodsSprite*> records;
    for (int c = 1; c <= 64; ++c) {
        before[static_cast<std::size_t>(c)] = pb.record(c);
        records.insert(pb.record(c));
    }
    board.cb_removelistIndex = tc.removed;
    std::sort(board.cb_removelistIndex.begin(), board.cb_removelistIndex.end(), std::greater<int>());
    // Harvest and source collection happen here; the records change cells only in
    // dealDropDataUpdates(). The flights are counted between the two calls, and these boards hold
    // only plain fruit, so each removed cell must give exactly one.
    board.GroupDropSource();
    EXPECT_EQ(layer.flights.size(), tc.removed.size()) << "every removed fruit is harvested";
    board.dealDropDataUpdates();

    std::set<int> dests;
    for (const Landing& l : tc.landings) {
        SCOPED_TRACE("landing in " + std::to_string(l.dest));
        dests.insert(l.dest);
        const CustomGoodsSprite& piece = *board.cb_cgArray[l.dest].item;
        if (l.from) {
            EXPECT_EQ(&piece, before[static_cast<std::size_t>(l.from)]) << "the record of cell " << l.from;
        } else {
            // A spawned piece has no origin to compare, so its fresh state is checked instead:
            // waiting, a plain fruit, still hidden, and its sprite parked above the exit.
            EXPECT_EQ(piece.getGoodsMoveStatus(), WAIT_STATUS);
            EXPECT_TRUE(BoardCode::isPlainFruit(piece.getValue()));
            EXPECT_FALSE(piece.getCustomGoodsVisible()) << "hidden until its move starts";
            auto* sprite = dynamic_cast<RecordingSprite*>(piece.cg_Sprite.get());
            // Must be an ASSERT, since the sprite is dereferenced right below.
            ASSERT_NE(sprite, nullptr);
            const GoodsPosition exit = board.getXYWithIndex(l.exit);
            EXPECT_FLOAT_EQ(sprite->x, exit.x);
            // The sprite waits one cell above the first path point: for the second piece of exit 3
            // it stands 160 above the exit's centre, and the path opens 80 above it.
            EXPECT_FLOAT_EQ(sprite->y, exit.y + 80.0f * static_cast<float>(l.spawnK)) << "enters k cells above";
        }
        const GoodsPosition centre = board.getXYWithIndex(l.dest);
        // The record's logical position is already the centre of its destination before any
        // animation runs; only the path remembers the way there.
        EXPECT_FLOAT_EQ(piece.getPosition().x, centre.x);
        EXPECT_FLOAT_EQ(piece.getPosition().y, centre.y);
        const auto& path = piece.getMovePath();
        // Stops the test on a length mismatch, because the loop indexes both paths with one
        // counter.
        ASSERT_EQ(path.size(), l.path.size());
        for (std::size_t k = 0; k < path.size(); ++k) {
            const GoodsPosition at = board.getXYWithIndex(l.path[k].cell);
            EXPECT_FLOAT_EQ(path[k].x, at.x) << "point " << k;
            EXPECT_FLOAT_EQ(path[k].y, at.y + 80.0f * static_cast<float>(l.path[k].above)) << "point " << k;
            EXPECT_EQ(path[k].isInflection, l.path[k].inflection) << "point " << k;
        }
    }
    // Compared as sets, so this checks only which cells received a piece. The order is checked
    // further down through the started moves.
    EXPECT_EQ(std::set<int>(board.cb_moveSortTag.begin(), board.cb_moveSortTag.end()), dests);
    for (int c = 1; c <= 64; ++c) {
        const bool removed = std::find(tc.removed.begin(), tc.removed.end(), c) != tc.removed.end();
        const bool emptied = std::find(tc.leftEmpty.begin(), tc.leftEmpty.end(), c) != tc.leftEmpty.end();
        // Removed and emptied cells are left out because their records may have been exchanged
        // during the drop; any other cell that received nothing must still hold the very record it
        // began with.
        if (!dests.count(c) && !board.cb_cgArray[c].isBlock() && !removed && !emptied) {
            EXPECT_EQ(pb.record(c), before[static_cast<std::size_t>(c)]) << "cell " << c << " keeps its piece";
        }
    }

    // Spawning reuses the records of harvested pieces. If a chain overwrote a record, or left one
    // in two cells, this set would come out smaller than the first.
    std::set<const CustomGoodsSprite*> after;
    for (int c = 1; c <= 64; ++c)
        after.insert(pb.record(c));
    EXPECT_EQ(after, records) << "records move between cells; none is made or lost";

    board.playAllDropAnim();
    EXPECT_EQ(board.cb_remainPreRemoveListIndex, tc.leftEmpty);
    EXPECT_EQ(board.animAccount, static_cast<int>(tc.order.size()));
    EXPECT_EQ(board.step, 1);
    // With nothing to move there is no last move to wait for, so a single delayed call is all that
    // gets scheduled.
    if (tc.order.empty()) {
        EXPECT_EQ(hooks.delays(), (std::vector<float>{0.38f})) << "only the possible-move check follows";
    } else {
        // The delays are 0, 0.01, 0.02 and so on. They are compared for exact float equality, so
        // the expected values use a multiplication by the index; a running sum could round
        // differently.
        std::vector<float> want;
        for (std::size_t k = 0; k < tc.order.size(); ++k)
            want.push_back(0.01f * static_cast<float>(k));
        EXPECT_EQ(hooks.delays(), want);
        // Fires the scheduled starts; the moves are read only afterwards, in the order in which
        // they began.
        hooks.runAll();
        std::vector<int> started;
        for (const auto& [cell, kind] : hooks.moves) {
            started.push_back(cell);
            EXPECT_EQ(kind.flag, "droptype");
            EXPECT_EQ(kind.status, Constants::FocusTypeDrop);
        }
        EXPECT_EQ(started, tc.order);
    }
}

// GoogleTest builds test names from these strings, so each case name must be unique and made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(EdgeBoards, DropTable, ::testing::ValuesIn(kDropCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// --- harvest and melting ----------------------------------------------------------------------

struct Harvest : ::testing::Test {
    Harvest() {
        board.setAnimationLayer(&layer);
        board.setTurnHooks(&hooks);
    }
    void place(const std::vector<std::string>& rows) { placeRows(board, rows); }
    // Takes the list by value so that it can be sorted highest cell first, whatever order the
    // caller wrote.
    void remove(std::vector<int> cells) {
        std::sort(cells.begin(), cells.end(), std::greater<int>());
        board.cb_removelistIndex = cells;
        board.GroupDropSource();
    }
    PlayBoard pb;
    // Bound to a member of pb, so pb has to stay declared above it: members are initialised in
    // declaration order.
    BoardModel& board = pb.board;
    RecordingLayer layer;
    RecordingHooks hooks;
};

// Used for all rows, this gives each column a single fruit: columns 1 to 6 hold 1 to 6, column 7
// holds 1 and column 8 holds 2. A cell's value can thus be read from its column, for example 4 in
// cell 60.
const std::string R = "1 2 3 4 5 6 1 2";

TEST_F(Harvest, FlightsGoHighestCellFirstWithTheirCountAndSound) {
    place({R, R, R, R, R, R, R, R});
    // Only cell 60 gets a count other than 1 and a place in the sound list, so a count or sound
    // given to the wrong flight would show.
    board.cb_cgArray[60].item->setGoodsCount(3);
    board.cb_soundIndexList = {60};
    remove({58, 59, 60});
    ASSERT_EQ(layer.flights.size(), 3u);
    EXPECT_EQ(layer.flights[0].value, 4);
    EXPECT_EQ(layer.flights[0].count, 3);
    EXPECT_TRUE(layer.flights[0].sound);
    EXPECT_FALSE(layer.flights[1].sound);
    EXPECT_FLOAT_EQ(layer.flights[2].x, board.getXYWithIndex(58).x);
    // Pairs of value and count, in flight order: cells 60, 59 and 58 hold 4, 3 and 2.
    EXPECT_EQ(hooks.tally, (std::vector<std::pair<int, int>>{{4, 3}, {3, 1}, {2, 1}}));
    for (int c : {58, 59, 60}) {
        EXPECT_EQ(pb.status(c), CLEAR_STATUS);
        EXPECT_FALSE(board.cb_cgArray[c].item->getCustomGoodsVisible());
    }
}

TEST_F(Harvest, IcedFruitMeltsStaysAndYieldsNothing) {
    place({R, R, R, R, R, R, R, "1 2 3i 4 5 6 1 2"});
    // Taken before the removal, because the melted cell must be appended exactly once to the cells
    // already open.
    const std::size_t openBefore = board.cb_avaiableRmList.size();
    remove({59});
    EXPECT_EQ(layer.ice, (std::vector<std::pair<int, bool>>{{59, true}}));
    EXPECT_FALSE(board.cb_cgArray[59].isIced());
    EXPECT_EQ(pb.status(59), WAIT_STATUS);
    EXPECT_TRUE(layer.flights.empty());
    EXPECT_TRUE(hooks.tally.empty());
    ASSERT_EQ(board.cb_avaiableRmList.size(), openBefore + 1);
    EXPECT_EQ(board.cb_avaiableRmList.back(), 59);
    // The melted cell keeps its fruit, so the drop must not treat it as empty even though it was
    // in the removal list.
    board.dealDropDataUpdates();
    EXPECT_TRUE(board.cb_moveSortTag.empty()) << "nothing falls into a melted cell";
}

TEST_F(Harvest, IcedCellListedTwiceMeltsOnceAndKeepsItsPiece) {
    place({R, R, R, R, R, R, R, "1 2 3i 4 5 6 1 2"});
    // The first entry breaks the ice. The second then meets a fruit without ice and must not
    // harvest it in the same pass.
    board.cb_removelistIndex = {59, 59};
    board.GroupDropSource();
    EXPECT_EQ(pb.status(59), WAIT_STATUS);
    EXPECT_TRUE(layer.flights.empty());
    EXPECT_EQ(layer.ice.size(), 1u);
}

TEST_F(Harvest, EggsOutsideTheAnchorsVanishWithoutYield) {
    place({R, R, R, R, R, R, R, "702i 702i 702 702 5 6 1 2"});
    // Being listed here decides what stays, not the ice: 57 and 58 are both iced 702s, yet only
    // the listed 57 survives.
    board.cb_cornerEggList = {57, 60};
    remove({57, 58, 59, 60});
    EXPECT_EQ(pb.status(57), WAIT_MERGER) << "iced anchor: ice breaks, the egg stays";
    EXPECT_EQ(pb.status(58), CLEAR_STATUS) << "iced egg that is no anchor";
    EXPECT_EQ(pb.status(59), CLEAR_STATUS);
    EXPECT_EQ(pb.status(60), WAIT_MERGER) << "the anchor stays to evolve";
    EXPECT_TRUE(layer.flights.empty());
    EXPECT_TRUE(hooks.tally.empty());
}

TEST_F(Harvest, FixedPiecesAndEmptyCellsAreLeftAlone) {
    // Cells 57 and 58 hold the two kinds of fixed piece and 59 is empty, so the removal list names
    // three cells that have nothing to harvest.
    place({R, R, R, R, R, R, R, "F P - 4 5 6 1 2"});
    remove({57, 58, 59});
    EXPECT_EQ(pb.status(57), UNABLE_MOVE_STATUS);
    EXPECT_EQ(pb.status(58), UNABLE_MOVE_STATUS);
    EXPECT_TRUE(layer.flights.empty());
}

TEST_F(Harvest, RabbitModeClearsThePigCellWithoutAFlightAndRefillsIt) {
    place({R, R, R, R, R, R, R, R});
    // Cell 52 is directly above 60, so its record is the one that must fall into the cleared cell.
    const CustomGoodsSprite* above = pb.record(52);
    board.cb_removelistIndex = {60};
    board.GroupDropSource(std::string(Constants::RabbitStealMode));
    EXPECT_TRUE(layer.flights.empty());
    EXPECT_TRUE(hooks.tally.empty());
    board.dealDropDataUpdates();
    EXPECT_EQ(pb.record(60), above);
    EXPECT_NE(pb.status(4), CLEAR_STATUS) << "the column's exit spawned";
}

TEST_F(Harvest, SourcesAreCollectedOncePerCell) {
    place({R, R, R, "1 2 3 # 5 6 1 2", R, R, R, R});
    // 28 is a block: 36 right under it takes its up-left 27; 44, whose empty run ends under the
    // block too, takes its own up-left 35 (the diagonal of the removed cell, not of the run's top).
    remove({36, 44});
    // 35 comes before 27 because cell 44 is handled before 36.
    EXPECT_EQ(board.cb_dropSideByBorrowListIndex, (std::vector<int>{35, 27}));
    EXPECT_TRUE(board.cb_dropDirectBorrowlistIndex.empty());
    // Both cells lie in column 5 and their empty run reaches the top, so both lead to exit 5,
    // which must be listed only once.
    remove({5, 13});
    EXPECT_EQ(board.cb_dropexitlistIndex, (std::vector<int>{5})) << "a run reaching the top row feeds from its exit";
}

TEST_F(Harvest, ChainGoesOnPastASourceAnEarlierChainEmptied) {
    // The cascade of a stage-like board: an earlier chain empties the sources 26 and 18 before their
    // own chains run; each still hands on to its refill source, and no empty record moves.
    place({"* 5i 1i 1i 5 # 1 5i", "5i F 4 5 4 1 1 4", "3 5i 4 1 3 5 5 4", "# 5 1 4 4 3 5 3",
           "5 4 1 1i 5 3 1 5", "5 3 3 1 5 3 5 1", "5 1i 3 1 # 5 3 1", "1 4 5 5 # # 3 5"});
    remove({52, 49, 44, 41, 36, 33});
    board.dealDropDataUpdates();
    // A source that was already empty must be passed over, not moved: a cleared record in a moved
    // cell would mean that a chain had carried an empty one.
    for (int c : board.cb_moveSortTag)
        EXPECT_NE(pb.status(c), CLEAR_STATUS) << "cell " << c << " received an empty record";
    board.playAllDropAnim();
    // Cell 11 lies under iced 2, 3 and 4, and 17 under iced 9 and fixed 10. Neither ice nor a
    // fixed piece gives way, so no piece can reach them.
    EXPECT_EQ(board.cb_remainPreRemoveListIndex, (std::vector<int>{11, 17, 19}));
}

// --- column test and refill source -------------------------------------------------------------

TEST(DropSearch, ColumnTestNamesThePieceTheStopperOrTheTop) {
    PlayBoard pb;
    placeRows(pb.board, {R, "1 - 3 4 5 6 1 2", "1 - # 4 5 6 1 2", "1 - - 4 5 6 1 2", "1 2 - 4 5 6 1 2", R, R, R});
    BoardModel& b = pb.board;
    // The pair reads in three ways. True comes with the cell of the nearest piece above. False
    // with a positive number gives the highest empty cell under a stopper, and false with a
    // negative number gives the top-row cell that the run reaches. From 26 the search passes the
    // empty 18 and 10 and finds the piece in 2; from 35 it passes 27 and stops under the block in
    // 19.
    EXPECT_EQ(b.JudgeColumnIsCrimp(26), std::make_pair(true, 2)) << "across two empty cells";
    EXPECT_EQ(b.JudgeColumnIsCrimp(35), std::make_pair(false, 27)) << "run under a block";
    EXPECT_EQ(b.JudgeColumnIsCrimp(27), std::make_pair(false, 27)) << "the cell right above stops";
    EXPECT_EQ(b.JudgeColumnIsCrimp(5), std::make_pair(false, -5)) << "top row";
    // Emptying cell 2 opens the run of 26 up to the top row. The isShadowedCell(26) check below
    // relies on this too.
    b.cb_cgArray[2].item->cg_move_status = CLEAR_STATUS;
    EXPECT_EQ(b.JudgeColumnIsCrimp(26), std::make_pair(false, -2)) << "run reaches the top";
    EXPECT_TRUE(b.isShadowedCell(35));
    EXPECT_FALSE(b.isShadowedCell(26)) << "topped by an exit";
    EXPECT_EQ(b.treeTraversal(35), 20) << "diagonal from the run's top: up-left 18 is empty, so up-right";
    // A top-row cell has nothing above it and names itself; 44 has a piece directly above and
    // needs no diagonal.
    EXPECT_EQ(b.treeTraversal(3), 3);
    EXPECT_EQ(b.treeTraversal(44), 36);
}

TEST(DropSearch, UpperDiagonalPrefersLeftAndKeepsToTheBoard) {
    PlayBoard pb;
    placeRows(pb.board, {R, R, R, R, R, R, R, R});
    BoardModel& b = pb.board;
    // The up-left neighbour is cell - 9 and the up-right one cell - 7, so 20 can choose between 11
    // and 13.
    EXPECT_EQ(b.treeTraversalLeftUpWard(20), 11);
    // Without a column check, 17 - 9 = 8 would point to the far end of the top row. In the same
    // way 24 - 7 = 17 would wrap to column 1.
    EXPECT_EQ(b.treeTraversalLeftUpWard(17), 10) << "column 1 has no up-left";
    EXPECT_EQ(b.treeTraversalRightUpWard(24), -1) << "column 8 has no up-right";
    // The left candidate is shut first and then the right one, by a different cause each time: a
    // piece that cannot move, then ice on the cell.
    b.cb_cgArray[11].item->cg_move_status = UNABLE_MOVE_STATUS;
    EXPECT_EQ(b.treeTraversalLeftUpWard(20), 13);
    b.cb_cgArray[13].landtype[1] = Constants::TERRAIN_ICE;
    EXPECT_EQ(b.treeTraversalLeftUpWard(20), -1);
    EXPECT_EQ(b.treeTraversalLeftUpWard(4), -1) << "nothing above the top row";
}

// --- spawning and the move starts ------------------------------------------------------------

TEST(DropSpawn, SpawnDrawsByWeightCountsCapsAndWaitsToMergeForEggs) {
    // The draws are scripted. Both rows weigh 1, so a draw of 1 picks the first row, the 3, and a
    // draw of 2 the second, the 702.
    FixedRandom random{2, 1};
    BoardModel board(random);
    StageRecord stage = makeStage(50, {}, {});
    stage.level.spawnableItems = {SpawnableItem{3, 1, 5, 0}, SpawnableItem{702, 1, 0, 0}};
    board.initData(BoardInitArgs{}, stage);
    placeRows(board, {R, R, R, R, R, R, R, R});
    // Cell 9 lies right under exit 1, so both pieces have to be spawned and the first one drawn
    // goes to the deeper cell.
    board.cb_removelistIndex = {9, 1};
    board.GroupDropSource();
    board.dealDropDataUpdates();
    EXPECT_EQ(board.cb_cgArray[9].item->getValue(), 702) << "first draw (2) falls to 9";
    EXPECT_EQ(board.cb_cgArray[9].item->getGoodsMoveStatus(), WAIT_MERGER);
    EXPECT_EQ(board.cb_cgArray[1].item->getValue(), 3) << "second draw (1) rests in the exit";
    EXPECT_EQ(board.cb_HadSpawnableItem[0].amount, 1) << "capped row counts its spawn";
    EXPECT_EQ(board.cb_cgArray[1].item->getPreCustomForLand(), Constants::TERRAIN_NORMAL);
    // Both scripted draws are used up: one per spawned piece.
    EXPECT_EQ(random.left(), 0u);
}

TEST(DropMoves, MoveStartShowsTheFallingPictureButNotForBombsAndEggs) {
    PlayBoard pb;
    RecordingPresenter presenter;
    RecordingHooks hooks;
    pb.board.setPresenter(&presenter);
    pb.board.setTurnHooks(&hooks);
    placeRows(pb.board, {R, R, R, R, R, R, R, R});
    for (int c : {10, 11, 12}) {
        CustomGoodsSprite& p = *pb.board.cb_cgArray[c].item;
        // The frame name "x" serves as a marker: a piece still showing it afterwards was not given
        // a falling picture.
        p.cg_Sprite = presenter.createPieceSprite("x");
        p.setCustomGoodsVisible(false);
    }
    // Written straight to the field after the sprites exist, so the values change while the
    // pictures stay at "x".
    pb.board.cb_cgArray[11].item->cg_value = Constants::colorfulFruit;
    pb.board.cb_cgArray[12].item->cg_value = 712;
    for (int c : {10, 11, 12})
        pb.board.dropMoveAnimStart(c);
    auto frame = [&](int c) { return dynamic_cast<RecordingSprite*>(pb.board.cb_cgArray[c].item->cg_Sprite.get())->frame; };
    EXPECT_EQ(frame(10), "fruit_type_14.png") << "value 2 falls as frame 14";
    EXPECT_EQ(frame(11), "x");
    EXPECT_EQ(frame(12), "x");
    for (int c : {10, 11, 12})
        EXPECT_TRUE(pb.board.cb_cgArray[c].item->getCustomGoodsVisible());
    // Bombs and eggs keep their picture but are shown and moved like the rest.
    EXPECT_EQ(hooks.moves.size(), 3u);
}

TEST(DropMoves, MovedSetBecomesTheNextPassesAnchorsAndTheDropStateEmpties) {
    PlayBoard pb;
    RecordingHooks hooks;
    pb.board.setTurnHooks(&hooks);
    placeRows(pb.board, {R, R, R, R, R, R, R, R});
    pb.board.cb_removelistIndex = {64};
    pb.board.cb_soundIndexList = {64};
    pb.board.GroupDropSource();
    pb.board.dealDropDataUpdates();
    pb.board.playAllDropAnim();
    // Sorted in a copy because only the membership matters here. Removing the bottom cell 64
    // shifts all of column 8, so its eight cells have all received a piece.
    std::vector<int> moved = pb.board.cb_cb_moveTag;
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 64}));
    // The delayed starts have not been run in this test, so the drop state is already empty once
    // playAllDropAnim() returns.
    EXPECT_TRUE(pb.board.cb_moveTag.empty());
    EXPECT_TRUE(pb.board.cb_moveSortTag.empty());
    EXPECT_TRUE(pb.board.cb_removelistIndex.empty());
    EXPECT_TRUE(pb.board.cb_soundIndexList.empty());
    EXPECT_TRUE(pb.board.cb_dropdescendtogether.empty());
    EXPECT_TRUE(pb.board.cb_dropDirectBorrowlistIndex.empty());
}

TEST(DropMoves, EmptyFallUnlocksGoesIdleAndChecksLater) {
    PlayBoard pb;
    RecordingHooks hooks;
    auto listener = std::make_shared<RecordingListener>();
    pb.board.setTurnHooks(&hooks);
    pb.board.callbackListener = listener;
    placeRows(pb.board, fullRows({26, 27, 28}));
    // Lock, round flag and gain count are all set to the opposite of what is expected, so that
    // each reset can be seen.
    pb.board.lockScreen(true);
    pb.board.cb_turnOnceRound = false;
    pb.board.cb_turnOnceGainCount = 7;
    // Cell 35 lies under blocks 26, 27 and 28, so it has no source either straight above or on a
    // diagonal.
    pb.board.cb_removelistIndex = {35};
    pb.board.GroupDropSource();
    pb.board.dealDropDataUpdates();
    pb.board.playAllDropAnim();
    EXPECT_FALSE(pb.board.getLockScreen());
    EXPECT_TRUE(pb.board.cb_turnOnceRound);
    EXPECT_EQ(pb.board.cb_turnOnceGainCount, 0);
    EXPECT_EQ(listener->props, (std::vector<bool>{true}));
    // Unlocking and going idle happen at once; only the possible-move check waits, and it leaves
    // its mark on the board when the hooks run.
    EXPECT_EQ(hooks.delays(), (std::vector<float>{0.38f}));
    hooks.runAll();
    EXPECT_TRUE(pb.board.cb_isChessboxDied) << "the check ran";
}

TEST(DropMoves, HeadlessMovesEndAtOnce) {
    PlayBoard pb;
    placeRows(pb.board, {R, R, R, R, R, R, R, R});
    pb.board.cb_removelistIndex = {60};
    pb.board.GroupDropSource();
    pb.board.dealDropDataUpdates();
    pb.board.GainFruitAnimation();  // no animation layer: the moves start straight away
    // With neither layer nor hooks set, nothing could finish the moves later, so all of column 4
    // must already have an empty path and stand at its cell centres.
    for (int c : {4, 12, 20, 28, 36, 44, 52, 60}) {
        EXPECT_TRUE(pb.board.cb_cgArray[c].item->getMovePath().empty()) << c;
        EXPECT_EQ(pb.board.cb_cgArray[c].item->getPosition().y, pb.board.getXYWithIndex(c).y) << c;
    }
}

TEST(DropMoves, GainFruitAnimationAndEggAnimalGoToTheLayer) {
    PlayBoard pb;
    RecordingLayer layer;
    pb.board.setAnimationLayer(&layer);
    pb.board.GainFruitAnimation();
    pb.board.AddEggAnimal(704, 64);
    EXPECT_EQ(layer.gainCalls, 1);
    ASSERT_EQ(layer.animals.size(), 1u);
    EXPECT_EQ(layer.animals[0].value, 704);
    // Cell 64 is the bottom right one: x is 40 + 7 * 80 = 600, and y is 40 because y grows upwards
    // from the bottom row.
    EXPECT_FLOAT_EQ(layer.animals[0].x, 600);
    EXPECT_FLOAT_EQ(layer.animals[0].y, 40);
}

}  // namespace
