// Whole stages played through real touches on the running game, the way the binary runs with
// `--stage N --seed S`: the stage opens on the first frame, each move is a drag from one cell to its
// neighbour, and the frames are stepped exactly as a headless run steps them. One run plays to a
// win, another runs out of moves.
//
// With PLOVENDA_STAGE_SCRIPT_DIR set, each run also writes its touches as a touch script
// (<dir>/<name>.json), the game time by which its result screen stands (<dir>/<name>.end) and its
// options (<dir>/<name>.args), so the end-to-end test replays the very run on the binary
// (tests/e2e/stage_play.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <functional>

#include <nlohmann/json.hpp>

#include "BoardCode.h"
#include "FolderSaveStore.h"
#include "FriuteEliminate.h"
#include "FruitChessBox.h"
#include "PauseLayer.h"
#include "PlayerData.h"
#include "StageDataPlayer.h"
#include "BoardSimulator.h"
#include "StageScriptSupport.h"
#include "TeachInfo.h"
#include "StageTable.h"
#include "engine/Renderer.h"

namespace {

constexpr int kSeed = 3;
// A boss stage is won the moment the boar falls, whatever moves are left (on the seed the test picks,
// below, this player wins it; the boss bonus level only numbers the count badges).
constexpr int kWinStage = 10;
constexpr int kWinBonus = 1;
// A flower stage: on the seed the test picks (below) this player, playing to lose, runs out of moves.
constexpr int kLoseStage = 15;
// The frontier stage, classic: on the seed the test picks (below) this player meets its targets with
// moves left, so hero mode plays the rest.
constexpr int kHeroStage = 1;
// Classic, with stones and targets of flowers and fruit: a swap there sets off a whole cascade.
constexpr int kCascadeStage = 16;

/// Every swap of `board` that makes a line, scored by the units of unmet targets its lines hold.
std::vector<std::pair<std::pair<int, int>, int>> scoredSwapsOf(const BoardModel& board, const StageRecord& stage) {
    std::map<int, int> unmet;
    for (const ItemTarget& t : stage.level.itemTargets)
        if (t.amount > 0 && (board.cb_HadGetItemTargets.count(t.type) == 0 ||
                             board.cb_HadGetItemTargets.at(t.type).amount < t.amount))
            unmet[t.type] = 1;
    std::vector<std::pair<std::pair<int, int>, int>> out;
    FriuteEliminate finder;
    const auto swappable = [](const BoardCell& c) {
        const int s = c.item->getGoodsMoveStatus();
        return !c.isBlock() && s != FREEZE_STATUS && s != UNABLE_MOVE_STATUS && s != CLEAR_STATUS;
    };
    for (int a = 1; a <= 64; ++a) {
        for (const int b : {a + 1, a + 8}) {
            if (b > 64 || (b == a + 1 && (a - 1) / 8 != (b - 1) / 8)) continue;
            if (!swappable(board.cb_cgArray[a]) || !swappable(board.cb_cgArray[b])) continue;
            if (board.cb_cgArray[a].item->getValue() == Constants::colorfulFruit ||
                board.cb_cgArray[b].item->getValue() == Constants::colorfulFruit)
                continue;
            CellArray copy = board.cb_cgArray;
            std::swap(copy[a].item, copy[b].item);
            const auto [found, groups] = finder.check(copy);
            if (!found) continue;
            int score = 0;
            for (const MatchGroup& g : groups) {
                for (const int cell : g.array.toVector())
                    score += unmet.count(copy[cell].item->getValue()) ? copy[cell].item->getGoodsCount() : 0;
                for (const int cell : g.cross.toVector())
                    score += unmet.count(copy[cell].item->getValue()) ? copy[cell].item->getGoodsCount() : 0;
            }
            out.push_back({{a, b}, score});
        }
    }
    return out;
}

/// The test's player: the best-scored swap toward the aim (the first of equals).
std::pair<int, int> bestSwap(const std::vector<std::pair<std::pair<int, int>, int>>& swaps, bool win) {
    auto best = swaps.front();
    for (const auto& s : swaps)
        if (win ? s.second > best.second : s.second < best.second) best = s;
    return best.first;
}

/// The first seed from `from` on which the test's player, played toward its aim on the simulator
/// (the very game the binary plays for a seed: the table is tuned by play and may change), ends the
/// stage as `wanted` says.
uint64_t seedWhere(int stageId, uint64_t from, bool win, const std::function<bool(const BoardSimulator&)>& wanted,
                   const char* what) {
    StageTable table;
    if (!table.loadDefault()) return from;
    const StageRecord stage = *table.stageInfoForId(stageId);
    for (uint64_t seed = from; seed < from + 200; ++seed) {
        BoardSimulator sim(stage, seed);
        while (!sim.isOver()) {
            const auto swaps = scoredSwapsOf(sim.board(), stage);
            if (swaps.empty()) break;
            const auto [a, b] = bestSwap(swaps, win);
            if (!sim.playSwap(a, b)) break;
        }
        if (sim.isOver() && wanted(sim)) return seed;
    }
    ADD_FAILURE() << "no seed of stage " << stageId << " on which the test's player " << what;
    return from;
}

uint64_t seedWonThroughHeroMode(int stageId, uint64_t from) {
    return seedWhere(stageId, from, true,
                     [](const BoardSimulator& s) { return s.outcome() == SimOutcome::Won && s.heroMode(); },
                     "wins through hero mode");
}

uint64_t seedWon(int stageId, uint64_t from) {
    return seedWhere(stageId, from, true, [](const BoardSimulator& s) { return s.outcome() == SimOutcome::Won; },
                     "wins");
}

uint64_t seedLost(int stageId, uint64_t from) {
    return seedWhere(stageId, from, false, [](const BoardSimulator& s) { return s.outcome() == SimOutcome::Lost; },
                     "runs out of moves");
}

/// The first seed from `from` on which the test's player wins the stage on its first play, the one
/// that teaches: the tutorial's taught swaps first, then the player, until the targets are met (a
/// tutorial's play is won then, hero mode or not), on the simulator.
uint64_t seedWonOnTheTaughtPlay(int stageId, uint64_t from) {
    StageTable table;
    if (!table.loadDefault()) return from;
    const StageRecord stage = *table.stageInfoForId(stageId);
    for (uint64_t seed = from; seed < from + 200; ++seed) {
        BoardSimulator sim(stage, seed);
        bool taught = true;
        for (const TeachStep& step : TeachInfo().at(stageId).steps)
            if (step.isMove.value_or(false) && step.sdIndex) taught = taught && sim.playSwap((*step.sdIndex)[0], (*step.sdIndex)[1]);
        while (taught && !sim.isOver() && !sim.heroMode()) {
            const auto swaps = scoredSwapsOf(sim.board(), stage);
            if (swaps.empty()) break;
            const auto [a, b] = bestSwap(swaps, true);
            if (!sim.playSwap(a, b)) break;
        }
        if (taught && (sim.heroMode() || (sim.isOver() && sim.outcome() == SimOutcome::Won))) return seed;
    }
    ADD_FAILURE() << "no seed of stage " << stageId << " is won on its taught play by the test's player";
    return from;
}

class StagePlayScriptTest : public stagescript::ScriptedStageTest {
protected:
    enum class Aim { Win, Lose };

