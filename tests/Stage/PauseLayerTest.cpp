// The pause dialog on a running stage: its two sound switches (stored, and still so after a
// restart), Resume, Quit straight to the map on the free stages and through the heart-loss question
// above them, and the touches it takes while the stage goes on underneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BreakHeartConfirm.h"
#include "FruitChessBox.h"
#include "PauseLayer.h"
#include "PlayerData.h"
#include "SettlementWorld.h"
#include "SoundUtils.h"
#include "StageSceneSupport.h"
#include "engine/NumberPulseLabel.h"
#include "engine/Sprite.h"

namespace {

using stagescene::StageSceneTest;

// The music tells the first two apart: the classic stage plays bgm_game.mp3 and the boss stage
// bgm_boss.mp3.
constexpr int kClassicStage = 7;
constexpr int kBossStage = 10;
// These two stand on either side of the limit for Quit: 20 still leaves at once, 21 is the first
// to ask about the heart.
constexpr int kLastFreeStage = 20;
constexpr int kFirstHeartStage = 21;

// The world map as Quit reaches it.
class MapOnly : public SettlementWorld {
public:
    engine::Node::Ptr createMissionStartLayer(int, std::function<void()>) override { return nullptr; }
    engine::Node::Ptr mapLayer() override { return map; }
    void initBeansAndDiamon() override {}
    engine::Node::Ptr createPurchasePropsItemLayer(const PurchaseRequest&) override { return nullptr; }
    // Made once and handed out on every mapLayer() call, so a test can tell by this node's parent
    // whether Quit has put the map on the root.
    engine::Node::Ptr map = engine::Layer::create();
};

// Tests either press the stage's own pause button or build the dialog through pauseOn(), which
// gives them its outlets. Presses go through the touch dispatcher and not straight to a handler,
// so a layer on top can take them away.
class PauseLayerTest : public StageSceneTest {
protected:
    void SetUp() override {
        StageSceneTest::SetUp();
        SettlementWorld::install(world);
    }
    // Undoes SetUp in reverse order: the installed world goes first, while the app still stands,
    // so no later test finds it.
    void TearDown() override {
        SettlementWorld::install(nullptr);
        StageSceneTest::TearDown();
    }

