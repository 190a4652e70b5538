// Match resolution per swapped pair: the board before the swap, the two cells swapped, and what the
// first pass leaves — removal list, egg anchors, task counts, counts after the reset and the growth,
// soiled cells and each group's count badge.
#include "BoardTestSupport.h"

#include "EliminateLogic.h"

#include <optional>

using namespace boardtest;

namespace {

// Runs one swap per table row through EliminateLogic and compares what the first pass leaves with
// the row's expected values. The test fills a board, sets the piece counts, trades the two pieces
// and names them as selected and destination, then calls doEliminate and after it createAnimation.
// TableHost sits on the other side of the logic: it supplies the bonus and keeps the removal lists
// and task counts handed to it. The checks then read the host, the pieces left on the board and
// the effects of each group.
const std::string E = ". . . . . . . .";

// Copies the lists by value, so the test can read them after doEliminate has returned, and passes
// `found` back unchanged.
class TableHost final : public EliminateHost {
public:
    int getBonusCount() override { return bonus; }
    // Replaces the map and does not add to it, so a second call would hide the first.
    void addFruitNum(const std::map<int, int>& m) override { tasks = m; }
    bool DropCallbackFunctionByEliminate(bool found, const EliminateLists* lists) override {
        // A call without lists leaves the last copy in place.
        if (lists) last = *lists;
        return found;
    }
    void initTimeLine() override {}
    int bonus = 0;
    std::map<int, int> tasks;
    EliminateLists last;
};

// The table fills this by position, so the order of the fields matters. Cells count from 1, eight
// to a row: cell 12 is the fourth cell of the second row.
struct ResolutionCase {
    const char* name;
    std::vector<std::string> rows;  // before the swap
    int a, b;                       // the swapped pair (selected, destination)
    std::map<int, int> countsBefore;
    int bonus;
    // Compared as a sequence: {3, 2, 1} does not match {1, 2, 3}.
    std::vector<int> removal;
    std::vector<int> eggs;
    std::map<int, int> tasks;
    std::map<int, int> countsAfter;               // cells checked after growth
    std::vector<int> soiled;                      // every group's soiled cells, in group order
    // std::nullopt expects no badge at all, which is not the same as a badge showing 0. In the
    // case of four, the counts 2, 1, 1 and 1 give 5.
    std::vector<std::optional<int>> badges;       // per group, in the finder's order
    std::vector<int> anchors;                     // moveTag per group (0: not checked)
};

// GoogleTest finds this overload by the argument's namespace and prints the case name in place of
// raw bytes.
void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.name; }

// Targets are oranges (2) throughout.
const ResolutionCase kCases[] = {
    {"ThreeGrowsATargetNeighbour",
     {"1 1 3 2 . . . .", ". . 1 . . . . .", E, E, E, E, E, E},
     3, 11, {}, 0,
     {3, 2, 1}, {}, {{1, 3}}, {{4, 2}, {11, 1}}, {}, {std::nullopt}, {0}},
    {"FourResetsThenGrowsByTwoAndShowsTheSum",
     // The orange at 10 grew to 9 last turn: the swap's pass drops it to 1 before the four adds 2.
     {"2 1 1 3 1 . . .", ". 2 . 1 . . . .", E, E, E, E, E, E},
     4, 12, {{10, 9}, {3, 2}}, 0,
     {5, 4, 3, 2}, {}, {{1, 4}}, {{1, 3}, {10, 3}, {3, 2}}, {}, {5}, {4}},
    {"CrossFromASwapGrowsAroundAndAlongItsLines",
     // Column 1, 9, 17 and row 17, 18, 19 once 17 and 25 trade places; the centre is 17.
     {"1 . . . . . . .", "1 2 . . . . . .", "3 1 1 2 . . . .", "1 . . . . . . .", E, "2 . . . . . . .", E, E},
     17, 25, {}, 0,
     {19, 18, 17, 9, 1}, {}, {{1, 5}}, {{10, 2}, {20, 5}, {41, 4}, {25, 1}}, {}, {std::nullopt}, {0}},
    {"DirtyThreeSoilsItsCleanPiecesAndShowsZero",
     {"7 1 3 2 . . . .", ". . 1 . . . . .", E, E, E, E, E, E},
     3, 11, {}, 0,
     {3, 2, 1}, {}, {{1, 2}}, {{4, 2}}, {2, 3}, {0}, {0}},
    {"BossBonusAddsToABadgeOfGrownPieces",
     {"1 1 3 . . . . .", ". . 1 . . . . .", E, E, E, E, E, E},
     3, 11, {{1, 3}}, 1,
     {3, 2, 1}, {}, {{1, 3}}, {{1, 3}}, {}, {3 + 1 + 1 + 1}, {0}},
    {"OneSwapMakesTwoLines",
     {"1 1 2 1 2 2 . .", ". . 2 2 . . . .", E, E, E, E, E, E},
     3, 4, {}, 0,
     {6, 5, 4, 3, 2, 1}, {}, {{1, 3}, {2, 3}}, {{11, 2}, {12, 2}}, {}, {std::nullopt, std::nullopt}, {0, 0}},
    {"EggThreeAnchorsOnTheSwappedCell",
     {"702 702 2 . . . . .", ". . 702 . . . . .", E, E, E, E, E, E},
     3, 11, {}, 0,
     {3, 2, 1}, {3}, {}, {{11, 2}}, {}, {std::nullopt}, {3}},
    {"FiveAnchorsOnTheSwappedCellAndTakesTheWholeKind",
     {"1 1 3 1 1 2 . .", ". . 1 . . . . .", E, E, E, E, E, ". . . . . . . 1"},
     3, 11, {}, 0,
     {64, 5, 4, 3, 2, 1}, {}, {{1, 6}}, {{6, 2}}, {}, {std::nullopt}, {3}},
};

