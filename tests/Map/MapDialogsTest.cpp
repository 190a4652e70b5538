// The dialogs the map opens come from their modules' makers; a dialog whose module is not there yet
// is asked for with one log line and gives nothing.
#include <gtest/gtest.h>

#include "Constants.h"
#include "LogCapture.h"
#include "MapDialogs.h"

namespace {

PurchaseRequest requestFor(int type, std::string_view buyType = {}) {
    PurchaseRequest r;
    r.PropsType = type;
    r.buyType = std::string(buyType);
    return r;
}

TEST(MapDialogsTest, EveryDialogWithoutItsModuleLogsOneLineAndGivesNothing) {
    MapDialogs dialogs{MapDialogMakers{}};
    const struct {
        const char* name;
        std::function<engine::Node::Ptr()> ask;
    } cases[] = {
        {"heart refill dialog",
         [&] { return dialogs.createPurchasePropsItemLayer(requestFor(Constants::PropsNameHearts)); }},
        {"prop purchase dialog",
         [&] { return dialogs.createPurchasePropsItemLayer(requestFor(Constants::PropsNameBomb)); }},
        {"diamonds-for-beans exchange", [&] { return dialogs.createBillingPurchaseLayer({}); }},
        {"task popup", [&] { return dialogs.createTaskDailyView(); }},
        {"login-reward popup", [&] { return dialogs.createTaskLoginView(); }},
        {"offer-wall reward tip", [&] { return dialogs.createGemsRewardTip(25); }},
    };
    for (const auto& c : cases) {
        test_support::LogCapture log;
        EXPECT_EQ(c.ask(), nullptr) << c.name;
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_TRUE(log.contains(c.name)) << c.name;
    }
}

TEST(MapDialogsTest, AMakerGetsTheRequestAndItsLayerIsHandedBack) {
    MapDialogMakers makers;
    PurchaseRequest seen;
    const auto dialog = engine::Node::create();
    makers.purchasePropsItem = [&](const PurchaseRequest& r) {
        seen = r;
        return dialog;
    };
    int tipCount = 0;
    makers.gemsRewardTip = [&](int count) {
        tipCount = count;
        return engine::Node::Ptr();
    };
    MapDialogs dialogs(makers);
    EXPECT_EQ(dialogs.createPurchasePropsItemLayer(requestFor(Constants::PropsNameEradicate, Constants::CurrencyTypeCoin)),
              dialog);
    EXPECT_EQ(seen.PropsType, Constants::PropsNameEradicate);
    EXPECT_EQ(seen.buyType, Constants::CurrencyTypeCoin);

    // A maker that builds nothing is an error worth a line; the caller gets null as without one.
    test_support::LogCapture log;
    EXPECT_EQ(dialogs.createGemsRewardTip(7), nullptr);
    EXPECT_EQ(tipCount, 7);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
}

}  // namespace