    void startAsTheBinary(int stageId, int bonus = 0) { ScriptedStageTest::startAsTheBinary(stageId, bonus, kSeed); }

    /// Every swap that makes a line, scored by the units of unmet targets its lines hold.
    std::vector<std::pair<std::pair<int, int>, int>> scoredSwaps() const {
        return scoredSwapsOf(*m_stage->fruitChessBox, m_stage->fruitChessBox->stageInfoData);
    }

    /// Plays turns toward the aim until the stage is settled; the number of turns played.
    int play(Aim aim) {
        FruitChessBox& board = *m_stage->fruitChessBox;
        EXPECT_TRUE(settle()) << "the stage never came to rest";
        int turns = 0;
        while (!board.isSettled() && turns < 60) {
            const auto swaps = scoredSwaps();
            if (swaps.empty()) {
                ADD_FAILURE() << "no swap makes a line";
                break;
            }
            const auto best = bestSwap(swaps, aim == Aim::Win);
            drag(best.first, best.second);
            ++turns;
            if (!settle()) {
                ADD_FAILURE() << "turn " << turns << " never came to rest (idle " << board.isIdle() << ", locked "
                              << board.getLockScreen() << ", moves " << board.cb_remainNumberOfTurns << ", hero "
                              << board.cb_isEnterHeroMode << ", round " << board.cb_turnOnceRound << ")\n" << logTail();
                break;
            }
        }
        return turns;
    }

