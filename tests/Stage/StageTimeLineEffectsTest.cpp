// The stage's effects as the timeline's builders use them: nodes on the top layer at board points,
// pieces and badges through the board, the pooled flash, and nothing lost or crashing once the top
// layer or the board is gone.
#include "GameScreen.h"
#include "StageTimeLineEffects.h"

#include <gtest/gtest.h>

#include "engine/Director.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "App.h"
#include "LogCapture.h"
#include "StageStartup.h"
#include "StageTestSupport.h"
#include "TestComboAnimation.h"
#include "engine/Audio.h"
#include "engine/NumberPulseLabel.h"
#include "engine/Sprite.h"

namespace {

using stagetest::SpriteBoard;
using stagetest::StageFixture;

// Runs each effect against two boards. The inherited `board` only counts hand-overs, while `chess`
// supplies pieces and records hatched animals. `fx` knows nothing of `chess` until a test calls
// setBoard. As derived members, `pool` and `chess` are released before the base fixture's
// director.
class StageTimeLineEffectsTest : public StageFixture {
protected:
    std::shared_ptr<TopEffectPool> pool = TopEffectPool::create(4);
    std::shared_ptr<SpriteBoard> chess = std::make_shared<SpriteBoard>();
};

TEST_F(StageTimeLineEffectsTest, NodesGoOnTheTopLayerAtTheBoardPointPlusTheOffsetAndDepth) {
    // The second argument is the offset added to each board point: (80, 120) must land at (80 +
    // 40, 120 + 200) = (120, 320), and the board's origin at the offset itself.
    StageTimeLineEffects fx(top, {40.f, 200.f}, pool);
    auto a = engine::Node::create();
    auto b = engine::Node::create();
    // The deeper node goes in first, so finding `b` at the front shows that the children are
    // ordered by depth and not by insertion.
    fx.addChildToParentByXY(80.f, 120.f, a, 3);
    fx.addChildToParentByXY(0.f, 0.f, b, 1);
    ASSERT_EQ(a->getParent(), top.get());
    EXPECT_EQ(a->getPosition().x, 120.f);
    EXPECT_EQ(a->getPosition().y, 320.f);
    EXPECT_EQ(a->getLocalZOrder(), 3);
    EXPECT_EQ(b->getPosition().x, 40.f);
    EXPECT_EQ(b->getPosition().y, 200.f);
    EXPECT_EQ(top->getChildren().front(), b) << "drawn by depth";
}

TEST_F(StageTimeLineEffectsTest, WithTheTopLayerGoneNothingIsPlacedAndTheLineSaysSo) {
    test_support::LogCapture log;
    auto stageTop = engine::Layer::create();
    StageTimeLineEffects fx(stageTop, {}, pool);
    // This layer was never added to the scene, so the test holds its only other reference. The
    // expectations below hold only if `fx` does not keep the layer alive itself.
    stageTop.reset();
    auto node = engine::Node::create();
    fx.addChildToParentByXY(1.f, 2.f, node, 0);
    fx.addChildToParentByXY(1.f, 2.f, nullptr, 0);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_TRUE(log.contains("top layer is gone"));
}

TEST_F(StageTimeLineEffectsTest, PiecesAreReachedThroughTheBoardAndOnlyWhileItLives) {
    StageTimeLineEffects fx(top, {}, pool);
    EXPECT_EQ(fx.pieceNode(5), nullptr) << "no board yet";
    fx.setBoard(chess);
    EXPECT_EQ(fx.pieceNode(5), chess->piece(5));
    EXPECT_NE(fx.pieceNode(5), nullptr);
    // Cells run from 1 to 64, so these are the values just below and just past the range, and a
    // negative one.
    for (int outside : {0, 65, -3})
        EXPECT_EQ(fx.pieceNode(outside), nullptr);

    // Drops the fixture's own reference; `fx.board()` can turn null only if setBoard did not take
    // ownership.
    chess.reset();
    EXPECT_EQ(fx.board(), nullptr);
    EXPECT_EQ(fx.pieceNode(5), nullptr);
    fx.setCountBadge(5, 1, 3);  // nothing to do, nothing to crash
    fx.AddEggAnimal(704, 5);
}

TEST_F(StageTimeLineEffectsTest, TheBadgeIsReplacedAndRemovedOnThePiece) {
    StageTimeLineEffects fx(top, {}, pool);
    fx.setBoard(chess);
    engine::Node::Ptr piece = chess->piece(10);

    fx.setCountBadge(10, 4, 3);
    ASSERT_EQ(piece->getChildrenCount(), 1u);
    // Holding the first badge keeps its address in use, so the comparison with its replacement
    // below cannot be fooled by a new node allocated in the same place.
    engine::Node::Ptr badge = piece->getChildByTag(kCountBadgeTag);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->getPosition().x, piece->getContentSize().width / 2.f) << "centred on the piece";

