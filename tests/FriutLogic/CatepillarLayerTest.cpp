// The egg evolution layers on their real layouts: as a waiting step of the effect timeline (the end
// of the sequence moves it on, poses never do), and as a prop's animation (the end writes the next
// stage into the cell, or queues the hatched animal and refills the board).
#include "CatepillarLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnimNodeTestSupport.h"
#include "AnimationManager.h"
#include "NullChessBoxAnimation.h"
#include "engine/LayoutRunner.h"

namespace {

using animtest::FakeBoard;

class HandOver final : public TimeLineBoard {
public:
    void GainFruitAnimation() override { ++calls; }
    int calls = 0;
};

/// The stage's animation layer as the egg layers reach it; the rest does nothing.
class RecordingAnimLayer final : public NullChessBoxAnimation {
public:
    struct Animal {
        int value;
        float x, y;
    };
    void AddEggAnimal(int animal, float x, float y) override { animals.push_back({animal, x, y}); }
    void GainFruitAnimation() override { ++flights; }

    std::vector<Animal> animals;
    int flights = 0;
};

class CatepillarLayerTest : public animtest::SceneFixture {
protected:
    CatepillarLayerTest() {
        timeline->init(handOver);
        anim->setCallBackListener(boardLink());
        board.board.setAnimationLayer(anim.get());
    }

    /// An egg layer over a point of the stage, as the timeline's egg step or the prop places it.
    std::shared_ptr<CatepillarLayer> placed(int family, CatepillarArgs args, float x = 200, float y = 360) {
        std::shared_ptr<CatepillarLayer> egg = family == 1 ? std::make_shared<CatepillarLayer>(std::move(args))
                                                           : std::make_shared<CatepillarLayer2>(std::move(args));
        engine::Node::Ptr layer = egg->createLayer();
        EXPECT_TRUE(layer);
        if (!layer) return egg;
        layer->setPosition({x, y});
        stage->addChild(layer);
        return egg;
    }

