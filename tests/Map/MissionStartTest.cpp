// The stage-start popup and the boss bonus chooser: what they show, their slots, Play, close, and
// the stage starter's heart.
#include "MapTestSupport.h"

#include "ItemsManager.h"

namespace {

using maptest::MapTest;

constexpr int kBossStage = 10;  // prices 0, 1000 and 2000 beans

// The helpers below work on the map that mapAt() builds, so a test calls it first; only the tests
// of the popup's static functions do without it. Popups and choosers come or go a frame after the
// call that causes it, hence the frames(1) before a test looks for them.
class MissionStartTest : public MapTest {
protected:
    /// The map shown with the frontier at `frontier` and the day's login reward taken.
    void mapAt(int frontier) {
        // Each setCurentStageId() moves the frontier one stage on from 1, so the loop runs
        // frontier - 1 times: mapAt(1) leaves the progress as it was, mapAt(4) makes three steps.
        startOnMap([frontier](App& app) {
            for (int i = 1; i < frontier; ++i) app.registry().stageDataPlayer->setCurentStageId();
            app.registry().taskDataPlayer->getLoginReward();
        });
    }
    /// Opens a stage's popup as a tap on its button does.
    std::shared_ptr<MissionStartLayer> open(int stageId) {
        // Goes straight to the board, past the touch dispatcher. The popup just opened is taken as
        // the last of popups(); the result is null when none is up, so tests assert it before use.
        board().starStageById(stageId);
        frames(1);
        auto all = popups();
        return all.empty() ? nullptr : all.back();
    }
    /// A popup of a stage over the map's parent with a close callback, as a retry opens it.
    std::shared_ptr<MissionStartLayer> openRetry(int stageId, int* closed) {
        // The callback keeps the raw pointer, so the caller's counter must live as long as the
        // popup can still be closed.
        auto popup = std::make_shared<MissionStartLayer>(stageId, [closed] { ++*closed; });
        ScreenFlow::addDialog(*m_app->mainLayer(), popup->createLayer(), 2);
        frames(1);
        return popup;
    }
    /// The choosers over the map (the map's popups) and over the root layer (retry popups).
    std::vector<std::shared_ptr<BossBeans>> choosers() const {
        auto out = screensOn<BossBeans>(*m_app->mainLayer());
        // The map or its layer may be absent; then the root layer's choosers alone are returned.
        if (const auto m = Map::existing(); m && m->layer)
            for (const auto& c : screensOn<BossBeans>(*m->layer)) out.push_back(c);
        return out;
    }
    // Sends a real touch, so a disabled or covered button does not react, unlike a direct call of
    // its handler. The position is relative to the parent, hence the parent's conversion to world
    // space. A null button fails the test but returns from this helper only; the test itself runs
    // on.
    void press(const engine::PushButton::Ptr& button) {
        ASSERT_TRUE(button);
        tap(button->getParent()->convertToWorldSpace(button->getPosition()));
    }
};

TEST_F(MissionStartTest, TheSlotsThatOpenFollowTheFrontier) {
    // The cases stand on both sides of each threshold: 1 and 2 for the first two slots, 5 and 6
    // for the third. Frontier 160 shows that the number stays at three.
    const struct {
        int frontier, open;
    } cases[] = {{1, 0}, {2, 2}, {3, 2}, {5, 2}, {6, 3}, {7, 3}, {160, 3}};
    for (const auto& c : cases) EXPECT_EQ(MissionStartLayer::unlockedSlots(c.frontier), c.open) << c.frontier;
}

TEST_F(MissionStartTest, AtFrontierOneEverySlotIsLockedAndDisabled) {
    mapAt(1);
    auto popup = open(1);
    ASSERT_TRUE(popup);
    for (const auto& slot : popup->slots) {
        EXPECT_FALSE(slot.button->isEnabled());
        EXPECT_TRUE(slot.lock->isVisible());
        EXPECT_FALSE(slot.count->isVisible());
    }
}

TEST_F(MissionStartTest, FromFrontierTwoToFiveTwoSlotsOpenAndFromSixAllThree) {
    // Frontier 4 lies inside the range with two open slots and 6 is the first with three. The
    // charges are set before the popup opens, so its first drawing already shows them.
    for (const int frontier : {4, 6}) {
        mapAt(frontier);
        setCharges(Constants::PropsNameFiveSteps, 0);
        setCharges(Constants::PropsNameEradicate, 2);
        setCharges(Constants::PropsNameBomb, 0);
        auto popup = open(3);
        ASSERT_TRUE(popup);
        const int open = frontier == 4 ? 2 : 3;
        // The index is compared with the number of open slots: at frontier 4 indexes 0 and 1 are
        // open and 2 is locked. The failure messages count slots from 1.
        for (int i = 0; i < 3; ++i) {
            const auto& slot = popup->slots[static_cast<size_t>(i)];
            EXPECT_EQ(slot.button->isEnabled(), i < open) << frontier << " slot " << i + 1;
            EXPECT_EQ(slot.lock->isVisible(), i >= open) << frontier << " slot " << i + 1;
            EXPECT_EQ(slot.count->isVisible(), i < open) << frontier << " slot " << i + 1;
        }
        EXPECT_EQ(text(popup->slots[0].count), ":") << "none held: the buy mark";
        EXPECT_EQ(text(popup->slots[1].count), "2");
        // Rebuilds the whole fixture, so the second frontier does not start from the first one's
        // progress. The SetUp() after the last pass is needed too, because the framework runs its
        // own TearDown() at the end.
        TearDown();
        SetUp();
    }
}

TEST_F(MissionStartTest, AHeldPropsSlotOnlySoundsAndAnEmptyOneSellsItInItsCurrency) {
    mapAt(6);
    setCharges(Constants::PropsNameFiveSteps, 0);
    setCharges(Constants::PropsNameEradicate, 1);
    setCharges(Constants::PropsNameBomb, 0);
    auto popup = open(7);
    ASSERT_TRUE(popup);
    // Counted before the press, so only this press can account for the one sound more.
    const int sounds = buttonSounds();
    press(popup->tBtn_item2);
    EXPECT_EQ(buttonSounds(), sounds + 1);
    EXPECT_TRUE(dialogs.purchases.empty()) << "the shovel is held";
    press(popup->tBtn_item1);
    press(popup->tBtn_item3);
    ASSERT_EQ(dialogs.purchases.size(), 2u) << "the dialog takes no touch here, so both reach their slots";
    // The requests are kept in the order of the presses: the first slot's, then the third's.
    EXPECT_EQ(dialogs.purchases[0].PropsType, Constants::PropsNameFiveSteps);
    EXPECT_EQ(dialogs.purchases[0].buyType, "") << "the dialog's own currency: diamonds";
    EXPECT_EQ(dialogs.purchases[1].PropsType, Constants::PropsNameBomb);
    EXPECT_EQ(dialogs.purchases[1].buyType, Constants::CurrencyTypeCoin);
    EXPECT_EQ(dialogs.purchases[1].callbackListener.lock(), std::static_pointer_cast<ScreenLayer>(popup));
    // The dialog is a sibling of the popup, not its child, so it has the same parent and its own
    // z-order there.
    EXPECT_EQ(dialogs.layers.back()->getParent(), popup->layer->getParent());
    EXPECT_EQ(dialogs.layers.back()->getLocalZOrder(), 2);
    // The dialog sold a bomb: the popup redraws its slots and the map its balances.
    setCharges(Constants::PropsNameBomb, 1);
    // Plays the dialog's payment. The map's label is compared below with this lowered balance, not
    // with the one it showed when the popup opened.
    player().subBeans(10);
    popup->UpdatePropsItemStatus(Constants::PropsNameBomb, 1);
    EXPECT_EQ(text(popup->slots[2].count), "1");
    EXPECT_TRUE(popup->slots[2].held);
    EXPECT_EQ(text(map().lb_beans), std::to_string(player().getBeans()));
}

TEST_F(MissionStartTest, ABoughtPropAtFrontierFourLeavesTheThirdSlotLocked) {
    mapAt(4);
    auto popup = open(2);
    setCharges(Constants::PropsNameFiveSteps, 1);
    // Reports a change of the first slot, yet the redraw has to apply the lock rule again:
    // unlockedSlots(4) is 2, so the third slot must stay shut.
    popup->UpdatePropsItemStatus(Constants::PropsNameFiveSteps, 1);
    EXPECT_EQ(text(popup->slots[0].count), "1");
    EXPECT_FALSE(popup->slots[2].button->isEnabled());
    EXPECT_TRUE(popup->slots[2].lock->isVisible());
}

TEST_F(MissionStartTest, ThePopupWritesTheStageNumberWithALeadingZeroAndShowsItsStarsAndTargets) {
    mapAt(8);
    // Two stars are recorded before the popup opens, so the first two star sprites must show and
    // the third must not.
    progress().clearOneStage(7, 2);
    auto popup = open(7);
    ASSERT_TRUE(popup && popup->titleLabel);
    EXPECT_EQ(popup->titleLabel->getString(), "07");
    // Anchored at the middle of its left edge, the number keeps its left end in place whatever its
    // width.
    EXPECT_EQ(popup->titleLabel->getAnchorPoint(), (engine::Vec2{0.f, 0.5f}));
    EXPECT_TRUE(popup->sp_gainStar1->isVisible());
    EXPECT_TRUE(popup->sp_gainStar2->isVisible());
    EXPECT_FALSE(popup->sp_gainStar3->isVisible());
    const auto codes = progress().getMissionFriutByStageId(7);
    ASSERT_TRUE(popup->missionspLayer);
    // The target row holds one child for each fruit code of the stage.
    EXPECT_EQ(popup->missionspLayer->getChildrenCount(), codes.size());
    // Only a single digit is padded: 7 becomes 07 while 12 stays as it is.
    EXPECT_EQ(missionStageNumber(12), "12");
}

TEST_F(MissionStartTest, TargetIconsStandTenUnitsApartInACentredRow) {
    EXPECT_EQ(MissionStartLayer::iconCentres(1, 440.f), std::vector<float>({220.f}));
    // Centres are 90 apart, an icon of 80 and a gap of 10. Two icons make a row of 170, which
    // starts at (440 - 170) / 2 = 135, so the centres are 175 and 265. Four make 350, start at 45
    // and have their first centre at 85.
    EXPECT_EQ(MissionStartLayer::iconCentres(2, 440.f), std::vector<float>({175.f, 265.f}));
    EXPECT_EQ(MissionStartLayer::iconCentres(4, 440.f), std::vector<float>({85.f, 175.f, 265.f, 355.f}));
}

TEST_F(MissionStartTest, ABossStagesPopupShowsNoTargetsAndItsPlayOpensTheChooser) {
    mapAt(12);
    // Makes the leaving sequence the last one on record, so the check after Play would notice if
    // the controls had been called back.
    map().runSequence(Map::kGoAway);
    auto popup = open(kBossStage);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->layoutName(), MissionStartLayer::kBossLayout);
    EXPECT_FALSE(popup->missionspLayer);
    popup->onPlayClick();
    frames(1);
    // Play swaps the popup for the chooser, so the two are not up together.
    EXPECT_TRUE(popups().empty());
    ASSERT_EQ(choosers().size(), 1u);
    EXPECT_EQ(choosers()[0]->layer->getLocalZOrder(), 2);
    EXPECT_EQ(map().mAnimationManager->lastSequenceName(), Map::kGoAway) << "Play brings no controls back";
    ASSERT_TRUE(choosers()[0]->titleLabel);
    EXPECT_EQ(choosers()[0]->titleLabel->getString(), "10") << "no leading zero";
}

