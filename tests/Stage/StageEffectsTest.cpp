// The effects made per use: the combo burst that moves a waiting step on part-way through its
// sequence and then leaves, the count popup that rises and goes, and the count badge whose ball
// takes the colour of the piece's kind.
#include <gtest/gtest.h>

#include <string>

#include "AddCountAni.h"
#include "AddNumberLayer.h"
#include "LogCapture.h"
#include "StageTestSupport.h"
#include "TestComboAnimation.h"
#include "engine/NumberPulseLabel.h"
#include "engine/Sprite.h"

namespace {

using stagetest::StageFixture;

// The cases advance time by hand and read two things: the board's handOvers, which counts waiting
// timeline steps moved on, and the parent of an effect's layer, which becomes null once the effect
// has left.
class StageEffectsTest : public StageFixture {};

TEST_F(StageEffectsTest, ABurstMovesItsWaitingStepOnPartWayAndLeavesAtItsEnd) {
    for (const char* sequence : {"shizixiaochu4", "shizixiaochu"}) {
        SCOPED_TRACE(sequence);
        // Each sequence gets an empty timeline and a count of 0, so the second pass owes nothing
        // to the first.
        timeline->initTimeLine();
        board->handOvers = 0;
        auto combo = std::make_shared<TestComboAnimation>(timeline);
        top->addChild(combo->createLayer(), 2);
        auto step = timeline->addTimeNodeToTimeLineWithNoCallBack();
        // Ties the burst's sequence to the step; it starts when the timeline plays.
        timeline->addActionToTimeNode(AnimationManager::getTimeNode(combo, std::string(sequence)), step);
        timeline->playTimeLine();

        // The step must move on between 0.2 and 0.3 seconds, and the layer must be gone by 0.2 +
        // 0.1 + 0.25 = 0.55. Both sequences have to fit these limits.
        seconds(0.2f);
        EXPECT_EQ(board->handOvers, 0);
        seconds(0.1f);
        EXPECT_EQ(board->handOvers, 1) << "playeNextShizi4 moved the step on";
        EXPECT_EQ(combo->layer->getParent(), top.get()) << "the burst still plays";
        seconds(0.25f);
        EXPECT_EQ(combo->layer->getParent(), nullptr);
        seconds(1.f);
        EXPECT_EQ(board->handOvers, 1) << "once only";
    }
}

TEST_F(StageEffectsTest, APlacedAndForgottenBurstStillEndsAndLeaves) {
    engine::Node::Ptr layer;
    std::weak_ptr<TestComboAnimation> weak;
    {
        auto combo = std::make_shared<TestComboAnimation>(timeline);
        weak = combo;
        layer = combo->createLayer();
        top->addChild(layer);
        // Started directly and not by a timeline step. The step added later is still moved on,
        // because the burst acts on whichever step is waiting when it gets there.
        combo->runSequence("shizixiaochu4");
    }
    EXPECT_FALSE(weak.expired()) << "the shown layer keeps its burst";
    timeline->addTimeNodeToTimeLineWithNoCallBack();
    timeline->playTimeLine();
    seconds(0.6f);
    EXPECT_EQ(board->handOvers, 1);
    EXPECT_EQ(layer->getParent(), nullptr);
    // Drops the last hold on the layer. If the layer and its burst still held each other after the
    // removal, the weak pointer would not expire.
    layer.reset();
    EXPECT_TRUE(weak.expired()) << "and lets it go once cleaned up";
}

TEST_F(StageEffectsTest, ABurstShowsNothingUntilItsSequenceRuns) {
    auto combo = std::make_shared<TestComboAnimation>(timeline);
    top->addChild(combo->createLayer());
    seconds(0.5f);
    const auto& root = combo->layer->getChildren().at(0);
    for (const auto& child : root->getChildren())
        EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(board->handOvers, 0);
}

TEST_F(StageEffectsTest, TheStartUpLoadLeavesNothingBehind) {
    // Empties the layer first, so that the count below shows only what the preload might add.
    top->removeAllChildren();
    TestComboAnimation::preload();
    EXPECT_EQ(top->getChildrenCount(), 0u);
}

TEST_F(StageEffectsTest, APopupShowsItsCountRisesAndGoes) {
    auto popup = std::make_shared<AddCountAni>(12);
    ASSERT_TRUE(popup->node());
    EXPECT_EQ(engine::labelText(popup->lb_showNum.get()), "12");
    top->addChild(popup->node(), 2);
    seconds(0.3f);
    EXPECT_FALSE(popup->lb_showNum->isVisible()) << "nothing shows before its step";

    std::weak_ptr<AddCountAni> weak = popup;
    // Keeps the layer in hand, so its parent can be checked after the popup itself has been given
    // up.
    engine::Node::Ptr layer = popup->node();
    popup->runSequence("disappear");
    popup.reset();  // the shown layer keeps it
    seconds(0.3f);
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(weak.lock()->lb_showNum->isVisible());
    EXPECT_GT(weak.lock()->lb_showNum->getPositionY(), 0.f) << "rising";
    // 0.3 + 0.35 = 0.65 seconds after the start, the popup has finished and taken itself off.
    seconds(0.35f);
    EXPECT_EQ(layer->getParent(), nullptr);
    layer.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(StageEffectsTest, APopupWithoutACountKeepsTheLayoutsText) {
    auto popup = std::make_shared<AddCountAni>();
    popup->node();
    EXPECT_EQ(engine::labelText(popup->lb_showNum.get()), "0");
}

TEST_F(StageEffectsTest, TheBadgeBallTakesTheFrameOfThePiecesKind) {
    struct Case {
        int type;
        const char* frame;
    };
    // The number in the frame's name is not the kind: only kinds 3 and 5 match theirs, so the
    // frame has to be looked up and cannot be built from the kind.
    for (const Case c : {Case{1, "qiu04.png"}, Case{2, "qiu01.png"}, Case{3, "qiu03.png"}, Case{4, "qiu06.png"},
                         Case{5, "qiu05.png"}, Case{6, "qiu02.png"}}) {
        SCOPED_TRACE(c.type);
        auto badge = std::make_shared<AddNumberLayer>(c.type);
        ASSERT_TRUE(badge->createLayer());
        ASSERT_TRUE(badge->sp_qiu);
        EXPECT_TRUE(badge->sp_qiu->isFrameDisplayed(c.frame));
        EXPECT_TRUE(badge->layer->isVisible());
    }
}

TEST_F(StageEffectsTest, ABadgeForAnyOtherKindShowsNothing) {
    // 0 and 7 are the neighbours just outside the range 1 to 6 that has balls.
    for (int type : {12, 7, 0, 702, 999}) {
        SCOPED_TRACE(type);
        auto badge = std::make_shared<AddNumberLayer>(type);
        // The layer is still made, only hidden, so callers need not handle a null one.
        ASSERT_TRUE(badge->createLayer());
        EXPECT_FALSE(badge->layer->isVisible());
    }
    auto none = std::make_shared<AddNumberLayer>();
    ASSERT_TRUE(none->createLayer());
    EXPECT_FALSE(none->layer->isVisible());
}

TEST_F(StageEffectsTest, CreateCountBadgeWritesPlusAndTheNumberAndTags) {
    engine::Node::Ptr badge = createCountBadge(3, 4);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->getTag(), 1243);
    EXPECT_TRUE(badge->isVisible());
    bool labelled = false;
    // Looks for the text among all children, so the case does not depend on the order in the
    // layout.
    for (const auto& child : badge->getChildren())
        if (engine::labelText(child.get()) == "+4") labelled = true;
    EXPECT_TRUE(labelled);

    // The third argument replaces the default tag of 1243, so two badges can be told apart.
    EXPECT_EQ(createCountBadge(6, 2, 1244)->getTag(), 1244);
    // Giving a number does not make a badge visible when its kind has no ball.
    EXPECT_FALSE(createCountBadge(12, 2)->isVisible());
}

TEST_F(StageEffectsTest, ABadgeOnAPieceInTheSceneNeedsNoKeeper) {
    test_support::LogCapture log;
    auto piece = engine::Sprite::createWithFrameName("fruit_type_1.png");
    top->addChild(piece);
    // Only the returned node is handed to the piece, and nothing here holds the badge's owner. The
    // two frames give a layer whose owner has gone the chance to log it.
    piece->addChild(createCountBadge(1, 2));
    frames(2);
    EXPECT_FALSE(log.contains("let go"));
    // The default tag is enough to find the badge and take it off again.
    piece->removeChildByTag(1243);
    EXPECT_EQ(piece->getChildrenCount(), 0u);
}

}  // namespace
