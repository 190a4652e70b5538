// The flash pool and its flashes: thirty made at start, more on demand under the next index, back
// on their end callback, and only a flagged "shizishanguang" moving the timeline on. Beyond what
// the pool always did: a full pool still answers, and flashes lost with a stage come back.
#include "TopEffectPool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "LogCapture.h"
#include "StageTestSupport.h"

namespace {

using stagetest::StageFixture;

// Each test builds its own pool, apart from the last one, which asks for the shared instance, so
// counts and indexes start fresh. The timeline, board, top layer and the helpers that advance time
// come from the base fixture.
class TopEffectPoolTest : public StageFixture {
protected:
    // A waiting step holding one flash over the top layer, running `sequence`.
    std::shared_ptr<TopEffect> flashStep(TopEffectPool& pool, bool flag, const std::string& sequence) {
        // The flag travels with the timeline in the arguments, and the sequence is chosen only
        // when the step is built. The two can therefore be combined freely, which the case table
        // further down relies on.
        auto flash = pool.getTopEffect({timeline, flag});
        top->addChild(flash->node(), 1);
        // The step is added without a callback, so nothing but the flash's own end can move the
        // timeline past it. That makes the board's hand-over count a direct measure of whether the
        // flash did so.
        timeline->addActionToTimeNode(AnimationManager::getTimeNode(flash, sequence),
                                      timeline->addTimeNodeToTimeLineWithNoCallBack());
        return flash;
    }
};

TEST_F(TopEffectPoolTest, InitMakesThirtyFlashesWithTheirLayoutsUnderIndexesOneToThirty) {
    auto pool = TopEffectPool::create();
    EXPECT_EQ(pool->curNum, 30);
    EXPECT_EQ(pool->usedNum, 0);
    EXPECT_EQ(pool->maxNum, 1024);
    ASSERT_EQ(pool->freeEffects().size(), 30u);
    // Indexes start at 1, not 0. The running count also relies on the free table being walked in
    // ascending index order.
    int expected = 1;
    for (const auto& [index, effect] : pool->freeEffects()) {
        EXPECT_EQ(index, expected++);
        EXPECT_EQ(effect->getPoolIndex(), index);
        EXPECT_FALSE(effect->getIsUsed());
        // This is an assert because the next line dereferences the layer.
        ASSERT_TRUE(effect->layer);
        EXPECT_EQ(effect->layer->getChildrenCount(), 1u) << "the layout's root in the plain layer";
        EXPECT_TRUE(effect->mAnimationManager);
        EXPECT_EQ(effect->createLayer(), effect->layer) << "the same layer on every call";
    }
}

TEST_F(TopEffectPoolTest, TheThirtyFirstRequestMakesAFlashUnderIndexThirtyOne) {
    auto pool = TopEffectPool::create();
    std::set<TopEffect*> handed;
    // Only raw pointers are kept, and the pool's used table keeps the flashes alive, so thirty
    // different addresses mean thirty different flashes. No frame passes between the requests, so
    // none of these unplaced flashes is taken back as lost.
    for (int i = 0; i < 30; ++i)
        handed.insert(pool->getTopEffect({}).get());
    EXPECT_EQ(handed.size(), 30u);
    EXPECT_TRUE(pool->freeEffects().empty());

    auto extra = pool->getTopEffect({});
    EXPECT_EQ(extra->getPoolIndex(), 31);
    EXPECT_EQ(pool->curNum, 31);
    EXPECT_EQ(pool->usedEffects().size(), 31u);
    EXPECT_TRUE(pool->freeEffects().empty());
    EXPECT_FALSE(handed.count(extra.get()));
}

TEST_F(TopEffectPoolTest, AHandedOutFlashMovesToTheUsedTableAndBackByItsIndex) {
    auto pool = TopEffectPool::create(3);
    auto flash = pool->getTopEffect({timeline, true});
    const int index = flash->getPoolIndex();
    EXPECT_TRUE(flash->getIsUsed());
    EXPECT_EQ(pool->usedEffects().count(index), 1u);
    EXPECT_EQ(pool->freeEffects().count(index), 0u);

    pool->resumeUsedEffectArray(index);
    EXPECT_EQ(pool->usedEffects().count(index), 0u);
    EXPECT_EQ(pool->freeEffects().at(index), flash);
    // An index with no used flash under it is ignored: the free table still holds three, with no
    // empty entry added.
    pool->resumeUsedEffectArray(99);  // nothing under it
    EXPECT_EQ(pool->freeEffects().size(), 3u);
}

TEST_F(TopEffectPoolTest, HandingOutResetsTheFlagBeforeCopyingTheArgs) {
    auto pool = TopEffectPool::create(1);
    auto flash = pool->getTopEffect({timeline, true});
    EXPECT_TRUE(flash->flag);
    EXPECT_EQ(flash->aManager.lock(), timeline);
    // Returning the flash by hand leaves exactly one free in a pool of one, so the next request
    // has to give the same object. Any flag or timeline left from the first use would then show.
    flash->back();
    auto again = pool->getTopEffect({});
    ASSERT_EQ(again, flash);
    EXPECT_FALSE(again->flag);
    EXPECT_TRUE(again->aManager.expired());
}

TEST_F(TopEffectPoolTest, AFlaggedShizishanguangMovesTheTimelineOnOnceWhenItEnds) {
    auto pool = TopEffectPool::create(2);
    auto flash = flashStep(*pool, true, "shizishanguang");
    timeline->playTimeLine();
    EXPECT_TRUE(flash->layer->isVisible());

    // The two waits bracket the end of the sequence: still running at 0.4 seconds, finished by
    // 0.5.
    seconds(0.4f);
    EXPECT_EQ(board->handOvers, 0) << "still playing";
    EXPECT_EQ(flash->layer->getParent(), top.get());

    seconds(0.1f);
    EXPECT_EQ(board->handOvers, 1);
    EXPECT_EQ(flash->layer->getParent(), nullptr) << "off the top layer at its end";
    EXPECT_EQ(pool->freeEffects().size(), 2u) << "back in the pool";
    // A further second shows that the end is reported once and not again on later frames.
    seconds(1.f);
    EXPECT_EQ(board->handOvers, 1);
}

TEST_F(TopEffectPoolTest, OnlyAFlaggedShizishanguangMovesTheTimelineOn) {
    struct Case {
        bool flag;
        const char* sequence;
    };
    // Each case breaks one condition or both. The flagged "shizishanguang_qiu_3" matters most: it
    // begins with the right name, so a prefix comparison would wrongly move the timeline on.
    for (const Case c : {Case{false, "shizishanguang"}, Case{true, "shanguang"}, Case{false, "shanguang"},
                         Case{true, "shizishanguang_qiu_3"}, Case{false, "shizishanguang_qiu_6"}}) {
        SCOPED_TRACE(std::string(c.sequence) + (c.flag ? " flagged" : ""));
        // The previous case leaves its step still waiting, since nothing moved it on. The timeline
        // has to be cleared or that step would stand ahead of the new one.
        timeline->initTimeLine();
        board->handOvers = 0;
        auto pool = TopEffectPool::create(1);
        auto flash = flashStep(*pool, c.flag, c.sequence);
        timeline->playTimeLine();
        seconds(1.f);
        EXPECT_EQ(board->handOvers, 0) << "the waiting step still waits";
        EXPECT_EQ(flash->layer->getParent(), nullptr) << "but the flash has ended";
        EXPECT_EQ(pool->freeEffects().size(), 1u);
    }
}

TEST_F(TopEffectPoolTest, AFlashShowsNothingUntilItsSequenceRuns) {
    auto pool = TopEffectPool::create(1);
    auto flash = pool->getTopEffect({});
    top->addChild(flash->node());
    seconds(0.5f);
    // Every sprite of the layout is hidden at load and no sequence started by itself.
    const auto& root = flash->layer->getChildren().at(0);
    for (const auto& child : root->getChildren())
        EXPECT_FALSE(child->isVisible());
    EXPECT_FALSE(flash->mAnimationManager->isRunning());
}

TEST_F(TopEffectPoolTest, AtTheCapTheLineIsWrittenAndNothingIsAdded) {
    test_support::LogCapture log;
    TopEffectPool pool(2);
    // With a cap of 2 the checks see counts 0, 1 and 2 and let each through, giving 3. The fourth
    // sees 3 and is refused, which writes the log line.
    pool.newTE(4);
    // The test comes before the count grows: three fit under a cap of two.
    EXPECT_EQ(pool.curNum, 3);
    EXPECT_EQ(pool.freeEffects().size(), 3u);
    EXPECT_TRUE(log.contains("TopEffectPool is enough"));
}

TEST_F(TopEffectPoolTest, AFullPoolStillAnswersWithAFlashOutsideThePool) {
    // Three flashes under a cap of two is already full by the rule in the test above, so the next
    // request cannot grow the pool.
    auto pool = TopEffectPool::create(3, 2);
    for (int i = 0; i < 3; ++i)
        top->addChild(pool->getTopEffect({})->node());
    // Capturing starts only now, so the line found below comes from the request and not from
    // filling the pool.
    test_support::LogCapture log;

    auto extra = pool->getTopEffect({timeline, true});
    ASSERT_TRUE(extra);
    // Pool indexes begin at 1, so 0 marks a flash that belongs to neither table.
    EXPECT_EQ(extra->getPoolIndex(), 0);
    EXPECT_EQ(pool->curNum, 3);
    EXPECT_EQ(pool->overflowCount(), 1u);
    EXPECT_TRUE(log.contains("TopEffectPool is enough"));

    // It plays like any flash, moves the timeline on, then is let go.
    std::weak_ptr<TopEffect> weak = extra;
    top->addChild(extra->node());
    timeline->addActionToTimeNode(AnimationManager::getTimeNode(extra, "shizishanguang"),
                                  timeline->addTimeNodeToTimeLineWithNoCallBack());
    // With the test's own reference gone, the flash must be kept alive by others until its
    // sequence ends.
    extra.reset();
    timeline->playTimeLine();
    seconds(0.5f);
    EXPECT_EQ(board->handOvers, 1);
    EXPECT_EQ(pool->overflowCount(), 0u);
    EXPECT_EQ(pool->freeEffects().size(), 0u) << "nothing beyond the cap joins the pool";
    timeline->initTimeLine();  // the timeline's own hold goes with its pass
    EXPECT_TRUE(weak.expired());
}

TEST_F(TopEffectPoolTest, FlashesLostWithTheirStageAreTakenBackWhenNoneIsFree) {
    auto pool = TopEffectPool::create(2);
    auto stageTop = engine::Layer::create();
    top->addChild(stageTop);
    auto a = pool->getTopEffect({timeline, true});
    auto b = pool->getTopEffect({});
    stageTop->addChild(a->node());
    stageTop->addChild(b->node());
    a->runSequence("shizishanguang");
    frames(3);

    // The stage is left mid-play: its layer goes, the flashes' end callbacks never run.
    top->removeChild(stageTop.get());
    stageTop.reset();
    // Time alone brings nothing back: both flashes still count as used after sixty frames. They
    // are reclaimed only when a request finds the free table empty.
    frames(60);
    EXPECT_EQ(pool->usedEffects().size(), 2u);

    auto again = pool->getTopEffect({});
    EXPECT_TRUE(again == a || again == b);
    EXPECT_EQ(pool->curNum, 2) << "taken back, not made";
    // One request reclaims both lost flashes, hands one out and leaves the other free.
    EXPECT_EQ(pool->freeEffects().size(), 1u);
    EXPECT_EQ(pool->usedEffects().size(), 1u);
}

TEST_F(TopEffectPoolTest, AFlashHandedOutThisFrameIsNotTakenBackBeforeItIsPlaced) {
    auto pool = TopEffectPool::create(1);
    auto first = pool->getTopEffect({});
    // The first flash has no parent yet, just like one lost with its stage. Only having been
    // handed out in this same frame protects it, so the pool grows to two.
    auto second = pool->getTopEffect({});
    EXPECT_NE(first, second);
    EXPECT_EQ(pool->curNum, 2);

    // Placed flashes are never taken back, however long they wait for their step.
    top->addChild(first->node());
    top->addChild(second->node());
    // Once frames have passed, the same-frame protection no longer applies, and being placed is
    // what keeps both flashes from being taken back.
    frames(2);
    auto third = pool->getTopEffect({});
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(pool->curNum, 3);
}

TEST_F(TopEffectPoolTest, WithoutItsSequenceAFlashEndsAtOnceInsteadOfStallingTheTurn) {
    test_support::LogCapture log;
    auto pool = TopEffectPool::create(1);
    auto flash = pool->getTopEffect({timeline, true});
    top->addChild(flash->node());
    timeline->addActionToTimeNode(AnimationManager::getTimeNode(flash, "shizishanguang"),
                                  timeline->addTimeNodeToTimeLineWithNoCallBack());
    // The manager is dropped after the step is built, so the missing sequence is met only when the
    // step runs.
    flash->mAnimationManager.reset();  // as when the layout did not load
    timeline->playTimeLine();
    // No time is advanced after play, so the hand-over must happen inside that call.
    EXPECT_EQ(board->handOvers, 1);
    EXPECT_EQ(flash->layer->getParent(), nullptr);
    EXPECT_EQ(pool->freeEffects().size(), 1u);
    EXPECT_TRUE(log.contains("no sequence"));
}

TEST_F(TopEffectPoolTest, MidShanguangCallsTheGivenFunctionDuringShanguang) {
    auto pool = TopEffectPool::create(1);
    auto flash = pool->getTopEffect({});
    int calls = 0;
    flash->midCallBack = [&calls] { ++calls; };
    top->addChild(flash->node());
    flash->runSequence("shanguang");
    // The callback belongs to a point inside the sequence, not its start: no call by 0.1 seconds,
    // exactly one by 0.6.
    seconds(0.1f);
    EXPECT_EQ(calls, 0);
    seconds(0.5f);
    EXPECT_EQ(calls, 1);
}

TEST_F(TopEffectPoolTest, WithoutAnAppOnePoolServesTheProcessWithItsThirtyFlashes) {
    auto pool = TopEffectPool::getInstance();
    EXPECT_EQ(TopEffectPool::getInstance(), pool);
    // This pool outlives the test, so the count holds only while nothing earlier in the process
    // has pushed it past thirty. The other tests here create their own pools and leave it alone.
    EXPECT_EQ(pool->curNum, 30);
}

}  // namespace
