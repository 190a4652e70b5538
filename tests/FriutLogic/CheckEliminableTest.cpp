// The possible-move check: the hint list of each scan rule as a table, colour bombs, and a
// brute-force oracle (every legal swap through the match finder) over many random boards.
#include "PlayTestSupport.h"

#include "CheckEliminable.h"

#include <set>

using namespace boardtest;

namespace {

// Boards written as text rows go through CheckEliminable, and the hints it returns are compared
// with fixed lists, cell by cell and in order. Smaller tests then pin the number grid it works on,
// its bomb cell, the neighbour offsets and the two fields the board fills from a scan. The last
// two tests use seeded random boards and bruteForceMoves as the independent answer, once for the
// checker and once for the board's own legalSwaps. Boards that already hold a line are skipped
// there, since both answers are about boards at rest.
const std::string E = ". . . . . . . .";

// Rows are listed top first and cells count from 1, left to right, so row r, column c is cell (r -
// 1) * 8 + c. The first piece of the eighth row is therefore 57.
struct HintCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::vector<int>> hints;  // in list order, each hint's cells ascending
    bool bombLast = false;                // the last hint is a bare bomb cell
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HintCase. A failing case then prints its name instead of its raw contents.
void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

// A hint names the pieces that would form the line, not the gap. In "1 1 3 1" on the last row the
// piece at 60 moves into 59, which gives {57, 58, 60}. Two rules can report the same cells, and
// the repeat stays in the list. An iced piece may wait in a line, but it can neither move nor be
// swapped away.
const HintCase kHintCases[] = {
    {"NoPieceNoMove", {E, E, E, E, E, E, E, E}, {}},
    {"RowPairGapAndOne", {E, E, E, E, E, E, E, "1 1 3 1 . . . ."}, {{57, 58, 60}}},
    {"RowGapWithAppleBelow", {E, E, E, E, E, E, "1 3 1 . . . . .", ". 1 . . . . . ."}, {{49, 51, 58}}},
    {"RowGapWithAppleAbove", {E, E, E, E, E, ". 1 . . . . . .", "1 3 1 . . . . .", E}, {{42, 49, 51}}},
    {"ColumnOfFiveGivesTwoHints",
     {E, E, E, "1 . . . . . . .", "1 . . . . . . .", "3 . . . . . . .", "1 . . . . . . .", "1 . . . . . . ."},
     {{25, 33, 49, 57}, {25, 33, 49}}},
    {"RowOfFiveGivesOnlyTheSecond", {E, E, E, E, E, E, E, "1 1 3 1 1 . . ."}, {{58, 60, 61}}},
    {"ColumnPairWithAppleLeftOfTheCellBelowTwice",
     {E, E, E, E, E, ". 1 . . . . . .", ". 1 . . . . . .", "1 3 . . . . . ."},
     {{42, 50, 57}, {42, 50, 57}}},
    {"RowPairWithAppleBelowTheCellBefore", {E, E, E, E, E, E, ". 3 1 1 . . . .", ". 1 . . . . . ."}, {{51, 52, 58}}},
    {"DirtyAppleCountsAsAnApple", {E, E, E, E, E, E, E, "7 1 3 1 . . . ."}, {{57, 58, 60}}},
    {"IcedAppleCompletesAHint", {E, E, E, E, E, E, E, "1i 1 3 1 . . . ."}, {{57, 58, 60}}},
    {"IcedAppleNeverMoves", {E, E, E, E, E, E, E, "1 1 3 1i . . . ."}, {}},
    {"IcedCellIsNeverMovedInto", {E, E, E, E, E, E, E, "1 1 3i 1 . . . ."}, {}},
    {"EmptyAndFixedCellsAreNoGap", {E, E, E, E, E, E, "1 1 - 1 . . . .", "1 1 F 1 . . . ."}, {}},
    {"EggsMatchOnlyEqualEggs", {E, E, E, E, E, E, "702 702 3 702 . . . .", "702 702 3 703 . . . ."}, {{49, 50, 52}}},
    {"RowsBottomUpThenColumns",
     {E, E, E, E, ". . . . . . . 4", "2 2 3 2 . . . 5", ". . . . . . . 4", "1 1 3 1 . . . 4"},
     {{57, 58, 60}, {41, 42, 44}, {40, 56, 64}}},
    {"BombBoxedInIsNoMove", {E, E, E, E, E, ". 3i . . . . . .", "# * F . . . . .", ". - . . . . . ."}, {}},
    {"BombWithAFreeNeighbourIsAMove", {E, E, E, E, E, ". 3i . . . . . .", "# * 2 . . . . .", ". - . . . . . ."}, {{50}}, true},
    {"IcedBombIsNoMove", {E, E, E, E, E, E, "2 *i 4 . . . . .", E}, {}},
    {"AFreeBombIsFoundBehindABoxedOne", {E, E, E, E, E, "2 * 4 . . . . .", E, ". . . . . # * #"}, {{42}}, true},
};

class HintTable : public ::testing::TestWithParam<HintCase> {};

// Order matters here: rows are reported from the bottom up, then columns, and a bare bomb comes
// last. The cells inside one hint are sorted on both sides, so only their membership counts.
TEST_P(HintTable, ListsTheHintsInScanOrder) {
    const HintCase& tc = GetParam();
    const CellArray cells = makeCells(tc.rows);
    CheckEliminable checker;
    auto [found, hints] = checker.doCheckEliminable(cells);
    EXPECT_EQ(found, !tc.hints.empty());
    std::vector<std::vector<int>> got;
    for (const HintSet& h : hints)
        got.push_back(h.cells.sorted());
    std::vector<std::vector<int>> want = tc.hints;
    for (auto& w : want)
        std::sort(w.begin(), w.end());
    EXPECT_EQ(got, want);
    // With bombLast set, only the final index may carry isBomb; in the other cases no hint may.
    for (std::size_t k = 0; k < hints.size(); ++k)
        EXPECT_EQ(hints[k].isBomb, tc.bombLast && k + 1 == hints.size()) << "hint " << k;
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which limits what HintCase::name may hold.
INSTANTIATE_TEST_SUITE_P(ScanRules, HintTable, ::testing::ValuesIn(kHintCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(CheckEliminable, GridTakesKindsAndZeroesWhatCannotMove) {
    const CellArray cells = makeCells({"9 # - F P * 702 .", E, E, E, E, E, E, E});
    CheckEliminable checker;
    checker.doCheckEliminable(cells);
    // Dirty 9 is stored as its clean kind 3, while the bomb and the egg keep their own codes. Grid
    // row 8 is the first row of the text, so grid rows count from the bottom.
    const std::vector<int> want{3, 0, 0, 0, 0, Constants::colorfulFruit, 702, 0};
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(checker.gridValue(8, c), want[static_cast<std::size_t>(c - 1)]) << "cell " << c;
    // Row 9 and column 9 lie just outside the board and must read 0, so a rule that looks one step
    // too far finds no piece to match.
    for (int k = 0; k <= 10; ++k) {
        EXPECT_EQ(checker.gridValue(9, k), 0);
        EXPECT_EQ(checker.gridValue(k, 9), 0);
    }
}

TEST(CheckEliminable, ThePigsCellIsNoBomb) {
    CellArray cells = makeCells({E, E, E, E, E, E, "2 * 4 . . . . .", E});
    // The neighbours 2 and 4 are free to move, so the bomb's own status is all that rules out the
    // swap.
    cells[50].item->cg_move_status = UNABLE_MOVE_STATUS;  // the pig holds it
    CheckEliminable checker;
    EXPECT_FALSE(checker.doCheckEliminable(cells).first);
    EXPECT_EQ(checker.bombCell(), 0);
}

// Offsets come in the order down, up, left, right, and those that leave the board are dropped.
// Cell 8 must not get +1, because 9 is the first cell of the next row. Cell 20 reaches 28, 12, 19
// and 21.
TEST(CheckEliminable, NeighbourOffsetsStayOnTheBoard) {
    EXPECT_EQ(getUdlr(1), (std::vector<int>{8, 1}));
    EXPECT_EQ(getUdlr(8), (std::vector<int>{8, -1}));
    EXPECT_EQ(getUdlr(57), (std::vector<int>{-8, 1}));
    EXPECT_EQ(getUdlr(64), (std::vector<int>{-8, -1}));
    EXPECT_EQ(getUdlr(20), (std::vector<int>{8, -8, -1, 1}));
}

// Read the flag by its value, not its name: CheckIsDied returns true, and cb_isChessboxDied is
// true, while a move is still left. Both turn false on the dead board, and the tip list is emptied
// with them.
TEST(CheckEliminable, BoardStoresTheFlagAndTheList) {
    PlayBoard pb;
    placeRows(pb.board, {E, E, E, E, E, E, E, "1 1 3 1 . . . ."});
    EXPECT_TRUE(pb.board.CheckIsDied(pb.board.cb_cgArray));
    EXPECT_TRUE(pb.board.cb_isChessboxDied);
    ASSERT_EQ(pb.board.cb_PreTipsList.size(), 1u);
    auto own = std::make_shared<CheckEliminable>();
    pb.board.setCheckEliminableListener(own);
    placeRows(pb.board, {E, E, E, E, E, E, E, E});
    EXPECT_FALSE(pb.board.CheckIsDied(pb.board.cb_cgArray));
    EXPECT_FALSE(pb.board.cb_isChessboxDied);
    EXPECT_TRUE(pb.board.cb_PreTipsList.empty());
    EXPECT_TRUE(own->hints().empty()) << "the stage's checker did the scan";
}

// --- the oracle -------------------------------------------------------------------------------

TEST(CheckEliminableOracle, AgreesWithEverySwapThroughTheMatchFinder) {
    int withMove = 0, withoutMove = 0, bombMoves = 0;
    FriuteEliminate finder;
    for (int seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("board seed " + std::to_string(seed));
        // The generator is seeded from the loop counter alone, so a board named in a failure trace
        // can be built again exactly.
        PcgBoardRandom r(static_cast<std::uint64_t>(seed) * 104729);
        PlayBoard pb;
        restBoard(pb.board, r, seed % 3 == 0 ? 55 : 7);  // every third board sparse, often dead
        const CellArray& cells = pb.board.cb_cgArray;
        if (finder.check(cells).first) continue;  // not at rest after all: no verdict

        const auto moves = bruteForceMoves(cells);
        CheckEliminable checker;
        auto [found, hints] = checker.doCheckEliminable(cells);
        // A fatal check, because comparing single hints means little once the two sides disagree
        // on whether a move exists.
        ASSERT_EQ(found, !moves.empty()) << "checker and oracle disagree";
        found ? ++withMove : ++withoutMove;

        // Each hint names cells that a real move lines up: some legal swap touching them makes a line.
        std::set<std::pair<int, int>> real(moves.begin(), moves.end());
        // This is a weaker test than equality: a hint passes if at least one of its cells takes
        // part in some legal swap. The exact cells are pinned by the table above.
        for (const HintSet& h : hints) {
            if (h.isBomb) {
                ++bombMoves;
                EXPECT_EQ(cells[h.cells[0]].item->getValue(), Constants::colorfulFruit);
                continue;
            }
            bool touched = false;
            for (auto [a, b] : real)
                touched = touched || h.cells.contains(a) || h.cells.contains(b);
            EXPECT_TRUE(touched) << "a hint whose cells no move touches";
        }
    }
    // These floors keep the loop from passing on nothing, as skipped boards add to no counter and
    // a run without dead boards would never test the negative answer.
    EXPECT_GT(withMove, 200);
    EXPECT_GT(withoutMove, 3) << "dead boards must be among the samples";
    EXPECT_GT(bombMoves, 10);
}

}  // namespace

// --- the legal swaps the bots and the harness take --------------------------------------------

TEST(LegalSwaps, AreExactlyTheSwapsAWholeMatchCheckAccepts) {
    // The bots depend on this list, so it is compared as a whole vector: a missing, extra,
    // repeated or reordered swap fails.
    FriuteEliminate finder;
    int boards = 0, bombSwaps = 0;
    for (int seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("board seed " + std::to_string(seed));
        PcgBoardRandom r(static_cast<std::uint64_t>(seed) * 7919);
        PlayBoard pb;
        restBoard(pb.board, r, seed % 3 == 0 ? 40 : 7);
        if (finder.check(pb.board.cb_cgArray).first) continue;  // not at rest
        ++boards;
        std::vector<BoardSwap> legal;
        pb.board.legalSwaps(legal);
        std::vector<std::pair<int, int>> pairs;
        for (const BoardSwap& s : legal) {
            pairs.emplace_back(s.a, s.b);
            // The bomb may sit on either side of the swap, so both cells are looked at.
            const bool bomb = pb.board.cb_cgArray[s.a].item->getValue() == Constants::colorfulFruit ||
                              pb.board.cb_cgArray[s.b].item->getValue() == Constants::colorfulFruit;
            EXPECT_EQ(s.bomb, bomb);
            if (bomb) ++bombSwaps;
        }
        ASSERT_EQ(pairs, bruteForceMoves(pb.board.cb_cgArray));
    }
    // At most 99 of the 400 seeds may be skipped for not being at rest.
    EXPECT_GT(boards, 300);
    EXPECT_GT(bombSwaps, 0);
}
