// The stage buttons on the map: look and lock, star badges, the head marker and the flash, taps,
// and the head's glide after a won frontier stage.
#include "MapTestSupport.h"

#include "engine/BitmapFontLabel.h"
#include "engine/Scale9Sprite.h"

namespace {

using maptest::MapTest;

class MapButtonsTest : public MapTest {
protected:
    /// The frame a button's background of a state shows.
    static std::string frameOf(const engine::PushButton& b, engine::PushButton::State state) {
        auto nine = std::dynamic_pointer_cast<engine::Scale9Sprite>(b.getBackgroundForState(state));
        return nine && nine->getSpriteFrame() ? nine->getSpriteFrame()->name : "<none>";
    }
    /// The stars a badge shows (0 without a badge).
    int badgeStars(int stageId) {
        // A badge is found by its tag, the base plus the stage id, among the children of the
        // buttons' base layer.
        const auto badge = board().buttonBaseLayer->getChildByTag(MapScrollLayer::kStarTagBase + stageId);
        if (!badge) return 0;
        auto screen = std::dynamic_pointer_cast<ButtonStarLayer>(ScreenLayer::ofLayer(*badge));
        // -1 marks a node that carries the tag but is no star badge, so it matches neither a star
        // count nor the 0 of a missing badge.
        return screen ? screen->starNum : -1;
    }
    /// Wins a stage as the stage end and the win screen do (stars recorded; the frontier moves on
    /// and the map is told to glide when the stage was the frontier).
    void win(int stageId, int stars) {
        // The frontier has to be compared before setCurentStageId moves it one stage on. For a new
        // player win(1, 2) sets the flag, moves the frontier to 2 and records two stars for stage
        // 1; a later win(1, 3) only records stars.
        if (stageId == progress().getCurentStageId()) {
            map().setNeedMoveHeadFlag(true);
            progress().setCurentStageId();
        }
        progress().clearOneStage(stageId, stars);
    }
    /// The map leaves the root for a stage and comes back.
    void leaveAndComeBack() {
        // An empty layer takes the place of the stage. The map is not built anew: its own layer is
        // put back afterwards, so the buttons, badges and head keep their state and only the map's
        // entry can change them.
        ScreenFlow::replaceScreen(*m_app->mainLayer(), engine::Layer::create());
        frames(1);
        ScreenFlow::replaceScreen(*m_app->mainLayer(), map().layer);
        frames(1);
    }
    void dismissPopups() {
        // Removes the popups directly instead of tapping their buttons, so later checks count only
        // popups opened afterwards.
        for (const auto& p : popups()) p->layer->removeFromParent();
        frames(1);
    }
};

TEST_F(MapButtonsTest, ANewPlayerSeesStageOneOpenWithTheHeadAndTheFlashAndEveryOtherStageLocked) {
    startOnMap();
    ASSERT_EQ(progress().getCurentStageId(), 1);
    const auto one = board().button(1);
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->isEnabled());
    EXPECT_EQ(one->getTitleForState(engine::PushButton::State::Normal), "1");
    for (int id = 2; id <= 160; ++id) {
        const auto b = board().button(id);
        ASSERT_TRUE(b) << id;
        EXPECT_FALSE(b->isEnabled()) << id;
        EXPECT_EQ(b->getTitleForState(engine::PushButton::State::Disabled), "") << id << " shows no number";
        EXPECT_EQ(badgeStars(id), 0) << id;
    }
    EXPECT_EQ(badgeStars(1), 0);
    ASSERT_TRUE(board().headLayer);
    // The parent is checked along with the position, since equal positions mean the same place
    // only within the same parent. The flash is checked the same way below.
    EXPECT_EQ(board().headLayer->getParent(), board().buttonBaseLayer.get());
    EXPECT_EQ(board().headLayer->getPosition(), one->getPosition());
    ASSERT_TRUE(board().flashObj && board().flashObj->layer);
    EXPECT_EQ(board().flashObj->layer->getParent(), board().buttonBaseLayer.get());
    EXPECT_EQ(board().flashObj->layer->getPosition(), one->getPosition());
    // The map opens at the bottom, where stage 1 stands.
    EXPECT_EQ(map().scrollView->getContentOffset().y, 0.f);
}

