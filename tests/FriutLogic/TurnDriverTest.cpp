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

// The target of 30 apples is far beyond what one swap yields, so the stage cannot settle and the
// turn has to hand the board back. The rig's fixed random seed decides the refills, so the exact
// count of 3 holds for this board and seed; changing the layout or the order of random draws may
// bring cascades with more apples.
TEST(TurnDriver, AMatchingSwapChargesOneMoveAndEndsTheTurnOnce) {
    TurnRig rig(kLineAfterSwap, {{30, 1}}, 20);
    rig.swap(12, 11);
    // No clock step has run since the drag, so the lock must be set inside the touch handler
    // itself and not by a later timer.
    EXPECT_TRUE(rig.board->getLockScreen());
    ASSERT_TRUE(rig.runUntilIdle());

    EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 19);
    // The recorder holds one entry per call, so comparing the whole vector also proves that the
    // scene was told only once: 20 - 1 = 19, and nothing after it.
    EXPECT_EQ(rig.stage_.turns, std::vector<int>{19});
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[1].amount, 3);
    // The selection is spent with the charge; the props were off for the turn and on after it.
    EXPECT_EQ(rig.board->cb_currentSelectitemIndex, -1);
    // The vector must be known to be non-empty before front() and back() are read, hence the
    // ASSERT here where the other checks use EXPECT.
    ASSERT_FALSE(rig.stage_.props.empty());
    EXPECT_FALSE(rig.stage_.props.front());
    EXPECT_TRUE(rig.stage_.props.back());
    EXPECT_FALSE(rig.board->getLockScreen());
    // Neither way of settling may fire: with 3 of 30 apples and 19 moves left the stage is still
    // open.
    EXPECT_EQ(rig.stage_.losses + rig.stage_.finishTips, 0);
}

// Cells 1 and 2 hold 3 and 4, and exchanging them lines up nothing, so the board has to undo the
// swap by itself. The empty turns list shows that no charge was made and then refunded.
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

TEST(TurnDriver, ASwapBackTakesTheSelectedLookOffThePieceThatCameBack) {
    TurnRig rig(kLineAfterSwap);
    // Tells whether the piece now recorded at a cell displays the frame of the given value. A
    // missing sprite, or one that is no BoardPieceSprite, counts as not showing it. The selected
    // look of a fruit is the frame 24 above its value, so the 3 at cell 1 is drawn as 27 while it
    // is dragged.
    const auto shows = [&](int cell, int frameValue) {
        auto* sprite = dynamic_cast<BoardPieceSprite*>(rig.board->cb_cgArray[cell].item->cg_Sprite.get());
        return sprite && sprite->node()->isFrameDisplayed(BoardCode::frameName(frameValue));
    };
    const int a = rig.value(1);
    rig.swap(1, 2);
    // The clock has not been stepped yet, so this also shows that the records are exchanged at the
    // start of the swap: the dragged fruit is already found under cell 2.
    EXPECT_TRUE(shows(2, a + 24)) << "the dragged fruit looks selected on its way";
    ASSERT_TRUE(rig.runUntilIdle());
    EXPECT_TRUE(shows(1, a)) << "back in its cell it shows its own picture";
    EXPECT_EQ(rig.board->cb_preCurrentSelectitemIndex, -1);
    // A touch that only selects keeps the selected look.
    const GoodsPosition at = rig.board->getXYWithIndex(3);
    // Cell 3 is only touched and no move follows, so no swap can clear its look. Three seconds
    // later it must still show 5 + 24 = 29, while cell 1 stays plain.
    ASSERT_TRUE(rig.board->onTouchBegan(std::ceil(at.x), std::ceil(at.y)));
    rig.director.stepSeconds(3);
    EXPECT_TRUE(shows(3, rig.value(3) + 24));
    EXPECT_TRUE(shows(1, a));
}

// Cell 9 holds a plain 1 on normal ground and cell 10 a dirty 12 on dirt. A dirty value is the
// plain one plus 6, so 7 is the dirty form of 1 and 12 that of 6. Undoing the swap from the
// remembered previous value would turn cell 9 into 7.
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
    // Written directly, so that the previous value is 7 whatever the two calls above leave in it.
    rig.board->cb_cgArray[9].item->cg_prevalue = 7;
    rig.swap(9, 10);
    ASSERT_TRUE(rig.runUntilIdle());
    EXPECT_EQ(rig.value(9), 1);
    EXPECT_EQ(rig.value(10), 12);
    EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 20);
}