TEST_F(MissionStartTest, TheChooserWritesStageSevenAsSeven) {
    // The boss stage 10 has two digits and cannot show whether a zero is added, so stage 7 is
    // turned into a boss stage with the prices of stage 10. The record is replaced before the map
    // starts.
    StageRecord seven = stageOfTable(7);
    seven.level.gameMode = std::string(Constants::FarmBossMode);
    seven.level.gameModeConfiguration = stageOfTable(kBossStage).level.gameModeConfiguration;
    replaceStage(seven);
    mapAt(8);
    auto popup = open(7);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->titleLabel->getString(), "07");
    popup->onPlayClick();
    frames(1);
    ASSERT_EQ(choosers().size(), 1u);
    EXPECT_EQ(choosers()[0]->titleLabel->getString(), "7");
}

TEST_F(MissionStartTest, TheChoosersPaidLevelsFollowTheBeansAndLevelOneTakesItsPriceOnce) {
    mapAt(12);
    // Leaves exactly 1500 beans whatever the start balance: enough for level one at 1000, too few
    // for level two at 2000.
    player().subBeans(player().getBeans() - 1500);  // the first price, not the second
    auto popup = open(kBossStage);
    popup->onPlayClick();
    frames(1);
    auto chooser = choosers().at(0);
    EXPECT_EQ(text(chooser->lb_spend1), "1000");
    EXPECT_EQ(text(chooser->lb_spend2), "2000");
    EXPECT_TRUE(chooser->tBtn_x1->isEnabled());
    EXPECT_FALSE(chooser->tBtn_x2->isEnabled());
    press(chooser->tBtn_x2);
    EXPECT_EQ(player().getBeans(), 1500) << "a disabled level takes no tap";
    const int starts = events(Constants::START_STAGE);
    press(chooser->tBtn_x1);
    // 1500 - 1000 = 500, and the map's label must follow at once, without a frame in between.
    EXPECT_EQ(player().getBeans(), 500);
    EXPECT_EQ(text(map().lb_beans), "500");
    ASSERT_TRUE(G_testStage());
    EXPECT_EQ(G_testStage()->stageId, kBossStage);
    EXPECT_EQ(G_testStage()->bonusCount, 1);
    EXPECT_EQ(events(Constants::START_STAGE), starts + 1);
    EXPECT_TRUE(choosers().empty());
    // Lets ten frames pass so that a second, delayed charge would show.
    frames(10);
    EXPECT_EQ(player().getBeans(), 500) << "taken once";
}