    /// Opens the stage and pauses it as its pause button does; the dialog.
    std::shared_ptr<PauseLayer> pauseOn(int stageId) {
        stage = openPlayable(stageId);
        // These are EXPECTs because gtest's ASSERT macros cannot be used in a function that
        // returns a value. The null check before addChild therefore has to stand on its own.
        EXPECT_TRUE(stage);
        auto pause = std::make_shared<PauseLayer>();
        pause->setCallBackListener(stage);
        engine::Node::Ptr layer = pause->createLayer();
        EXPECT_TRUE(layer);
        if (layer && stage) stage->layer->addChild(layer, PauseLayer::kDepth);
        // Opening the stage makes sounds of its own. Dropping them here lets a test count or
        // compare only what its presses cause.
        audio->clearCalls();
        return pause;
    }
    // Sends down and up at one point with no frame between them, and gives every tap a new touch
    // id so that no two taps share one.
    void tap(engine::Vec2 at) {
        ++m_touch;
        director.touchDispatcher().touchBegan(engine::Touch{m_touch, at, at, at});
        director.touchDispatcher().touchEnded(engine::Touch{m_touch, at, at, at});
    }
    static engine::Vec2 middleOf(const engine::Node& node) {
        const engine::Size s = node.getContentSize();
        return node.convertToWorldSpace({s.width / 2.f, s.height / 2.f});
    }
    // A null button fails the test and sends no tap, but the ASSERT only leaves this helper; the
    // calling test runs on.
    void tapButton(const engine::PushButton::Ptr& button) {
        ASSERT_TRUE(button);
        tap(middleOf(*button));
    }
    /// The one child of the stage scene's layer that `before` lacks (null when none is new).
    engine::Node::Ptr addedSince(const std::vector<engine::Node::Ptr>& before) const {
        // Compares by pointer with a copy of the child list taken earlier, so the copy must be
        // made before the press that adds the layer. With several new children the first in child
        // order is returned.
        for (const auto& child : stage->layer->getChildren())
            if (std::find(before.begin(), before.end(), child) == before.end()) return child;
        return nullptr;
    }
    /// A button outlet of a screen by its outlet name (null when none).
    static engine::PushButton::Ptr outletButton(const LayoutOwner& screen, const std::string& outlet) {
        engine::PushButton::Ptr found;
        // The walk visits all outlets, so the last one of that name counts, and a node that is not
        // a push button gives null.
        screen.forEachOutlet([&](const std::string& name, const engine::Node::Ptr& node) {
            if (name == outlet) found = std::dynamic_pointer_cast<engine::PushButton>(node);
        });
        return found;
    }
    // Counts exact file names since the last clearCalls(), not since the app started.
    size_t effects(const std::string& name) const {
        return static_cast<size_t>(std::count_if(audio->calls().begin(), audio->calls().end(), [&](const auto& c) {
            return c.op == "playEffect" && c.name == name;
        }));
    }
    PlayerData& player() { return *m_app->registry().playerData; }
    // True only for a direct child of the root. A dialog on the stage's layer is not on the root,
    // even while it is on screen.
    bool onRoot(const engine::Node::Ptr& node) const { return node && node->getParent() == m_app->mainLayer().get(); }
    // Looks for the image name inside the sprite frame's name, so a longer frame name matches too.
    // A background that is no sprite, or has no frame, counts as not showing it; the button itself
    // must not be null.
    static bool shows(const engine::PushButton::Ptr& button, const char* image) {
        auto* sprite = dynamic_cast<engine::Sprite*>(button->getBackgroundForState(engine::PushButton::State::Normal).get());
        return sprite && sprite->getSpriteFrame() && sprite->getSpriteFrame()->name.find(image) != std::string::npos;
    }

    std::shared_ptr<MapOnly> world = std::make_shared<MapOnly>();
    std::shared_ptr<TestStage> stage;

private:
    int m_touch = 0;
};

}  // namespace

namespace {

// --- the pause button ----------------------------------------------------------------------------

TEST_F(PauseLayerTest, ThePauseButtonOpensTheDialogOverTheStageWhichTakesEveryTouch) {
    start();
    stage = openPlayable(kClassicStage);
    ASSERT_TRUE(stage);
    // A copy of the children, used twice: to find the layer the button adds, and to check at the
    // end that the count is back where it was.
    const auto before = stage->layer->getChildren();
    audio->clearCalls();
    tapButton(stage->btn_pause);
    EXPECT_EQ(effects("ef_button.mp3"), 1u);
    const engine::Node::Ptr opened = addedSince(before);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->getLocalZOrder(), PauseLayer::kDepth);

    // A touch on the board goes to the dialog: nothing is selected.
    stage->fruitChessBox->cb_currentSelectitemIndex = -1;
    tap(middleOf(*stage->fruitChessBox->getLayer()));
    EXPECT_EQ(stage->fruitChessBox->cb_currentSelectitemIndex, -1);
    // Its Resume button sits where the layout puts it (the same file as a dialog built here), once
    // both have played their entrance.
    seconds(1);
    // The button's dialog is not handed out as a PauseLayer, so its outlets cannot be asked. The
    // twin is never put on the stage; its animation is therefore run to the end by hand before its
    // button is measured.
    auto twin = std::make_shared<PauseLayer>();
    ASSERT_TRUE(twin->createLayer());
    twin->mAnimationManager->update(10.f);
    const engine::PushButton::Ptr resume = outletButton(*twin, "tBtn_resume");
    ASSERT_TRUE(resume);
    tap(middleOf(*resume));
    EXPECT_EQ(opened->getParent(), nullptr) << "Resume closes the dialog";
    EXPECT_EQ(stage->layer->getChildrenCount(), before.size());
}

// --- the sound switches ----------------------------------------------------------------------------