TEST_F(MapButtonsTest, BossStagesAreRedExceptStageOneAndTheNumbersUseTheStageFont) {
    startOnMap();
    for (int id = 1; id <= 160; ++id) {
        const auto b = board().button(id);
        ASSERT_TRUE(b) << id;
        // The expected colour follows from the game mode of each stage. Stage 1 stays blue
        // whatever its mode is.
        const bool boss = progress().getGameModeByStageId(id) == Constants::FarmBossMode;
        const bool red = boss && id != 1;
        EXPECT_EQ(frameOf(*b, engine::PushButton::State::Normal), red ? "biao_hong.png" : "biao_lan.png") << id;
        EXPECT_EQ(frameOf(*b, engine::PushButton::State::Disabled), red ? "biao_hong_hui.png" : "biao_hui.png") << id;
    }
    // A fixed case beside the loop, which would also pass if no stage at all were a boss stage.
    EXPECT_EQ(frameOf(*board().button(10), engine::PushButton::State::Normal), "biao_hong.png");
    auto title = std::dynamic_pointer_cast<engine::BitmapFontLabel>(
        board().button(1)->getTitleLabelForState(engine::PushButton::State::Normal));
    ASSERT_TRUE(title);
    EXPECT_FLOAT_EQ(title->getScale(), MapScrollLayer::kTitleScale);
    EXPECT_FLOAT_EQ(title->getAnchorPoint().y, 1.11f);
}

TEST_F(MapButtonsTest, ThePlayersProgressOpensTheButtonsUpToTheFrontierWithTheirBadges) {
    startOnMap([](App& app) {
        StageDataPlayer& p = *app.registry().stageDataPlayer;
        // Each call moves the frontier one stage on, so six calls take a new player from stage 1
        // to stage 7. Stars are recorded separately, which is why stages 4 to 6 are open without a
        // badge.
        for (int id = 1; id <= 6; ++id) p.setCurentStageId();
        p.clearOneStage(1, 3);
        p.clearOneStage(2, 1);
        p.clearOneStage(3, 2);
    });
    EXPECT_EQ(progress().getCurentStageId(), 7);
    for (int id = 1; id <= 7; ++id) EXPECT_TRUE(board().button(id)->isEnabled()) << id;
    EXPECT_FALSE(board().button(8)->isEnabled());
    EXPECT_EQ(badgeStars(1), 3);
    EXPECT_EQ(badgeStars(2), 1);
    EXPECT_EQ(badgeStars(3), 2);
    EXPECT_EQ(badgeStars(4), 0) << "open but not won";
    // The head stands on the frontier, not on the last stage that has stars.
    EXPECT_EQ(board().headLayer->getPosition(), board().button(7)->getPosition());
    // One star: only the middle star of the three-star badge.
    auto one = std::dynamic_pointer_cast<ButtonStarLayer>(
        ScreenLayer::ofLayer(*board().buttonBaseLayer->getChildByTag(MapScrollLayer::kStarTagBase + 2)));
    ASSERT_TRUE(one && one->sp_star1 && one->sp_star3);
    // A single star uses the three-star layout too, with its outer two stars hidden.
    EXPECT_EQ(one->layoutName(), "ButtonStar3");
    EXPECT_FALSE(one->sp_star1->isVisible());
    EXPECT_FALSE(one->sp_star3->isVisible());
}