    /// The win is on disk the moment the board settles it, before the banner has played: a fresh
    /// start over the same folder (stage progress, then the player record) reads its stars, score,
    /// frontier, beans and heart. `beansBefore` is the balance the stage started with.
    void expectWinStoredAtTheSettlement(int stageId, int frontier, int64_t beansBefore) {
        const FruitChessBox& board = *m_stage->fruitChessBox;
        ASSERT_TRUE(board.storedWin().has_value()) << "the settlement decided the result";
        const StageWinResult& win = *board.storedWin();
        EXPECT_EQ(win.stageId, stageId);
        EXPECT_GT(win.stars, 0);
        EXPECT_GT(win.reward, 0) << "a first win pays";
        auto store = std::make_shared<FolderSaveStore>(m_app->docPath());
        StageDataPlayer progress(store);
        EXPECT_EQ(progress.StageStarInfo(stageId), win.stars);
        EXPECT_EQ(progress.getCurentStageId(), frontier);
        EXPECT_EQ(progress.stageInfo().lastWin.score, win.score);
        PlayerData player(store, m_app->clock(), {});
        EXPECT_EQ(player.getBeans(), beansBefore + win.reward);
        EXPECT_EQ(player.getPlayerInfo().creditedWin, progress.stageInfo().lastWin.serial);
    }

    /// A turn of lines, then a colour bomb put on the board and swapped with its right neighbour;
    /// `afterTurn` runs between the two.
    void playATurnThenABombSwap(const std::function<void()>& afterTurn = {}) {
        FruitChessBox& board = *m_stage->fruitChessBox;
        const auto swaps = scoredSwaps();
        ASSERT_FALSE(swaps.empty());
        drag(swaps.front().first.first, swaps.front().first.second);
        ASSERT_TRUE(settle());
        if (afterTurn) afterTurn();
        const auto plain = [&](int cell) {
            const BoardCell& c = board.cb_cgArray[cell];
            return !c.isBlock() && !c.isIced() && BoardCode::isPlainFruit(c.item->getValue()) &&
                   c.item->getGoodsMoveStatus() != UNABLE_MOVE_STATUS;
        };
        int bomb = 0;
        for (int cell = 1; cell <= 64 && !bomb; ++cell)
            if (cell % 8 != 0 && plain(cell) && plain(cell + 1)) bomb = cell;
        ASSERT_NE(bomb, 0);
        board.cb_cgArray[bomb].item->setColorfulValue(Constants::colorfulFruit);
        drag(bomb, bomb + 1);
        ASSERT_TRUE(settle());
    }