struct SwitchCase {
    // Also the suffix of the generated test's name, so it must be unique and made of characters
    // gtest accepts.
    const char* name;
    bool boss;
    bool musicOn, effectsOn;  ///< before the press
    bool pressMusic;          ///< the music switch, else the effects switch
    std::vector<std::string> calls;  ///< what the sound backend is asked, in order
};

class SoundSwitchTable : public PauseLayerTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SoundSwitchTable, ThePressFlipsItsSwitchPlaysOrMutesAndIsStored) {
    const SwitchCase& c = GetParam();
    start();
    SoundSettings& settings = player().getPlayerInfo().SettingInfo;
    // Written and stored before the stage opens, so that its music and the dialog's images start
    // from the case's settings. The order is music, then effects.
    settings = {c.musicOn, c.effectsOn};
    player().saveChange();
    auto pause = pauseOn(c.boss ? kBossStage : kClassicStage);
    EXPECT_TRUE(shows(pause->Btn_bgMusic, c.musicOn ? PauseLayer::kMusicOn : PauseLayer::kMusicOff));
    EXPECT_TRUE(shows(pause->Btn_efMusic, c.effectsOn ? PauseLayer::kEffectsOn : PauseLayer::kEffectsOff));

    tapButton(c.pressMusic ? pause->Btn_bgMusic : pause->Btn_efMusic);
    // The whole list is compared, so a missing call, an extra one or a changed order all fail.
    EXPECT_EQ(audio->callTexts(), c.calls);
    // Only the pressed switch flips: from music on and effects on, pressing music expects {false,
    // true}.
    const SoundSettings after{c.pressMusic ? !c.musicOn : c.musicOn, c.pressMusic ? c.effectsOn : !c.effectsOn};
    EXPECT_EQ(player().getPlayerInfo().SettingInfo, after);
    EXPECT_TRUE(shows(pause->Btn_bgMusic, after.settingBgMusic ? PauseLayer::kMusicOn : PauseLayer::kMusicOff));
    EXPECT_TRUE(shows(pause->Btn_efMusic, after.setttingEffectMusic ? PauseLayer::kEffectsOn : PauseLayer::kEffectsOff));
    EXPECT_TRUE(pause->layer->getParent()) << "the dialog stays open";

    // A restart reads the switches as they were left.
    stage.reset();
    // Ends the app and starts another over the stored data. The stage is released first, and the
    // reference taken above belongs to the old app's data, so from here on player() is asked
    // again.
    m_app.reset();
    start();
    EXPECT_EQ(player().getPlayerInfo().SettingInfo, after);
    audio->clearCalls();
    CommonUtils::playEffect(CommonUtils::ef_button);
    CommonUtils::playBG(CommonUtils::bgm_game, 0.3f);
    EXPECT_EQ(effects("ef_button.mp3"), after.setttingEffectMusic ? 1u : 0u);
    EXPECT_EQ(audio->currentMusic() == "bgm_game.mp3", after.settingBgMusic);
}

// The click is asked for before the switch flips, so the old effects setting decides whether it is
// heard. Switching effects off gives the click and then volume 0; switching them on gives no
// click, only the volume 0.5. A heard click sets the volume both before and after it plays.
INSTANTIATE_TEST_SUITE_P(
    PauseLayer, SoundSwitchTable,
    ::testing::Values(
        SwitchCase{"MusicOffStopsIt", false, true, true, true,
                   {"setEffectsVolume(0.5)", "playEffect(ef_button.mp3, once) -> 1", "setEffectsVolume(0.5)",
                    "stopMusic()"}},
        SwitchCase{"MusicOnPlaysTheClassicTrackAt03", false, false, true, true,
                   {"setEffectsVolume(0.5)", "playEffect(ef_button.mp3, once) -> 1", "setEffectsVolume(0.5)",
                    "setMusicVolume(0.3)", "playMusic(bgm_game.mp3, loop)"}},
        SwitchCase{"MusicOnPlaysTheBossTrackAt03", true, false, true, true,
                   {"setEffectsVolume(0.5)", "playEffect(ef_button.mp3, once) -> 1", "setEffectsVolume(0.5)",
                    "setMusicVolume(0.3)", "playMusic(bgm_boss.mp3, loop)"}},
        SwitchCase{"MusicOnWithEffectsOffIsSilentThenPlays", true, false, false, true,
                   {"setMusicVolume(0.3)", "playMusic(bgm_boss.mp3, loop)"}},
        SwitchCase{"EffectsOffIsHeardThenMutes", false, true, true, false,
                   {"setEffectsVolume(0.5)", "playEffect(ef_button.mp3, once) -> 1", "setEffectsVolume(0.5)",
                    "setEffectsVolume(0)"}},
        SwitchCase{"EffectsOnIsSilentThenRestoresTheVolume", true, true, false, false, {"setEffectsVolume(0.5)"}}),
    [](const ::testing::TestParamInfo<SwitchCase>& tp) { return std::string(tp.param.name); });

