// Every way out of a stage ends on the map or on the stage-start popup: the win screen's Next, Close
// and Retry, the out-of-moves screen's Give up and Retry, and a stage opened with --stage.
#include "MapTestSupport.h"

#include "FarmGameGiveUpLayer.h"
#include "FruitChessBox.h"
#include "FruitGameGotLayer.h"
#include "OutOfMovesLayer.h"

namespace {

using maptest::MapTest;

// Plays a stage to a chosen end, leaves it by one of its buttons and checks what then stands on
// the root layer. playFromMap goes from the map through the start popup into a running stage,
// settle forces a win or a loss, and screenOnStage finds the end screen, whose click handlers the
// tests call directly. The steps must come in that order, because the end screen is there only
// once settle has run. The map outlives the stage, so what a stage end changed is read from it and
// from the player's progress.
class MapExitsTest : public MapTest {
protected:
    /// The map shown, then a stage started from its popup; the banner has played.
    std::shared_ptr<TestStage> playFromMap(int stageId, int frontier = 1) {
        // The frontier begins at 1 and moves on by one with each call, so frontier 3 takes two
        // calls and the default of 1 takes none.
        startOnMap([frontier](App& app) {
            for (int i = 1; i < frontier; ++i) app.registry().stageDataPlayer->setCurentStageId();
            // With the reward claimed, leaving the title adds no login popup, which would
            // otherwise stay on the root layer and make mapAloneOnRoot false.
            app.registry().taskDataPlayer->getLoginReward();
        });
        board().starStageById(stageId);
        frames(1);
        // at() throws when no popup has opened, so a failed start stops the test here.
        popups().at(0)->onPlayClick();
        frames(1);
        seconds(3.f);
        return G_testStage();
    }
    /// The board's tally meets (or misses) every target, and the stage settles as at a turn's end.
    void settle(TestStage& stage, bool won) {
        FruitChessBox& board = *stage.fruitChessBox;
        // A target of 10, for example, gets a tally of exactly 10 for a win and 0 for a loss.
        for (const ItemTarget& row : board.stageInfoData.level.itemTargets)
            board.cb_HadGetItemTargets[row.type] = ItemTarget{won ? row.amount : 0, row.type};
        // A loss also has its turns used up; a win leaves the remaining count as it was.
        if (!won) board.cb_remainNumberOfTurns = 0;
        board.loadSettlementGotLayer();
        seconds(4.f);  // the finish banner, then the win screen's animation
    }
    // Gives the first match among the stage layer's children, or null when there is none, so
    // callers assert on it before use.
    template <class Screen>
    std::shared_ptr<Screen> screenOnStage(TestStage& stage) {
        auto all = screensOn<Screen>(*stage.layer);
        return all.empty() ? nullptr : all.front();
    }
    // Popups opened on the map are children of its layer and do not count here; a leftover stage
    // or a dialog on the root does.
    bool mapAloneOnRoot() { return rootScreens().size() == 1 && rootScreens()[0] == map().layer.get(); }
};

TEST_F(MapExitsTest, NextAfterWinningTheFrontierShowsTheMapWhereTheHeadGlidesAndTheNextPopupOpens) {
    auto stage = playFromMap(1);
    ASSERT_TRUE(stage);
    settle(*stage, true);
    auto win = screenOnStage<FruitGameGotLayer>(*stage);
    ASSERT_TRUE(win);
    EXPECT_EQ(progress().getCurentStageId(), 2);
    EXPECT_TRUE(map().needMoveHeadFlag) << "the stage end told the map";
    win->onNextStageClick();
    EXPECT_TRUE(mapAloneOnRoot());
    EXPECT_EQ(events(Constants::NEXT_STAGE), 1);
    // No frame has run since the click, so the glide must begin within it; 0.6 s later the head
    // stands on button 2.
    EXPECT_TRUE(board().isHeadMoving());
    seconds(0.6f);
    EXPECT_GT(progress().StageStarInfo(1), 0);
    EXPECT_TRUE(board().buttonBaseLayer->getChildByTag(MapScrollLayer::kStarTagBase + 1)) << "a badge on 1";
    EXPECT_EQ(board().headLayer->getPosition(), board().button(2)->getPosition());
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0]->stageId, 2);
}

TEST_F(MapExitsTest, CloseOnTheWinScreenGoesBackToTheMap) {
    auto stage = playFromMap(2, 3);
    settle(*stage, true);
    auto win = screenOnStage<FruitGameGotLayer>(*stage);
    ASSERT_TRUE(win);
    win->onCloseClick();
    EXPECT_TRUE(mapAloneOnRoot());
    // A glide or popup that started late would show within these frames.
    frames(30);
    EXPECT_FALSE(board().isHeadMoving()) << "stage 2 was below the frontier";
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(map().mAnimationManager->lastSequenceName(), Map::kComeIn);
}

