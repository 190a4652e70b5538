// Every tutorial stage taught through real touches as the binary runs, on several seeds: the
// touches come from the tutorial table and the overlay's own areas (a drag for each taught swap, a
// tap on each area — a cell, a prop button, the confirm bar's OK — and a tap anywhere for a step
// without one). Each run plays the whole tutorial and
// checks it is stored as finished; a restart on the same data folder then plays the stage again and
// shows none. With PLOVENDA_STAGE_SCRIPT_DIR set both runs are written out (teach_<stage>_<seed> and
// teach_<stage>_<seed>_again) for tests/e2e/tutorial_play.sh, which replays them on the binary.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "FolderSaveStore.h"
#include "StageScriptSupport.h"
#include "TeachDataPlayer.h"
#include "TeachInfo.h"

namespace {

constexpr int kStages[] = {1, 2, 3, 4, 5, 6, 12, 27, 32, 58, 71, 74, 138, 158};
constexpr uint64_t kSeeds[] = {3, 11, 29};

class TutorialScriptTest : public stagescript::ScriptedStageTest,
                           public ::testing::WithParamInterface<std::tuple<int, uint64_t>> {
protected:
    size_t timesShown(int stageId) const {
        const std::string line = "tutorial of stage " + std::to_string(stageId) + " shows";
        size_t n = 0;
        for (const std::string& text : log.texts()) n += text.find(line) != std::string::npos;
        return n;
    }
    /// A cell that no step of the stage teaches and that takes a touch.
    int untaughtCell() const {
        const auto& steps = TeachInfo().at(m_stage->stageId).steps;
        for (int cell = 1; cell <= 64; ++cell) {
            bool taught = false;
            for (const TeachStep& s : steps)
                if (s.sdIndex && ((*s.sdIndex)[0] == cell || (*s.sdIndex)[1] == cell)) taught = true;
            if (!taught && m_stage->fruitChessBox->isSwappable(cell)) return cell;
        }
        return 0;
    }
};

TEST_P(TutorialScriptTest, TheWholeTutorialIsPlayedStoredAndNotShownOnTheNextPlay) {
    const auto [stageId, seed] = GetParam();
    const std::string name = "teach_" + std::to_string(stageId) + "_" + std::to_string(seed);
    startAsTheBinary(stageId, 0, seed);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(tutorialOverlay()) << "the tutorial shows";
    EXPECT_EQ(timesShown(stageId), 1u);
    const int steps = static_cast<int>(TeachInfo().at(stageId).steps.size());
    EXPECT_EQ(playTutorial(), steps);
    EXPECT_FALSE(tutorialOverlay());
    EXPECT_TRUE(m_app->teachDataPlayer()->isFinished(stageId));
    EXPECT_TRUE(TeachDataPlayer(std::make_shared<FolderSaveStore>(m_app->docPath()), clock).isFinished(stageId))
        << "stored in the save";
    EXPECT_TRUE(log.contains("tutorial of stage " + std::to_string(stageId) + " finished"));
    // Nothing swallows the board's touches any more.
    ASSERT_TRUE(settle());
    if (!m_stage->fruitChessBox->isSettled()) {
        const int cell = untaughtCell();
        ASSERT_NE(cell, 0);
        tap(cellPoint(cell));
        EXPECT_EQ(m_stage->fruitChessBox->cb_currentSelectitemIndex, cell);
    }
    for (int i = 0; i < 30; ++i) step();
    writeScript(name, m_frame);

    // The next start of the game plays the stage again: no tutorial.
    startAsTheBinary(stageId, 0, seed);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(tutorialOverlay());
    EXPECT_EQ(timesShown(stageId), 1u) << "the second play showed it again";
    const int cell = untaughtCell();
    ASSERT_NE(cell, 0);
    tap(cellPoint(cell));
    EXPECT_EQ(m_stage->fruitChessBox->cb_currentSelectitemIndex, cell);
    for (int i = 0; i < 30; ++i) step();
    writeScript(name + "_again", m_frame);
}

INSTANTIATE_TEST_SUITE_P(Stages, TutorialScriptTest,
                         ::testing::Combine(::testing::ValuesIn(kStages), ::testing::ValuesIn(kSeeds)),
                         [](const auto& tp) {
                             return "Stage" + std::to_string(std::get<0>(tp.param)) + "Seed" +
                                    std::to_string(std::get<1>(tp.param));
                         });

}  // namespace