TEST_F(MapButtonsTest, ABadgeIsReplacedOnlyWhenTheStarsRise) {
    startOnMap([](App& app) {
        // Four steps put the frontier on stage 5, so every win of stage 3 below lies behind it:
        // win only records stars and neither sets the glide flag nor moves the frontier.
        for (int i = 0; i < 4; ++i) app.registry().stageDataPlayer->setCurentStageId();
    });
    win(3, 1);
    EXPECT_EQ(badgeStars(3), 1);
    const auto first = board().buttonBaseLayer->getChildByTag(MapScrollLayer::kStarTagBase + 3);
    win(3, 1);
    // Compares the node itself, because a badge rebuilt with the same number of stars would look
    // no different to badgeStars.
    EXPECT_EQ(board().buttonBaseLayer->getChildByTag(MapScrollLayer::kStarTagBase + 3), first) << "the same stars";
    // While the map is off screen too.
    ScreenFlow::replaceScreen(*m_app->mainLayer(), engine::Layer::create());
    // The rise from one star to three is expected at once, without waiting for the map to come
    // back to the root layer.
    win(3, 3);
    EXPECT_EQ(badgeStars(3), 3);
    win(3, 2);
    EXPECT_EQ(badgeStars(3), 3) << "fewer stars leave the badge";
    // Counts every child with the tag, since getChildByTag returns a single node and would not
    // reveal an old badge left beside the new one.
    int badges = 0;
    for (const auto& child : board().buttonBaseLayer->getChildren())
        badges += child->getTag() == MapScrollLayer::kStarTagBase + 3;
    EXPECT_EQ(badges, 1);
}

TEST_F(MapButtonsTest, AStageWithoutAPlaceGetsNoButtonNoBadgeAndNoPosition) {
    startOnMap();
    // A board whose layout marks no place for stage 4.
    class FewPlaces : public MapScrollLayer {
    public:
        using MapScrollLayer::MapScrollLayer;
        // The folder macro has to be a string literal, as it is joined to the file name at compile
        // time.
        std::string layoutName() const override { return PLOVENDA_TEST_DATA "/layouts/map/few_places.json"; }
    };
    // Five steps put the frontier on stage 6, so stages 3, 4 and 5 are all open and the missing
    // button can only be due to the layout.
    for (int i = 0; i < 5; ++i) progress().setCurentStageId();
    auto few = std::make_shared<FewPlaces>(MapScrollLayer::Args{Map::existing()});
    // The layer is built in a call of its own after construction. A virtual call made from the
    // base constructor would not reach the layoutName override above.
    ASSERT_TRUE(few->createLayer());
    EXPECT_TRUE(few->button(3));
    EXPECT_FALSE(few->button(4));
    EXPECT_TRUE(few->button(5));
    // A stage without a place answers with the zero vector, while stage 5 gives the position
    // marked in the layout.
    EXPECT_EQ(few->getCurStageButtonPos(4), engine::Vec2{});
    EXPECT_EQ(few->getCurStageButtonPos(5), (engine::Vec2{320.f, 750.f}));
    progress().clearOneStage(4, 2);
    EXPECT_FALSE(few->buttonBaseLayer->getChildByTag(MapScrollLayer::kStarTagBase + 4));
    // Asks for the badge directly as well, so both recording stars and an explicit refresh are
    // shown to leave stage 4 without one.
    few->reSetOneButtonStar(4);
    EXPECT_FALSE(few->buttonBaseLayer->getChildByTag(MapScrollLayer::kStarTagBase + 4));
    few->layer->cleanup();
}

// --- taps ---------------------------------------------------------------------------------------------

TEST_F(MapButtonsTest, ATapOnAnOpenStageOpensItsPopupOnTheMapAndSendsTheControlsAway) {
    // Taking the login reward beforehand keeps the login popup from covering the map, where it
    // would be in the way of the taps. Other tests here that tap or count popups do the same.
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    tap(buttonPoint(1));
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0]->stageId, 1);
    EXPECT_FALSE(popups()[0]->func) << "the map's own popup has no close callback";
    EXPECT_EQ(popups()[0]->layer->getLocalZOrder(), Map::kDialogDepth);
    EXPECT_EQ(map().mAnimationManager->lastSequenceName(), Map::kGoAway);
    // Modal: a second tap on the button under it opens nothing.
    tap(buttonPoint(1));
    EXPECT_EQ(popups().size(), 1u);
}

