// The finish banner and the win screen: the rating (percent, score, stars, the boss bonus for the
// moves left), the record and the bean reward written once while the screen is built, the stars
// and their sparkles, the stage number and the count-up, and the three buttons, each leaving once.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "FarmGameFinishTipsLayer.h"
#include "FruitGameGotLayer.h"
#include "StageEndTestSupport.h"
#include "engine/Label.h"
#include "engine/NumberPulseLabel.h"

namespace {

using namespace stage_end_test;

// A test first sets the collected amounts with collect(), then has openWin() build a settlement
// and the screen, and reads the screen's public fields, the player's balance, the stub board and
// the node tree. The order matters, because building the layer already rates the stage, stores the
// stars and pays the beans. Time moves through step() alone, so the count-up and the star
// animation stand still until a test advances them. The button tests check both what a click does
// and that later clicks on the same screen change nothing.
class WinScreenTest : public StageEndTest {
protected:
    // The listener and the data must be in place before createLayer(), which settles the win from
    // them. The layer goes under stageScene because the leave tests check which parent it ends up
    // with. A missing layer is a non-fatal failure here, so the caller still receives the screen.
    std::shared_ptr<FruitGameGotLayer> openWin(const SettlementData& data) {
        auto screen = std::make_shared<FruitGameGotLayer>();
        screen->setCallbackListener(board);
        screen->initData(data);
        engine::Node::Ptr layer = screen->createLayer();
        EXPECT_TRUE(layer);
        if (layer) stageScene->addChild(layer);
        return screen;
    }
    // An unset remain is passed on as it is, leaving the number of moves left to dataFor().
    std::shared_ptr<FruitGameGotLayer> openWin(int stage, std::optional<int> remain = std::nullopt) {
        return openWin(dataFor(stage, remain));
    }
    static std::string text(const engine::Node::Ptr& label) {
        return engine::labelText(label.get()).value_or("<none>");
    }
};

// --- rating ----------------------------------------------------------------------------------

struct RatingCase {
    const char* name;
    int stage;
    // The amount collected for each target type. The sum is what counts: 23 + 23 + 23 + 26 gives
    // the 95 of the first case.
    std::map<int, int> collected;
    std::optional<int> remain;
    std::optional<int> boardMoves;  // the board's copy of the move limit (a five-moves prop adds 5)
    // Rounded down: 95 of 92 is 103.26 and gives 103, 103 of 92 is 111.96 and gives 111.
    int percent;
    // A hundred points for each percent of the collected amounts alone. The boss bonus raises the
    // percent and the stars but not the score: 200 percent with the bonus still scores 10000,
    // while 105 of 100 collected scores 10500.
    int score;
    int stars;
};

// On a boss stage the moves left add twice their share of the move limit. 9 of 18 adds 100 and
// gives 200 percent; 1 of 18 adds 11.1 and gives 111. The classic case with 19 moves left stays at
// 100.
TEST_F(WinScreenTest, RatesTheStageByItsTargetsAndTheMovesLeftOnBossStages) {
    const RatingCase cases[] = {
        {"classic 95 of 92", kClassicStage, {{1, 23}, {2, 23}, {3, 23}, {4, 26}}, 4, std::nullopt, 103, 10300, 1},
        {"classic exactly met", kClassicStage, {{1, 23}, {2, 23}, {3, 23}, {4, 23}}, 0, std::nullopt, 100, 10000, 1},
        {"classic 103 of 92", kClassicStage, {{1, 30}, {2, 23}, {3, 27}, {4, 23}}, 2, std::nullopt, 111, 11100, 2},
        {"classic 112 of 92", kClassicStage, {{1, 40}, {2, 23}, {3, 26}, {4, 23}}, 2, std::nullopt, 121, 12100, 3},
        {"moves left give nothing on classic",
         kClassicStage,
         {{1, 23}, {2, 23}, {3, 23}, {4, 23}},
         19,
         std::nullopt,
         100,
         10000,
         1},
        {"boss 9 of 18 left", kBossStage, {{1, 50}, {2, 50}}, 9, std::nullopt, 200, 10000, 3},
        {"boss no move left", kBossStage, {{1, 50}, {2, 50}}, 0, std::nullopt, 100, 10000, 1},
        {"boss 1 of 18 left floors 11.1", kBossStage, {{1, 50}, {2, 50}}, 1, std::nullopt, 111, 10000, 2},
        {"boss bonus on the stage's own 18, not the board's 23", kBossStage, {{1, 50}, {2, 50}}, 3, 23, 133, 10000, 3},
        {"boss past the targets", kBossStage, {{1, 60}, {2, 45}}, 0, std::nullopt, 105, 10500, 1},
    };
    for (const RatingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own amounts, so collect() has to replace those of the case
        // before it.
        collect(c.collected);
        SettlementData data = dataFor(c.stage, c.remain);
        // Changes the copy inside the settlement after dataFor() has filled it. With 3 moves left
        // the bonus on 18 is 33.3 and gives 133; on the changed 23 it would be 26 and give 126.
        if (c.boardMoves) data.stageInfoData.level.numberOfTurns = *c.boardMoves;
        auto screen = openWin(data);
        EXPECT_EQ(screen->percent, c.percent);
        EXPECT_EQ(screen->score, c.score);
        EXPECT_EQ(screen->starLevel, c.stars);
        EXPECT_EQ(text(screen->lb_score), std::to_string(c.score));
        // Holds for the case with the changed copy too, so the limit cannot come from the
        // settlement's level data.
        EXPECT_EQ(screen->totalNumberOfTurns, c.stage == kBossStage ? 18 : 20);
    }
}

TEST_F(WinScreenTest, BossLayoutForBossStagesClassicForTheRest) {
    collect({{1, 50}, {2, 50}});
    EXPECT_EQ(openWin(kBossStage, 0)->layoutName(), "boss_chenggong");
    collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
    EXPECT_EQ(openWin(kClassicStage, 0)->layoutName(), "jiesuan_chenggong");
}

// 200 points at 5 ms each take 1.0 s, which sets the two steps below.
TEST_F(WinScreenTest, PercentCountsUpFromZeroAtFiveMillisecondsAPoint) {
    collect({{1, 50}, {2, 50}});
    auto screen = openWin(kBossStage, 9);  // 200 percent: one second
    ASSERT_TRUE(screen->percentLabel);
    EXPECT_EQ(screen->percentLabel->getString(), "0");
    // The layout's own label is hidden and a counting label stands in its place, under the same
    // parent and at the same position.
    EXPECT_FALSE(screen->lb_proportion->isVisible());
    EXPECT_EQ(screen->percentLabel->getParent(), screen->lb_proportion->getParent());
    EXPECT_EQ(screen->percentLabel->getPosition(), screen->lb_proportion->getPosition());
    // Anchored at its right edge, so the number grows to the left as it gains digits.
    EXPECT_EQ(screen->percentLabel->getAnchorPoint(), (engine::Vec2{1.f, 0.5f}));
    step(0.5f);
    // Half the time should give about 100, but the exact value depends on the frames, so just the
    // open range is checked.
    const int halfway = std::stoi(screen->percentLabel->getString());
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 200);
    // Brings the total to 1.02 s, a little past the end, so that rounding in the frame steps
    // cannot leave the count at 199.
    step(0.52f);
    EXPECT_EQ(screen->percentLabel->getString(), "200");
}