TEST_F(PauseLayerTest, MusicOffThenOnOnABossStageStopsItAndStartsTheBossTrackAgain) {
    start();
    auto pause = pauseOn(kBossStage);
    // Holds although pauseOn() has cleared the recorded calls: the backend's current track is kept
    // apart from that list.
    ASSERT_EQ(audio->currentMusic(), "bgm_boss.mp3");
    tapButton(pause->Btn_bgMusic);
    EXPECT_FALSE(audio->isMusicPlaying());
    tapButton(pause->Btn_bgMusic);
    EXPECT_TRUE(audio->isMusicPlaying());
    EXPECT_EQ(audio->currentMusic(), "bgm_boss.mp3");
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.3f);
}

// --- Resume and Quit -----------------------------------------------------------------------------------

TEST_F(PauseLayerTest, PauseStopsNothingUnderneath) {
    start();
    auto pause = pauseOn(kClassicStage);
    FruitChessBox& board = *stage->fruitChessBox;
    // A handle other than 0 means the timer is registered. It is checked again after Resume, and
    // the Quit test expects 0 once the board has stopped.
    EXPECT_NE(board.schedulerHandlePreTips, 0u) << "the idle hint's timer runs on";
    seconds(1);
    EXPECT_TRUE(pause->layer->getParent());
    tapButton(outletButton(*pause, "tBtn_resume"));
    EXPECT_EQ(pause->layer->getParent(), nullptr);
    EXPECT_EQ(effects("ef_button.mp3"), 1u);
    EXPECT_NE(board.schedulerHandlePreTips, 0u);
    EXPECT_TRUE(onRoot(stage->layer)) << "the stage plays on";
}

TEST_F(PauseLayerTest, QuitOnAFreeStageLeavesAtOnceForTheMapAndLeavesTheRootsOtherLayers) {
    start();
    auto pause = pauseOn(kLastFreeStage);
    // A bystander on the root: if Quit emptied the root instead of removing one layer, this node
    // would lose its parent too.
    auto other = engine::Node::create();
    m_app->mainLayer()->addChild(other);
    // Stays valid after Quit because the fixture's stage pointer keeps the scene alive once its
    // layer has left the root.
    FruitChessBox& board = *stage->fruitChessBox;
    tapButton(outletButton(*pause, "tBtn_quit"));
    EXPECT_FALSE(onRoot(stage->layer)) << "the stage scene's layer went, the dialog with it";
    // The dialog is not taken down by itself; it still hangs on the stage's layer, which is now
    // detached.
    EXPECT_EQ(pause->layer->getParent(), stage->layer.get());
    EXPECT_TRUE(onRoot(world->map));
    EXPECT_TRUE(onRoot(other)) << "only the stage's layer leaves the root";
    EXPECT_EQ(board.schedulerHandlePreTips, 0u) << "the board's timers stopped";
    EXPECT_EQ(audio->currentMusic(), "bg_menu.mp3") << "the stage's exit brings the menu music back";
}