TEST_F(MissionStartTest, ALevelTheBeansCannotPayAnyMoreStartsNothing) {
    mapAt(12);
    auto popup = open(kBossStage);
    popup->onPlayClick();
    frames(1);
    auto chooser = choosers().at(0);
    ASSERT_TRUE(chooser->tBtn_x2->isEnabled());
    // Lowers the balance to 500 after the chooser has enabled its buttons for a richer player.
    player().subBeans(player().getBeans() - 500);  // spent elsewhere while the chooser is open
    const int sounds = buttonSounds();
    // Called directly, so the refusal must come from the handler's own look at the balance and not
    // from the button's state. The chooser stays open for another choice.
    chooser->onAdd2Click();
    EXPECT_EQ(player().getBeans(), 500);
    EXPECT_EQ(choosers().size(), 1u);
    EXPECT_EQ(buttonSounds(), sounds) << "refused without a sound";
    EXPECT_FALSE(G_testStage());
}

TEST_F(MissionStartTest, ABossStageWithoutPricesKeepsTheLabelsAndChargesNothing) {
    StageRecord boss = stageOfTable(kBossStage);
    boss.level.gameModeConfiguration.levelSoftCurrencyInfos.clear();
    replaceStage(boss);
    mapAt(12);
    // With no beans at all, an enabled paid level can only mean that no price is asked. Level two
    // still starts with its bonus count of 2.
    player().subBeans(player().getBeans());
    auto popup = open(kBossStage);
    popup->onPlayClick();
    frames(1);
    auto chooser = choosers().at(0);
    EXPECT_EQ(text(chooser->lb_spend1), "0") << "the layout's text";
    EXPECT_TRUE(chooser->tBtn_x1->isEnabled()) << "even with no beans";
    EXPECT_TRUE(chooser->tBtn_x2->isEnabled());
    press(chooser->tBtn_x2);
    EXPECT_EQ(player().getBeans(), 0);
    ASSERT_TRUE(G_testStage());
    EXPECT_EQ(G_testStage()->bonusCount, 2);
}

