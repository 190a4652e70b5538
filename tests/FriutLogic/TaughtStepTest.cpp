// Whether a tutorial step's taught cells can still be played on the board as it stands: the check
// that ends a tutorial instead of leaving the player on a board that refuses every touch.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "Constants.h"

namespace {

using namespace boardtest;

// A board on which no swap makes a line: rows cycle three kinds, neighbouring rows use the other
// three, so neither a row nor a column ever holds three alike, before or after a swap.
std::vector<std::string> linelessRows() {
    std::vector<std::string> rows;
    for (int r = 0; r < 8; ++r) {
        std::string row;
        for (int c = 0; c < 8; ++c) row += std::to_string((r + c) % 3 + 3 * (r % 2) + 1) + " ";
        rows.push_back(row);
    }
    return rows;
}

struct TaughtCase {
    const char* name;
    std::map<int, std::string> pieces;  ///< cell -> token of makeCells, over the lineless board
    std::map<int, int> grounds;         ///< cell -> ground code
    std::array<int, 2> cells;
    bool isMove;
    std::string_view mode;
    bool playable;
};

class TaughtStepTable : public ::testing::TestWithParam<TaughtCase> {};

TEST_P(TaughtStepTable, PlayableExactlyWhenTheBoardCanDoTheStep) {
    const TaughtCase& c = GetParam();
    std::vector<std::string> rows = linelessRows();
    // Put the case's pieces in: rebuild the row strings token by token.
    for (const auto& [cell, token] : c.pieces) {
        std::vector<std::string> tokens;
        std::istringstream in(rows[static_cast<size_t>((cell - 1) / 8)]);
        for (std::string t; in >> t;) tokens.push_back(t);
        tokens[static_cast<size_t>((cell - 1) % 8)] = token;
        std::string row;
        for (const auto& t : tokens) row += t + " ";
        rows[static_cast<size_t>((cell - 1) / 8)] = row;
    }
    FixedRandom random;
    BoardModel board(random);
    board.cb_cgArray = makeCells(rows);
    for (const auto& [cell, ground] : c.grounds) board.cb_cgArray[cell].landtype[2] = ground;
    board.setChessModeStatus(std::string(c.mode));
    const CellArray before = board.cb_cgArray;
    EXPECT_EQ(board.taughtStepPlayable(c.cells, c.isMove), c.playable);
    for (int cell = 1; cell <= 64; ++cell)
        EXPECT_EQ(board.cb_cgArray[cell].item->getValue(), before[cell].item->getValue()) << "the board is only read";
}

constexpr std::string_view kNormal = Constants::ChessNormalMode;
constexpr std::string_view kShovel = Constants::ChessStageEradicatePropertyMode;
constexpr std::string_view kCart = Constants::ChessStageCartPropertyMode;
constexpr std::string_view kWand = Constants::ChessStageMagicPropertyMode;

// Cells 1 and 2 hold apples; the apple taught at 11 comes up to cell 3 and completes the three.
const std::map<int, std::string> kThreeAfterSwap = {{1, "1"}, {2, "1"}, {11, "1"}};

INSTANTIATE_TEST_SUITE_P(
    TaughtStep, TaughtStepTable,
    ::testing::Values(
        TaughtCase{"ASwapThatMakesThree", kThreeAfterSwap, {}, {3, 11}, true, kNormal, true},
        TaughtCase{"EitherCellFirst", kThreeAfterSwap, {}, {11, 3}, true, kNormal, true},
        TaughtCase{"ASwapThatMakesNoLine", {}, {}, {3, 11}, true, kNormal, false},
        TaughtCase{"CellsThatAreNoNeighbours", kThreeAfterSwap, {}, {3, 12}, true, kNormal, false},
        TaughtCase{"NoNeighboursAcrossARowEnd", {}, {}, {8, 9}, true, kNormal, false},
        TaughtCase{"ASwapWithTheColourBomb", {{3, "*"}}, {}, {3, 4}, true, kNormal, true},
        TaughtCase{"AnIcedTaughtPiece", {{1, "1"}, {2, "1"}, {11, "1i"}}, {}, {3, 11}, true, kNormal, false},
        TaughtCase{"ABlockedTaughtCell", {{11, "#"}}, {}, {3, 11}, true, kNormal, false},
        TaughtCase{"ADirtyFruitCleanedOnLawnCompletesTheLine", {{1, "1"}, {2, "1"}, {11, "7"}},
                   {{3, Constants::TERRAIN_LAWN}}, {3, 11}, true, kNormal, true},
        TaughtCase{"ADirtyFruitLinesUpWithItsKindOffTheLawnToo", {{1, "1"}, {2, "1"}, {11, "7"}}, {}, {3, 11}, true,
                   kNormal, true},
        TaughtCase{"ADirtyFruitOfAnotherKindMakesNone", {{1, "1"}, {2, "1"}, {11, "8"}},
                   {{3, Constants::TERRAIN_LAWN}}, {3, 11}, true, kNormal, false},
        TaughtCase{"AFruitSoiledOnDirtJoinsTheDirtyLine", {{1, "7"}, {2, "7"}, {11, "1"}},
                   {{3, Constants::TERRAIN_DIRT}}, {3, 11}, true, kNormal, true},
        TaughtCase{"ATapOnAFruit", {}, {}, {5, 5}, false, kShovel, true},
        TaughtCase{"ATapOnAnIcedFruit", {{5, "2i"}}, {}, {5, 5}, false, kCart, false},
        TaughtCase{"TheShovelOnTheColourBomb", {{5, "*"}}, {}, {5, 5}, false, kShovel, false},
        TaughtCase{"TheCartOnTheColourBomb", {{5, "*"}}, {}, {5, 5}, false, kCart, true},
        TaughtCase{"TheWandOnAnEgg", {{5, "702"}}, {}, {5, 5}, false, kWand, false},
        TaughtCase{"TheWandOnADirtyFruit", {{5, "9"}}, {}, {5, 5}, false, kWand, true}),
    [](const ::testing::TestParamInfo<TaughtCase>& tp) { return std::string(tp.param.name); });

}  // namespace
