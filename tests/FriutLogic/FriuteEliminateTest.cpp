// The match finder: small boards in, the exact groups out, in the finder's order.
#include "BoardTestSupport.h"

#include "FriuteEliminate.h"

#include <ostream>

using namespace boardtest;

namespace {

// A group as the tests state it; cell lists compare as sets (sorted), except `array` of a five
// group, which is in cell order by definition and sorted anyway.
struct G {
    int ftype;
    std::vector<int> array;
    std::vector<int> cross = {};
    std::vector<int> fiveCombo = {};
    int centre = 0;
    bool isEgg = false;
    bool isDirty = false;
    bool operator==(const G&) const = default;
};

// gtest prints a mismatch through this. Fields at their default are left out, so a message without
// "cross" means an empty cross list.
std::ostream& operator<<(std::ostream& os, const G& g) {
    auto list = [&](const char* name, const std::vector<int>& v) {
        os << ' ' << name << '{';
        for (int c : v)
            os << c << ' ';
        os << '}';
    };
    os << "ftype " << g.ftype;
    list("array", g.array);
    if (!g.cross.empty()) list("cross", g.cross);
    if (!g.fiveCombo.empty()) list("five", g.fiveCombo);
    if (g.centre) os << " centre " << g.centre;
    if (g.isEgg) os << " egg";
    if (g.isDirty) os << " dirty";
    return os;
}

// The braces fill G by position, so this order must follow G's declaration; isEgg and isDirty are
// both bool and would swap without a compile error. sorted() takes the finder's own cell order out
// of the comparison.
G described(const MatchGroup& m) {
    return G{m.ftype, m.array.sorted(), m.cross.sorted(), m.fiveCombo.sorted(), m.centre, m.isEgg, m.isDirty};
}

// Runs a new finder on the drawn board. The order of the groups is kept for the comparison, and
// the found flag has to be true exactly when there is a group.
std::vector<G> find(const std::vector<std::string>& rows) {
    CellArray cells = makeCells(rows);
    FriuteEliminate finder;
    auto [found, groups] = finder.check(cells);
    std::vector<G> out;
    for (const MatchGroup& m : groups)
        out.push_back(described(m));
    EXPECT_EQ(found, !out.empty());
    return out;
}

constexpr int FIVE = MATCH_FIVE, CROSS = MATCH_CROSS, FOUR = MATCH_FOUR, THREE = MATCH_THREE;
const std::string E = ". . . . . . . .";

struct Case {
    const char* what;
    // Top row first, with cells counted from 1 in reading order: the third token of the sixth row
    // is cell 5 * 8 + 3 = 43. Codes 7 to 12 are the dirty forms of 1 to 6, a trailing i puts ice
    // on a fruit, and * is code 999.
    std::vector<std::string> rows;
    // Order counts: in the last case the row five 57 to 61 comes before the column five that
    // starts at cell 8, though it lies lower on the board.
    std::vector<G> groups;
};

// Length and kind pick the group. Five or more clean fruits in line give FIVE, whose array holds
// every free fruit of that kind on the board, while fiveCombo holds the line itself, iced cells
// included. For the row of six that is 1 to 6 plus 21 and 64, without the iced fruit at 34. Dirt
// or eggs hold a long run down to FOUR: "1 1 7 1 1 1" is one run of six, since 7 matches as 1, but
// it comes out as a dirty FOUR.
TEST(FriuteEliminate, ClassifiesLinesIntoGroups) {
    // Crossing runs compete for the shared cell. A row five takes it from a shorter column: 1, 9,
    // 17, 25 keeps 9, 17, 25 and is still a THREE, while 3, 11, 19, 27 cut at 11 has no three left
    // in line and goes. A cross holds its row in array, its column in cross and the shared cell in
    // centre. When one column meets two rows, the lower row gets the cross; an upper row 1 to 4
    // then loses cell 1 and stays as 2, 3, 4.
    const Case cases[] = {
        {"no line",
         {"1 2 1 2 1 2 1 2", "2 1 2 1 2 1 2 1", "1 2 1 2 1 2 1 2", "2 1 2 1 2 1 2 1", "3 4 3 4 3 4 3 4",
          "4 3 4 3 4 3 4 3", "5 6 5 6 5 6 5 6", "6 5 6 5 6 5 6 5"},
         {}},
        {"row of three", {"1 1 1 . . . . .", E, E, E, E, E, E, E}, {G{THREE, {1, 2, 3}}}},
        {"row of three at the right edge", {E, E, E, E, E, E, E, ". . . . . 4 4 4"}, {G{THREE, {62, 63, 64}}}},
        {"column of three",
         {"3 . . . . . . .", "3 . . . . . . .", "3 . . . . . . .", E, E, E, E, E},
         {G{THREE, {1, 9, 17}}}},
        {"column of three at the bottom edge",
         {E, E, E, E, E, ". . . . . . . 6", ". . . . . . . 6", ". . . . . . . 6"},
         {G{THREE, {48, 56, 64}}}},
        {"row of four", {". 2 2 2 2 . . .", E, E, E, E, E, E, E}, {G{FOUR, {2, 3, 4, 5}}}},
        {"column of four",
         {". . 5 . . . . .", ". . 5 . . . . .", ". . 5 . . . . .", ". . 5 . . . . .", E, E, E, E},
         {G{FOUR, {3, 11, 19, 27}}}},
        {"row of six is a five group of every free fruit of its kind",
         {"1 1 1 1 1 1 . .", E, ". . . . 1 . . .", E, ". 1i . . . . . .", E, E, ". . . . . . . 1"},
         {G{FIVE, {1, 2, 3, 4, 5, 6, 21, 64}, {}, {1, 2, 3, 4, 5, 6}}}},
        {"column of five",
         {". 4 . . . . . .", ". 4 . . . . . .", ". 4 . . . . . .", ". 4 . . . . . .", ". 4 . . . . . .", E, E, E},
         {G{FIVE, {2, 10, 18, 26, 34}, {}, {2, 10, 18, 26, 34}}}},
        {"a dirty fruit among six makes a dirty four group",
         {"1 1 7 1 1 1 . .", E, E, E, E, E, E, E},
         {G{FOUR, {1, 2, 3, 4, 5, 6}, {}, {}, 0, false, true}}},
        {"dirty and clean of one kind extend one run",
         {"8 2 2 . . . . .", E, E, E, E, E, E, E},
         {G{THREE, {1, 2, 3}, {}, {}, 0, false, true}}},
        {"five eggs are a four group",
         {"702 702 702 702 702 . . .", E, E, E, E, E, E, E},
         {G{FOUR, {1, 2, 3, 4, 5}, {}, {}, 0, true}}},
        {"three bombs are an egg three group",
         {"* * * . . . . .", E, E, E, E, E, E, E},
         {G{THREE, {1, 2, 3}, {}, {}, 0, true}}},
        {"eggs of different codes do not match", {"702 703 702 712 713 714 . .", E, E, E, E, E, E, E}, {}},
        {"L of three and three",
         {"1 1 1 . . . . .", "1 . . . . . . .", "1 . . . . . . .", E, E, E, E, E},
         {G{CROSS, {1, 2, 3}, {1, 9, 17}, {}, 1}}},
        {"T hanging from the middle",
         {"3 3 3 . . . . .", ". 3 . . . . . .", ". 3 . . . . . .", E, E, E, E, E},
         {G{CROSS, {1, 2, 3}, {2, 10, 18}, {}, 2}}},
        {"plus shape",
         {E, ". . 4 . . . . .", ". 4 4 4 . . . .", ". . 4 . . . . .", E, E, E, E},
         {G{CROSS, {18, 19, 20}, {11, 19, 27}, {}, 19}}},
        {"dirty cell in the column part of a cross",
         {"1 1 1 . . . . .", "7 . . . . . . .", "1 . . . . . . .", E, E, E, E, E},
         {G{CROSS, {1, 2, 3}, {1, 9, 17}, {}, 1, false, true}}},
        {"egg cross",
         {"713 713 713 . . . . .", "713 . . . . . . .", "713 . . . . . . .", E, E, E, E, E},
         {G{CROSS, {1, 2, 3}, {1, 9, 17}, {}, 1, true}}},
        {"row five at the end of a column four leaves a three",
         {"1 1 1 1 1 . . .", "1 . . . . . . .", "1 . . . . . . .", "1 . . . . . . .", E, E, E, E},
         {G{FIVE, {1, 2, 3, 4, 5, 9, 17, 25}, {}, {1, 2, 3, 4, 5}}, G{THREE, {9, 17, 25}}}},
        {"row five through a column three: the column goes",
         {"2 2 2 2 2 . . .", ". . 2 . . . . .", ". . 2 . . . . .", E, E, E, E, E},
         {G{FIVE, {1, 2, 3, 4, 5, 11, 19}, {}, {1, 2, 3, 4, 5}}}},
        {"row five through the middle of a column four: the column goes",
         {". . 2 . . . . .", "2 2 2 2 2 . . .", ". . 2 . . . . .", ". . 2 . . . . .", E, E, E, E},
         {G{FIVE, {3, 9, 10, 11, 12, 13, 19, 27}, {}, {9, 10, 11, 12, 13}}}},
        {"column five over a column three: only the five",
         {"1 . . . . . . .", "1 . . . . . . .", "1 . . . . . . .", "1 . . . . . . .", "1 . . . . . . .",
          "2 . . . . . . .", "2 . . . . . . .", "2 . . . . . . ."},
         {G{FIVE, {1, 9, 17, 25, 33}, {}, {1, 9, 17, 25, 33}}}},
        {"column three over a column five: both",
         {"2 . . . . . . .", "2 . . . . . . .", "2 . . . . . . .", "1 . . . . . . .", "1 . . . . . . .",
          "1 . . . . . . .", "1 . . . . . . .", "1 . . . . . . ."},
         {G{FIVE, {25, 33, 41, 49, 57}, {}, {25, 33, 41, 49, 57}}, G{THREE, {1, 9, 17}}}},
        {"row three beside a row five: both",
         {"2 2 2 1 1 1 1 1", E, E, E, E, E, E, E},
         {G{FIVE, {4, 5, 6, 7, 8}, {}, {4, 5, 6, 7, 8}}, G{THREE, {1, 2, 3}}}},
        {"crossing row and column fives are both five groups",
         {". . 3 . . . . .", ". . 3 . . . . .", "3 3 3 3 3 . . .", ". . 3 . . . . .", ". . 3 . . . . .", E, E, E},
         {G{FIVE, {3, 11, 17, 18, 19, 20, 21, 27, 35}, {}, {17, 18, 19, 20, 21}},
          G{FIVE, {3, 11, 17, 18, 19, 20, 21, 27, 35}, {}, {3, 11, 19, 27, 35}}}},
        {"five run partly under ice",
         {"5 5i 5 5 5 . . .", E, E, E, E, E, E, E},
         {G{FIVE, {1, 3, 4, 5}, {}, {1, 2, 3, 4, 5}}}},
        {"five run all under ice has an empty list",
         {"5i 5i 5i 5i 5i . . .", E, E, E, E, E, E, E},
         {G{FIVE, {}, {}, {1, 2, 3, 4, 5}}}},
        {"iced fruits take part in runs", {"4i 4 4i . . . . .", E, E, E, E, E, E, E}, {G{THREE, {1, 2, 3}}}},
        {"a block breaks a run", {"1 1 # 1 1 . . .", E, E, E, E, E, E, E}, {}},
        {"a flower breaks a run", {"1 1 F 1 1 . . .", E, E, E, E, E, E, E}, {}},
        {"a pail breaks a run", {"1 1 P 1 1 . . .", "1 . . . . . . .", "P . . . . . . .", E, E, E, E, E}, {}},
        {"a removed piece breaks a run", {"1 1 - 1 1 . . .", E, E, E, E, E, E, E}, {}},
        {"flowers never match each other", {"F F F . . . . .", E, E, E, E, E, E, E}, {}},
        {"a row run meeting two column runs keeps the last as its cross",
         {"1 1 1 . . . . .", "1 . 1 . . . . .", "1 . 1 . . . . .", E, E, E, E, E},
         {G{CROSS, {1, 2, 3}, {3, 11, 19}, {}, 3}}},
        {"a column run meeting two row runs goes to the lower one; the upper three is gone",
         {"1 1 1 . . . . .", "1 . . . . . . .", "1 1 1 . . . . .", E, E, E, E, E},
         {G{CROSS, {17, 18, 19}, {1, 9, 17}, {}, 17}}},
        {"a column run meeting a row four at its end shortens it",
         {"1 1 1 1 . . . .", "1 . . . . . . .", "1 1 1 . . . . .", E, E, E, E, E},
         {G{CROSS, {17, 18, 19}, {1, 9, 17}, {}, 17}, G{THREE, {2, 3, 4}}}},
        {"groups in order: row fives, column fives, row groups, column groups",
         {"6 . . . . . . 4", "6 . . . . . . 4", "6 . . . . . . 4", ". . . . . . . 4", ". . . . . . . 4",
          "2 2 2 . . . . .", E, "3 3 3 3 3 . . ."},
         {G{FIVE, {57, 58, 59, 60, 61}, {}, {57, 58, 59, 60, 61}},
          G{FIVE, {8, 16, 24, 32, 40}, {}, {8, 16, 24, 32, 40}}, G{THREE, {41, 42, 43}}, G{THREE, {1, 9, 17}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find(c.rows), c.groups);
    }
}

// Reads the lists through toVector(), since sorted() would hide their order. Kind 3 fills the two
// crossing fives and the loose cells 8 and 57, and both groups as well as kindCells() have to give
// the same eleven cells.
TEST(FriuteEliminate, FiveGroupListIsInCellOrderAndSharedByKind) {
    CellArray cells = makeCells({". . 3 . . . . 3", ". . 3 . . . . .", "3 3 3 3 3 . . .", ". . 3 . . . . .",
                                 ". . 3 . . . . .", E, E, "3 . . . . . . ."});
    FriuteEliminate finder;
    auto [found, groups] = finder.check(cells);
    ASSERT_TRUE(found);
    ASSERT_EQ(groups.size(), 2u);
    const std::vector<int> expected = {3, 8, 11, 17, 18, 19, 20, 21, 27, 35, 57};
    EXPECT_EQ(groups[0].array.toVector(), expected);
    EXPECT_EQ(groups[1].array.toVector(), expected);
    EXPECT_EQ(finder.kindCells(3).toVector(), expected);
}

TEST(FriuteEliminate, RecordsFlowersPailsAndDirtyCells) {
    // There is no run on this board, so the lists have to be filled even when check() finds
    // nothing.
    CellArray cells =
        makeCells({"F . . . . . . P", ". 7 . . . . . .", E, E, ". . . . 12 . . .", E, E, "P . . . . . . F"});
    FriuteEliminate finder;
    auto [found, groups] = finder.check(cells);
    EXPECT_FALSE(found);
    EXPECT_TRUE(groups.empty());
    // One list serves both pieces: 1 and 64 are the flowers, 8 and 57 the pails.
    EXPECT_EQ(finder.getFlower().toVector(), (std::vector<int>{1, 8, 57, 64}));
    EXPECT_EQ(finder.dirtyCells().toVector(), (std::vector<int>{10, 37}));
}

TEST(FriuteEliminate, GridValuesFollowTheCell) {
    CellArray cells = makeCells({"# F P 9 3i - 702 *", E, E, E, E, E, E, E});
    FriuteEliminate finder;
    finder.check(cells);
    // Pairs of cell and grid value. The grid folds a dirty fruit onto its clean kind, 9 - 6 = 3,
    // and reads an iced one as the fruit itself. A block, flower, pail or removed piece gives 0,
    // while an egg keeps its own code and * gives 999.
    const std::pair<int, int> cells_grid[] = {{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 3}, {6, 0}, {7, 702}, {8, 999}};
    for (auto [cell, grid] : cells_grid) {
        auto [row, column] = FriuteEliminate::get2_DIndex(cell);
        EXPECT_EQ(finder.gridValue(row, column), grid) << cell;
    }
    // Row 9 and column 9 lie one past the board and have to read 0, so that a look beyond the edge
    // finds no fruit to extend a run.
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(finder.gridValue(9, k), 0);
        EXPECT_EQ(finder.gridValue(k, 9), 0);
    }
    // Two cells have grid value 3, yet the list is empty: cell 5 is iced and cell 4 holds the
    // dirty 9, so dirty fruits stay out as well.
    EXPECT_TRUE(finder.kindCells(3).empty()) << "an iced fruit is left out of the kind-wide list";
    // This gives the piece's raw code, so the dirt that the grid value hides can still be seen.
    EXPECT_EQ(finder.getStatueByIndex(4), 9);
}

TEST(FriuteEliminate, ACheckLeavesTheBoardAsItWas) {
    // A cross with a dirty arm, so that crossing and dirt handling both run before the pieces are
    // compared.
    CellArray cells = makeCells({"1 1 1 . . . . .", "7 . . . . . . .", "1 . . . . . . .", E, E, E, E, E});
    // Cells reach their pieces through item, so a copy that shared those would compare each piece
    // with itself.
    CellArray before = cells.deepCopy();
    FriuteEliminate finder;
    finder.check(cells);
    for (int cell = 1; cell <= 64; ++cell) {
        EXPECT_EQ(cells[cell].item->getValue(), before[cell].item->getValue());
        EXPECT_EQ(cells[cell].item->getGoodsMoveStatus(), before[cell].item->getGoodsMoveStatus());
        EXPECT_EQ(cells[cell].item->getGoodsCount(), before[cell].item->getGoodsCount());
    }
}

TEST(FriuteEliminate, EachCheckStartsAfresh) {
    FriuteEliminate finder;
    CellArray lines = makeCells({"1 1 1 1 1 . . .", E, E, E, E, E, E, ". . . 2 2 2 . ."});
    CellArray none = makeCells({E, E, E, E, E, E, E, E});
    EXPECT_EQ(finder.check(lines).second.size(), 2u);
    auto [found, groups] = finder.check(none);
    EXPECT_FALSE(found);
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(finder.kindCells(1).empty());
    // The first board again: groups left over from an earlier check would raise the count.
    EXPECT_EQ(finder.check(lines).second.size(), 2u);
}

TEST(FriuteEliminate, GridConversions) {
    // Rows count from the bottom while cells count from the top: cell = (8 - row) * 8 + column.
    // Row 5, column 5 gives 3 * 8 + 5 = 29, and row 8, column 1 gives cell 1.
    const std::tuple<int, int, int> cases[] = {{1, 8, 1}, {8, 8, 8}, {57, 1, 1}, {64, 1, 8}, {29, 5, 5}, {36, 4, 4}};
    for (auto [cell, row, column] : cases) {
        EXPECT_EQ(FriuteEliminate::get2_DIndex(cell), std::make_pair(row, column)) << cell;
        EXPECT_EQ(FriuteEliminate::getRealIndex(row, column), cell) << cell;
    }
    // 0 can mean "off the board" because cells start at 1; test for it before using the result as
    // a cell.
    EXPECT_EQ(FriuteEliminate::getRealIndex(9, 3), 0);
    EXPECT_EQ(FriuteEliminate::getRealIndex(3, 9), 0);
}

// Pins the range ends: 702 and 715 are eggs but 701 is not, and 6 and 13 lie either side of the
// dirty codes 7 to 12. An empty value counts as neither.
TEST(FriuteEliminate, PieceTests) {
    EXPECT_TRUE(FriuteEliminate::isEgg(702));
    EXPECT_TRUE(FriuteEliminate::isEgg(715));
    EXPECT_TRUE(FriuteEliminate::isEgg(999));
    EXPECT_FALSE(FriuteEliminate::isEgg(701));
    EXPECT_FALSE(FriuteEliminate::isEgg(std::nullopt));
    EXPECT_TRUE(FriuteEliminate::isDirty(7));
    EXPECT_TRUE(FriuteEliminate::isDirty(12));
    EXPECT_FALSE(FriuteEliminate::isDirty(6));
    EXPECT_FALSE(FriuteEliminate::isDirty(13));
    EXPECT_FALSE(FriuteEliminate::isDirty(std::nullopt));
}

TEST(FriuteEliminate, TracesPrintOnlyWhenOn) {
    CellArray cells = makeCells({"1 1 1 . . . . .", E, E, E, E, E, E, E});
    FriuteEliminate finder;
    {
        LogCapture log;
        finder.check(cells);
        EXPECT_TRUE(log.lines.empty());
    }
    LogCapture log;
    BoardLog::setTraceEnabled(true);
    finder.check(cells);
    // The switch is static and outlives this finder. Left on, it would make later checks log, and
    // the silent half above would fail on a repeated run.
    BoardLog::setTraceEnabled(false);
    EXPECT_TRUE(log.has(BoardLog::Level::Info, "match grid"));
    EXPECT_TRUE(log.has(BoardLog::Level::Info, "match groups: 1"));
}

}  // namespace