TEST_F(PauseLayerTest, QuitAbove20AsksFirstCancelAndCloseKeepThePauseAndTheStageOkLeaves) {
    start();
    auto pause = pauseOn(kFirstHeartStage);
    // Read when the stage is already open, so the comparison at the end covers quitting alone and
    // not what opening the stage may have cost.
    const int hearts = player().getHearts().hearts;
    // Taken with the pause dialog already up, so the only new child found later is the question.
    // Each round removes the question again, which lets both rounds share this list.
    const auto before = stage->layer->getChildren();
    for (const char* keep : {"tBtn_cancel", "tBtn_close"}) {
        SCOPED_TRACE(keep);
        tapButton(outletButton(*pause, "tBtn_quit"));
        const engine::Node::Ptr question = addedSince(before);
        ASSERT_TRUE(question) << "the question comes first";
        EXPECT_EQ(question->getLocalZOrder(), PauseLayer::kDepth);
        EXPECT_TRUE(onRoot(stage->layer));
        // Its buttons are found by the layout's own geometry, once the entrance has played.
        seconds(1);
        // Default arguments are enough, as this copy only lends its button positions and its text;
        // the tap lands on the question that stands on the stage.
        auto twin = std::make_shared<BreakHeartConfirm>(BreakHeartConfirm::Args{});
        ASSERT_TRUE(twin->createLayer());
        twin->mAnimationManager->update(10.f);
        EXPECT_EQ(engine::labelText(twin->lb_loselife.get()).value_or(""), "Quit now and you will lose a heart.");
        tap(middleOf(*outletButton(*twin, keep)));
        EXPECT_EQ(question->getParent(), nullptr);
        EXPECT_TRUE(pause->layer->getParent()) << "the pause dialog stays";
        EXPECT_TRUE(onRoot(stage->layer)) << "the stage goes on";
        EXPECT_FALSE(onRoot(world->map));
    }
    tapButton(outletButton(*pause, "tBtn_quit"));
    // Lets the real question finish its entrance, so its buttons stand where the twin, run to its
    // end, says they are.
    seconds(1);
    auto twin = std::make_shared<BreakHeartConfirm>(BreakHeartConfirm::Args{});
    ASSERT_TRUE(twin->createLayer());
    twin->mAnimationManager->update(10.f);
    tap(middleOf(*outletButton(*twin, "tBtn_ok")));
    EXPECT_FALSE(onRoot(stage->layer));
    EXPECT_TRUE(onRoot(world->map));
    EXPECT_EQ(player().getHearts().hearts, hearts) << "quitting gives no heart back";
}

// Both layers are added at PauseLayer::kDepth, so it is not a higher z-order that puts the
// question first. No time is stepped after Quit, so the question must take touches from the moment
// it opens.
TEST_F(PauseLayerTest, TheHeartLossQuestionTakesTouchesBeforeThePauseDialog) {
    start();
    auto pause = pauseOn(kFirstHeartStage);
    tapButton(outletButton(*pause, "tBtn_quit"));
    // The music switch lies under the question's text: the question swallows the tap.
    const SoundSettings settings = player().getPlayerInfo().SettingInfo;
    // The same press flips the setting in the switch tests, where no question is open; here the
    // stored pair must stay as it was.
    tapButton(pause->Btn_bgMusic);
    EXPECT_EQ(player().getPlayerInfo().SettingInfo, settings);
    EXPECT_TRUE(pause->layer->getParent());
    EXPECT_FALSE(onRoot(world->map));
}

TEST_F(PauseLayerTest, WithoutAWorldMapQuitStillLeavesTheStage) {
    start();
    // Takes away the world that SetUp installed. Quit then has no map to show, but must still
    // remove the stage's layer, and it leaves a line in the log.
    SettlementWorld::install(nullptr);
    auto pause = pauseOn(kLastFreeStage);
    tapButton(outletButton(*pause, "tBtn_quit"));
    EXPECT_FALSE(onRoot(stage->layer));
    EXPECT_TRUE(log.contains("no world map yet"));
}

}  // namespace