// With blocks along the whole top row there is no spawning cell, so the usual path, in which the
// end of a fall leads to the turn end, has nothing to run on. The turn end must be reached without
// a fall.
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
    // The three apples reach the target of exactly 3 on the same move that brings the counter to
    // 0, so the targets must win over the empty move counter: a finish and not a loss.
    EXPECT_EQ(rig.stage_.finishTips, 1);
    EXPECT_TRUE(rig.board->isSettled());
}

// Three apples of 30 on the only move give a loss. The test then settles a second time by hand,
// which must not be recorded again, and continues the stage: the revival adds 5 moves to the 0
// that are left and counts itself.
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

// The three apples meet the target with 9 moves left. The board hands the scene a callback and
// stays locked until that callback is called; FakeStage only stores it, so the test decides when
// the banner ends.
TEST(TurnDriver, TargetsMetWithMovesLeftStartHeroModeAndWaitForTheBanner) {
    TurnRig rig(kLineAfterSwap, {{3, 1}}, 10);
    rig.swap(12, 11);
    rig.director.stepSeconds(5);
    EXPECT_EQ(rig.stage_.heroStarts, 1);
    EXPECT_TRUE(rig.board->cb_isEnterHeroMode);
    EXPECT_TRUE(rig.board->getLockScreen()) << "the turn waits for the banner";
    // Calling an empty std::function throws, so the test stops here if no callback came.
    ASSERT_TRUE(rig.stage_.heroFunc);
    rig.stage_.heroFunc();
    ASSERT_TRUE(rig.runUntilIdle()) << "lock " << rig.board->getLockScreen() << " idle " << rig.board->isIdle()
                                    << " timers " << rig.director.scheduler().timerCount() << " mode "
                                    << rig.board->getChessModeStatus();
    // Hero mode alone settles nothing: the board is idle again with neither a finish nor a loss
    // recorded.
    EXPECT_EQ(rig.stage_.finishTips + rig.stage_.losses, 0);
}

TEST(TurnDriver, PraiseShowsOncePerTurnByTheCollectedUnits) {
    struct Case {
        int units;
        const char* praise;
    };
    // The neighbouring pairs 10/11, 15/16 and 25/26 pin limits on both sides: 10 units earn
    // nothing and 11 the first praise, 15 is still "Good" and 16 is not, 25 is still below
    // "Amazing".
    for (const Case& c : {Case{10, ""}, Case{11, "Good"}, Case{15, "Good"}, Case{16, "Excellent"},
                          Case{25, "Prefect"}, Case{26, "Amazing"}}) {
        // A new rig for each case keeps the praise of one case out of the recorder, and the
        // once-per-turn state of the board, from the next.
        TurnRig rig(kLineAfterSwap);
        rig.board->AddFontEffectAnimation(c.units);
        // An empty string marks the case without praise, where the recorder must stay empty.
        if (*c.praise)
            EXPECT_EQ(rig.animation->praise, std::vector<std::string>{c.praise}) << c.units;
        else
            EXPECT_TRUE(rig.animation->praise.empty()) << c.units;
    }
}

TEST(TurnDriver, TheTallyCountsTargetTypesOnly) {
    // An ItemTarget is written as amount first and type second: ten apples, zero of type 2 and
    // five of type 704.
    TurnRig rig(kLineAfterSwap, {{10, 1}, {0, 2}, {5, 704}});
    rig.board->SetEveryRoundFinish(false);
    rig.board->itemTargetsStatistics(1, 3);
    rig.board->itemTargetsStatistics(7, 2);    // dirty apples are no target type
    rig.board->itemTargetsStatistics(2, 4);    // amount 0: no target
    rig.board->itemTargetsStatistics(704, 1);  // a hatched chicken
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[1].amount, 3);
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[2].amount, 0);
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[704].amount, 1);
    // The sum for the turn takes the same filter as the tallies: 3 apples and 1 chicken make 4,
    // while the 2 dirty apples and the 4 units of type 2 are left out.
    EXPECT_EQ(rig.board->cb_turnOnceGainCount, 4);
}

