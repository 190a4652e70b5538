// The colour bomb's blast in data: which neighbours it clears, how target fruits in it grow, the
// record it hands the board; and the cells a hero may land on.
#include "PlayTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace boardtest;

namespace {

// A board of the plain stage (targets: apples and radishes) with the resolution bound to it.
struct BlastBoard {
    explicit BlastBoard(const std::vector<std::string>& rows) : random(3), board(random), logic(&board) {
        board.initData(BoardInitArgs{}, plainStage());
        placeRows(board, rows);
        logic.init(board);
    }
    int count(int cell) const { return board.cb_cgArray[cell].item->getGoodsCount(); }
    PcgBoardRandom random;
    BoardModel board;
    EliminateLogic logic;
};

// Clean fruits everywhere (no line), a bomb on `bomb`.
std::vector<std::string> fruitsWithBomb(int bomb) {
    std::vector<std::string> rows = quietRows();
    const int r = (bomb - 1) / 8, c = (bomb - 1) % 8;
    std::istringstream in(rows[static_cast<std::size_t>(r)]);
    std::vector<std::string> tokens(8);
    for (auto& t : tokens)
        in >> t;
    tokens[static_cast<std::size_t>(c)] = "*";
    std::string line;
    for (int k = 0; k < 8; ++k)
        line += (k ? " " : "") + tokens[static_cast<std::size_t>(k)];
    rows[static_cast<std::size_t>(r)] = line;
    return rows;
}

}  // namespace

TEST(BombBlastTest, BlastSetByBombPositionInVisitingOrder) {
    const struct {
        int bomb;
        std::vector<int> blast;
    } cases[] = {
        {28, {36, 20, 27, 29, 19, 37, 21, 35}},  // inside: all eight, below, above, left, right, diagonals
        {1, {9, 2, 10}},                           // 8 (1 + 7) is at the far end of the same row
        {8, {16, 7, 15}},
        {57, {49, 58, 50}},
        {64, {56, 63, 55}},
        {4, {12, 3, 5, 13, 11}},
        {9, {17, 1, 10, 18, 2}},
        {16, {24, 8, 15, 7, 23}},  // 17, 9 and 25 lie on other rows' far side
        {32, {40, 24, 31, 23, 39}},
        {61, {53, 60, 62, 52, 54}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.bomb);
        BlastBoard b(fruitsWithBomb(tc.bomb));
        EXPECT_EQ(b.logic.getOneFrituAround(tc.bomb), tc.blast);
        std::vector<int> order;
        const std::optional<EliminateLists> lists = b.logic.boom9Lists(tc.bomb, &order);
        ASSERT_TRUE(lists.has_value());
        EXPECT_EQ(order, tc.blast);
        std::vector<int> expected = tc.blast;
        expected.push_back(tc.bomb);
        std::sort(expected.begin(), expected.end(), std::greater<int>());
        EXPECT_EQ(lists->removeListIndex, expected);
        EXPECT_TRUE(lists->flowerListIndex.empty());
        EXPECT_TRUE(lists->eggListIndex.empty());
        EXPECT_TRUE(lists->soundListIndex.empty());
        EXPECT_EQ(lists->flagArgsWay, Constants::BombBrokenEliminate);
    }
}

TEST(BombBlastTest, BombInCellOneNeitherClearsNorGrowsCellEight) {
    BlastBoard b(fruitsWithBomb(1));
    ASSERT_EQ(b.board.cb_cgArray[8].item->getValue(), Constants::radish) << "a target fruit";
    const std::optional<EliminateLists> lists = b.logic.boom9Lists(1);
    ASSERT_TRUE(lists.has_value());
    EXPECT_EQ(lists->removeListIndex, (std::vector<int>{10, 9, 2, 1}));
    EXPECT_EQ(b.count(8), 1);
}

TEST(BombBlastTest, NeighboursWithoutACleanFruitLeaveNothing) {
    // Around the bomb in 28: a dirty apple, an egg, a flower, a pail, a block, an emptied cell,
    // another bomb and a dinosaur egg.
    BlastBoard b({
        "3 4 5 6 3 4 5 6",
        "4 5 6 3 4 5 6 3",
        "5 6 # 702 * 5 6 3",
        "6 3 F * P 4 5 6",
        "3 4 712 7 - 3 4 5",
        "4 5 6 3 4 5 6 3",
        "5 6 3 4 5 6 3 4",
        "6 3 4 5 6 3 4 5",
    });
    EXPECT_TRUE(b.logic.getOneFrituAround(28).empty());
    std::vector<int> order{99};
    EXPECT_FALSE(b.logic.boom9Lists(28, &order).has_value());
    EXPECT_TRUE(order.empty());
}

TEST(BombBlastTest, TargetFruitsInTheBlastGrowByTwoOthersDoNot) {
    // Around the bomb in 28: a radish (target, count 1), an apple of count 9, a grape (no target),
    // an iced radish and a dirty radish (not in the blast at all).
    BlastBoard b({
        "3 4 5 6 3 4 5 6",
        "4 5 6 3 4 5 6 3",
        "5 6 3 2 4 5 6 3",
        "6 3 1 * 2i 4 5 6",
        "3 4 5 8 3 3 4 5",
        "4 5 6 3 4 5 6 3",
        "5 6 3 4 5 6 3 4",
        "6 3 4 5 6 3 4 5",
    });
    b.board.cb_cgArray[27].item->setGoodsCount(9);
    b.logic.init(b.board);  // the snapshot takes the count too
    std::vector<int> order;
    const std::optional<EliminateLists> lists = b.logic.boom9Lists(28, &order);
    ASSERT_TRUE(lists.has_value());
    EXPECT_EQ(order, (std::vector<int>{20, 27, 29, 19, 37, 21, 35}));
    EXPECT_EQ(b.count(20), 3) << "a blasted radish of count 1 yields 3";
    EXPECT_EQ(b.logic.cb_cgArray[20].item->getGoodsCount(), 3) << "and its snapshot copy";
    EXPECT_EQ(b.count(27), 10) << "capped";
    EXPECT_EQ(b.count(29), 1) << "an iced radish is blasted but does not grow";
    EXPECT_EQ(b.count(19), 1) << "a grape is no target";
    EXPECT_EQ(b.count(36), 1);
    EXPECT_EQ(lists->removeListIndex, (std::vector<int>{37, 35, 29, 28, 27, 21, 20, 19}));
}

TEST(BombBlastTest, WithoutABoardTheBlastFindsNothing) {
    EliminateLogic logic;
    LogCapture log;
    EXPECT_FALSE(logic.boom9Lists(28).has_value());
    EXPECT_TRUE(logic.getOneFrituAround(28).empty());
    EXPECT_TRUE(log.has(BoardLog::Level::Error, "colour bomb"));
}

TEST(HeroTargetsTest, TargetFruitsInCellOrder) {
    BlastBoard b({
        "3 3 3 3 1 3 3 3",
        "3 3 3 2 3 3 3 3",
        "3 3 3 1i 3 3 3 3",
        "3 3 3 3 3 7 3 3",
        "3 3 3 3 3 3 3 -",
        "3 3 2 3 3 3 3 3",
        "3 3 3 3 3 3 3 3",
        "# 3 3 3 3 3 3 1",
    });
    // Iced, dirty and emptied apples are no targets; 3 is no target type.
    EXPECT_EQ(b.logic.heroTargetCells(), (std::vector<int>{5, 12, 43, 64}));
}