TEST_F(WinScreenTest, StageNumberIsADigitLabelWithALeadingZeroBelowTen) {
    const std::pair<int, const char*> cases[] = {{kTwoTargetStage, "07"}, {kLateStage, "12"}, {kClassicStage, "03"}};
    for (const auto& [stage, shown] : cases) {
        SCOPED_TRACE(stage);
        // The rating is not looked at here, so the same amounts serve all three stages.
        collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
        auto screen = openWin(stage, 0);
        ASSERT_TRUE(screen->levelNumberLabel);
        EXPECT_EQ(screen->levelNumberLabel->getString(), shown);
        EXPECT_EQ(screen->levelNumberLabel->getParent(), screen->lb_leveltitle->getParent());
        EXPECT_EQ(screen->levelNumberLabel->getPosition(), screen->lb_leveltitle->getPosition());
        // Anchored at its left edge, the opposite of the percent label, so the digits run to the
        // right from the title's position.
        EXPECT_EQ(screen->levelNumberLabel->getAnchorPoint(), (engine::Vec2{0.f, 0.5f}));
        EXPECT_EQ(screen->levelNumberLabel->getItemWidth(), 32);
        EXPECT_EQ(screen->levelNumberLabel->getItemHeight(), 56);
    }
}

TEST_F(WinScreenTest, TitlesAreTheTextsOfThePlayersLanguage) {
    collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
    auto screen = openWin(kClassicStage, 0);
    EXPECT_EQ(text(screen->lb_rewardtitle), "Reward");
    EXPECT_EQ(text(screen->lb_scoretitle), "Score");
}