    /// The stage layer gained a screen since `before`.
    bool screenAdded(size_t before) const { return m_stage->layer->getChildrenCount() > before; }

};

TEST_F(StagePlayScriptTest, AStagePlayedThroughToItsTargetsIsWonAndRecorded) {
    ScriptedStageTest::startAsTheBinary(kWinStage, kWinBonus, seedWon(kWinStage, kSeed));
    EXPECT_EQ(m_stage->getBonusCount(), kWinBonus);
    const size_t screensBefore = m_stage->layer->getChildrenCount();
    const int64_t beansBefore = m_app->registry().playerData->getBeans();
    play(Aim::Win);
    expectWinStoredAtTheSettlement(kWinStage, 1, beansBefore);
    FruitChessBox& board = *m_stage->fruitChessBox;
    ASSERT_TRUE(board.isSettled());
    EXPECT_TRUE(board.checkFinishMission());
    EXPECT_FALSE(board.cb_isEnterHeroMode) << "a boss stage has no hero mode";
    EXPECT_GT(board.cb_remainNumberOfTurns, 0);
    EXPECT_EQ(m_stage->cb_preWildBoarBlood, 0) << "the last flights have landed on the boar";
    // The banner, then the win screen, which shows the stored result and records nothing again;
    // the frontier (stage 1) stays.
    StageDataPlayer& progress = *m_app->registry().stageDataPlayer;
    for (int i = 0; i < 600 && !screenAdded(screensBefore); ++i) step();
    EXPECT_TRUE(screenAdded(screensBefore));
    for (int i = 0; i < 60; ++i) step();
    EXPECT_EQ(progress.StageStarInfo(kWinStage), board.storedWin()->stars);
    EXPECT_EQ(progress.getCurentStageId(), 1);
    EXPECT_EQ(m_app->registry().playerData->getBeans(), beansBefore + board.storedWin()->reward) << "paid once";
    writeScript("win", m_frame);
    expectEverySoundResolves();
}

TEST_F(StagePlayScriptTest, AStageWhoseMovesRunOutOffersTheContinueScreen) {
    ScriptedStageTest::startAsTheBinary(kLoseStage, 0, seedLost(kLoseStage, kSeed));
    const size_t screensBefore = m_stage->layer->getChildrenCount();
    play(Aim::Lose);
    FruitChessBox& board = *m_stage->fruitChessBox;
    ASSERT_TRUE(board.isSettled());
    EXPECT_FALSE(board.checkFinishMission());
    EXPECT_EQ(board.cb_remainNumberOfTurns, 0);
    for (int i = 0; i < 60; ++i) step();
    EXPECT_TRUE(screenAdded(screensBefore));
    StageDataPlayer& progress = *m_app->registry().stageDataPlayer;
    EXPECT_EQ(progress.getCurentStageId(), 1);
    EXPECT_EQ(progress.StageStarInfo(kLoseStage), 0);
    writeScript("lose", m_frame);
    expectEverySoundResolves();
}

TEST_F(StagePlayScriptTest, TheFirstStageIsTaughtThenWonInOneRunOnAFreshFolder) {
    // The run the reliability campaign kills at random moments: a fresh folder, the tutorial, then
    // the targets; a tutorial stage's first play wins as soon as its targets are met.
    ScriptedStageTest::startAsTheBinary(kHeroStage, 0, seedWonOnTheTaughtPlay(kHeroStage, kSeed));
    ASSERT_EQ(playTutorial(), 2);
    const size_t screensBefore = m_stage->layer->getChildrenCount();
    play(Aim::Win);
    FruitChessBox& board = *m_stage->fruitChessBox;
    ASSERT_TRUE(board.isSettled());
    EXPECT_TRUE(board.checkFinishMission());
    EXPECT_FALSE(board.cb_isEnterHeroMode) << "no hero mode while the tutorial's play lasts";
    StageDataPlayer& progress = *m_app->registry().stageDataPlayer;
    for (int i = 0; i < 600 && !screenAdded(screensBefore); ++i) step();
    EXPECT_GT(progress.StageStarInfo(kHeroStage), 0);
    EXPECT_EQ(progress.getCurentStageId(), 2);
    EXPECT_TRUE(m_app->teachDataPlayer()->isFinished(kHeroStage));
    EXPECT_TRUE(screenAdded(screensBefore));
    for (int i = 0; i < 60; ++i) step();
    writeScript("win1", m_frame);
}

TEST_F(StagePlayScriptTest, AClassicStageMetWithMovesLeftPlaysHeroModeToItsLastMoveAndIsWon) {
    // Stage 1 teaches first: that run plays its tutorial and stops. Hero mode needs a play with no
    // tutorial running, so the stage is played again after a restart on the same data folder.
    const uint64_t seed = seedWonThroughHeroMode(kHeroStage, kSeed);
    ScriptedStageTest::startAsTheBinary(kHeroStage, 0, seed);
    ASSERT_EQ(playTutorial(), 2);
    ASSERT_TRUE(m_app->teachDataPlayer()->isFinished(kHeroStage));
    for (int i = 0; i < 30; ++i) step();
    writeScript("hero_teach", m_frame);
    ScriptedStageTest::startAsTheBinary(kHeroStage, 0, seed);
    EXPECT_FALSE(tutorialOverlay());
    const size_t screensBefore = m_stage->layer->getChildrenCount();
    const int64_t beansBefore = m_app->registry().playerData->getBeans();
    play(Aim::Win);
    expectWinStoredAtTheSettlement(kHeroStage, 2, beansBefore);
    FruitChessBox& board = *m_stage->fruitChessBox;
    ASSERT_TRUE(board.isSettled());
    EXPECT_TRUE(board.cb_isEnterHeroMode) << "the targets were met with moves left";
    EXPECT_EQ(board.cb_remainNumberOfTurns, 0) << "hero mode plays every move that is left";
    EXPECT_TRUE(board.checkFinishMission());
    StageDataPlayer& progress = *m_app->registry().stageDataPlayer;
    for (int i = 0; i < 600 && !screenAdded(screensBefore); ++i) step();
    EXPECT_TRUE(screenAdded(screensBefore));
    for (int i = 0; i < 60; ++i) step();
    EXPECT_EQ(progress.StageStarInfo(kHeroStage), board.storedWin()->stars);
    EXPECT_EQ(progress.getCurentStageId(), 2) << "winning the frontier stage moves the frontier on";
    EXPECT_EQ(m_app->registry().playerData->getBeans(), beansBefore + board.storedWin()->reward) << "paid once";
    writeScript("hero", m_frame);
    expectEverySoundResolves();
}

// One swap on a classic stage with obstacles, made a second after the board first takes touches,
// and its cascade to rest: the windowed benchmark measures what this turn costs the processor.
TEST_F(StagePlayScriptTest, OneSwapOnAClassicStageCostsAMoveAndTheBoardComesToRest) {
    startAsTheBinary(kCascadeStage);
    FruitChessBox& board = *m_stage->fruitChessBox;
    ASSERT_TRUE(settle());
    for (int i = 0; i < 60; ++i) step();
    const int movesBefore = board.cb_remainNumberOfTurns;
    const auto swaps = scoredSwaps();
    ASSERT_FALSE(swaps.empty());
    auto best = swaps.front();
    for (const auto& s : swaps)
        if (s.second > best.second) best = s;
    const int swapFrame = m_frame;
    drag(best.first.first, best.first.second);
    ASSERT_TRUE(settle());
    EXPECT_EQ(board.cb_remainNumberOfTurns, movesBefore - 1);
    EXPECT_GT(m_frame - swapFrame, 20) << "a turn that makes a line plays its cascade";
    writeScript("cascade", m_frame + 60);
}

TEST_F(StagePlayScriptTest, EverySoundOfSwapsAndOfABombsBlastIsAFileOfTheGame) {
    startAsTheBinary(kLoseStage);
    ASSERT_TRUE(settle());
    ASSERT_NO_FATAL_FAILURE(playATurnThenABombSwap());

    const std::set<std::string> names = expectEverySoundResolves();
    const auto played = [&](const std::string& stem) {
        for (const std::string& name : names)
            if (name.rfind(stem, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(played("ef_scroll")) << "the swap's sound";
    EXPECT_TRUE(played("ef_bomb_broken")) << "the blast's sound";
}

// The renderers redraw only where a frame's draw calls changed since the last one. Every frame of
// a stage's play (a turn and its cascade, a colour bomb's blast, the pause dialog's dim layer put on
// and taken off, the idle hint's wiggle at rest) drawn that way must equal the frame drawn whole.
TEST_F(StagePlayScriptTest, EveryFrameRedrawnWhereItChangedEqualsTheFrameDrawnWhole) {
    startAsTheBinary(kCascadeStage);
    // Half the design size keeps the test quick; both draw at the same scale.
    const int w = static_cast<int>(GameScreen::kDesignSize.width / 2), h = static_cast<int>(GameScreen::kDesignSize.height / 2);
    auto pieces = engine::Renderer::createHeadless(w, h, GameScreen::kDesignSize);
    auto whole = engine::Renderer::createHeadless(w, h, GameScreen::kDesignSize);
    ASSERT_TRUE(pieces && whole);
    int compared = 0, differing = 0;
    int64_t redrawn = 0;
    std::string first;
    afterStep = [&] {
        engine::Scene* scene = director.getRunningScene();
        ASSERT_TRUE(scene);
        auto draw = [&](engine::Renderer& r) {
            r.beginFrame(director.config().clearColor);
            scene->visit(r, engine::Affine::identity(), engine::DrawState{});
            r.endFrame();
            return r.readPixels();
        };
        const engine::Image a = draw(*pieces);
        whole->invalidate();
        const engine::Image b = draw(*whole);
        ++compared;
        redrawn += pieces->lastFrameDamage().pixels;
        if (a.rgba == b.rgba) return;
        ++differing;
        if (!first.empty() || a.rgba.size() != b.rgba.size()) return;
        for (size_t i = 0; i < a.rgba.size(); ++i)
            if (a.rgba[i] != b.rgba[i]) {
                const size_t px = i / 4;
                first = "frame " + std::to_string(m_frame) + " first at pixel (" + std::to_string(px % w) + ", " +
                        std::to_string(px / w) + ")";
                break;
            }
    };
    ASSERT_TRUE(settle());
    int afterTurn = 0;
    ASSERT_NO_FATAL_FAILURE(playATurnThenABombSwap([&] { afterTurn = compared; }));

    auto pause = std::make_shared<PauseLayer>();
    pause->setCallBackListener(m_stage);
    engine::Node::Ptr dialog = pause->createLayer();
    ASSERT_TRUE(dialog);
    m_stage->layer->addChild(dialog, PauseLayer::kDepth);
    stepSeconds(1.f);
    dialog->removeFromParent(true);
    // Long enough at rest for the idle hint to wiggle.
    stepSeconds(8.f);
    afterStep = nullptr;

    EXPECT_GT(afterTurn, 20) << "the turn played its cascade";
    EXPECT_EQ(differing, 0) << differing << " of " << compared << " frames differ; " << first;
    EXPECT_LT(redrawn, int64_t{w} * h * compared / 2) << "most frames redraw a part of the picture";
}

}  // namespace
