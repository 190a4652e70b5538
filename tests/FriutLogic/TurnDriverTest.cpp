// The turn on a stepped clock: the charge of a move, the swap back, the praise and stage-end test
// once per turn, a removal after which nothing falls, the bomb swap, leaving a stage mid-turn, and
// the drag rule.
#include <gtest/gtest.h>

#include "TurnTestSupport.h"

using turntest::TurnRig;

namespace {

// Row 2 holds "1 1 2 1": swapping cells 11 and 12 lines up three apples (9, 10, 11).
const std::vector<std::string> kLineAfterSwap = {
    "3 4 5 6 3 4 5 6",  //
    "1 1 2 1 5 6 3 4",  //
    "5 6 3 4 1 2 3 4",  //
    "3 4 5 6 3 4 5 6",  //
    "5 6 3 4 5 6 3 4",  //
    "3 4 5 6 3 4 5 6",  //
    "5 6 3 4 5 6 3 4",  //
    "3 4 5 6 3 4 5 6",  //
};

TEST(TurnDriver, AMatchingSwapChargesOneMoveAndEndsTheTurnOnce) {
    TurnRig rig(kLineAfterSwap, {{30, 1}}, 20);
    rig.swap(12, 11);
    EXPECT_TRUE(rig.board->getLockScreen());
    ASSERT_TRUE(rig.runUntilIdle());

    EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 19);
    EXPECT_EQ(rig.stage_.turns, std::vector<int>{19});
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[1].amount, 3);
    // The selection is spent with the charge; the props were off for the turn and on after it.
    EXPECT_EQ(rig.board->cb_currentSelectitemIndex, -1);
    ASSERT_FALSE(rig.stage_.props.empty());
    EXPECT_FALSE(rig.stage_.props.front());
    EXPECT_TRUE(rig.stage_.props.back());
    EXPECT_FALSE(rig.board->getLockScreen());
    EXPECT_EQ(rig.stage_.losses + rig.stage_.finishTips, 0);
}

TEST(TurnDriver, ASwapWithoutALineGoesBackAndCostsNothing) {
    TurnRig rig(kLineAfterSwap);
    const int a = rig.value(1), b = rig.value(2);
    rig.swap(1, 2);
    ASSERT_TRUE(rig.runUntilIdle());
    EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 20);
    EXPECT_TRUE(rig.stage_.turns.empty());
    EXPECT_EQ(rig.value(1), a);
    EXPECT_EQ(rig.value(2), b);
    EXPECT_TRUE(rig.stage_.props.back());
    // The selection stays for the next drag.
    EXPECT_EQ(rig.board->cb_currentSelectitemIndex, 1);
}

TEST(TurnDriver, ASwapBackRestoresExactValuesOnAnyGround) {
    // A plain fruit that a lawn once cleaned still remembers its dirty value; the swap back must not
    // soil it again, and a dirty fruit on dirt stays dirty.
    TurnRig rig({
        "3 4 5 6 3 4 5 6",  //
        "1 d12 5 3 5 6 3 4",  //
        "5 6 3 4 1 2 3 4",  //
        "3 4 5 6 3 4 5 6",  //
        "5 6 3 4 5 6 3 4",  //
        "3 4 5 6 3 4 5 6",  //
        "5 6 3 4 5 6 3 4",  //
        "3 4 5 6 3 4 5 6",  //
    });
    rig.board->cb_cgArray[9].item->setOnlyValue(7);
    rig.board->cb_cgArray[9].item->setOnlyValue(1);  // value 1, previous value 7
    rig.board->cb_cgArray[9].item->cg_prevalue = 7;
    rig.swap(9, 10);
    ASSERT_TRUE(rig.runUntilIdle());
    EXPECT_EQ(rig.value(9), 1);
    EXPECT_EQ(rig.value(10), 12);
    EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 20);
}

TEST(TurnDriver, ARemovalAfterWhichNothingFallsStillEndsTheTurn) {
    // Blocks over row 2: the three apples removed there leave cells nothing can refill.
    TurnRig rig({
        "# # # # # # # #",  //
        "1 1 2 1 5 6 3 4",  //
        "5 6 3 4 1 2 3 4",  //
        "3 4 5 6 3 4 5 6",  //
        "5 6 3 4 5 6 3 4",  //
        "3 4 5 6 3 4 5 6",  //
        "5 6 3 4 5 6 3 4",  //
        "3 4 5 6 3 4 5 6",  //
    },
                {{3, 1}}, 1);
    rig.swap(12, 11);
    rig.director.stepSeconds(5);
    // The last move met the targets: the turn end ran its stage-end test and settled the stage.
    EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 0);
    EXPECT_EQ(rig.stage_.finishTips, 1);
    EXPECT_TRUE(rig.board->isSettled());
}

TEST(TurnDriver, TheLastMoveWithoutTheTargetsSettlesALossOnce) {
    TurnRig rig(kLineAfterSwap, {{30, 1}}, 1);
    rig.swap(12, 11);
    rig.director.stepSeconds(10);
    EXPECT_EQ(rig.stage_.losses, 1);
    EXPECT_EQ(rig.stage_.finishTips, 0);
    rig.board->loadSettlementGotLayer();
    EXPECT_EQ(rig.stage_.losses, 1) << "a stage settles once";
    rig.board->revivalGameStage();
    EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 5);
    EXPECT_EQ(rig.board->getRevivalCount(), 1);
}