TEST(TurnDriver, LeavingTheStageMidCascadeStopsEveryPendingStep) {
    auto rig = std::make_unique<TurnRig>(kLineAfterSwap);
    rig->swap(12, 11);
    // Half a second is enough to start the turn but not to end it; the lock checked next proves
    // that steps are still pending when the board goes away.
    rig->director.stepSeconds(0.5);
    EXPECT_TRUE(rig->board->getLockScreen());
    std::weak_ptr<FruitChessBox> weak = rig->board;
    // The scene holds the board's layer and the rig holds the board, so both have to let go. If
    // the weak pointer is still alive after that, something else, such as a pending timer, owns
    // the board.
    rig->scene->removeAllChildren();
    rig->board.reset();
    EXPECT_TRUE(weak.expired());
    const auto turnsBefore = rig->stage_.turns.size();
    const auto propsBefore = rig->stage_.props.size();
    // The director and the recording stage outlive the board, so a step that was left scheduled
    // would still run here and show up as a new entry in one of the two lists.
    rig->director.stepSeconds(5);
    EXPECT_EQ(rig->stage_.turns.size(), turnsBefore);
    EXPECT_EQ(rig->stage_.props.size(), propsBefore);
}

TEST(TurnDriver, ABombSwapCostsNoMoveAndShowsRealPictures) {
    TurnRig rig(kLineAfterSwap);
    // Cell 20 is turned into the bomb after the board is built, and its neighbour 21 is an
    // ordinary fruit, so the swap needs no line of three to set off the blast.
    rig.board->cb_cgArray[20].item->setColorfulValue(Constants::colorfulFruit);
    rig.swap(20, 21);
    ASSERT_TRUE(rig.runUntilIdle());
    EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 20);
    EXPECT_EQ(rig.animation->ways.front(), Constants::BombBrokenEliminate);
    // Cells are numbered 1 to 64, row by row from the top left. After the blast and the refills
    // each visible piece must display the frame of its own value, so a leftover selected or blast
    // picture fails here. Cells without a visible sprite have no picture to compare.
    for (int cell = 1; cell <= 64; ++cell) {
        const CustomGoodsSprite& piece = *rig.board->cb_cgArray[cell].item;
        auto* sprite = dynamic_cast<BoardPieceSprite*>(piece.cg_Sprite.get());
        if (!sprite || !sprite->isVisible()) continue;
        EXPECT_TRUE(sprite->node()->isFrameDisplayed(BoardCode::frameName(piece.getValue())))
            << "cell " << cell << " shows " << sprite->node()->getSpriteFrame()->name;
    }
}

