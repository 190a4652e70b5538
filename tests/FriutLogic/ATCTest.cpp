// The timing table's stated relations between its entries.
#include "ATC.h"

#include <gtest/gtest.h>

TEST(ATC, WaterFlightInOneMoveLastsBothLegs) {
    EXPECT_FLOAT_EQ(ATC::FLY_WATER_TOTALTIME, ATC::FLY_WATER_BEFORETIME + ATC::FLY_WATER_AFTERTIME);
}

TEST(ATC, CartPicksUpOneColumnPerCellOfTravel) {
    // One pickup per 80 units of the cart's 768-unit travel: 1.3 × 80 / 768 s per column.
    const float perColumn = ATC::CART_ANIMMOVE_TIME * ATC::CART_GAINFRUIT_DELAYLENGTH / ATC::CART_ANIMMOVE_LENGTH;
    EXPECT_NEAR(perColumn, 1.3 * 80.0 / 768.0, 1e-6);
    EXPECT_FLOAT_EQ(ATC::CART_GAINFRUIT_DELAYLENGTH, 80.f) << "one cell: the size of a fruit image";
}

TEST(ATC, CrossFlashFourCellsOutStartsAfterSixTenths) {
    EXPECT_NEAR(4 * ATC::CROSS_ADD_ANI_TIME, 0.6f, 1e-6);
}
