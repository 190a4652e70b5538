// The stage result rules, continue prices, board rows and the two list helpers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ResultRules.h"
#include "UtilsTestSupport.h"

namespace {

// The shape the rule reads from a stage definition and the collected rows, without the data layer.
struct Target {
    int amount = 0;
    // Set to different values for targets and collected rows, which shows that the rule adds up
    // amounts without matching types.
    int type = 0;
};
// The rule accepts these local types, so it works on any type with the same member names.
// itemTargets, starlevel and level must therefore keep their spelling.
struct Level {
    std::vector<Target> itemTargets;
    std::vector<int> starlevel;
};
struct Stage {
    Level level;
};

// One row of the table: the input lists first, then the expected percent, score and stars.
struct SettleCase {
    std::vector<int> required;   // the stage's target amounts
    std::vector<int> collected;  // collected amounts
    std::vector<int> thresholds;
    int percent;
    int score;
    int stars;
};

class SettleStage : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleStage, GivesPercentScoreStarsAndThresholds) {
    const SettleCase& c = GetParam();
    Stage stage;
    for (int a : c.required)
        stage.level.itemTargets.push_back({a, 1});
    stage.level.starlevel = c.thresholds;
    std::vector<Target> collected;
    for (int a : c.collected)
        collected.push_back({a, 2});
    // Sums both lists and divides. The thresholds in the result must be the stage's own, passed on
    // for display or later use.
    const auto s = CommonUtils::settleStageStarAndScore(stage, collected);
    EXPECT_EQ(s.percent, c.percent);
    EXPECT_EQ(s.score, c.score);
    EXPECT_EQ(s.stars, c.stars);
    EXPECT_EQ(s.thresholds, c.thresholds);
}

// The first star comes at 100 percent. The second and third need more than 110 and 120: 110 still
// gives one star and 111 gives two.
const std::vector<int> kT{100, 110, 120};

// The score is the floored percent times 100, so 1 of 12 gives 8 and 800, not 833. In the rows
// with several amounts, 25 of 50 gives 50 percent and 12 of 10 gives 120, just above the last
// threshold of 119.
INSTANTIATE_TEST_SUITE_P(Table, SettleStage,
                         ::testing::Values(
                             // The quotient first, then × 100, then the floor: 0.29 × 100 is 28.999...
                             SettleCase{{100}, {29}, kT, 28, 2800, 0}, SettleCase{{12}, {1}, kT, 8, 800, 0},
                             SettleCase{{100}, {99}, kT, 99, 9900, 0}, SettleCase{{100}, {100}, kT, 100, 10000, 1},
                             SettleCase{{100}, {110}, kT, 110, 11000, 1}, SettleCase{{100}, {111}, kT, 111, 11100, 2},
                             SettleCase{{100}, {120}, kT, 120, 12000, 2}, SettleCase{{100}, {121}, kT, 121, 12100, 3},
                             // Rows are summed on both sides; a row of amount 0 adds nothing.
                             SettleCase{{20, 0, 30}, {10, 15}, kT, 50, 5000, 0},
                             SettleCase{{5, 5}, {3, 3, 6}, {90, 100, 119}, 120, 12000, 3},
                             SettleCase{{10}, {}, kT, 0, 0, 0}));

TEST(SettleStageZeroTotal, NeverDividesByZeroAndCountsAsDone) {
    utils_test::LogCapture log;
    // A total of zero arises in two ways, from no targets at all and from targets that all ask for
    // 0.
    for (const std::vector<int>& required : {std::vector<int>{}, std::vector<int>{0, 0}}) {
        Stage stage;
        for (int a : required)
            stage.level.itemTargets.push_back({a, 1});
        stage.level.starlevel = kT;
        // What was collected does not matter here: both 0 and 5 count as 100 percent, which is one
        // star.
        for (int got : {0, 5}) {
            const auto s = CommonUtils::settleStageStarAndScore(stage, std::vector<Target>{{got, 1}});
            EXPECT_EQ(s.percent, 100);
            EXPECT_EQ(s.score, 10000);
            EXPECT_EQ(s.stars, 1);
        }
    }
    // A stage without targets is odd enough to be logged under the function's name.
    EXPECT_TRUE(log.contains("settleStageStarAndScore"));
}