TEST(TurnDriver, AFruitSwappedWithABombTakesItsNewGroundsLandEffect) {
    // On the bottom row the apple at 61 is dragged onto the bomb at 60 (nothing falls into 60
    // after the blast). Apples are the target and no refill draws one, so every apple unit
    // collected comes from the swapped one.
    struct Case {
        const char* name;
        const char* bombCell;  // cell 60's token: its ground
        int apple;             // the value at 61
        int count;
        int valueAfter;        // the swapped piece at 60 once the turn is over; 0: blasted
        int countAfter;
        int preLandAfter;
        int applesCollected;
        const char* sequence;  // the land effect's fruit animation at 60, "" for none
    };
    const Case cases[] = {
        // Soiled: a dirty fruit has count 1, and it stays beside the blast.
        {"onto dirt", "d4", 1, 3, 7, 1, Constants::TERRAIN_DIRT, 0, "dirty"},
        // The lawn's +2, then the blast's +2 for a target fruit.
        {"onto lawn", "l4", 1, 1, 0, 0, 0, 5, ""},
        // Cleaned with the lawn's +2 at the end of its animation, which the blast waits for.
        {"dirty onto lawn", "l4", 7, 1, 0, 0, 0, 5, "clear"},
    };
    // The spawn list holds only 3 to 6 and the rows below hold no other 1 or 7, so the tally of
    // type 1 can come from cell 61 alone.
    std::vector<SpawnableItem> noApples;
    for (int t = 3; t <= 6; ++t)
        noApples.push_back(SpawnableItem{t, 1, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bottom = "5 6 3 " + std::string(c.bombCell) + " " + std::to_string(c.apple) + " 6 3 4";
        TurnRig rig({"3 4 5 6 3 4 5 6", "5 6 3 4 5 6 3 4", "3 4 5 6 3 4 5 6", "5 6 3 4 5 6 3 4", "3 4 5 6 3 4 5 6",
                     "5 6 3 4 5 6 3 4", "3 4 5 6 3 4 5 6", bottom},
                    {{30, 1}}, 20, noApples);
        // The token's letter gives the ground of cell 60; its digit 4 is overwritten here by the
        // bomb. The drag then carries the fruit from 61 to 60 and the bomb the other way.
        rig.board->cb_cgArray[60].item->setColorfulValue(Constants::colorfulFruit);
        // In the dirt case the count starts at 3 so that the drop to 1 can be seen. The lawn cases
        // start at 1 and reach 1 + 2 + 2 = 5.
        rig.board->cb_cgArray[61].item->setGoodsCount(c.count);
        rig.swap(61, 60);
        ASSERT_TRUE(rig.runUntilIdle());

        EXPECT_EQ(rig.board->cb_remainNumberOfTurns, 20);
        bool played = false;
        // The falls after the blast play land effects too, so the list is searched for the one at
        // cell 60 instead of being compared as a whole.
        for (const auto& land : rig.animation->lands)
            if (land.cell == 60 && land.sequence == c.sequence) played = true;
        if (*c.sequence) {
            EXPECT_TRUE(played) << "the land effect's animation at 60";
        }
        EXPECT_EQ(rig.board->cb_HadGetItemTargets[1].amount, c.applesCollected);
        if (c.valueAfter) {
            const CustomGoodsSprite& piece = *rig.board->cb_cgArray[60].item;
            EXPECT_EQ(piece.getValue(), c.valueAfter);
            EXPECT_EQ(piece.getGoodsCount(), c.countAfter);
            EXPECT_EQ(piece.getPreCustomForLand(), c.preLandAfter);
            EXPECT_TRUE(piece.getCustomGoodsVisible());
        }
    }
}

TEST(TurnDriver, TheDragPicksTheOrthogonalNeighbourInItsDirection) {
    struct Case {
        int from;
        float dx, dy;
        int target;  // -1: no swap
    };
    // A larger y is further up the board, so (5, -50) from 20 goes down to 28. The longer axis
    // decides, and the tie (50, 50) goes to the vertical one, giving 12. The last four cases drag
    // off each edge: cell numbers run on from row to row, so 16 + 1 = 17 and 9 - 1 = 8 are real
    // cells, but they are no neighbours and must not be swapped.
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
            // The destination is compared only when a swap started; without one the open lock is
            // the whole answer.
            EXPECT_EQ(rig.board->destItemIndex, c.target) << "from " << c.from;
        }
    }
}

TEST(TurnDriver, AnIcedFruitIsSelectedAndReportedButNeverSwapped) {
    std::vector<std::string> rows = kLineAfterSwap;
    // Index 2 is the third row, so the ice lies on its first cell, 17. The touch is refused, yet
    // the scene still gets the focus and the marker is still shown.
    rows[2] = "i5 6 3 4 1 2 3 4";
    TurnRig rig(rows);
    const GoodsPosition a = rig.board->getXYWithIndex(17);
    EXPECT_FALSE(rig.board->onTouchBegan(std::ceil(a.x), std::ceil(a.y)));
    EXPECT_EQ(rig.stage_.focus.back(), 17);
    EXPECT_EQ(rig.animation->markers.back(), "focusTipsAnim");
}

}  // namespace

