// The out-of-moves screens: the continue price by the continues bought, paying for a continue (or
// not, short of diamonds), the target rows of classic stages and the boar's life of boss stages,
// retry with and without a heart, give up, and every button leaving at most once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FarmBossGiveUpLayer.h"
#include "FarmGameGiveUpLayer.h"
#include "StageEndTestSupport.h"
#include "engine/NumberPulseLabel.h"

namespace {

using namespace stage_end_test;

// Adds screen helpers to the shared fixture. A case opens a screen over the fixture's board and
// tally, then presses it in one of two ways: tapButton goes through the touch dispatcher, while a
// direct call to a handler reaches a screen that has already left the scene. Results are read back
// from the board, the world map, the player data and the log.
class GiveUpScreenTest : public StageEndTest {
protected:
    // The board is set as listener before the data and the layer, so its count of continues is
    // there for whichever step works out the price.
    template <class Screen = FarmGameGiveUpLayer>
    std::shared_ptr<Screen> openLoss(int stage) {
        auto screen = std::make_shared<Screen>();
        screen->setCallbackListener(board);
        screen->initData(dataFor(stage));
        engine::Node::Ptr layer = screen->createLayer();
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
        // function must return the screen; the check below then keeps a null layer out of the
        // scene.
        EXPECT_TRUE(layer);
        if (layer) stageScene->addChild(layer);
        return screen;
    }
    // Replaces the balance and does not add to it, so a case can set it again halfway through.
    void setDiamonds(int64_t n) {
        player().getPlayerInfo().playerGolds = n;
        player().saveChange();
    }
    // The fallback turns a missing text into a readable mismatch instead of reading an empty
    // optional.
    static std::string text(const engine::Node::Ptr& label) {
        return engine::labelText(label.get()).value_or("<none>");
    }
};

TEST_F(GiveUpScreenTest, ContinuePriceRisesWithTheContinuesBoughtUpToTwentyOne) {
    // The price is 9 + 3 for each continue bought, held at 21: 4 bought gives 9 + 12 = 21, and 5
    // would give 24 but stays at 21. The last two entries check the cap.
    const int prices[] = {9, 12, 15, 18, 21, 21, 21};
    for (int bought = 0; bought < 7; ++bought) {
        SCOPED_TRACE(bought);
        // Sets the count directly, without a paid continue, so both kinds of screen are priced
        // from the same number. The screens pile up on the scene, which does no harm as none is
        // tapped.
        board->revivalCount = bought;
        auto classic = openLoss(kClassicStage);
        EXPECT_EQ(classic->consumeGolds, prices[bought]);
        EXPECT_EQ(text(classic->lb_beans), std::to_string(prices[bought]));
        auto boss = openLoss<FarmBossGiveUpLayer>(kBossStage);
        EXPECT_EQ(boss->consumeGolds, prices[bought]);
        EXPECT_EQ(text(boss->lb_beans), std::to_string(prices[bought]));
    }
}

TEST_F(GiveUpScreenTest, ContinueWithExactlyThePricePaysItAllAndContinuesOnce) {
    // Exactly the first price, so a check that asked for more than the price would fail here.
    setDiamonds(9);
    auto screen = openLoss(kClassicStage);
    tapButton(screen->btn_continue);
    EXPECT_EQ(player().getGolds(), 0);
    EXPECT_EQ(board->revivals, 1);
    EXPECT_EQ(eventsSent("continue_stage_gems"), 1u);
    EXPECT_EQ(world->balanceRefreshes, 1);
    EXPECT_EQ(effectsPlayed("ef_button"), 1u);
    EXPECT_EQ(screen->layer->getParent(), nullptr);  // play goes on under no screen
    // A second press of the gone screen does nothing.
    setDiamonds(100);
    // Called directly, because a layer that has left the scene gets no taps. The 100 diamonds
    // would cover another continue, so an unchanged balance shows that the screen refuses, not
    // that the money ran out.
    screen->OnContinueClick();
    screen->onGiveUpClick();
    EXPECT_EQ(player().getGolds(), 100);
    EXPECT_EQ(board->revivals, 1);
    EXPECT_EQ(board->exits, 0);
}

TEST_F(GiveUpScreenTest, ContinueOneDiamondShortDoesNothingAndTheScreenStays) {
    // One below the first price of 9. The two refused taps must not use up the single time the
    // screen may leave, which the paid tap at the end proves.
    setDiamonds(8);
    auto screen = openLoss<FarmBossGiveUpLayer>(kBossStage);
    tapButton(screen->btn_continue);
    tapButton(screen->btn_continue);
    EXPECT_EQ(player().getGolds(), 8);
    EXPECT_EQ(board->revivals, 0);
    EXPECT_EQ(eventsSent("continue_stage_gems"), 0u);
    EXPECT_EQ(world->balanceRefreshes, 0);
    EXPECT_EQ(screen->layer->getParent(), stageScene.get());
    // Still a working screen: with the diamonds it continues.
    setDiamonds(9);
    tapButton(screen->btn_continue);
    EXPECT_EQ(board->revivals, 1);
}

TEST_F(GiveUpScreenTest, EachLossPricesTheNextContinueFromTheBoardsCount) {
    setDiamonds(200);
    int64_t spent = 0;
    // Each paid continue makes the fake board raise its own count, and the next screen reads it.
    // The six cost 9 + 12 + 15 + 18 + 21 + 21 = 96, leaving 104 of the 200.
    for (int price : {9, 12, 15, 18, 21, 21}) {
        auto screen = openLoss(kClassicStage);
        EXPECT_EQ(screen->consumeGolds, price);
        tapButton(screen->btn_continue);
        spent += price;
        EXPECT_EQ(player().getGolds(), 200 - spent);
    }
    EXPECT_EQ(board->revivals, 6);
}

TEST_F(GiveUpScreenTest, ClassicRowsShowEachTargetCountInRedOrGreenWithItsMark) {
    collect({{2, 23}, {3, 12}, {5, 40}});  // kind 5's row asks for 0: not shown
    auto screen = openLoss(kTwoTargetStage);
    // Stops the case here if a slot is missing, since the loop below indexes all four.
    ASSERT_EQ(screen->tabSP_targetitemList.size(), 4u);
    struct Row {
        bool shown;
        const char* picture;
        const char* count;
        engine::Color3B color;
        const char* mark;
    };
    // The stage lists kinds 2, 5 and 3, with 0 wanted of kind 5. That row is skipped and kind 3
    // moves up into the second slot, so the shown rows have no hole between them. The 40 collected
    // of kind 5 change nothing.
    const Row rows[] = {
        {true, "fruit_type_2.png", "23/23", {0, 255, 0}, "yes_s.png"},
        {true, "fruit_type_3.png", "12/23", {255, 0, 0}, "no_s.png"},
        {false, nullptr, nullptr, {}, nullptr},
        {false, nullptr, nullptr, {}, nullptr},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        const auto& picture = screen->tabSP_targetitemList[i];
        const auto& count = screen->tabLB_targetitemList[i];
        const auto& mark = screen->tabSP_target_statusList[i];
        ASSERT_TRUE(picture && count && mark);
        EXPECT_EQ(picture->isVisible(), rows[i].shown);
        EXPECT_EQ(count->isVisible(), rows[i].shown);
        EXPECT_EQ(mark->isVisible(), rows[i].shown);
        // Hidden rows have no expected picture, text or mark, so there is nothing to compare them
        // with.
        if (!rows[i].shown) continue;
        EXPECT_TRUE(picture->isFrameDisplayed(rows[i].picture));
        EXPECT_EQ(text(count), rows[i].count);
        EXPECT_EQ(count->getColor(), rows[i].color);
        EXPECT_TRUE(mark->isFrameDisplayed(rows[i].mark));
    }
}

TEST_F(GiveUpScreenTest, ClassicRowsCountWhatTheBoardCollectsAfterTheTableWasHandedOver) {
    // Kind 1 stands at 1 when the data is made, so a copied table would show 1/23 in place of
    // 23/23.
    collect({{1, 1}});
    SettlementData data = dataFor(kClassicStage);
    tally[1].amount = 23;  // the board's own table, not a copy
    auto screen = std::make_shared<FarmGameGiveUpLayer>();
    screen->initData(data);
    ASSERT_TRUE(screen->createLayer());
    EXPECT_EQ(text(screen->lb_targetitem1), "23/23");
    // Kind 2 has no entry in the tally at all, and a missing entry counts as 0.
    EXPECT_EQ(text(screen->lb_targetitem2), "0/23");
}

TEST_F(GiveUpScreenTest, BossScreenShowsTheBoarsLifeLeft) {
    // The stage asks for 50 + 50 = 100 pieces, and the life is what remains: 40 + 25 = 65
    // collected leaves 35%, and 50 + 49 = 99 leaves 1%.
    const std::pair<std::map<int, int>, const char*> cases[] = {
        {{{1, 40}, {2, 25}}, "35%"},
        {{}, "100%"},
        {{{1, 50}, {2, 49}}, "1%"},
    };
    for (const auto& [collected, shown] : cases) {
        SCOPED_TRACE(shown);
        // Replaces the tally, so the cases do not add up.
        collect(collected);
        auto screen = openLoss<FarmBossGiveUpLayer>(kBossStage);
        EXPECT_EQ(text(screen->lb_bosslifes), shown);
    }
    // Collecting past the target stops at 0% and does not go to -30%.
    EXPECT_EQ(FarmBossGiveUpLayer::bossLifeText(130), "0%");
}

TEST_F(GiveUpScreenTest, ButtonsAreServedBeforeTheScreensClaimWhichSwallowsTheRest) {
    auto screen = openLoss(kClassicStage);
    for (const auto& b : {screen->btn_giveup, screen->btn_continue, screen->btn_retry}) {
        ASSERT_TRUE(b);
        EXPECT_EQ(b->getTouchPriority(), -11);
    }
    EXPECT_EQ(tapsReachingTheBoard(), 0);
}

TEST_F(GiveUpScreenTest, RetryWithAHeartOpensTheStagesPopupOverTheEmptiedScreen) {
    auto screen = openLoss(kClassicStage);
    tapButton(screen->btn_retry);
    // The second press comes after the screen has emptied itself; a second popup, event or sound
    // would show in the counts below.
    screen->onRetryClick();
    EXPECT_EQ(effectsPlayed("ef_button"), 1u);
    EXPECT_EQ(eventsSent("retry_stage"), 1u);
    EXPECT_EQ(world->popupStages, std::vector<int>{kClassicStage});
    EXPECT_EQ(screen->layer->getChildrenCount(), 0u);
    ASSERT_TRUE(world->popup);
    EXPECT_EQ(world->popup->getParent(), stageScene.get());
    EXPECT_TRUE(world->purchases.empty());
    EXPECT_EQ(player().getHearts().hearts, 5);  // the popup takes the heart, not the screen
}

TEST_F(GiveUpScreenTest, RetryWithNoHeartSellsARefillAndTheNextRetryFindsTheHearts) {
    // Takes all five hearts that a new player starts with.
    player().subHearts(5);
    auto screen = openLoss(kClassicStage);
    tapButton(screen->btn_retry);
    ASSERT_EQ(world->purchases.size(), 1u);
    EXPECT_EQ(world->purchases[0].PropsType, 207);
    EXPECT_EQ(world->purchases[0].buyType, "GoldCurrency");
    // The request refers to the screen weakly, so an open dialog does not keep the screen alive.
    EXPECT_EQ(world->purchases[0].callbackListener.lock(), screen);
    ASSERT_TRUE(world->dialog);
    // The dialog hangs on the root layer, not on the stage scene, and its order of 2 puts it above
    // that scene.
    EXPECT_EQ(world->dialog->getParent(), root().get());
    EXPECT_EQ(world->dialog->getLocalZOrder(), 2);
    EXPECT_TRUE(world->popupStages.empty());
    EXPECT_EQ(screen->layer->getParent(), stageScene.get());
    // Unlike a retry with a heart, this one leaves the screen its contents, so the player can
    // press again.
    EXPECT_GT(screen->layer->getChildrenCount(), 0u);

    player().addHearts(5);  // the refill bought in the dialog
    world->dialog->removeFromParent();
    tapButton(screen->btn_retry);
    // Still one purchase: the second retry found hearts and took the popup path.
    EXPECT_EQ(world->purchases.size(), 1u);
    EXPECT_EQ(world->popupStages, std::vector<int>{kClassicStage});
}

TEST_F(GiveUpScreenTest, GiveUpStopsTheBoardAndShowsTheMapAloneOnce) {
    auto screen = openLoss<FarmBossGiveUpLayer>(kBossStage);
    tapButton(screen->btn_giveup);
    // Every handler is called once more on the gone screen; the counts below must stay those of
    // the first tap.
    screen->onGiveUpClick();
    screen->OnContinueClick();
    screen->onRetryClick();
    EXPECT_EQ(effectsPlayed("ef_button"), 1u);
    EXPECT_EQ(eventsSent("giveup_stage"), 1u);
    EXPECT_EQ(board->exits, 1);
    EXPECT_EQ(board->revivals, 0);
    EXPECT_TRUE(world->popupStages.empty());
    // The map is the root's one child, so the stage scene has been taken off. The ASSERT guards
    // the index on the next line.
    ASSERT_EQ(root()->getChildrenCount(), 1u);
    EXPECT_EQ(root()->getChildren()[0], world->map);
}

TEST_F(GiveUpScreenTest, WithoutAMapGiveUpEmptiesTheRootAndTheRefillIsALoggedGap) {
    uninstallWorld();
    player().subHearts(5);
    auto screen = openLoss(kClassicStage);
    // With no heart and no world map there is nothing to make the refill dialog, so the screen
    // logs it and stays, and give up still works from it.
    tapButton(screen->btn_retry);
    EXPECT_TRUE(log.contains("heart refill"));
    EXPECT_EQ(screen->layer->getParent(), stageScene.get());
    tapButton(screen->btn_giveup);
    EXPECT_EQ(board->exits, 1);
    // The stage is cleared away even when no map can take its place.
    EXPECT_EQ(root()->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("no world map yet"));
}

TEST_F(GiveUpScreenTest, ABrokenTableIsLoggedNotFatal) {
    // No board, no tally, more targets than slots.
    SettlementData data = dataFor(kClassicStage);
    data.HadGetItemTargets = nullptr;
    // A fifth target on a stage that already has four, one more than the screen has slots for.
    data.stageInfoData.level.itemTargets.push_back({5, 5});
    auto screen = std::make_shared<FarmGameGiveUpLayer>();
    screen->initData(data);
    ASSERT_TRUE(screen->createLayer());
    stageScene->addChild(screen->layer);
    // With no board to ask, the count of continues is taken as 0, which gives the first price.
    EXPECT_EQ(screen->consumeGolds, 9);
    // The fourth slot keeps the stage's own fourth target, and without a tally its count reads 0.
    // The fifth target is logged and left out.
    EXPECT_EQ(text(screen->lb_targetitem4), "0/23");
    EXPECT_TRUE(log.contains("more than 4 targets"));
    setDiamonds(50);
    // 50 diamonds cover the price, so only the missing board stops this continue, and nothing may
    // be taken from the balance.
    tapButton(screen->btn_continue);
    EXPECT_TRUE(log.contains("no board to continue"));
    EXPECT_EQ(player().getGolds(), 50);
    EXPECT_EQ(screen->layer->getParent(), stageScene.get());
}

}  // namespace