TEST_F(MissionStartTest, FreeStartsTheBossStageAtLevelZeroForNoBeans) {
    mapAt(12);
    const int64_t beans = player().getBeans();
    auto popup = open(kBossStage);
    popup->onPlayClick();
    frames(1);
    choosers().at(0)->onFreeClick();
    ASSERT_TRUE(G_testStage());
    EXPECT_EQ(G_testStage()->bonusCount, 0);
    // Compared with the balance before the popup opened, so a charge at any step up to the start
    // would show.
    EXPECT_EQ(player().getBeans(), beans);
}

TEST_F(MissionStartTest, ClosingTheChooserOfABossRetryPopupGoesBackThroughItsCallback) {
    mapAt(12);
    int closed = 0;
    auto popup = openRetry(kBossStage, &closed);
    popup->onPlayClick();
    frames(1);
    // Run just before closing, so that kComeIn as the last sequence can only come from the close.
    map().runSequence(Map::kGoAway);
    // The callback was given to the popup, which is gone by now; the chooser must have taken it
    // over and must run it exactly once.
    choosers().at(0)->onCloseClick();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(choosers().empty());
    EXPECT_EQ(map().mAnimationManager->lastSequenceName(), Map::kComeIn);
}

TEST_F(MissionStartTest, TheMapsOwnPopupClosesWithTheControlsComingBack) {
    mapAt(3);
    // A real tap on the stage's button, where open() calls the board directly, so the whole way
    // from touch to popup is covered.
    tap(buttonPoint(2));
    auto popup = popups().at(0);
    const int sounds = buttonSounds();
    popup->onCloseClick(nullptr, engine::ControlEvent::TouchUpInside);
    frames(1);
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(map().mAnimationManager->lastSequenceName(), Map::kComeIn);
    EXPECT_EQ(buttonSounds(), sounds + 1);
    EXPECT_EQ(rootScreens().size(), 1u) << "the map alone";
}