namespace {

// The three ways a piece can arrive on a cell. Each has its own landing method on the board, with
// its own delays and animations for the same change of ground.
enum class Op { Swap, Fall, Shuffle };

// One landing: the state set up on a cell before the call, then the answer, the animation request
// and the record expected straight after it.
struct LandCase {
    const char* name;
    Op op;
    int ground;      // the cell's ground
    int preLand;     // the ground the piece stood on before
    int value;       // the piece's value (after a swap's conversion)
    int preValue;    // its value before the swap (swaps read it)
    int count;
    float delay;     // what the operation answers
    const char* sequence;  // the fruit animation asked for, "" for none
    // What the animation layer is told about the change of ground. It is compared only when a
    // sequence is expected, since without one nothing may be asked for at all.
    std::optional<LanderChange> change;
    int preLandAfter;
    int valueAfter;  // the record right after the call: the board writes the whole landing at once
    int countAfter;
};

constexpr int N = Constants::TERRAIN_NORMAL, D = Constants::TERRAIN_DIRT, L = Constants::TERRAIN_LAWN;

LanderChange lc(bool refresh, bool island, int mode, bool addTwo = false) { return {refresh, island, mode, addTwo}; }

// A target fruit entering the lawn gains 2 (1 to 3), staying there gains nothing more, and leaving
// it gives the 2 back (5 to 3, 3 to 1). Type 2 and the egg 702 gain nothing. Swap rows start from
// the value already converted, so soiling an apple is 7 with previous value 1; fall and shuffle
// rows start from 1 and end at 7. The remembered ground also differs: a dirty fruit reaching
// normal ground keeps dirt after a swap but takes normal after a fall.
const LandCase kLandCases[] = {
    {"swap: plain onto dirt", Op::Swap, D, N, 7, 1, 1, 0.23f, "dirty", lc(false, true, Constants::NormalToDirt), D, 7, 1},
    {"swap: dirty onto dirt", Op::Swap, D, N, 7, 7, 1, 0, "", {}, D, 7, 1},
    {"swap: plain leaves the lawn, count 3", Op::Swap, N, L, 1, 1, 3, 0, "", {}, N, 1, 1},
    {"swap: plain leaves the lawn, count 5", Op::Swap, N, L, 1, 1, 5, 0, "", {}, N, 1, 3},
    {"swap: dirty onto normal", Op::Swap, N, D, 7, 7, 1, 0, "", {}, D, 7, 1},
    {"swap: target onto lawn", Op::Swap, L, N, 1, 1, 1, 0, "", {}, L, 1, 3},
    {"swap: target within the lawn", Op::Swap, L, L, 1, 1, 3, 0, "", {}, L, 1, 3},
    {"swap: no target onto lawn", Op::Swap, L, N, 2, 2, 1, 0, "", {}, L, 2, 1},
    {"swap: dirty target onto lawn", Op::Swap, L, N, 1, 7, 1, 0.2f, "clear", lc(false, true, Constants::DirtToLawn, true), L, 1, 3},
    {"swap: egg onto lawn", Op::Swap, L, N, 702, 702, 1, 0, "", {}, L, 702, 1},
    {"fall: plain onto dirt", Op::Fall, D, N, 1, 1, 2, 0.57f, "xialuo", lc(false, true, Constants::NormalToDirt), D, 7, 1},
    {"fall: dirty onto dirt", Op::Fall, D, D, 7, 7, 1, 0.3f, "xialuo_copy", lc(false, false, Constants::NonLandChange), D, 7, 1},
    {"fall: plain leaves the lawn", Op::Fall, N, L, 1, 1, 3, 0.3f, "xialuo", lc(false, false, Constants::NonLandChange), N, 1, 1},
    {"fall: dirty onto normal", Op::Fall, N, D, 7, 7, 1, 0.3f, "xialuo_copy", lc(false, false, Constants::NonLandChange), N, 7, 1},
    {"fall: egg onto normal", Op::Fall, N, D, 702, 702, 1, 0, "", {}, D, 702, 1},
    {"fall: target onto lawn", Op::Fall, L, N, 1, 1, 1, 0.3f, "xialuo", lc(false, true, Constants::NormalToLawn, true), L, 1, 3},
    {"fall: target within the lawn", Op::Fall, L, L, 1, 1, 3, 0.3f, "xialuo", lc(false, true, Constants::NormalToLawn, false), L, 1, 3},
    {"fall: dirty of a target kind onto lawn", Op::Fall, L, D, 7, 7, 1, 0.57f, "xialuo_copy", lc(false, true, Constants::DirtToLawn, true), L, 1, 3},
    {"fall: bomb onto lawn", Op::Fall, L, N, 999, 999, 1, 0, "", {}, L, 999, 1},
    {"shuffle: plain onto dirt", Op::Shuffle, D, N, 1, 1, 1, 0.23f, "dirty", lc(true, true, Constants::NormalToDirt), D, 7, 1},
    {"shuffle: dirty target kind onto lawn", Op::Shuffle, L, N, 7, 7, 1, 0.2f, "clear", lc(true, true, Constants::DirtToLawn, true), L, 1, 3},
    {"shuffle: target onto lawn", Op::Shuffle, L, N, 1, 1, 1, 0, "", {}, L, 1, 3},
    {"shuffle: bomb on dirt", Op::Shuffle, D, N, 999, 999, 1, 0, "", {}, N, 999, 1},
};

TEST(LandEffects, EachGroundAndPieceGivesItsAnimationDelayAndResult) {
    for (const LandCase& c : kLandCases) {
        SCOPED_TRACE(c.name);
        // Type 1 is the target here, which makes 1 and its dirty form 7 the target kind in the
        // table and 2 a fruit without bonus.
        TurnRig rig(kLineAfterSwap, {{30, 1}});
        const int cell = 20;
        BoardCell& here = rig.board->cb_cgArray[cell];
        here.landtype[2] = c.ground;
        CustomGoodsSprite& piece = *here.item;
        piece.setColorfulValue(c.value);
        // Set after the value, so that the case's own previous value stands whatever
        // setColorfulValue does to it.
        piece.cg_prevalue = c.preValue;
        piece.setPreCustomForLand(c.preLand);
        piece.setGoodsCount(c.count);

        // No case expects -1, so an operation that the switch does not handle fails the comparison
        // below.
        float delay = -1;
        switch (c.op) {
            case Op::Swap: delay = rig.board->exchangeFruitFinishAnim(cell); break;
            case Op::Fall: delay = rig.board->dropMoveFinishAnim(cell); break;
            case Op::Shuffle: delay = rig.board->refreshChessBoxExchangeFruitFinishAnim(cell); break;
        }
        EXPECT_FLOAT_EQ(delay, c.delay);
        if (*c.sequence) {
            // The size is asserted first because the next lines index the first entry.
            ASSERT_EQ(rig.animation->lands.size(), 1u);
            EXPECT_EQ(rig.animation->lands[0].sequence, c.sequence);
            EXPECT_EQ(rig.animation->lands[0].change, c.change);
            // The clock is not stepped in this test. The fake layer shows the piece again only
            // after 0.15 or 0.35 seconds, so here it must still be hidden.
            EXPECT_FALSE(piece.getCustomGoodsVisible()) << "the piece hides while its fruit plays";
        } else {
            EXPECT_TRUE(rig.animation->lands.empty());
        }
        // Read without any time passing: the record may not depend on the end of the animation.
        EXPECT_EQ(piece.getPreCustomForLand(), c.preLandAfter);
        EXPECT_EQ(piece.getValue(), c.valueAfter);
        EXPECT_EQ(piece.getGoodsCount(), c.countAfter);
    }
}

}  // namespace