// --- record and reward ------------------------------------------------------------------------

TEST_F(WinScreenTest, FirstWinRecordsTheStarsAndPaysTheirBeansBeforeAnyButton) {
    // Read before the screen is opened, since opening it already pays.
    const int64_t beans = player().getBeans();
    collect({{1, 23}, {2, 23}, {3, 23}, {4, 26}});  // 103 percent: one star
    auto screen = openWin(kClassicStage, 4);
    EXPECT_EQ(screen->reward, 75);
    EXPECT_EQ(text(screen->lb_reward), "75");
    EXPECT_EQ(player().getBeans(), beans + 75);
    EXPECT_EQ(progress().StageStarInfo(kClassicStage), 1);
    // On disk already: a fresh progress over the same folder sees the win.
    StageDataPlayer reread(std::make_shared<FolderSaveStore>(app().docPath()), testStageTable());
    EXPECT_EQ(reread.StageStarInfo(kClassicStage), 1);
}

// The reward depends on the best star count stored so far, so the four wins form one sequence and
// cannot be reordered.
TEST_F(WinScreenTest, OnlyAnImprovedStarCountPays) {
    const int64_t beans = player().getBeans();
    struct Win {
        std::map<int, int> collected;
        int stars;
        int reward;
    };
    const Win wins[] = {
        {{{1, 23}, {2, 23}, {3, 23}, {4, 23}}, 1, 75},   // first win
        {{{1, 23}, {2, 23}, {3, 23}, {4, 23}}, 1, 0},    // the same again
        {{{1, 40}, {2, 23}, {3, 26}, {4, 23}}, 3, 250},  // better
        {{{1, 30}, {2, 23}, {3, 27}, {4, 23}}, 2, 0},    // worse than the best
    };
    // Runs 75, 75, 325, 325: the three-star win pays 250 on top of the first 75, and the second
    // and fourth add nothing.
    int64_t paid = 0;
    for (const Win& w : wins) {
        collect(w.collected);
        auto screen = openWin(kClassicStage, 0);
        EXPECT_EQ(screen->starLevel, w.stars);
        EXPECT_EQ(screen->reward, w.reward);
        EXPECT_EQ(text(screen->lb_reward), std::to_string(w.reward));
        paid += w.reward;
        EXPECT_EQ(player().getBeans(), beans + paid);
    }
    // The two-star win came last, so this also shows that a worse result does not lower the
    // record.
    EXPECT_EQ(progress().StageStarInfo(kClassicStage), 3);
}

// Calls createLayer() twice on one object, which openWin() cannot do.
TEST_F(WinScreenTest, BuildingTheSameScreenAgainSettlesNothingTwice) {
    const int64_t beans = player().getBeans();
    collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
    auto screen = std::make_shared<FruitGameGotLayer>();
    screen->setCallbackListener(board);
    screen->initData(dataFor(kClassicStage, 0));
    ASSERT_TRUE(screen->createLayer());
    ASSERT_TRUE(screen->createLayer());
    // Tells more than the balance does: a second settlement would find the star already recorded
    // and set the reward to 0, while the beans would stay the same.
    EXPECT_EQ(screen->reward, 75);
    EXPECT_EQ(player().getBeans(), beans + 75);
}

// --- stars and sparkles -------------------------------------------------------------------------