TEST_F(MissionStartTest, ARetryPopupsCloseButtonRunsItsCallbackOnClassicAndBossStagesAlike) {
    for (const int stage : {3, kBossStage}) {
        mapAt(12);
        // Declared inside the loop, so each stage counts its own single close from zero.
        int closed = 0;
        auto popup = openRetry(stage, &closed);
        popup->onCloseClick(nullptr, engine::ControlEvent::TouchUpInside);
        frames(1);
        EXPECT_EQ(closed, 1) << "stage " << stage;
        // A fresh fixture for the second stage; the last SetUp() leaves one for the framework's
        // own TearDown().
        TearDown();
        SetUp();
    }
}

TEST_F(MissionStartTest, ThePopupTakesEveryTouchButItsOwnButtons) {
    mapAt(3);
    // With one heart missing, a refill would have something to sell if the tap got through to the
    // plank.
    player().subHearts(1);
    auto popup = open(2);
    frames(30);
    tap({532.f, 1090.f});  // where the heart plank stands, under the popup's shade
    EXPECT_TRUE(dialogs.purchases.empty());
    // The counterpart to the tap above: the popup's own button still gets its touch, and the one
    // purchase is the one it asked for.
    press(popup->tBtn_item1);
    EXPECT_EQ(dialogs.purchases.size(), 1u);
}

TEST_F(MissionStartTest, PlayStartsTheStageOnTheRootAndOnlyStagesAbove20CostAHeart) {
    mapAt(22);
    auto popup = open(21);
    const int starts = events(Constants::START_STAGE);
    popup->onPlayClick();
    frames(1);
    ASSERT_TRUE(G_testStage());
    EXPECT_EQ(G_testStage()->stageId, 21);
    // Five hearts less the one for stage 21, the first stage above the limit of 20.
    EXPECT_EQ(player().getHearts().hearts, 4);
    EXPECT_EQ(events(Constants::START_STAGE), starts + 1);
    ASSERT_EQ(rootScreens().size(), 1u);
    // The stage takes the map's place as the only screen on the root. The map's layer has no
    // parent but is still held, which lets the test put the same layer back below.
    EXPECT_EQ(rootScreens()[0], G_testStage()->layer.get());
    EXPECT_FALSE(map().layer->getParent()) << "the map is off, intact";

    // Stage 20 (a boss stage, started free) takes none.
    ScreenFlow::replaceScreen(*m_app->mainLayer(), map().layer);
    frames(1);
    auto twenty = open(20);
    twenty->onPlayClick();
    frames(1);
    choosers().at(0)->onFreeClick();
    ASSERT_EQ(G_testStage()->stageId, 20);
    // Still the 4 left by stage 21, so stage 20 took none.
    EXPECT_EQ(player().getHearts().hearts, 4);
}

}  // namespace