TEST(TurnDriver, TargetsMetWithMovesLeftStartHeroModeAndWaitForTheBanner) {
    TurnRig rig(kLineAfterSwap, {{3, 1}}, 10);
    rig.swap(12, 11);
    rig.director.stepSeconds(5);
    EXPECT_EQ(rig.stage_.heroStarts, 1);
    EXPECT_TRUE(rig.board->cb_isEnterHeroMode);
    EXPECT_TRUE(rig.board->getLockScreen()) << "the turn waits for the banner";
    ASSERT_TRUE(rig.stage_.heroFunc);
    rig.stage_.heroFunc();
    ASSERT_TRUE(rig.runUntilIdle()) << "lock " << rig.board->getLockScreen() << " idle " << rig.board->isIdle()
                                    << " timers " << rig.director.scheduler().timerCount() << " mode "
                                    << rig.board->getChessModeStatus();
    EXPECT_EQ(rig.stage_.finishTips + rig.stage_.losses, 0);
}

TEST(TurnDriver, PraiseShowsOncePerTurnByTheCollectedUnits) {
    struct Case {
        int units;
        const char* praise;
    };
    for (const Case& c : {Case{10, ""}, Case{11, "Good"}, Case{15, "Good"}, Case{16, "Excellent"},
                          Case{25, "Prefect"}, Case{26, "Amazing"}}) {
        TurnRig rig(kLineAfterSwap);
        rig.board->AddFontEffectAnimation(c.units);
        if (*c.praise)
            EXPECT_EQ(rig.animation->praise, std::vector<std::string>{c.praise}) << c.units;
        else
            EXPECT_TRUE(rig.animation->praise.empty()) << c.units;
    }
}

TEST(TurnDriver, TheTallyCountsTargetTypesOnly) {
    TurnRig rig(kLineAfterSwap, {{10, 1}, {0, 2}, {5, 704}});
    rig.board->SetEveryRoundFinish(false);
    rig.board->itemTargetsStatistics(1, 3);
    rig.board->itemTargetsStatistics(7, 2);    // dirty apples are no target type
    rig.board->itemTargetsStatistics(2, 4);    // amount 0: no target
    rig.board->itemTargetsStatistics(704, 1);  // a hatched chicken
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[1].amount, 3);
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[2].amount, 0);
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[704].amount, 1);
    EXPECT_EQ(rig.board->cb_turnOnceGainCount, 4);
}

TEST(TurnDriver, LeavingTheStageMidCascadeStopsEveryPendingStep) {
    auto rig = std::make_unique<TurnRig>(kLineAfterSwap);
    rig->swap(12, 11);
    rig->director.stepSeconds(0.5);
    EXPECT_TRUE(rig->board->getLockScreen());
    std::weak_ptr<FruitChessBox> weak = rig->board;
    rig->scene->removeAllChildren();
    rig->board.reset();
    EXPECT_TRUE(weak.expired());
    const auto turnsBefore = rig->stage_.turns.size();
    const auto propsBefore = rig->stage_.props.size();
    rig->director.stepSeconds(5);
    EXPECT_EQ(rig->stage_.turns.size(), turnsBefore);
    EXPECT_EQ(rig->stage_.props.size(), propsBefore);
}

TEST(TurnDriver, ABombSwapCostsNoMoveAndShowsRealPictures) {
    TurnRig rig(kLineAfterSwap);
    rig.board->cb_cgArray[20].item->setColorfulValue(Constants::colorfulFruit);
    rig.swap(20, 21);
    ASSERT_TRUE(rig.runUntilIdle());
    EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 20);
    EXPECT_EQ(rig.animation->ways.front(), Constants::BombBrokenEliminate);
    for (int cell = 1; cell <= 64; ++cell) {
        const CustomGoodsSprite& piece = *rig.board->cb_cgArray[cell].item;
        auto* sprite = dynamic_cast<BoardPieceSprite*>(piece.cg_Sprite.get());
        if (!sprite || !sprite->isVisible()) continue;
        EXPECT_TRUE(sprite->node()->isFrameDisplayed(BoardCode::frameName(piece.getValue())))
            << "cell " << cell << " shows " << sprite->node()->getSpriteFrame()->name;
    }
}

TEST(TurnDriver, TheDragPicksTheOrthogonalNeighbourInItsDirection) {
    struct Case {
        int from;
        float dx, dy;
        int target;  // -1: no swap
    };
    for (const Case& c : {Case{20, 50, 50, 12}, Case{20, 50, 10, 21}, Case{20, -50, -10, 19}, Case{20, 5, -50, 28},
                          Case{4, 0, 40, -1}, Case{60, 0, -40, -1}, Case{16, 40, 0, -1}, Case{9, -40, 0, -1}}) {
        TurnRig rig(kLineAfterSwap);
        const GoodsPosition a = rig.board->getXYWithIndex(c.from);
        ASSERT_TRUE(rig.board->onTouchBegan(std::ceil(a.x), std::ceil(a.y)));
        rig.board->onTouchMoved(std::ceil(a.x + c.dx), std::ceil(a.y + c.dy));
        if (c.target == -1) {
            EXPECT_FALSE(rig.board->getLockScreen()) << "from " << c.from;
        } else {
            EXPECT_TRUE(rig.board->getLockScreen()) << "from " << c.from;
            EXPECT_EQ(rig.board->destItemIndex, c.target) << "from " << c.from;
        }
    }
}

TEST(TurnDriver, AnIcedFruitIsSelectedAndReportedButNeverSwapped) {
    std::vector<std::string> rows = kLineAfterSwap;
    rows[2] = "i5 6 3 4 1 2 3 4";
    TurnRig rig(rows);
    const GoodsPosition a = rig.board->getXYWithIndex(17);
    EXPECT_FALSE(rig.board->onTouchBegan(std::ceil(a.x), std::ceil(a.y)));
    EXPECT_EQ(rig.stage_.focus.back(), 17);
    EXPECT_EQ(rig.animation->markers.back(), "focusTipsAnim");
}

}  // namespace