namespace {

// The apples are at cells 12 and 45. The hero step is called directly, without a turn before it,
// and `done` counts the calls of its callback.
TEST(HeroBonus, HeroesAreCappedByTheTargetFruitsAndEachAddsOne) {
    // Two apples (the target) on the board: at most two heroes, one count each, done once.
    TurnRig rig({
        "3 4 5 6 3 4 5 6",  //
        "5 6 2 1 5 6 3 4",  //
        "3 4 5 6 3 4 5 6",  //
        "5 6 3 4 5 6 3 4",  //
        "3 4 5 6 3 4 5 6",  //
        "5 6 3 4 1 6 3 4",  //
        "3 4 5 6 3 4 5 6",  //
        "5 6 3 4 5 6 3 4",  //
    },
                {{30, 1}});
    int done = 0;
    rig.board->eliminate().createHeroModeaniAndPlayer([&] { ++done; });
    EXPECT_TRUE(rig.board->getLockScreen()) << "the board is locked while the heroes fly";
    rig.director.stepSeconds(3);
    EXPECT_EQ(done, 1);
    // Both counts start at 1, so two heroes give 2 + 2 - 2 = 2. A third hero, or one that adds
    // more than a single unit, would raise the sum.
    const int added = rig.board->cb_cgArray[12].item->getGoodsCount() + rig.board->cb_cgArray[45].item->getGoodsCount() - 2;
    EXPECT_EQ(added, 2);
}

TEST(HeroBonus, NoTargetFruitEndsAtOnce) {
    TurnRig rig(kLineAfterSwap, {{30, 2}});
    // Turns the pieces of type 2, such as those at 11 and 22, into 7, so the target type is
    // nowhere on the board.
    for (int c = 1; c <= 64; ++c)
        if (rig.board->cb_cgArray[c].item->getValue() == 2) rig.board->cb_cgArray[c].item->setColorfulValue(7);
    int done = 0;
    rig.board->eliminate().createHeroModeaniAndPlayer([&] { ++done; });
    // No clock step comes before this check: with no hero to fly the callback runs within the
    // call. A caller waiting for it would otherwise hang.
    EXPECT_EQ(done, 1);
}

}  // namespace

