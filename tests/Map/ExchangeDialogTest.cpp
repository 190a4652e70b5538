// The diamonds-for-beans exchange from the map's bean button, its confirmation, and the tip of an
// offer-wall reward over any open dialog.
#include "MapDialogTestSupport.h"

namespace {

using maptest::MapDialogTest;

class ExchangeDialogTest : public MapDialogTest {
protected:
    /// The map with `golds` diamonds and 2000 beans, the login reward taken, the exchange open.
    std::shared_ptr<FarmInBillingPurchaseLayer> openExchange(int64_t golds) {
        // The record has to be on disk before the app starts, because the run reads it then. Its
        // second argument marks the day's login reward as claimed, so no login popup lies over the
        // bean button tapped below.
        saveTasks(todaysTasks(1, true));
        startOnMapWithDialogs([golds](App& app) {
            PlayerData& p = *app.registry().playerData;
            // Only the difference is booked, and at most one of the two branches runs. A new
            // record holds 50 diamonds: for 30 this subtracts 20, after which the next test
            // compares 30 with 30 and does nothing; for 50 neither branch runs.
            if (golds < p.getGolds()) p.subGolds(p.getGolds() - golds);
            if (golds > p.getGolds()) p.addGolds(golds - p.getGolds());
        });
        tap({108.f, 1090.f});  // the map's bean button
        frames(30);
        // Gives null, with a failure already recorded, unless exactly one exchange dialog is open.
        // Callers therefore assert the result before using it.
        return only<FarmInBillingPurchaseLayer>();
    }
    // Returns the whole list rather than a single dialog, so a test can assert that none is open
    // as well as that there is exactly one.
    std::vector<std::shared_ptr<FarmInBillingPurchaseSuccessLayer>> confirmations() const {
        return onRoot<FarmInBillingPurchaseSuccessLayer>();
    }
};

TEST_F(ExchangeDialogTest, TheBeanButtonOpensTheDialogWithTheBalanceAndThePacksOfTheSharedTable) {
    auto dialog = openExchange(50);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fromWay, Constants::fromMainMap);
    EXPECT_EQ(dialog->layer->getLocalZOrder(), Map::kDialogDepth);
    EXPECT_EQ(digits(dialog->tLb_beans), "<2000") << "the strip's bean sign, then the beans";
    EXPECT_EQ(dialog->lb_billingtitle->getSpriteFrame()->name, FarmInBillingPurchaseLayer::kTitleFrame);
    // The amounts are written out here instead of being read from kPacks, so a change to the pack
    // table shows up as a failure.
    const std::pair<const char*, const char*> table[] = {
        {"1000", "10"}, {"3000", "28"}, {"10000", "95"}, {"30000", "279"}, {"50000", "449"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(digits(dialog->nums[i]), table[i].first) << "pack " << i + 1;
        EXPECT_EQ(digits(dialog->prices[i]), table[i].second) << "pack " << i + 1;
        // The arrays count from 0 and the layout's outlet names from 1, so buyButtons[0] has to be
        // btn_buy1.
        EXPECT_EQ(dialog->buyButtons[i], dialog->outletAs<engine::PushButton>("btn_buy" + std::to_string(i + 1)));
    }
}

TEST_F(ExchangeDialogTest, WithThirtyDiamondsPackThreeIsRefusedAndPackTwoLeavesFiveThousandBeansAndTwoDiamonds) {
    auto dialog = openExchange(30);
    ASSERT_TRUE(dialog);
    // The sound count runs on through the whole run, so the test compares it with a value taken
    // just before the tap. A refused tap still adds one.
    const int sounds = buttonSounds();
    // Pack three costs 95 diamonds against a balance of 30, so neither balance may move.
    tapOn(dialog->buyButtons[2]);
    EXPECT_EQ(player().getBeans(), 2000);
    EXPECT_EQ(player().getGolds(), 30);
    EXPECT_EQ(onRoot<FarmInBillingPurchaseLayer>().size(), 1u) << "a refused exchange leaves the dialog open";
    EXPECT_TRUE(confirmations().empty());
    EXPECT_EQ(buttonSounds(), sounds + 1);

    // The same dialog is used again, which also shows that a refusal leaves it working. Pack two
    // gives 3000 beans for 28 diamonds: 2000 + 3000 = 5000 and 30 - 28 = 2.
    tapOn(dialog->buyButtons[1]);
    EXPECT_EQ(player().getBeans(), 5000);
    EXPECT_EQ(player().getGolds(), 2);
    EXPECT_EQ(mapBalances(), "5000 / 2");
    EXPECT_TRUE(onRoot<FarmInBillingPurchaseLayer>().empty()) << "an exchange closes the dialog";
    const auto confirm = confirmations();
    // The size must be asserted, not just expected, since the following lines index the first
    // element.
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_EQ(confirm[0]->layer->getTag(), DialogTag::kExchangeConfirm);
    EXPECT_EQ(confirm[0]->layer->getLocalZOrder(), Map::kDialogDepth);
    EXPECT_EQ(text(confirm[0]->lb_itemCount), "x3000");
    EXPECT_EQ(confirm[0]->InBillingType, Constants::BillingPurchaseCoin);

    // The record on disk holds both changes.
    m_app.reset();
    // No callback is passed, so nothing in the test sets the balances of this second run; they can
    // only come from the folder the first run wrote to.
    startWithDialogs();
    EXPECT_EQ(player().getBeans(), 5000);
    EXPECT_EQ(player().getGolds(), 2);
}

// Plays two runs per pack, one a single diamond short of the price and one with exactly the price.
// For pack two, 27 diamonds must leave 27 and 2000 beans, while 28 must leave 0 and 5000 beans.
TEST_F(ExchangeDialogTest, ThePriceShownIsThePriceTakenForEveryPack) {
    for (size_t i = 0; i < FarmInBillingPurchaseLayer::kPackCount; ++i) {
        const auto pack = FarmInBillingPurchaseLayer::kPacks[i];
        SCOPED_TRACE("pack " + std::to_string(i + 1));
        // Both entries are made int64_t because a braced list in a range-for needs a single
        // element type.
        for (const int64_t golds : {int64_t{pack.diamond} - 1, int64_t{pack.diamond}}) {
            auto dialog = openExchange(golds);
            ASSERT_TRUE(dialog);
            // Price and beans are read from the labels, so what the player sees is compared with
            // what is booked. A node that is no digit label yields text that stoll rejects with an
            // exception, which fails the test.
            const int64_t shownPrice = std::stoll(digits(dialog->prices[i]));
            const int64_t shownBeans = std::stoll(digits(dialog->nums[i]));
            // Calls the exchange directly with the zero-based pack index; the result tells whether
            // it took place.
            EXPECT_EQ(dialog->buy(i), golds >= shownPrice);
            if (golds >= shownPrice) {
                EXPECT_EQ(player().getGolds(), golds - shownPrice);
                EXPECT_EQ(player().getBeans(), 2000 + shownBeans);
            } else {
                EXPECT_EQ(player().getGolds(), golds);
                EXPECT_EQ(player().getBeans(), 2000);
            }
            // Without an empty folder the next run would load this run's record. openExchange
            // corrects only the diamonds, so beans gained here would break the 2000 the next pass
            // starts from.
            freshRun();
        }
    }
}

// The boundary case: a balance equal to the price is enough, and 10 - 10 leaves 0.
TEST_F(ExchangeDialogTest, WithExactlyTenDiamondsPackOneLeavesNone) {
    auto dialog = openExchange(10);
    ASSERT_TRUE(dialog);
    tapOn(dialog->buyButtons[0]);
    EXPECT_EQ(player().getGolds(), 0);
    EXPECT_EQ(player().getBeans(), 3000);
    EXPECT_EQ(mapBalances(), "3000 / 0");
}

TEST_F(ExchangeDialogTest, ASecondExchangeWhileAConfirmationIsOpenDoesNothing) {
    auto first = openExchange(50);
    ASSERT_TRUE(first);
    tapOn(first->buyButtons[0]);
    ASSERT_EQ(confirmations().size(), 1u);
    // Another dialog beside the open confirmation (the bean button itself lies under it).
    map().onBeansClick();
    frames(30);
    auto second = only<FarmInBillingPurchaseLayer>();
    ASSERT_TRUE(second);
    // The 40 diamonds left after the first exchange would cover the price of 10, so this refusal
    // comes from the open confirmation and not from the balance.
    EXPECT_FALSE(second->buy(0));
    EXPECT_EQ(player().getGolds(), 40);
    EXPECT_EQ(player().getBeans(), 3000);
    EXPECT_EQ(confirmations().size(), 1u);
    // The one dialog left is the second; the first closed with its own exchange.
    EXPECT_EQ(onRoot<FarmInBillingPurchaseLayer>().size(), 1u);
}

TEST_F(ExchangeDialogTest, TheConfirmationShowsTheBeansReceivedAndEitherButtonClosesIt) {
    // Each outlet gets a run of its own, because a tap on any of them ends the confirmation.
    for (const char* which : {"tBtn_buy", "tBtn_contiue", "tBtn_close"}) {
        SCOPED_TRACE(which);
        auto dialog = openExchange(50);
        ASSERT_TRUE(dialog);
        tapOn(dialog->buyButtons[0]);
        auto confirm = confirmations();
        ASSERT_EQ(confirm.size(), 1u);
        const auto c = confirm[0];
        EXPECT_EQ(text(c->lb_description), "Purchase complete!");
        EXPECT_EQ(text(c->lb_btnDescription), "CONTINUES");
        EXPECT_EQ(text(c->lb_itemCount), "x1000");
        EXPECT_EQ(c->sp_itemStyle->getSpriteFrame()->name, "jinbi.png");
        EXPECT_EQ(c->sp_titleInfo->getSpriteFrame()->name, FarmInBillingPurchaseLayer::kTitleFrame);
        EXPECT_TRUE(shown(c->tBtn_buy));
        EXPECT_TRUE(shown(c->tBtn_contiue));
        frames(30);
        // Taken after the exchange, so the sound of the buy button is not counted with that of the
        // closing tap.
        const int sounds = buttonSounds();
        tapOn(c->outletAs<engine::PushButton>(which));
        frames(1);
        EXPECT_TRUE(confirmations().empty());
        EXPECT_EQ(buttonSounds(), sounds + 1);
        // 50 - 10 = 40 from the one exchange. This matters most for tBtn_buy, which here only
        // closes the confirmation.
        EXPECT_EQ(player().getGolds(), 40) << "closing it buys nothing";
        freshRun();
    }
}

TEST_F(ExchangeDialogTest, TheCloseButtonClosesTheDialogWithNothingExchanged) {
    auto dialog = openExchange(50);
    ASSERT_TRUE(dialog);
    tapOn(dialog->btn_close);
    EXPECT_TRUE(onRoot<FarmInBillingPurchaseLayer>().empty());
    EXPECT_EQ(player().getGolds(), 50);
    EXPECT_EQ(player().getBeans(), 2000);
}

// --- the offer-wall reward tip ------------------------------------------------------------------------

TEST_F(ExchangeDialogTest, AnOfferWallRewardRaisesTheMapsDiamondsAndShowsTheTipAboveAnOpenDialogUntilItsAnimationEnds) {
    auto dialog = openExchange(50);
    ASSERT_TRUE(dialog);
    // The amount arrives as text. The 5 diamonds go on top of the 50, and the map's label has to
    // follow at once, with no frame run in between.
    ASSERT_TRUE(m_app->deliverReward("5"));
    EXPECT_EQ(player().getGolds(), 55);
    EXPECT_EQ(text(map().lb_diamon), "55");
    auto tips = onRoot<FarmMessageTipsLayer>();
    ASSERT_EQ(tips.size(), 1u);
    auto tip = tips[0];
    EXPECT_EQ(tip->GemsCount, 5);
    EXPECT_EQ(tip->lb_gemscount->getString(), "5");
    EXPECT_EQ(tip->lb_gemtitle->getString(), "You got");
    EXPECT_EQ(tip->layer->getLocalZOrder(), Map::kTipDepth);
    EXPECT_GT(tip->layer->getLocalZOrder(), dialog->layer->getLocalZOrder());
    // Watches the tip without keeping it alive. The two strong references held here, tip and the
    // tips vector, must both be dropped first, or the expiry check further down could not succeed.
    std::weak_ptr<FarmMessageTipsLayer> weak = tip;
    tip.reset();
    tips.clear();
    frames(30);
    seconds(2.5f);
    EXPECT_TRUE(onRoot<FarmMessageTipsLayer>().empty()) << "the tip goes when its animation ends";
    EXPECT_TRUE(weak.expired()) << "and is let go";
    EXPECT_EQ(onRoot<FarmInBillingPurchaseLayer>().size(), 1u) << "the dialog under it stays";
    // Its buttons are served before any popup's blanket claim, the tip's included.
    tapOn(dialog->buyButtons[0]);
    // 55 after the reward, less 10 for pack one.
    EXPECT_EQ(player().getGolds(), 45);
}

TEST_F(ExchangeDialogTest, OverTheMapAloneTheTipTakesTheMapsTouchesWhileItShows) {
    saveTasks(todaysTasks(1, true));
    startOnMapWithDialogs();
    ASSERT_TRUE(m_app->deliverReward("25"));
    // No callback sets the balance in this run, so the 25 are added to the 50 of a new record.
    EXPECT_EQ(text(map().lb_diamon), "75");
    ASSERT_EQ(onRoot<FarmMessageTipsLayer>().size(), 1u);
    frames(30);
    // The same point is tapped again once the tip has gone. That second tap opens the exchange,
    // which shows that it was the tip that kept this one from the button.
    tap({108.f, 1090.f});  // the map's bean button
    EXPECT_TRUE(onRoot<FarmInBillingPurchaseLayer>().empty());
    seconds(2.5f);
    EXPECT_TRUE(onRoot<FarmMessageTipsLayer>().empty());
    tap({108.f, 1090.f});
    EXPECT_EQ(onRoot<FarmInBillingPurchaseLayer>().size(), 1u);
}

}  // namespace