    fx.setCountBadge(10, 4, 5);
    ASSERT_EQ(piece->getChildrenCount(), 1u) << "replaced, not stacked";
    engine::Node::Ptr replaced = piece->getChildByTag(kCountBadgeTag);
    EXPECT_NE(replaced, badge);
    bool five = false;
    // The number may sit in any direct child of the badge, so each child's text is tried.
    for (const auto& child : replaced->getChildren())
        five |= engine::labelText(child.get()) == "+5";
    EXPECT_TRUE(five);

    fx.setCountBadge(10, 4, 0);
    EXPECT_EQ(piece->getChildrenCount(), 0u) << "a count of one shows no badge";
}

TEST_F(StageTimeLineEffectsTest, AHatchedAnimalGoesToTheBoardsFlights) {
    StageTimeLineEffects fx(top, {}, pool);
    fx.setBoard(chess);
    fx.AddEggAnimal(715, 12);
    ASSERT_EQ(chess->anim.animals.size(), 1u);
    EXPECT_EQ(chess->anim.animals[0].animal, 715);
    // The expected start of the flight is the model's own point for cell 12.
    const GoodsPosition at = chess->model().getXYWithIndex(12);
    EXPECT_EQ(chess->anim.animals[0].x, at.x);
    EXPECT_EQ(chess->anim.animals[0].y, at.y);
}

TEST_F(StageTimeLineEffectsTest, FlashesComeFromThePoolWithTheirFlag) {
    StageTimeLineEffects fx(top, {}, pool);
    auto flash = std::dynamic_pointer_cast<TopEffect>(fx.getTopEffect(timeline, true));
    ASSERT_TRUE(flash);
    EXPECT_TRUE(flash->flag);
    EXPECT_EQ(pool->usedEffects().size(), 1u);
}

TEST_F(StageTimeLineEffectsTest, EveryMadeEffectHasANodeAndPlaysOnTheTopLayer) {
    StageTimeLineEffects fx(top, {}, pool);
    fx.setBoard(chess);
    // `advances` tells whether the effect's sequence should make the timeline hand over to the
    // board.
    struct Case {
        std::shared_ptr<TimeLineEffect> effect;
        const char* sequence;
        bool advances;
    };
    // The add-count effect is the one made without the timeline, and the one expected to cause no
    // hand-over. All four effects are made before the first pass, and the list keeps a reference
    // to each until the loop ends.
    for (Case c : {Case{fx.createComboAnimation(timeline), "shizixiaochu4", true},
                   Case{fx.createAddCountAni(3), "disappear", false},
                   Case{fx.createCatepillarLayer(1, timeline), "catepillar_1_1", true},
                   Case{fx.createCatepillarLayer(2, timeline), "catepillar_2_3", true}}) {
        SCOPED_TRACE(c.sequence);
        ASSERT_TRUE(c.effect);
        ASSERT_TRUE(c.effect->node());
        // The timeline and the counter start afresh on each pass, so a hand-over from one case is
        // not counted in the next.
        timeline->initTimeLine();
        board->handOvers = 0;
        fx.addChildToParentByXY(100.f, 100.f, c.effect->node(), 2);
        timeline->addActionToTimeNode(AnimationManager::getTimeNode(c.effect, std::string(c.sequence)),
                                      timeline->addTimeNodeToTimeLineWithNoCallBack());
        // Kept only to compare addresses after the run; it is never dereferenced.
        engine::Node* node = c.effect->node().get();
        c.effect.reset();
        timeline->playTimeLine();
        // Three seconds are stepped as 180 frames, and the sequence must have ended by then.
        seconds(3.f);
        EXPECT_EQ(board->handOvers, c.advances ? 1 : 0);
        for (const auto& child : top->getChildren())
            EXPECT_NE(child.get(), node) << "left at its end";
    }
    // Kinds 1 and 2 give a layer; 3 must give null rather than an unusable effect.
    EXPECT_EQ(fx.createCatepillarLayer(3, timeline), nullptr);
}