namespace {

TEST(PigThief, AStealChecksTheBoardAndAnUnstunnedPigRunsOffWithThePropsStillOff) {
    TurnRig rig(kLineAfterSwap);
    rig.board->cb_orangeIndexList = {22};
    // Emptied beforehand, so that any entry found after the steal must come from the check that
    // the steal itself started.
    rig.board->cb_PreTipsList.clear();
    rig.board->rabbitStealStart();
    ASSERT_EQ(rig.board->cb_pigIndex, 22);
    EXPECT_EQ(rig.animation->pigShown, 1);
    EXPECT_FALSE(rig.board->cb_PreTipsList.empty()) << "the board was checked for moves after the steal";
    // The fake layer passes this cell back through pigFleeFinished 0.8 seconds after the run
    // starts, so it has to match the cell of the pig.
    rig.animation->fleeCell = 22;

    rig.swap(12, 11);
    // Step until the pig runs off; the props stay off during its run.
    for (int i = 0; i < 200 && rig.animation->pigFled == 0; ++i) rig.director.stepSeconds(0.05);
    ASSERT_EQ(rig.animation->pigFled, 1) << "an unstunned pig runs off at the turn end";
    EXPECT_FALSE(rig.stage_.props.back()) << "no prop while the pig runs";
    EXPECT_TRUE(rig.board->getLockScreen());
    ASSERT_TRUE(rig.runUntilIdle());
    EXPECT_TRUE(rig.board->rabbitIsFlee);
    EXPECT_TRUE(rig.stage_.props.back());
    EXPECT_NE(rig.value(22), Constants::colorfulFruit) << "the pig's cell was refilled";
}

}  // namespace

#include <filesystem>

#include "FolderSaveStore.h"
#include "TeachDataPlayer.h"
#include "engine/Clock.h"

