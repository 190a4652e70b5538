// The title screen and the world map: leaving the title, the map kept for the run, its numbers and
// heart clock, its buttons and the native side's video entry.
#include "MapTestSupport.h"

#include "GameStartLayer.h"
#include "TaskDataPlayer.h"
#include "engine/ActionManager.h"

namespace {

using maptest::MapTest;

// Drives the title and the map as a player would and checks the root layer's screens, the map's
// labels, and what was asked of the dialogs, the bridge and the sound backend. start() stops at
// the title, while startOnMap() also taps the play image; as Map::create() answers one kept map,
// map() is the very object that tap shows. Wall clock and game time move together in frames() and
// seconds(), which the heart clock's tests rely on. Where the login popup would get in the way, a
// test claims the day's reward before the title is left.
class MapScreenTest : public MapTest {};

// --- the title --------------------------------------------------------------------------------------

TEST_F(MapScreenTest, TheTitleIsTheFirstScreenAndATouchBesideItsPlayImageDoesNothing) {
    start();
    ASSERT_EQ(rootScreens().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<GameStartLayer>(ScreenLayer::ofLayer(*rootScreens()[0])));
    EXPECT_FALSE(m_app->registry().Map) << "the registry's map joins when the title is left";
    // This point has the play image's x but lies 600 higher, so only the height decides that it
    // misses.
    tap({320.f, 900.f});
    frames(5);
    ASSERT_EQ(rootScreens().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<GameStartLayer>(ScreenLayer::ofLayer(*rootScreens()[0])));
    EXPECT_EQ(buttonSounds(), 0);
}

TEST_F(MapScreenTest, ThePlayImageLeavesForTheMapAndOpensAnUnclaimedLoginReward) {
    start();
    tap(maptest::kPlayImage);
    // The order on the root matters below: the map is entry 0 and the popup, added after it, entry
    // 1.
    ASSERT_EQ(rootScreens().size(), 2u) << "the map and the login-reward popup over it";
    EXPECT_EQ(rootScreens()[0], map().layer.get());
    EXPECT_EQ(m_app->registry().Map.get(), &map());
    EXPECT_EQ(dialogs.taskLogin, 1);
    EXPECT_EQ(rootScreens()[1], dialogs.layers.back().get());
    EXPECT_EQ(dialogs.layers.back()->getLocalZOrder(), Map::kDialogDepth);
    EXPECT_EQ(buttonSounds(), 1);
}

TEST_F(MapScreenTest, WithTheDaysLoginRewardClaimedTheMapComesAlone) {
    // The claim has to come before the tap, because leaving the title is when the popup is asked
    // for.
    start([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    ASSERT_TRUE(m_app->registry().taskDataPlayer->getLoginRewardFlag());
    tap(maptest::kPlayImage);
    ASSERT_EQ(rootScreens().size(), 1u);
    EXPECT_EQ(rootScreens()[0], map().layer.get());
    EXPECT_EQ(dialogs.taskLogin, 0);
}

TEST_F(MapScreenTest, ATouchWhileTheTitleIsAlreadyGivingWayStartsTheMapOnce) {
    start();
    // Holding the title keeps it alive for the second call, even if the first one already let go
    // of its screen.
    const auto title = std::dynamic_pointer_cast<GameStartLayer>(ScreenLayer::ofLayer(*rootScreens()[0]));
    ASSERT_TRUE(title);
    // Two touches reach the title's handler before its layer is gone.
    EXPECT_FALSE(title->onTouchBegan(maptest::kPlayImage.x, maptest::kPlayImage.y));
    EXPECT_FALSE(title->onTouchBegan(maptest::kPlayImage.x, maptest::kPlayImage.y));
    frames(2);
    ASSERT_EQ(rootScreens().size(), 2u);
    EXPECT_EQ(rootScreens()[0], map().layer.get());
    // One popup and one sound show that the second touch was dropped, not merely that it led to
    // the same map.
    EXPECT_EQ(dialogs.taskLogin, 1);
    EXPECT_EQ(buttonSounds(), 1);
}

// --- one map for the run ------------------------------------------------------------------------------

TEST_F(MapScreenTest, CreateAnswersTheSameMapAndLayerEveryTime) {
    start();
    const Map::Created first = Map::create();
    const Map::Created second = Map::create();
    ASSERT_TRUE(first.map && first.layer);
    // Both halves of the answer are compared, so neither the map object nor its layer may be
    // rebuilt by a later call.
    EXPECT_EQ(first.map, second.map);
    EXPECT_EQ(first.layer, second.layer);
    EXPECT_TRUE(first.map->keptForRun());
}

TEST_F(MapScreenTest, TheMapKeepsItsScrollPositionBetweenVisits) {
    startOnMap();
    scrollTo(60);
    const engine::Vec2 offset = map().scrollView->getContentOffset();
    // scrollTo sets the offset to 568 minus the button's y, so an offset below -1000 means that
    // button 60 stands higher than 1568. That is far enough from the start for a lost position to
    // show.
    ASSERT_LT(offset.y, -1000.f);
    ScreenFlow::replaceScreen(*m_app->mainLayer(), engine::Layer::create());
    frames(2);
    EXPECT_FALSE(map().layer->getParent());
    ScreenFlow::replaceScreen(*m_app->mainLayer(), map().layer);
    // The frames give the map time to recentre on the frontier, stage 1 here, if a return visit
    // were to do so; the offset must still be the old one.
    frames(30);
    EXPECT_EQ(map().scrollView->getContentOffset().y, offset.y);
    EXPECT_EQ(board().button(60)->getParent(), board().buttonBaseLayer.get()) << "the buttons are the same";
}

TEST_F(MapScreenTest, TheMouseWheelScrollsTheMapButNotUnderAPopup) {
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    // The later checks count wheel steps from zero, so the map has to start at its bottom.
    ASSERT_EQ(map().scrollView->getContentOffset().y, 0.f);
    director.touchDispatcher().wheel({320.f, 600.f}, 3.f);
    frames(2);
    // The flag is up while the wheel's scroll is still running and drops once it has come to rest,
    // half a second later at most.
    EXPECT_TRUE(map().isDidScroll) << "a tap now would open nothing";
    seconds(0.5f);
    EXPECT_FALSE(map().isDidScroll);
    EXPECT_EQ(map().scrollView->getContentOffset().y, -3.f * engine::ScrollView::kWheelStep) << "up the map";
    // The popup for stage 1 now lies over the map. If the second wheel turn got through, the
    // offset would reach six steps instead of staying at three.
    board().starStageById(1);
    frames(1);
    director.touchDispatcher().wheel({320.f, 600.f}, 3.f);
    seconds(0.5f);
    EXPECT_EQ(map().scrollView->getContentOffset().y, -3.f * engine::ScrollView::kWheelStep);
}

TEST_F(MapScreenTest, EachEntryShowsTheVideoEntryAndEachExitHidesIt) {
    startOnMap();
    EXPECT_EQ(requests(PUHS_VIDEO, 1), 1);
    EXPECT_EQ(requests(PUHS_VIDEO, 0), 0);
    ScreenFlow::replaceScreen(*m_app->mainLayer(), engine::Layer::create());
    // No frame runs between the screen change and this check, so the request must go out during
    // the change itself.
    EXPECT_EQ(requests(PUHS_VIDEO, 0), 1);
    ScreenFlow::replaceScreen(*m_app->mainLayer(), map().layer);
    // The counts cover the whole run, so the second entry brings the total to 2.
    EXPECT_EQ(requests(PUHS_VIDEO, 1), 2);
}

// --- numbers and the heart clock -------------------------------------------------------------------------

TEST_F(MapScreenTest, TheBalancesShowInTheSmallDigitStrip) {
    startOnMap([](App& app) { app.registry().playerData->addBeans(345); });
    // A new player's 2000 beans plus the 345 added before the map was shown.
    EXPECT_EQ(text(map().lb_beans), "2345");
    EXPECT_EQ(text(map().lb_diamon), "50");
    auto beans = std::dynamic_pointer_cast<engine::DigitLabel>(map().lb_beans);
    ASSERT_TRUE(beans);
    // Anchored at its right edge, the number grows to the left as digits are added, while the time
    // label below is centred.
    EXPECT_EQ(beans->getAnchorPoint().x, 1.f);
    EXPECT_FLOAT_EQ(beans->getScale(), 0.8f);
    auto time = std::dynamic_pointer_cast<engine::DigitLabel>(map().lb_time);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->getAnchorPoint().x, 0.5f);
    player().addGolds(7);
    // The test asks for the repaint itself after changing the balance: 50 + 7 = 57.
    map().initBeansAndDiamon();
    EXPECT_EQ(text(map().lb_diamon), "57");
}

TEST_F(MapScreenTest, TheTimeFormatJoinsTwoDigitMinutesAndSecondsWithTheStripsColon) {
    // The strings carry '=' where the strip has its colon. 125 s is 2 minutes and 5 seconds, hence
    // 02=05, and 599 and 600 lie on either side of the step to ten minutes.
    EXPECT_EQ(Map::timeFormat(0), "00=00");
    EXPECT_EQ(Map::timeFormat(125), "02=05");
    EXPECT_EQ(Map::timeFormat(599), "09=59");
    EXPECT_EQ(Map::timeFormat(600), "10=00");
}

TEST_F(MapScreenTest, AtFiveHeartsTheClockReadsZeroAndDoesNotRun) {
    startOnMap();
    EXPECT_EQ(text(map().lb_hearts), "5");
    EXPECT_EQ(text(map().lb_time), "00=00");
    EXPECT_EQ(map().sid, engine::kNoTimer);
}

TEST_F(MapScreenTest, AtThreeHeartsTheClockCountsDownAndAHeartArrivesAtTheNextTick) {
    // Two hearts taken 475 s ago: 125 s to the next one.
    startOnMap([this](App& app) {
        // The hearts are taken with the clock set back and the clock is then returned to the
        // present, so 475 s of the 600 s period have already passed.
        clock->advance(-475);
        app.registry().playerData->subHearts(2);
        clock->advance(475);
    });
    EXPECT_EQ(text(map().lb_hearts), "3");
    EXPECT_EQ(text(map().lb_time), "02=05");
    EXPECT_NE(map().sid, engine::kNoTimer);
    seconds(1.f);
    EXPECT_EQ(text(map().lb_time), "02=04");
    // From 124 s left, 123 more seconds leave 1, the last reading before the heart arrives.
    seconds(123.f);
    EXPECT_EQ(text(map().lb_time), "00=01");
    EXPECT_EQ(text(map().lb_hearts), "3");
    seconds(1.f);
    EXPECT_EQ(text(map().lb_hearts), "4") << "the heart that came back shows at the next tick";
    EXPECT_EQ(text(map().lb_time), "00=00") << "the very second the next period starts";
    // The fourth heart is back but the fifth is missing, so a new 600 s period runs: one second
    // in, 599 s are left.
    seconds(1.f);
    EXPECT_EQ(text(map().lb_time), "09=59");
}

TEST_F(MapScreenTest, TheClockStopsWhileTheMapIsAwayAndComesBackWithIt) {
    // One heart must be missing, since at five no timer would run and the check after leaving
    // would prove nothing.
    startOnMap([](App& app) { app.registry().playerData->subHearts(1); });
    ASSERT_NE(map().sid, engine::kNoTimer);
    ScreenFlow::replaceScreen(*m_app->mainLayer(), engine::Layer::create());
    EXPECT_EQ(map().sid, engine::kNoTimer);
    ScreenFlow::replaceScreen(*m_app->mainLayer(), map().layer);
    // The id was cleared on leaving, so a valid one here means the clock was started anew on
    // entry.
    EXPECT_NE(map().sid, engine::kNoTimer);
}

TEST_F(MapScreenTest, AStillMapRunsNoActionAndOnlyTheHeartClockTicks) {
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    seconds(3.f);  // the controls came in, the flash and the head's drop have played
    EXPECT_EQ(director.actionManager().activeCount(), 0u);
    // A negative answer means that nothing is scheduled.
    EXPECT_LT(director.scheduler().secondsUntilNextDue(), 0.0) << "at five hearts nothing is due at all";
    player().subHearts(1);
    // Refreshing the time label with a heart missing is what starts the clock, so its first tick
    // lies up to one second ahead.
    map().initTimeLabel();
    const double due = director.scheduler().secondsUntilNextDue();
    EXPECT_GT(due, 0.9);
    EXPECT_LE(due, 1.0) << "the clock's tick, once a second";
    // At least two ticks fall in this time, and repainting the label must leave no action running.
    seconds(2.5f);
    EXPECT_EQ(director.actionManager().activeCount(), 0u);
}

// --- the map's buttons ----------------------------------------------------------------------------------

TEST_F(MapScreenTest, TheHeartButtonSellsARefillOnlyWhenAHeartIsMissing) {
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    // The tap on the title's play image has already sounded, so the checks compare with this count
    // and not with zero.
    const int sounds = buttonSounds();
    map().onHeartClick();
    EXPECT_TRUE(dialogs.purchases.empty()) << "five hearts: nothing to buy";
    EXPECT_EQ(buttonSounds(), sounds + 1);
    player().subHearts(1);
    map().onHeartClick();
    ASSERT_EQ(dialogs.purchases.size(), 1u);
    EXPECT_EQ(dialogs.purchases[0].PropsType, Constants::PropsNameHearts);
    EXPECT_EQ(dialogs.purchases[0].buyType, Constants::CurrencyTypeGold);
    // The request holds its listener weakly, so it is locked first; the cast gives the map's
    // address as the base type that is stored.
    EXPECT_EQ(dialogs.purchases[0].callbackListener.lock().get(), static_cast<ScreenLayer*>(&map()));
    EXPECT_EQ(dialogs.layers.back()->getParent(), m_app->mainLayer().get());
    EXPECT_EQ(dialogs.layers.back()->getLocalZOrder(), Map::kDialogDepth);
    // A bought refill calls the map back: hearts, clock and balances again.
    player().buyHearts();
    // The recording dialog never calls back, so the test makes the call that follows a purchase.
    map().UpdatePropsItemStatus(Constants::PropsNameHearts, 0);
    EXPECT_EQ(text(map().lb_hearts), "5");
    EXPECT_EQ(text(map().lb_diamon), "38");
    EXPECT_EQ(map().sid, engine::kNoTimer);
}

TEST_F(MapScreenTest, TheOtherButtonsOpenTheirDialogsOrTheOfferWall) {
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    const int sounds = buttonSounds();
    map().onBeansClick();
    ASSERT_EQ(dialogs.exchanges.size(), 1u);
    EXPECT_EQ(dialogs.exchanges[0].fromWay, Constants::fromMainMap);
    EXPECT_EQ(dialogs.exchanges[0].initData, Constants::BillingPurchaseCoin);
    map().OnTaskDailyClick();
    map().OnTaskWeekClick();
    EXPECT_EQ(dialogs.taskDaily, 1);
    // The claimed reward kept the login popup from opening at the title, so this one request comes
    // from the week button.
    EXPECT_EQ(dialogs.taskLogin, 1);
    for (const auto& d : dialogs.layers) EXPECT_EQ(d->getParent(), m_app->mainLayer().get());
    EXPECT_EQ(buttonSounds(), sounds + 1) << "only the bean button sounds";
    map().onGoldClick();
    map().onFreeGemsClick();
    // The gold and free-gems buttons both send the same request, one each.
    EXPECT_EQ(requests(PUSH_WALL, CUSTOM_THIRDPARTY), 2);
}

TEST_F(MapScreenTest, TheMapsButtonsAnswerTouchesThroughTheirLayout) {
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    // With five hearts the plank would open nothing, so one is taken before the tap.
    player().subHearts(1);
    frames(30);  // the controls have come in
    tap({532.f, 1090.f});
    EXPECT_EQ(dialogs.purchases.size(), 1u) << "the hearts plank";
    // Each dialog is taken off before the next tap, so that the tap meets the map with nothing
    // over it.
    dialogs.layers.back()->removeFromParent();
    tap({108.f, 1090.f});
    EXPECT_EQ(dialogs.exchanges.size(), 1u) << "the beans plank";
    dialogs.layers.back()->removeFromParent();
    tap({54.f, 860.f});
    EXPECT_EQ(dialogs.taskDaily, 1) << "the task entry";
}

TEST_F(MapScreenTest, AnOfferWallRewardOnTheMapShowsAtOnceWithItsTip) {
    startOnMap();
    // The amount arrives as text and is added to the 50 diamonds, giving 75, while the tip is
    // handed the number 25. The login popup was not claimed away here, so the tip is the last
    // layer made, not the first.
    ASSERT_TRUE(m_app->deliverReward("25"));
    EXPECT_EQ(text(map().lb_diamon), "75");
    ASSERT_EQ(dialogs.tips, std::vector<int>{25});
    EXPECT_EQ(dialogs.layers.back()->getLocalZOrder(), Map::kTipDepth);
}

TEST_F(MapScreenTest, WithoutItsDialogModuleAButtonLogsOneLineAndOpensNothing) {
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    // start() has installed the recording makers, so they are emptied only now, on the map that is
    // already showing.
    map().dialogs.makers() = MapDialogMakers{};
    const size_t screens = rootScreens().size();
    // Clearing the log first ties the line found below to this click.
    log.clear();
    map().OnTaskDailyClick();
    EXPECT_EQ(rootScreens().size(), screens);
    EXPECT_TRUE(log.contains("task popup is not in the game yet"));
}

}  // namespace