TEST_F(MapExitsTest, RetryOnTheWinScreenOpensThePopupOverItAndItsCloseGoesBackToTheMap) {
    auto stage = playFromMap(2, 3);
    settle(*stage, true);
    auto win = screenOnStage<FruitGameGotLayer>(*stage);
    ASSERT_TRUE(win);
    win->onRetryClick();
    frames(1);
    EXPECT_EQ(win->layer->getChildrenCount(), 0u) << "the win screen is emptied";
    // The popup is a sibling of the emptied win layer, so it is looked up on that layer's parent.
    auto retry = screensOn<MissionStartLayer>(*win->layer->getParent());
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(retry[0]->stageId, 2);
    EXPECT_TRUE(retry[0]->func);
    EXPECT_EQ(events(Constants::RETRY_STAGE), 1);
    retry[0]->onCloseClick(nullptr, engine::ControlEvent::TouchUpInside);
    frames(1);
    EXPECT_TRUE(mapAloneOnRoot());
}

TEST_F(MapExitsTest, RetryThenPlayStartsTheStageAgainWithoutTheMap) {
    auto stage = playFromMap(22, 23);
    // The first start has taken one heart of five; the retry takes another, which leaves the 3
    // checked below.
    EXPECT_EQ(player().getHearts().hearts, 4);
    settle(*stage, false);
    auto lose = screenOnStage<FarmGameGiveUpLayer>(*stage);
    ASSERT_TRUE(lose);
    lose->onRetryClick();
    frames(1);
    auto retry = screensOn<MissionStartLayer>(*stage->layer);
    ASSERT_EQ(retry.size(), 1u);
    retry[0]->onPlayClick();
    frames(1);
    ASSERT_TRUE(G_testStage());
    // The old stage is still held by this test, so the new one cannot have been given the same
    // address.
    EXPECT_NE(G_testStage(), stage);
    EXPECT_EQ(G_testStage()->stageId, 22);
    EXPECT_EQ(player().getHearts().hearts, 3) << "a retried stage above 20 takes its heart again";
    EXPECT_EQ(rootScreens().size(), 1u);
    EXPECT_EQ(rootScreens()[0], G_testStage()->layer.get());
}

TEST_F(MapExitsTest, GiveUpGoesBackToTheMapAlone) {
    auto stage = playFromMap(1);
    settle(*stage, false);
    auto lose = screenOnStage<FarmGameGiveUpLayer>(*stage);
    ASSERT_TRUE(lose);
    lose->onGiveUpClick();
    EXPECT_TRUE(mapAloneOnRoot());
    EXPECT_EQ(events(Constants::GIVEUP_STAGE), 1);
    EXPECT_EQ(progress().getCurentStageId(), 1);
    EXPECT_FALSE(board().isHeadMoving());
}

TEST_F(MapExitsTest, RetryWithNoHeartOpensTheRefillThroughTheMapsDialogs) {
    auto stage = playFromMap(1);
    // The hearts go only after the stage has started, so the retry is the first step to meet the
    // empty stock.
    player().subHearts(5);
    settle(*stage, false);
    auto lose = screenOnStage<FarmGameGiveUpLayer>(*stage);
    ASSERT_TRUE(lose);
    lose->onRetryClick();
    ASSERT_EQ(dialogs.purchases.size(), 1u);
    EXPECT_EQ(dialogs.purchases[0].PropsType, Constants::PropsNameHearts);
    EXPECT_EQ(dialogs.layers.back()->getParent(), m_app->mainLayer().get());
}

TEST_F(MapExitsTest, AContinueRefreshesTheMapsDiamonds) {
    auto stage = playFromMap(1);
    settle(*stage, false);
    auto lose = screenOnStage<FarmGameGiveUpLayer>(*stage);
    ASSERT_TRUE(lose);
    lose->OnContinueClick();
    EXPECT_EQ(player().getGolds(), 41);
    EXPECT_EQ(text(map().lb_diamon), "41");
}

TEST_F(MapExitsTest, AStageOpenedFromTheCommandLineLeavesToTheMap) {
    // start() stays on the title, so the stage opens without the map ever having been on the root
    // layer.
    start();
    startStageFromTitle(5, 0);
    frames(1);
    ASSERT_TRUE(G_testStage());
    EXPECT_EQ(G_testStage()->stageId, 5);
    EXPECT_EQ(m_app->registry().Map.get(), &map()) << "the title counts as left";
    ASSERT_EQ(rootScreens().size(), 1u);
    EXPECT_EQ(rootScreens()[0], G_testStage()->layer.get());
    seconds(3.f);
    settle(*G_testStage(), false);
    auto lose = screenOnStage<FarmGameGiveUpLayer>(*G_testStage());
    ASSERT_TRUE(lose);
    lose->onGiveUpClick();
    EXPECT_TRUE(mapAloneOnRoot());
}

}  // namespace