TEST(StarsForPercent, ShortThresholdListsStayCautious) {
    utils_test::LogCapture log;
    EXPECT_EQ(CommonUtils::starsForPercent(99, {}), 0);
    // The first star depends on 100 percent alone and needs no list. With an empty list even 500
    // percent stays at one star.
    EXPECT_EQ(CommonUtils::starsForPercent(100, {}), 1);
    EXPECT_EQ(CommonUtils::starsForPercent(500, {}), 1);
    // With two thresholds, 150 exceeds 120 and earns the second star. The third has no threshold,
    // so it cannot be reached.
    EXPECT_EQ(CommonUtils::starsForPercent(150, {100, 120}), 2);
    EXPECT_EQ(CommonUtils::starsForPercent(115, {100, 120}), 1);
    EXPECT_TRUE(log.contains("star thresholds"));
}

TEST(ConsumeGoldsCount, PricesOfContinues) {
    // The price is 9 + 3n up to n = 4, where 9 + 12 = 21 becomes the ceiling.
    const std::vector<int> expected{9, 12, 15, 18, 21, 21, 21};
    for (int n = 0; n < static_cast<int>(expected.size()); ++n)
        EXPECT_EQ(CommonUtils::ConsumeGoldsCount(n), expected[n]) << "n = " << n;
    EXPECT_EQ(CommonUtils::ConsumeGoldsCount(1000), 21);
    // A negative count has no price, and the empty answer sets it apart from a price of 0.
    EXPECT_EQ(CommonUtils::ConsumeGoldsCount(-1), std::nullopt);
}

TEST(GetRowWithIndex, RowsOfCells) {
    // Cells count from 1 with eight to a row, so the row is cell / 8 rounded up: 8 gives 1, 9
    // gives 2 and 73 gives 10. Cell 0 gives row 0, and cells past 64 are not clamped.
    const std::map<int, int> rows{{0, 0},  {1, 1},  {7, 1},  {8, 1},  {9, 2},  {16, 2}, {17, 3},
                                  {57, 8}, {63, 8}, {64, 8}, {65, 9}, {72, 9}, {73, 10}};
    for (const auto& [cell, row] : rows)
        EXPECT_EQ(CommonUtils::getRowWithIndex(cell), row) << "cell " << cell;
}

TEST(IsExistIndexForTable, FindsTheFirstPositionOrNothing) {
    const std::vector<int> cells{12, 40, 7, 40};
    // Position 0 is a real hit. Callers must ask whether the optional holds a value, not whether
    // the number is nonzero.
    EXPECT_EQ(CommonUtils::isExistIndexForTable(cells, 12), std::optional<size_t>(0));
    // 40 stands at positions 1 and 3, and the first one is answered.
    EXPECT_EQ(CommonUtils::isExistIndexForTable(cells, 40), std::optional<size_t>(1));
    EXPECT_EQ(CommonUtils::isExistIndexForTable(cells, 8), std::nullopt);
    EXPECT_EQ(CommonUtils::isExistIndexForTable(std::vector<int>{}, 8), std::nullopt);
}

TEST(InsertTableSort, MergesAndSortsLargestFirstKeepingDuplicates) {
    std::vector<int> target{5, 17};
    // The target is changed in place, so the second merge below starts from the result of this
    // one.
    CommonUtils::InsertTableSort(target, std::vector<int>{40, 3});
    EXPECT_EQ(target, (std::vector<int>{40, 17, 5, 3}));
    CommonUtils::InsertTableSort(target, std::vector<int>{17, 64});
    EXPECT_EQ(target, (std::vector<int>{64, 40, 17, 17, 5, 3}));
    std::vector<int> empty;
    CommonUtils::InsertTableSort(empty, std::vector<int>{});
    EXPECT_TRUE(empty.empty());
    // A plain array works as the source too, so the helper is not tied to std::vector.
    const int raw[] = {2, 9};
    CommonUtils::InsertTableSort(empty, raw);
    EXPECT_EQ(empty, (std::vector<int>{9, 2}));
}

}  // namespace
