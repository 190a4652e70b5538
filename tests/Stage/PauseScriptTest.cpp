// The pause dialog played through real touches as the binary runs: the effects switched off, Quit on
// a free stage, and Quit on a stage that cost a heart, answered with Cancel (the stage plays on) or
// OK. With PLOVENDA_STAGE_SCRIPT_DIR set each run is written out for tests/e2e/pause_quit.sh, which
// replays it on the binary.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BreakHeartConfirm.h"
#include "FriuteEliminate.h"
#include "PauseLayer.h"
#include "PlayerData.h"
#include "StageScriptSupport.h"

namespace {

constexpr uint64_t kSeed = 5;

class PauseScriptTest : public stagescript::ScriptedStageTest {
protected:
    /// Where a button outlet of a screen's layout sits on the screen (the layout's own geometry).
    template <class Screen, class... Args>
    static engine::Vec2 buttonOf(const std::string& outlet, Args&&... args) {
        auto screen = std::make_shared<Screen>(std::forward<Args>(args)...);
        EXPECT_TRUE(screen->createLayer());
        // Where the buttons stand once the dialog's entrance has played.
        if (screen->mAnimationManager) screen->mAnimationManager->update(10.f);
        engine::Vec2 at;
        bool found = false;
        screen->forEachOutlet([&](const std::string& name, const engine::Node::Ptr& node) {
            if (name == outlet) at = middleOf(*node), found = true;
        });
        EXPECT_TRUE(found) << outlet;
        return at;
    }
    static engine::Vec2 pauseButton(const std::string& outlet) { return buttonOf<PauseLayer>(outlet); }
    static engine::Vec2 questionButton(const std::string& outlet) {
        return buttonOf<BreakHeartConfirm>(outlet, BreakHeartConfirm::Args{});
    }

    /// Opens the stage and taps its pause button once the board waits for the player.
    void pauseStage(int stageId) {
        startAsTheBinary(stageId, 0, kSeed);
        ASSERT_TRUE(settle());
        m_screens = m_stage->layer->getChildrenCount();
        tap(middleOf(*m_stage->btn_pause));
        stepSeconds(0.5f);
        ASSERT_EQ(m_stage->layer->getChildrenCount(), m_screens + 1) << "the pause dialog opened";
    }
    bool stageOnScreen() const { return m_stage->layer->getParent() == m_app->mainLayer().get(); }
    /// A swap that makes a line on the board as it stands.
    std::pair<int, int> someLine() const {
        const FruitChessBox& board = *m_stage->fruitChessBox;
        FriuteEliminate finder;
        for (int a = 1; a <= 64; ++a) {
            for (const int b : {a + 1, a + 8}) {
                if (b > 64 || (b == a + 1 && a % 8 == 0)) continue;
                if (board.cb_cgArray[a].isBlock() || board.cb_cgArray[b].isBlock()) continue;
                if (board.cb_cgArray[a].item->getGoodsMoveStatus() != WAIT_STATUS ||
                    board.cb_cgArray[b].item->getGoodsMoveStatus() != WAIT_STATUS)
                    continue;
                CellArray copy = board.cb_cgArray;
                std::swap(copy[a].item, copy[b].item);
                if (finder.check(copy).first) return {a, b};
            }
        }
        return {0, 0};
    }

    size_t m_screens = 0;
};

TEST_F(PauseScriptTest, EffectsSwitchedOffInThePauseDialogStayOff) {
    pauseStage(7);
    tap(pauseButton("Btn_efMusic"));
    stepSeconds(0.5f);
    EXPECT_FALSE(m_app->registry().playerData->getPlayerInfo().SettingInfo.setttingEffectMusic);
    EXPECT_TRUE(m_app->registry().playerData->getPlayerInfo().SettingInfo.settingBgMusic);
    writeScript("pause_effects", m_frame);
}

TEST_F(PauseScriptTest, QuitOnStage20LeavesAtOnce) {
    pauseStage(20);
    tap(pauseButton("tBtn_quit"));
    EXPECT_FALSE(stageOnScreen());
    stepSeconds(0.5f);
    writeScript("quit20", m_frame);
}

TEST_F(PauseScriptTest, QuitOnStage21AsksAndCancelKeepsTheStageRunning) {
    pauseStage(21);
    tap(pauseButton("tBtn_quit"));
    stepSeconds(0.5f);
    EXPECT_TRUE(stageOnScreen());
    ASSERT_EQ(m_stage->layer->getChildrenCount(), m_screens + 2) << "the question stands over the dialog";
    writeScript("quit21_asked", m_frame);
    tap(questionButton("tBtn_cancel"));
    stepSeconds(0.5f);
    EXPECT_EQ(m_stage->layer->getChildrenCount(), m_screens + 1) << "only the pause dialog is left";
    tap(pauseButton("tBtn_resume"));
    stepSeconds(0.5f);
    EXPECT_EQ(m_stage->layer->getChildrenCount(), m_screens);
    // The stage runs on: a swap is played and charged.
    const int moves = m_stage->fruitChessBox->cb_remainNumberOfTurns;
    const auto [a, b] = someLine();
    ASSERT_NE(a, 0);
    drag(a, b);
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_stage->fruitChessBox->cb_remainNumberOfTurns, moves - 1);
    EXPECT_TRUE(stageOnScreen());
    writeScript("quit21_cancel", m_frame);
}

TEST_F(PauseScriptTest, QuitOnStage21AndOkLeaves) {
    pauseStage(21);
    tap(pauseButton("tBtn_quit"));
    stepSeconds(0.5f);
    tap(questionButton("tBtn_ok"));
    EXPECT_FALSE(stageOnScreen());
    stepSeconds(0.5f);
    writeScript("quit21_ok", m_frame);
}

}  // namespace