// --- start-up ------------------------------------------------------------------------------

class StageStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this class do not share saved data.
        m_dir = (std::filesystem::temp_directory_path() /
                 ("stage-startup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        // The app goes before the folder it was given as its data directory is deleted.
        m_app.reset();
        std::filesystem::remove_all(m_dir);
    }
    // Starts an app with the stage's parts only. The returned reference is good until TearDown
    // releases `m_app`.
    App& start() {
        AppConfig c;
        c.director = &m_director;
        c.dataDir = m_dir;
        c.seed = 7;
        c.audio = std::make_shared<engine::NullAudioBackend>();
        c.language = 0;
        m_app = std::make_shared<App>(c);
        StartupParts parts;
        addStageParts(parts);
        m_app->start(parts);
        return *m_app;
    }

    // Declared before `m_app` because the config passes its raw address: members are destroyed in
    // reverse order, so the director outlives the app.
    engine::Director m_director{GameScreen::logicOnly()};
    std::string m_dir;
    std::shared_ptr<App> m_app;
};

TEST_F(StageStartupTest, TheRegistryHoldsThePoolsAndTheInstancesAnswerThem) {
    App& app = start();
    const Registry& r = app.registry();
    ASSERT_TRUE(r.fruitFactoryPlayer);
    ASSERT_TRUE(r.particleAnimationPlayer);
    ASSERT_TRUE(r.topEffectPool);
    EXPECT_EQ(r.topEffectPool->curNum, 30);
    // All 30 flashes are still free after start-up, whereas the fruit pool below starts with
    // nothing free for kinds 1 to 6.
    EXPECT_EQ(r.topEffectPool->freeEffects().size(), 30u);
    EXPECT_EQ(r.particleAnimationPlayer->config_res.size(), 3u);
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_EQ(r.fruitFactoryPlayer->freeCount(kind), 0u);

    // These compare pointers, so the static accessors must return the registry's very objects, not
    // equal copies.
    EXPECT_EQ(FruitFactoryPlayer::instance(), r.fruitFactoryPlayer);
    EXPECT_EQ(TopEffectPool::getInstance(), r.topEffectPool);
    EXPECT_EQ(ParticleAnimationPlayer::instance(), r.particleAnimationPlayer);

    const auto& steps = app.startupSteps();
    // Gives a step's position, or `steps.size()` when the name is absent.
    auto at = [&steps](const std::string& s) { return std::find(steps.begin(), steps.end(), s) - steps.begin(); };
    EXPECT_LT(at("fruitFactoryPlayer"), at("particleAnimationPlayer"));
    EXPECT_LT(at("particleAnimationPlayer"), at("topEffectPool"));
    EXPECT_LT(at("topEffectPool"), at("comboBurst"));
    // An absent last step would still satisfy the comparison above, so its presence is checked
    // here. Together with the chain of less-than checks, this proves that all four steps ran.
    EXPECT_NE(at("comboBurst"), static_cast<long>(steps.size()));
}

}  // namespace