TEST_F(MapButtonsTest, ALockedStageTakesNoTap) {
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    // Stage 2 lies just beyond a new player's frontier, so this is the nearest locked button.
    tap(buttonPoint(2));
    EXPECT_TRUE(popups().empty());
}

TEST_F(MapButtonsTest, ATapDuringAScrollOpensNothingAndOneAfterItHasStoppedDoes) {
    startOnMap([](App& app) {
        // Nine steps open stages 1 to 10, the same range the loops below search, so whichever
        // button they pick is not a locked one.
        for (int i = 0; i < 9; ++i) app.registry().stageDataPlayer->setCurentStageId();
        app.registry().taskDataPlayer->getLoginReward();
    });
    frames(60);
    // A fling up the map: the content goes on moving after the finger lifts.
    drag({320.f, 800.f}, {320.f, 300.f}, 4);
    ASSERT_TRUE(map().isDidScroll);
    // The drag has moved the buttons, so the test looks for one whose centre is now between 100
    // and 1000 in height and taps only the first it finds.
    for (int id = 1; id <= 10; ++id) {
        const engine::Vec2 p = buttonPoint(id);
        if (p.y > 100.f && p.y < 1000.f) {
            tap(p);
            break;
        }
    }
    EXPECT_TRUE(popups().empty()) << "the tap caught the moving map";
    // Gives the scroll time to come to rest. The button points are then worked out afresh, because
    // the map has moved on since the first search.
    seconds(3.f);
    ASSERT_FALSE(map().isDidScroll);
    for (int id = 1; id <= 10; ++id) {
        const engine::Vec2 p = buttonPoint(id);
        if (p.y > 100.f && p.y < 1000.f) {
            tap(p);
            ASSERT_EQ(popups().size(), 1u) << "stage " << id;
            EXPECT_EQ(popups()[0]->stageId, id);
            break;
        }
    }
}

TEST_F(MapButtonsTest, WithNoHeartATapOpensTheHeartRefillInsteadOfThePopup) {
    startOnMap([](App& app) {
        // Two steps put the frontier on stage 3, so the button tapped below is open and only the
        // lack of hearts can hold back its popup.
        for (int i = 0; i < 2; ++i) app.registry().stageDataPlayer->setCurentStageId();
        app.registry().playerData->subHearts(5);
        app.registry().taskDataPlayer->getLoginReward();
    });
    tap(buttonPoint(3));
    EXPECT_TRUE(popups().empty());
    // This fixture's dialogs are fakes that record what was asked for, so the refill is checked as
    // a recorded request and not as a layer on the map.
    ASSERT_EQ(dialogs.purchases.size(), 1u);
    EXPECT_EQ(dialogs.purchases[0].PropsType, Constants::PropsNameHearts);
}

// --- the head's glide ------------------------------------------------------------------------------------

