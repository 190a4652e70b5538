// The praise tiers: the one rule the constants carry.
#include "Constants.h"

#include <gtest/gtest.h>

namespace {

TEST(Constants, PraiseTierByCollectedCount) {
    const std::pair<int, std::string_view> cases[] = {
        {0, "none"},     {10, "none"},    {11, "Good"},    {15, "Good"},    {16, "Excellent"}, {20, "Excellent"},
        {21, "Prefect"}, {25, "Prefect"}, {26, "Amazing"}, {30, "Amazing"}, {31, "Amazing"}};
    for (auto [count, type] : cases)
        EXPECT_EQ(Constants::fontEffectForCount(count).type, type) << count;
}

}  // namespace
