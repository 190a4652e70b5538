// The ground, obstacle and boar nodes on their real layouts: tiles that cycle by themselves for as
// long as they live, the flower and pail stages, ice that removes itself, the boar's looks and hurt
// forms, and the colour bomb's blast.
#include "FarmLandNodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AnimNodeTestSupport.h"
#include "FarmWildBoarNode.h"
#include "NineBoom.h"
#include "engine/LayoutRunner.h"
#include "engine/Sprite.h"

namespace {

// Places each node on a stage, steps the clock by hand and checks what its layout shows and who
// still holds it. placed() makes the node, has it build its layer and hangs that layer on the
// stage; from then on the layer keeps the node alive. Checks on lifetime hold a weak pointer, let
// the strong one go and look again after the removal. Waits often come in pairs, one short of an
// event and one past it, so they also pin the layout's durations.
class FarmNodesTest : public animtest::SceneFixture {
protected:
    // Uses EXPECT and a null check because gtest's ASSERT macros need a void method. After a
    // failed createLayer() the caller still gets a node, but with nothing on the stage.
    template <class T>
    std::shared_ptr<T> placed() {
        auto node = std::make_shared<T>();
        engine::Node::Ptr layer = node->createLayer();
        EXPECT_TRUE(layer);
        if (layer) stage->addChild(layer);
        return node;
    }
    /// The frame the layout's sprite of that id shows.
    static bool shows(const LayoutOwner& owner, const std::string& id, const std::string& frame) {
        // A node that is not a sprite casts to null and reads as "frame not shown".
        auto sprite = std::dynamic_pointer_cast<engine::Sprite>(owner.mAnimationManager->node(id));
        return sprite && sprite->isFrameDisplayed(frame);
    }
};

TEST_F(FarmNodesTest, GroundTilesCycleWithoutATimerWhileTheyLive) {
    struct Row {
        std::weak_ptr<FarmLayoutNode> tile;
        std::string cycle;
    };
    // With weak pointers here, the strong one from placed() is gone after each push_back and the
    // layer is the owner left.
    std::vector<Row> rows;
    rows.push_back({placed<FarmDirtyLand>(), "earthfloor_1"});
    rows.push_back({placed<FarmLawnLand>(), "grass_1"});
    for (const Row& r : rows) {
        auto tile = r.tile.lock();
        ASSERT_TRUE(tile) << "the tile's layer keeps it";
        EXPECT_TRUE(tile->mAnimationManager->isRunning()) << "the auto-play sequence starts at load";
    }
    step(10);
    for (const Row& r : rows) {
        auto tile = r.tile.lock();
        ASSERT_TRUE(tile) << r.cycle;
        EXPECT_EQ(tile->mAnimationManager->runningSequenceName(), r.cycle);
    }
    EXPECT_FALSE(log.contains("没有实现回调函数")) << "every tile callback is bound";

    stage->removeAllChildren();
    for (const Row& r : rows)
        EXPECT_TRUE(r.tile.expired()) << "a tile taken off with clean-up is let go";
}

TEST_F(FarmNodesTest, FlowerShowsTheStageItReachedUntilTheNextSequence) {
    auto flower = placed<FarmFlower>();
    EXPECT_TRUE(shows(*flower, "flower", "flower_bud.png"));
    flower->play("flower_1");
    step(1);
    EXPECT_FALSE(flower->mAnimationManager->isRunning());
    EXPECT_TRUE(shows(*flower, "flower", "flower_half.png"));
    flower->play("flower_2");
    step(1);
    EXPECT_TRUE(shows(*flower, "flower", "fruit_type_701.png"));
    EXPECT_NE(flower->layer->getParent(), nullptr) << "the flower stays until its flight takes it";
}

TEST_F(FarmNodesTest, PailFillsAndAFullPailSpillsBackToEmpty) {
    auto pail = placed<FarmPail>();
    EXPECT_TRUE(shows(*pail, "pail", "fruit_type_710.png"));
    pail->play("box_1");
    step(1);
    EXPECT_TRUE(shows(*pail, "pail", "pail_half.png"));
    pail->play("box_2");
    step(1);
    EXPECT_TRUE(shows(*pail, "pail", "pail_full.png"));
    pail->play("box_3");
    // At 0.3 s box_3 still shows its spilling frame; by 0.5 s box_2_3 has started without a play()
    // call and goes on to bring back the frame the pail began with.
    step(0.3);
    EXPECT_TRUE(shows(*pail, "pail", "pail_spill.png"));
    step(0.2);
    EXPECT_EQ(pail->mAnimationManager->lastSequenceName(), "box_2_3") << "callbackAnim chains the spill on";
    step(1);
    EXPECT_TRUE(shows(*pail, "pail", "fruit_type_710.png"));
}

TEST_F(FarmNodesTest, BrokenIceRemovesItsNodeAndTouchesNothingElse) {
    auto neighbour = engine::Node::create();
    stage->addChild(neighbour);
    std::weak_ptr<FarmIceLander> weak;
    engine::Node::Ptr layer;
    {
        auto ice = placed<FarmIceLander>();
        weak = ice;
        // Kept so that its parent can still be asked for once the ice is gone. This pointer must
        // not hold the ice: the weak one has to expire while the layer still exists, so removal
        // has to break the layer's link to its node.
        layer = ice->layer;
        ice->play("ice_broken");
    }
    step(0.3);
    EXPECT_NE(layer->getParent(), nullptr) << "still breaking";
    step(0.5);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_TRUE(weak.expired()) << "nothing keeps a broken ice node";
    EXPECT_EQ(neighbour->getParent(), stage.get());
    EXPECT_EQ(stage->getChildren().size(), 1u);
}

TEST_F(FarmNodesTest, NodesWithoutALayoutLogAndDoNothing) {
    // No shared_ptr owns a pail on the stack, so createLayer() gives nothing and the two later
    // calls run without a layout.
    FarmPail loose;
    EXPECT_EQ(loose.createLayer(), nullptr);
    loose.play("box_1");
    loose.callbackAnim();
    EXPECT_TRUE(log.contains("no layout loaded"));
}

// --- the boar ----------------------------------------------------------------------------------

TEST_F(FarmNodesTest, BoarBindsItsOutletsAndStartsInItsFirstLook) {
    auto boar = placed<FarmWildBoarNode>();
    ASSERT_TRUE(boar->node_boss);
    ASSERT_TRUE(boar->ly_boss);
    EXPECT_FLOAT_EQ(boar->node_boss->getContentSize().width, 200.f);
    EXPECT_EQ(boar->mAnimationManager->runningSequenceName(), "boss_1");
}

TEST_F(FarmNodesTest, HurtBoarReturnsToTheLookItWasIn) {
    struct Row {
        const char* look;
        const char* hurt;
    };
    for (Row r : {Row{"boss_1", "boss_4"}, Row{"boss_2", "boss_5"}, Row{"boss_3", "boss_6"}}) {
        SCOPED_TRACE(r.hurt);
        auto boar = placed<FarmWildBoarNode>();
        // One argument means a plain look and leaves currentStatus empty; the second argument of
        // the next call is the look to return to when the hurt sequence ends.
        boar->PlayWildBoarAnim(r.look);
        EXPECT_FALSE(boar->currentStatus);
        boar->PlayWildBoarAnim(r.hurt, r.look);
        EXPECT_EQ(boar->currentStatus, std::optional<std::string>(r.look));
        step(0.3);
        EXPECT_EQ(boar->mAnimationManager->runningSequenceName(), r.hurt);
        step(0.5);
        EXPECT_EQ(boar->mAnimationManager->runningSequenceName(), r.look);
        step(3);
        EXPECT_EQ(boar->mAnimationManager->runningSequenceName(), r.look) << "a look keeps playing";
    }
}

TEST_F(FarmNodesTest, ChangeOfLookDuringAHurtClearsTheStoredLook) {
    auto boar = placed<FarmWildBoarNode>();
    boar->PlayWildBoarAnim("boss_5", "boss_2");
    step(0.2);
    // This has to drop the stored boss_2 as well as replace the sequence. A look left behind would
    // come back at the end of boss_6 below.
    boar->PlayWildBoarAnim("boss_3");
    step(2);
    EXPECT_EQ(boar->mAnimationManager->runningSequenceName(), "boss_3");

    // A hurt sequence with no look stored ends where it is.
    boar->PlayWildBoarAnim("boss_6");
    step(1);
    EXPECT_FALSE(boar->mAnimationManager->isRunning());
    EXPECT_EQ(boar->mAnimationManager->lastSequenceName(), "boss_6");
}

// --- the colour bomb's blast ---------------------------------------------------------------------

TEST_F(FarmNodesTest, BlastPlaysByItselfAndRemovesItself) {
    std::weak_ptr<NineBoom> weak;
    engine::Node::Ptr layer;
    {
        auto blast = placed<NineBoom>();
        weak = blast;
        layer = blast->layer;
        EXPECT_TRUE(blast->aManager.expired()) << "the bomb passes no timeline";
    }
    // No play() call was made, so being gone by 0.5 s in all shows that the blast starts at load
    // and takes its own layer off.
    step(0.3);
    EXPECT_NE(layer->getParent(), nullptr);
    step(0.2);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_TRUE(weak.expired());
}

TEST_F(FarmNodesTest, BlastKeepsTheTimelineItWasGiven) {
    auto timeline = std::make_shared<AnimationManager>();
    auto blast = std::make_shared<NineBoom>(timeline);
    // aManager is a weak pointer, so the caller has to keep the timeline alive, as the local above
    // does.
    EXPECT_EQ(blast->aManager.lock(), timeline);
}

}  // namespace