TEST_F(WinScreenTest, EarnedStarsShowAndSparkleWithTheAchievementSound) {
    struct StarCase {
        std::map<int, int> collected;
        int stars;
        bool visible[3];
    };
    // The last case collects 40 of 92, which is 43 percent and no star. It is the one case where
    // the visible stars and the sparkles disagree: three stars show and none sparkles.
    const StarCase cases[] = {
        {{{1, 23}, {2, 23}, {3, 23}, {4, 26}}, 1, {true, false, false}},
        {{{1, 30}, {2, 23}, {3, 27}, {4, 23}}, 2, {true, true, false}},
        {{{1, 40}, {2, 23}, {3, 26}, {4, 23}}, 3, {true, true, true}},
        {{{1, 10}, {2, 10}, {3, 10}, {4, 10}}, 0, {true, true, true}},  // as the layout has them
    };
    for (const StarCase& c : cases) {
        SCOPED_TRACE(c.stars);
        // The audio record lasts for the whole test, so it is emptied to count the sounds of this
        // case alone.
        audio->clearCalls();
        collect(c.collected);
        auto screen = openWin(kClassicStage, 0);
        ASSERT_EQ(screen->starLevel, c.stars);
        const engine::Sprite::Ptr stars[] = {screen->sp_star1, screen->sp_star2, screen->sp_star3};
        const engine::Node::Ptr sparks[] = {screen->particle_star1, screen->particle_star2, screen->particle_star3};
        for (int i = 0; i < 3; ++i) {
            // Fatal, because the lines below go through these pointers.
            ASSERT_TRUE(stars[i] && sparks[i]);
            EXPECT_EQ(stars[i]->isVisible(), c.visible[i]) << "star " << i + 1;
            // The sparkles belong to the animation: right after building, before time has moved,
            // there are none.
            EXPECT_EQ(sparks[i]->getChildrenCount(), 0u);
        }
        step(2.5f);  // the whole win animation
        for (int i = 0; i < 3; ++i) {
            // With two stars the three holders expect 1, 1 and 0 sparkles.
            const size_t expected = i < c.stars ? 1u : 0u;
            ASSERT_EQ(sparks[i]->getChildrenCount(), expected) << "sparkle " << i + 1;
            if (expected) {
                EXPECT_EQ(sparks[i]->getChildren()[0]->getPosition(), stars[i]->getPosition());
            }
        }
        EXPECT_EQ(effectsPlayed("ef_achieve_star"), static_cast<size_t>(c.stars));
    }
}

// Calls the callback by hand before the animation has run, so the one sparkle found comes from
// these two calls.
TEST_F(WinScreenTest, AStarCallbackFiringAgainAddsNoSecondSparkle) {
    collect({{1, 40}, {2, 23}, {3, 26}, {4, 23}});
    auto screen = openWin(kClassicStage, 0);
    screen->star1Callback();
    screen->star1Callback();
    EXPECT_EQ(screen->particle_star1->getChildrenCount(), 1u);
}

// --- buttons ------------------------------------------------------------------------------------

TEST_F(WinScreenTest, ButtonsAreServedBeforeTheScreensClaimWhichSwallowsTheRest) {
    collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
    auto screen = openWin(kClassicStage, 0);
    for (const auto& b : {screen->btn_try, screen->btn_next, screen->btn_close}) {
        ASSERT_TRUE(b);
        // The value puts the buttons ahead of the screen's own claim on touches, which would
        // otherwise swallow their taps.
        EXPECT_EQ(b->getTouchPriority(), -11);
    }
    // The board under the screen hears nothing.
    EXPECT_EQ(tapsReachingTheBoard(), 0);
    // The swallowed taps did not leave the stage either.
    EXPECT_EQ(board->exits, 0);
}

TEST_F(WinScreenTest, CloseStopsTheBoardAndShowsTheMapAloneOnce) {
    collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
    auto screen = openWin(kClassicStage, 0);
    tapButton(screen->btn_close);
    EXPECT_EQ(board->exits, 1);
    EXPECT_EQ(effectsPlayed("ef_button"), 1u);
    // Fatal, because the next line indexes the first child.
    ASSERT_EQ(root()->getChildrenCount(), 1u);
    EXPECT_EQ(root()->getChildren()[0], world->map);
    EXPECT_TRUE(screen->starParticles.empty());
    // Late taps of the same screen do nothing.
    screen->onCloseClick();
    // All three buttons share one "already left" state: after Close, neither Next nor Retry may
    // send its event, open a popup or stop the board again.
    screen->onNextStageClick();
    screen->onRetryClick();
    EXPECT_EQ(board->exits, 1);
    EXPECT_EQ(eventsSent("next_stage"), 0u);
    EXPECT_TRUE(world->popupStages.empty());
}