    FakeBoard board;
    std::shared_ptr<int> boardAnchor = std::make_shared<int>(0);
    WeakLink<ChessBoxBoard> boardLink() { return WeakLink<ChessBoxBoard>(board, boardAnchor); }
    std::shared_ptr<RecordingAnimLayer> anim = std::make_shared<RecordingAnimLayer>();
    std::shared_ptr<HandOver> handOver = std::make_shared<HandOver>();
    std::shared_ptr<AnimationManager> timeline = std::make_shared<AnimationManager>();
};

// The egg step of the timeline: the layer shows its pose at build time, the waiting step plays the
// evolution, and the layer's end moves the timeline on (here: hands over, as the last step).
TEST_F(CatepillarLayerTest, EvolutionStepMovesTheTimelineOnAtItsEnd) {
    struct Row {
        int family;
        const char* pose;
        const char* evolution;
    };
    for (Row r : {Row{1, "catepillar_1_4", "catepillar_1_2"}, Row{1, "catepillar_1_3", "catepillar_1_1"},
                  Row{2, "catepillar_2_5", "catepillar_2_2"}, Row{2, "catepillar_2_4", "catepillar_2_1"},
                  Row{2, "catepillar_2_shui", "catepillar_2_3"}}) {
        SCOPED_TRACE(r.evolution);
        handOver->calls = 0;
        std::weak_ptr<CatepillarLayer> weak;
        engine::Node::Ptr layer;
        {
            auto egg = placed(r.family, CatepillarArgs{timeline});
            weak = egg;
            layer = egg->layer;
            egg->runSequence(r.pose);
            timeline->initTimeLine();
            TimeLineStepPtr stepE2 = timeline->addTimeNodeToTimeLineWithNoCallBack();
            timeline->addActionToTimeNode(AnimationManager::getTimeNode(std::shared_ptr<TimeLineEffect>(egg), r.evolution),
                                          stepE2);
        }
        step(1);
        EXPECT_EQ(handOver->calls, 0) << "the pose holds the egg still";
        EXPECT_NE(layer->getParent(), nullptr);

        timeline->playTimeLine();
        step(0.3);
        EXPECT_EQ(handOver->calls, 0);
        step(0.3);
        EXPECT_EQ(handOver->calls, 1);
        EXPECT_EQ(layer->getParent(), nullptr) << "the layer removes itself";
        timeline->initTimeLine();  // the next pass lets go of this one's entries
        EXPECT_TRUE(weak.expired()) << "nothing else holds a finished egg layer";
        EXPECT_TRUE(anim->animals.empty()) << "the timeline's own hatch step queues the animal";
    }
}

TEST_F(CatepillarLayerTest, CallBack1OfTheDinosaurLayerMovesTheTimelineOn) {
    auto egg = std::dynamic_pointer_cast<CatepillarLayer2>(placed(2, CatepillarArgs{timeline}));
    ASSERT_TRUE(egg);
    timeline->initTimeLine();
    timeline->addTimeNodeToTimeLineWithNoCallBack();
    timeline->playTimeLine();
    egg->callBack1();
    EXPECT_EQ(handOver->calls, 1);
    EXPECT_EQ(egg->layer->getParent(), nullptr);
}

// The prop's use: with the flag the end writes value + 1 into the cell and shows it; isjudge also
// starts the board's match check.
TEST_F(CatepillarLayerTest, PropBreakingWritesTheNextStage) {
    struct Row {
        int family;
        int value;
        const char* sequence;
        bool isjudge;
    };
    for (Row r : {Row{1, 702, "catepillar_1_1", true}, Row{2, 712, "catepillar_2_3", false},
                  Row{2, 713, "catepillar_2_1", true}}) {
        SCOPED_TRACE(r.sequence);
        board.checks.clear();
        const int cell = 27;
        board.put(cell, r.value);
        auto egg = placed(r.family, CatepillarArgs{{}, true, r.value, r.isjudge});
        engine::Node::Ptr layer = egg->layer;
        egg->play(r.sequence, cell, anim);
        EXPECT_EQ(egg->index, cell);
        step(0.3);
        EXPECT_FALSE(board.piece(cell).getCustomGoodsVisible());
        step(0.3);
        EXPECT_EQ(board.piece(cell).getValue(), r.value + 1);
        EXPECT_TRUE(board.piece(cell).getCustomGoodsVisible());
        EXPECT_EQ(board.checks, r.isjudge ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(layer->getParent(), nullptr);
        EXPECT_EQ(handOver->calls, 0) << "a prop's egg does not touch the timeline";
    }
}

// The prop's hatching: the animal flies from where the layer stood, and the board harvests the
// emptied cell, computes the drop and flies the queued pieces.
TEST_F(CatepillarLayerTest, PropHatchingQueuesTheAnimalAndRefillsTheBoard) {
    struct Row {
        int family;
        int value;
        const char* sequence;
    };
    for (Row r : {Row{1, 703, "catepillar_1_2"}, Row{2, 714, "catepillar_2_2"}}) {
        SCOPED_TRACE(r.sequence);
        anim->animals.clear();
        anim->flights = 0;
        const int cell = 3;
        board.put(cell, r.value);
        board.piece(cell).setGoodsMoveStatus(CLEAR_STATUS);  // the egg's advance emptied it
        board.board.cb_removelistIndex = {cell};
        auto egg = placed(r.family, CatepillarArgs{{}, true, r.value, true}, 200, 560);
        egg->play(r.sequence, cell, anim);
        step(0.6);
        ASSERT_EQ(anim->animals.size(), 1u);
        EXPECT_EQ(anim->animals[0].value, r.value + 1);
        EXPECT_FLOAT_EQ(anim->animals[0].x, 200.f);
        EXPECT_FLOAT_EQ(anim->animals[0].y, 560.f);
        EXPECT_EQ(anim->flights, 1);
        EXPECT_TRUE(board.checks.empty()) << "the refill's own turn goes on from the flights";
        EXPECT_EQ(egg->layer->getParent(), nullptr);
    }
}

TEST_F(CatepillarLayerTest, PropEggWithItsStageGoneDoesNothing) {
    board.put(10, 702);
    auto egg = placed(1, CatepillarArgs{{}, true, 702, true});
    {
        auto gone = std::make_shared<RecordingAnimLayer>();
        gone->setCallBackListener(boardLink());
        egg->play("catepillar_1_1", 10, gone);
    }
    step(0.6);
    EXPECT_EQ(board.piece(10).getValue(), 702);
    EXPECT_TRUE(board.checks.empty());

    // The animation layer is there but its board is not.
    auto hatch = placed(1, CatepillarArgs{{}, true, 703, true});
    anim->setCallBackListener(nullptr);
    hatch->play("catepillar_1_2", 10, anim);
    step(0.6);
    EXPECT_EQ(anim->animals.size(), 1u) << "the flight is the animation layer's own";
    EXPECT_EQ(anim->flights, 0);
}

TEST_F(CatepillarLayerTest, TimelineEggWithItsTimelineGoneOnlyRemovesItself) {
    std::shared_ptr<CatepillarLayer> egg;
    {
        auto gone = std::make_shared<AnimationManager>();
        egg = placed(1, CatepillarArgs{gone});
    }
    egg->runSequence("catepillar_1_1");
    step(0.6);
    EXPECT_EQ(egg->layer->getParent(), nullptr);
}

TEST_F(CatepillarLayerTest, LayoutsHoldEverySequenceOfTheContract) {
    struct Row {
        int family;
        std::vector<std::string> sequences;
    };
    for (const Row& r : {Row{1, {"catepillar_1_1", "catepillar_1_2", "catepillar_1_3", "catepillar_1_4"}},
                         Row{2, {"catepillar_2_3", "catepillar_2_1", "catepillar_2_2", "catepillar_2_shui",
                                 "catepillar_2_4", "catepillar_2_5"}}}) {
        auto egg = placed(r.family, {});
        ASSERT_TRUE(egg->mAnimationManager);
        EXPECT_EQ(egg->mAnimationManager->autoPlaySequenceId(), -1);
        EXPECT_EQ(egg->node(), egg->layer);
        for (const std::string& s : r.sequences)
            EXPECT_GE(egg->mAnimationManager->sequenceDuration(s), 0.0) << s;
    }
    EXPECT_FALSE(log.contains("没有实现回调函数"));
}

}  // namespace
