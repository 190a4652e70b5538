// The steps one pass's groups put on the timeline, played on a headless director's stepped clock:
// when each effect starts, what moves the timeline on, and when the board takes over.
#include "BoardTestSupport.h"

#include "EliminateAnimation.h"
#include "GameScreen.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"

#include <algorithm>
#include <memory>

using namespace boardtest;

namespace {

// A row of eight "." tokens, so a test spells out only the rows that matter. Cells count from 1
// row by row, so the second row starts at cell 9.
const std::string E = ". . . . . . . .";

using Record = std::vector<std::string>;

// Gives the logic no bonuses and hands its result back unchanged. The one call with an effect is
// initTimeLine, which goes through the timeline pointer, so that pointer must be set before the
// logic can call the host.
class NoHost final : public EliminateHost {
public:
    int getBonusCount() override { return 0; }
    void addFruitNum(const std::map<int, int>&) override {}
    bool DropCallbackFunctionByEliminate(bool found, const EliminateLists*) override { return found; }
    void initTimeLine() override { timeline->initTimeLine(); }
    std::shared_ptr<AnimationManager> timeline;
};

// An effect that notes the sequences it plays; `name` tells which kind it is.
class NotedEffect final : public TimeLineEffect {
public:
    NotedEffect(Record& record, std::string name) : m_record(record), m_name(std::move(name)) {}
    std::shared_ptr<engine::Node> node() override { return m_node; }
    void runSequence(const std::string& sequence) override { m_record.push_back(m_name + ":" + sequence); }

private:
    Record& m_record;
    std::string m_name;
    // A real node rather than null, because addChildToParentByXY dereferences the node it is
    // given.
    std::shared_ptr<engine::Node> m_node = engine::Node::create();
};

// Serves as both the effect factory and the timeline's board, so effect starts, badges and the
// hand-over land in one record and their order can be compared. Its effects never report their
// end; a test calls callBacFunc in their place.
class RecordingEffects final : public TimeLineEffects, public TimeLineBoard {
public:
    RecordingEffects(Record& record, std::shared_ptr<engine::Node> top) : m_record(record), m_top(std::move(top)) {}
    void addChildToParentByXY(float x, float y, const std::shared_ptr<engine::Node>& node, int z) override {
        node->setPosition(x, y);
        m_top->addChild(node, z);
    }
    std::shared_ptr<engine::Node> createSpriteWithFrame(const std::string&) override { return engine::Node::create(); }
    std::shared_ptr<engine::Node> pieceNode(int) override { return nullptr; }
    std::shared_ptr<TimeLineEffect> getTopEffect(std::weak_ptr<AnimationManager>, bool flag) override {
        return std::make_shared<NotedEffect>(m_record, flag ? "flagged-flash" : "flash");
    }
    std::shared_ptr<TimeLineEffect> createComboAnimation(std::weak_ptr<AnimationManager>) override {
        return std::make_shared<NotedEffect>(m_record, "combo");
    }
    std::shared_ptr<TimeLineEffect> createAddCountAni(int number) override {
        return std::make_shared<NotedEffect>(m_record, "count" + std::to_string(number));
    }
    std::shared_ptr<TimeLineEffect> createCatepillarLayer(int family, std::weak_ptr<AnimationManager>) override {
        return std::make_shared<NotedEffect>(m_record, "egg-layer" + std::to_string(family));
    }
    // The middle argument is left out of the record: "badge9+2" means cell 9 with a plus of 2.
    void setCountBadge(int cell, int, int plus) override {
        m_record.push_back("badge" + std::to_string(cell) + "+" + std::to_string(plus));
    }
    void AddEggAnimal(int animal, int cell) override {
        m_record.push_back("animal" + std::to_string(animal) + "@" + std::to_string(cell));
    }
    void GainFruitAnimation() override { m_record.push_back("hand-over"); }

private:
    Record& m_record;
    std::shared_ptr<engine::Node> m_top;
};


// One pass over a scripted board with oranges (2) as the target, played on the stepped clock.
struct RecipePass {
    // Plays the whole pass up to its first wait, so a test finds all undelayed entries in the
    // record as soon as the object is built. The timeline needs its scheduler and board first, and
    // the logic its host, before doEliminate and the animation run.
    explicit RecipePass(const std::vector<std::string>& rows) : director(GameScreen::logicOnly()), board(random) {
        auto scene = engine::Scene::create();
        top = engine::Layer::create();
        scene->addChild(top);
        director.runWithScene(scene);
        effects = std::make_shared<RecordingEffects>(record, top);
        // Delays count on the director's scheduler, so they pass only when step() moves it.
        timeline->setSchedulers(Schedulers(&director.scheduler()));
        timeline->init(effects);
        host.timeline = timeline;
        board.initData(BoardInitArgs{}, makeStage(50, {}, {SpawnableItem{1, 1, 0, 0}}, {{10, 2}}));
        // Set after initData, so the scripted cells replace whatever that call left on the board.
        board.cb_cgArray = makeCells(rows);
        logic.setHost(&host);
        logic.init(board);
        // Not an ASSERT, since gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(logic.doEliminate(board.cb_cgArray, false));
        animation = std::make_unique<EliminateAnimation>(logic, timeline, effects);
        animation->createAnimation();
        animation->animationPlay();
    }
    void step(float seconds) { director.stepSeconds(seconds); }
    // Exactly one hand-over counts; a second one would make this false again.
    bool handedOver() const { return std::count(record.begin(), record.end(), "hand-over") == 1; }
    bool has(const std::string& what) const { return std::find(record.begin(), record.end(), what) != record.end(); }