TEST_F(WinScreenTest, NextSendsItsEventThenLeavesAsCloseDoes) {
    collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
    auto screen = openWin(kClassicStage, 0);
    tapButton(screen->btn_next);
    // The second click goes straight to the handler, as the button may no longer be reachable
    // through the tree. The counts of one below cover both clicks.
    screen->onNextStageClick();
    EXPECT_EQ(eventsSent("next_stage"), 1u);
    EXPECT_EQ(board->exits, 1);
    EXPECT_EQ(effectsPlayed("ef_button"), 1u);
    ASSERT_EQ(root()->getChildrenCount(), 1u);
    EXPECT_EQ(root()->getChildren()[0], world->map);
}

// Retry differs from the other two ways out: the map is not shown. The emptied layer stays in the
// stage scene and the stage's popup is placed above it.
TEST_F(WinScreenTest, RetryEmptiesTheScreenUnderTheStagesPopupWithoutAHeart) {
    player().subHearts(5);  // the win screen's retry asks for none
    collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
    auto screen = openWin(kClassicStage, 0);
    tapButton(screen->btn_try);
    screen->onRetryClick();
    EXPECT_EQ(board->exits, 1);
    EXPECT_EQ(eventsSent("retry_stage"), 1u);
    EXPECT_EQ(world->popupStages, std::vector<int>{kClassicStage});
    EXPECT_EQ(screen->layer->getChildrenCount(), 0u);
    EXPECT_EQ(screen->layer->getParent(), stageScene.get());
    ASSERT_TRUE(world->popup);
    EXPECT_EQ(world->popup->getParent(), stageScene.get());
    EXPECT_EQ(world->popup->getLocalZOrder(), 2);
    // Neither lost hearts nor the retry itself may lead to a purchase offer.
    EXPECT_TRUE(world->purchases.empty());
}

TEST_F(WinScreenTest, WithoutAMapLeavingEmptiesTheRootAndSaysSo) {
    // Must come before the screen is opened and left, so that leaving finds no world to go to.
    uninstallWorld();
    collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
    auto screen = openWin(kClassicStage, 0);
    tapButton(screen->btn_close);
    EXPECT_EQ(board->exits, 1);
    EXPECT_EQ(root()->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("no world map yet"));

    collect({{1, 23}, {2, 23}, {3, 23}, {4, 23}});
    // The first exit removed the old stage scene from the root, so the second screen needs a new
    // one attached before openWin() adds to it.
    stageScene = engine::Layer::create();
    root()->addChild(stageScene);
    auto again = openWin(kClassicStage, 0);
    tapButton(again->btn_try);
    // The event is sent even though there is no world to open the popup; the root then ends up
    // empty, as after Close.
    EXPECT_EQ(eventsSent("retry_stage"), 1u);
    EXPECT_EQ(root()->getChildrenCount(), 0u);
}

// --- finish banner ----------------------------------------------------------------------------

TEST_F(WinScreenTest, BannerShowsItsTextSwallowsTouchesAndOpensTheWinScreenAtItsEnd) {
    auto banner = std::make_shared<FarmGameFinishTipsLayer>();
    banner->setCallbackListener(board);
    engine::Node::Ptr layer = banner->createLayer();
    ASSERT_TRUE(layer);
    stageScene->addChild(layer);
    EXPECT_EQ(engine::labelText(banner->lb_levelDone.get()), "Complete!");

    int boardTouches = 0;
    auto listener = std::make_shared<engine::TouchListener>();
    // The comma counts the touch and then returns true to claim it, as the real board would.
    listener->onBegan = [&](const engine::Touch&) { return ++boardTouches, true; };
    // At -8 this listener comes after the banner's claim, so a count of 0 shows that the banner
    // swallowed the tap.
    director.touchDispatcher().addListener(listener, stageScene, -8);
    tap({320, 600});
    EXPECT_EQ(boardTouches, 0);

    // The banner is still up at 1.0 s and gone at 1.7 s, so its end lies between the two steps.
    step(1.f);
    EXPECT_EQ(board->wins, 0);
    EXPECT_EQ(layer->getParent(), stageScene.get());
    step(0.7f);
    EXPECT_EQ(board->wins, 1);
    EXPECT_EQ(layer->getParent(), nullptr);
    // The callback has already run once through the animation. Running it again must not open a
    // second win screen.
    banner->FinishTipsCallback();  // a late second end
    EXPECT_EQ(board->wins, 1);
}

}  // namespace