TEST_F(MapButtonsTest, WinningTheFrontierGlidesTheHeadToTheNextStageWhichOpensWithItsPopup) {
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    map().runSequence(Map::kGoAway);  // as the tap on stage 1 left it
    // Has to come before the map is put back, since the glide is decided on entry from the flag
    // set here. Progress already stands at stage 2 from this point.
    win(1, 2);
    // Written out rather than calling leaveAndComeBack, which runs a frame after the return. The
    // checks below need the glide at its very start, with the head still exactly on stage 1.
    ScreenFlow::replaceScreen(*m_app->mainLayer(), engine::Layer::create());
    frames(1);
    ScreenFlow::replaceScreen(*m_app->mainLayer(), map().layer);
    EXPECT_NE(map().mAnimationManager->lastSequenceName(), Map::kComeIn) << "no controls come in";
    EXPECT_EQ(badgeStars(1), 2);
    ASSERT_TRUE(board().isHeadMoving());
    const engine::Vec2 from = board().button(1)->getPosition(), to = board().button(2)->getPosition();
    EXPECT_EQ(board().headLayer->getPosition(), from);
    // Progress already names stage 2 as the frontier, but its button stays locked until the head
    // arrives.
    EXPECT_FALSE(board().button(2)->isEnabled());
    // Taps on the buttons during the glide open nothing.
    tap(buttonPoint(1));
    // Stops part of the way through, where the head must have left stage 1 without having reached
    // stage 2.
    seconds(0.2f);
    EXPECT_TRUE(popups().empty());
    const engine::Vec2 half = board().headLayer->getPosition();
    EXPECT_NE(half, from);
    EXPECT_NE(half, to);
    // Together with the 0.2 seconds above this makes at least 0.55 seconds, by which time the
    // glide must have ended, opened the button, moved the flash and raised the popup.
    seconds(0.35f);
    EXPECT_FALSE(board().isHeadMoving());
    EXPECT_EQ(board().headLayer->getPosition(), to);
    EXPECT_TRUE(board().button(2)->isEnabled());
    EXPECT_EQ(board().button(2)->getTitleForState(engine::PushButton::State::Normal), "2");
    EXPECT_EQ(board().flashObj->layer->getPosition(), to);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0]->stageId, 2);
    // The flag serves one entry only. If it stayed set, the next return to the map would be taken
    // for another won frontier stage.
    EXPECT_FALSE(map().needMoveHeadFlag);
    // The next entry moves nothing.
    dismissPopups();
    leaveAndComeBack();
    EXPECT_FALSE(board().isHeadMoving());
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(map().mAnimationManager->lastSequenceName(), Map::kComeIn);
}

TEST_F(MapButtonsTest, WinningAStageBelowTheFrontierMovesNoHead) {
    startOnMap([](App& app) {
        // Three steps put the frontier on stage 4. The win of stage 2 therefore fails the
        // comparison in win, the flag stays unset and the head keeps its place on stage 4.
        for (int i = 0; i < 3; ++i) app.registry().stageDataPlayer->setCurentStageId();
        app.registry().taskDataPlayer->getLoginReward();
    });
    win(2, 3);
    leaveAndComeBack();
    EXPECT_FALSE(board().isHeadMoving());
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(board().headLayer->getPosition(), board().button(4)->getPosition());
}

TEST_F(MapButtonsTest, WinningTheLastStageAtTheFrontierMovesNothingOpensNothingAndClearsTheFlag) {
    startOnMap([](App& app) {
        // Counting from 1 to 159 makes 159 steps, which take the frontier from stage 1 to stage
        // 160.
        for (int i = 1; i < 160; ++i) app.registry().stageDataPlayer->setCurentStageId();
        app.registry().taskDataPlayer->getLoginReward();
    });
    ASSERT_EQ(progress().getCurentStageId(), 160);
    // Stage 160 is the frontier, so win sets the flag and asks for a further step, which has no
    // effect on the last stage.
    win(160, 3);
    EXPECT_EQ(progress().getCurentStageId(), 160) << "the frontier stays on the last stage";
    // Makes sure the flag really was set before the entry; otherwise finding it cleared below
    // would prove nothing.
    ASSERT_TRUE(map().needMoveHeadFlag);
    leaveAndComeBack();
    EXPECT_FALSE(board().isHeadMoving());
    EXPECT_TRUE(popups().empty());
    // The entry has to clear the flag even when there is no next stage to glide to, or it would
    // still be pending on later entries.
    EXPECT_FALSE(map().needMoveHeadFlag);
    EXPECT_EQ(board().headLayer->getPosition(), board().button(160)->getPosition());
    EXPECT_EQ(badgeStars(160), 3);
    EXPECT_EQ(map().mAnimationManager->lastSequenceName(), Map::kComeIn) << "an ordinary entry";
}

}  // namespace