    // Declared first and so destroyed last, because the effects keep a reference to it. In the
    // same way random comes before the board built on it, and the host before the logic that
    // points to it.
    Record record;
    engine::Director director;
    std::shared_ptr<engine::Layer> top;
    std::shared_ptr<RecordingEffects> effects;
    std::shared_ptr<AnimationManager> timeline = std::make_shared<AnimationManager>();
    FixedRandom random;
    BoardModel board;
    NoHost host;
    EliminateLogic logic;
    std::unique_ptr<EliminateAnimation> animation;
};

TEST(TimeLineRecipes, ThreeWithNothingAroundHandsOverAtOnce) {
    RecipePass p({"1 1 1 . . . . .", E, E, E, E, E, E, E});
    EXPECT_EQ(p.record, (Record{"hand-over"}));
}

// The orange in cell 4 touches the run's end at cell 3 and grows by 1. The hand-over is noted
// first because an automatic step moves the timeline on before its own entries start.
TEST(TimeLineRecipes, ThreeShowsItsGrowthBadgesAsItHandsOver) {
    RecipePass p({"1 1 1 2 . . . .", E, E, E, E, E, E, E});
    EXPECT_EQ(p.record, (Record{"hand-over", "badge4+1"}));
}

// The run fills cells 1 to 4, and the oranges below its ends are cells 9 and 12. Two waits need a
// report from the test, the combo's and the flagged flash's; between them the leaves' flight ends
// on the clock alone.
TEST(TimeLineRecipes, FourWithTwoTargetNeighboursWaitsForComboLeafAndFlaggedFlash) {
    RecipePass p({"1 1 1 1 . . . .", "2 . . 2 . . . .", E, E, E, E, E, E});
    // R1: the combo and the run's four flashes; nothing moves on until the combo fires.
    EXPECT_TRUE(p.has("combo:shizixiaochu4"));
    // One flash for each of the four cells in the run.
    EXPECT_EQ(std::count(p.record.begin(), p.record.end(), "flash:shanguang"), 4);
    // Two seconds without a report must change nothing, which shows that the combo step does not
    // end by time.
    p.step(2.f);
    EXPECT_FALSE(p.has("flagged-flash:shizishanguang"));
    p.timeline->callBacFunc();  // the combo's playeNextShizi4
    p.step(0.2f);
    EXPECT_FALSE(p.has("flagged-flash:shizishanguang")) << "the leaves fly for YEZI_ANI_TIME";
    p.step(0.15f);
    ASSERT_TRUE(p.has("flagged-flash:shizishanguang")) << "the first leaf's arrival starts R3";
    EXPECT_TRUE(p.has("flash:shizishanguang"));
    EXPECT_TRUE(p.has("badge9+2"));
    EXPECT_TRUE(p.has("badge12+2"));
    EXPECT_FALSE(p.handedOver());
    p.timeline->callBacFunc();  // the flagged flash's shizishanguangCallBack
    EXPECT_TRUE(p.handedOver());
}

// The cross has its centre in cell 27, the third column of row four, and the orange is in cell 31,
// four columns to the right. The checks at 0.55 and 0.65 seconds bracket the start of its flash.
TEST(TimeLineRecipes, CrossFlashFourColumnsOutStartsAfterSixTenths) {
    RecipePass p({E, E, ". . 1 . . . . .", ". 1 1 1 . . 2 .", ". . 1 . . . . .", E, E, E});
    EXPECT_TRUE(p.has("combo:shizixiaochu"));
    EXPECT_TRUE(p.has("badge31+3"));
    p.step(0.55f);
    EXPECT_FALSE(p.has("flash:shizishanguang_qiu_2"));
    p.step(0.1f);
    EXPECT_TRUE(p.has("flash:shizishanguang_qiu_2"));
}

TEST(TimeLineRecipes, BrokenChickenEggsFlyEvolveAndHatch) {
    RecipePass p({"703 703 703 . . . . .", E, E, E, E, E, E, E});
    EXPECT_TRUE(p.has("egg-layer1:catepillar_1_4")) << "the pose plays when the step is built";
    EXPECT_FALSE(p.has("egg-layer1:catepillar_1_2"));
    p.step(0.35f);  // EGG_ANI_TIME
    ASSERT_TRUE(p.has("egg-layer1:catepillar_1_2")) << "the first egg's arrival starts the evolution";
    EXPECT_FALSE(p.handedOver());
    // This single report goes through two changes: the hatch step places the animal and reports at
    // once, which leads straight to the hand-over.
    p.timeline->callBacFunc();  // the layer's sequence end
    // The hatching cell is read from the first group instead of being written out, so the test
    // does not depend on which of the three eggs is the anchor.
    const int anchor = p.logic.eliminateFriute.at(0).moveTag;
    EXPECT_TRUE(p.has("animal704@" + std::to_string(anchor)));
    EXPECT_TRUE(p.handedOver());
    EXPECT_FALSE(p.has("count3")) << "egg groups show no count popup";
}

// All three eggs are iced, the anchor included. Neither the first pose nor the evolution may play,
// yet the pass must still reach the board without any report from the test.
TEST(TimeLineRecipes, AnIcedAnchorEggNeitherEvolvesNorHatches) {
    RecipePass p({"703i 703i 703i . . . . .", E, E, E, E, E, E, E});
    p.step(0.35f);  // the other eggs arrive
    EXPECT_FALSE(p.has("egg-layer1:catepillar_1_2"));
    EXPECT_FALSE(p.has("egg-layer1:catepillar_1_4"));
    EXPECT_TRUE(p.handedOver()) << "the pass goes on without an evolution step";
    // rfind with position 0 matches only at the start of the text, so this rules out an animal of
    // any number on any cell.
    for (const std::string& line : p.record) EXPECT_EQ(line.rfind("animal", 0), std::string::npos) << line;
}

}  // namespace