namespace {

// A tutorial overlay with scripted steps: {is a drag, the two taught cells}.
class ScriptedOverlay final : public TeachOverlay {
public:
    struct Step {
        bool move;
        std::array<int, 2> cells;
    };
    explicit ScriptedOverlay(std::vector<Step> steps) : m_steps(std::move(steps)) {}
    // Moves to the next step and answers its number counted from 1, or nothing past the end. With
    // two steps the first call gives 2 and the second gives nothing; `advanced` counts both.
    std::optional<int> addCurTeachStep() override {
        ++advanced;
        if (++m_at >= m_steps.size()) return std::nullopt;
        return static_cast<int>(m_at) + 1;
    }
    void playKong() override { ++kong; }
    // Past the last step there is no drag and no taught pair, so both queries check the position
    // before they index the script.
    bool isMove() const override { return m_at < m_steps.size() && m_steps[m_at].move; }
    std::optional<std::array<int, 2>> getSDIndex() const override {
        if (m_at >= m_steps.size()) return std::nullopt;
        return m_steps[m_at].cells;
    }
    int advanced = 0, kong = 0;

private:
    std::vector<Step> m_steps;
    std::size_t m_at = 0;
};

// A turn rig with a tutorial running on it, whose progress is saved in a temporary folder of its
// own. It must be built inside a running test, because the folder name is taken from the current
// test, and that pointer is null outside one.
struct TutorialRig {
    explicit TutorialRig(std::vector<ScriptedOverlay::Step> steps) {
        folder = std::filesystem::temp_directory_path() /
                 ("plovenda-teach-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run under the same name would be read as saved progress, so the
        // folder starts out empty.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        overlay = std::make_shared<ScriptedOverlay>(std::move(steps));
        // The factory ignores the requested name and configuration and hands out the one scripted
        // overlay, so the test can read its counters. The lambda keeps `this`, which ties the
        // player to this object's address.
        teach = std::make_shared<TeachDataPlayer>(std::make_shared<FolderSaveStore>(folder.string() + "/"),
                                                  std::make_shared<engine::FakeClock>(1.7e9),
                                                  [this](const std::string&, const TeachOverlayConfig&) { return overlay; });
        // The defaults are spelled out only to reach the last two parameters: the player, and
        // stage 1 in place of the usual 50. The empty spawn list makes the rig fall back to fruits
        // 1 to 6.
        rig = std::make_unique<TurnRig>(kLineAfterSwap, std::vector<ItemTarget>{{30, 1}}, 20,
                                        std::vector<SpawnableItem>{}, teach, 1);
    }
    ~TutorialRig() {
        // The board is taken down before its folder is deleted, so nothing it does on the way out
        // meets a missing directory.
        rig.reset();
        std::filesystem::remove_all(folder);
    }
    // Returns the board's answer, where the rig's own swap() asserts it, because a refused touch
    // is an expected result in these tests.
    bool touch(int cell) {
        const GoodsPosition a = rig->board->getXYWithIndex(cell);
        return rig->board->onTouchBegan(std::ceil(a.x), std::ceil(a.y));
    }
    void drag(int cell) {
        const GoodsPosition b = rig->board->getXYWithIndex(cell);
        rig->board->onTouchMoved(std::ceil(b.x), std::ceil(b.y));
    }
    std::filesystem::path folder;
    std::shared_ptr<ScriptedOverlay> overlay;
    std::shared_ptr<TeachDataPlayer> teach;
    std::unique_ptr<TurnRig> rig;
};

TEST(TutorialInput, ADragStepTakesOnlyItsPairAndItsSwap) {
    TutorialRig t({{true, {12, 11}}, {false, {30, 30}}});
    EXPECT_FALSE(t.touch(1)) << "a cell outside the taught pair is refused";
    ASSERT_TRUE(t.touch(12));
    // Cell 4 lies right above 12. The drag toward it is ignored but does not end the touch, so the
    // next drag, to 11, still works without a new touch.
    t.drag(4);  // up, toward a cell outside the pair: nothing
    EXPECT_FALSE(t.rig->board->getLockScreen());
    t.drag(11);
    EXPECT_TRUE(t.rig->board->getLockScreen());
    EXPECT_EQ(t.rig->board->destItemIndex, 11);
    t.rig->director.stepSeconds(2);
    EXPECT_EQ(t.overlay->kong, 1) << "the charged move blanks the overlay's hint";
}

// The tap on the taught cell is used up by the tutorial: it advances one step and answers false,
// so no drag can begin from it. The second step then takes effect for the very next touch.
TEST(TutorialInput, ATapStepAdvancesTheTutorialAndRefusesTheTouch) {
    TutorialRig t({{false, {20, 20}}, {true, {12, 11}}});
    EXPECT_FALSE(t.touch(20));
    EXPECT_EQ(t.overlay->advanced, 1);
    EXPECT_TRUE(t.touch(12)) << "the next step is a drag";
}

}  // namespace

namespace {

TEST(PigThief, APigThatCannotBeShownRunningStillLeavesItsCellRefilled) {
    TurnRig rig(kLineAfterSwap);
    // The fake now answers false and schedules no pigFleeFinished, so the board has to finish the
    // escape and refill cell 22 on its own.
    rig.animation->pigRuns = false;
    rig.board->cb_orangeIndexList = {22};
    rig.board->rabbitStealStart();
    ASSERT_EQ(rig.board->cb_pigIndex, 22);
    rig.swap(12, 11);
    ASSERT_TRUE(rig.runUntilIdle()) << "the board must not stay locked without the pig's run";
    EXPECT_TRUE(rig.board->rabbitIsFlee);
    EXPECT_NE(rig.value(22), Constants::colorfulFruit);
}

TEST(TurnDriver, AContinueAfterALossGivesThePropsBack) {
    TurnRig rig(kLineAfterSwap, {{30, 1}}, 1);
    rig.swap(12, 11);
    rig.director.stepSeconds(10);
    ASSERT_EQ(rig.stage_.losses, 1);
    rig.board->revivalGameStage();
    EXPECT_TRUE(rig.stage_.props.back());
    // The loss left 0 moves; the continue gives 5 and also reports them to the scene.
    EXPECT_EQ(rig.stage_.turns.back(), 5);
}

TEST(TurnDriver, AFruitLeavingTheLawnLosesItsBonusWhateverItsOldValueWas) {
    // The apple at 12 was cleaned on a lawn (count 3, its previous value still dirty) and now
    // stands on normal ground: swapped into the line it yields 1, not 3.
    TurnRig rig(kLineAfterSwap, {{30, 1}});
    CustomGoodsSprite& apple = *rig.board->cb_cgArray[12].item;
    apple.cg_prevalue = 7;
    apple.setPreCustomForLand(Constants::TERRAIN_LAWN);
    // One unit and the lawn's 2. Landing on normal ground at 11 must take the 2 back although the
    // previous value is a dirty one, so the line yields 1 + 1 + 1 = 3; with the bonus kept it
    // would be 5, which fails both checks below.
    apple.setGoodsCount(3);
    rig.swap(12, 11);
    ASSERT_TRUE(rig.runUntilIdle());
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[1].amount % 3, 0) << "three apples of one unit each, then cascades";
    EXPECT_EQ(rig.board->cb_HadGetItemTargets[1].amount, 3);
}

}  // namespace