class ResolutionTable : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ResolutionTable, ListsCountsAndBadgesOfTheSwapsFirstPass) {
    const ResolutionCase& tc = GetParam();
    FixedRandom random;
    RecordingPresenter presenter;
    BoardModel board(random);
    board.setPresenter(&presenter);
    board.initData(BoardInitArgs{}, makeStage(50, {}, {SpawnableItem{1, 1, 0, 0}}, {{10, 2}}));
    board.cb_cgArray = makeCells(tc.rows);
    for (const auto& [cell, n] : tc.countsBefore)
        board.cb_cgArray[cell].item->setGoodsCount(n);
    // Only the pieces trade places, so a count set above travels with its piece while the rest of
    // each cell stays where it is.
    std::swap(board.cb_cgArray[tc.a].item, board.cb_cgArray[tc.b].item);
    board.cb_currentSelectitemIndex = tc.a;
    board.destItemIndex = tc.b;

    TableHost host;
    host.bonus = tc.bonus;
    EliminateLogic logic;
    logic.setHost(&host);
    logic.init(board);
    // Fatal, since without a found group there is nothing to compare.
    ASSERT_TRUE(logic.doEliminate(board.cb_cgArray, true));
    const std::vector<GroupEffects>& fx = logic.createAnimation();

    EXPECT_EQ(host.last.removeListIndex, tc.removal);
    EXPECT_EQ(host.last.eggListIndex, tc.eggs);
    EXPECT_EQ(host.tasks, tc.tasks);
    for (const auto& [cell, n] : tc.countsAfter)
        EXPECT_EQ(board.cb_cgArray[cell].item->getGoodsCount(), n) << "count of cell " << cell;

    std::vector<int> soiled;
    for (const GroupEffects& g : fx)
        soiled.insert(soiled.end(), g.soiled.begin(), g.soiled.end());
    EXPECT_EQ(soiled, tc.soiled);
    for (int cell : tc.soiled)
        EXPECT_TRUE(BoardCode::isDirtyFruit(board.cb_cgArray[cell].item->getValue())) << "cell " << cell;

    // Both size checks are fatal because the loop below indexes badges and anchors by group.
    ASSERT_EQ(fx.size(), tc.badges.size()) << "one effect record per group";
    ASSERT_EQ(logic.eliminateFriute.size(), tc.anchors.size());
    for (std::size_t g = 0; g < fx.size(); ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        EXPECT_EQ(fx[g].badge.has_value(), tc.badges[g].has_value());
        // The expectation above does not stop the test, so both sides are checked again before
        // they are dereferenced.
        if (fx[g].badge && tc.badges[g]) {
            EXPECT_EQ(fx[g].badge->number, *tc.badges[g]);
        }
        // Cells start at 1, which leaves 0 free to mean unchecked.
        if (tc.anchors[g]) {
            EXPECT_EQ(logic.eliminateFriute[g].moveTag, tc.anchors[g]);
        }
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(SwappedPairs, ResolutionTable, ::testing::ValuesIn(kCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
