// A board on the engine for turn tests: a stage drawn as text rows (grounds included), a fake
// animation layer that keeps the contracts of the real one (flights call the fall after 0.3 s, fruit
// animations write their final value, the pig's run ends), a recording stage scene, and a stepped
// headless director.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BoardPieceSprite.h"
#include "BoardTestSupport.h"
#include "FruitChessBox.h"
#include "GameScreen.h"
#include "NullChessBoxAnimation.h"
#include "engine/Director.h"

namespace turntest {

/// The animation layer, faked with the same timing contracts as the real one.
class FakeAnimation final : public NullChessBoxAnimation {
public:
    // One FruitAnimationForSelf call as the board made it. The sequence is the name that was asked
    // for; the rewriting to "dirty" or "clear" happens later, on a copy, and does not show here.
    struct LandPlay {
        int cell, value;
        std::string sequence;
        std::optional<LanderChange> change;
    };

    void AddGainFruitSp(int value, float, float, int count, bool) override { flights.push_back({value, count}); }
    void GainFruitAnimation() override {
        ++gainCalls;
        later(0.3f, [this] {
            if (m_board) m_board->playAllDropAnim();
        });
    }
    void AddEggAnimal(int animal, float, float) override { flights.push_back({animal, 1}); }
    void refreshChessAnim() override { ++refreshNotices; }
    void SetEliminateWay(int way) override { ways.push_back(way); }
    void AddPigAnimInChess(float, float) override { ++pigShown; }
    void PigHitedStun() override { ++pigStunned; }
    bool PigFleeAnimInChess() override {
        ++pigFled;
        if (!pigRuns) return false;
        later(0.8f, [this] {
            if (m_board) m_board->pigFleeFinished(fleeCell);
        });
        return true;
    }
    bool pigRuns = true;  // false: as a layer whose pig could not be shown
    void SetFruitFocusTipsAnim(float, float, const std::string& sequence) override { markers.push_back(sequence); }
    void RemoveFruitFocusTipsAnim() override { ++markerRemoved; }
    void FruitAnimationForSelf(int cell, int value, float, float, const std::string& sequence,
                               const std::optional<LanderChange>& change, bool) override {
        lands.push_back({cell, value, sequence, change});
        // The board wrote the landing into the record already; the fruit objects show the piece
        // again, with its picture, when their sequence ends.
        const float time = (change && change->islandchange &&
                            ((sequence == "xialuo" && change->changeMode == Constants::NormalToDirt) ||
                             (sequence == "xialuo_copy" && change->changeMode == Constants::DirtToLawn)))
                               ? 0.35f
                               : 0.15f;
        later(time, [this, cell] {
            if (!m_board) return;
            CustomGoodsSprite& piece = *m_board->model().cb_cgArray[cell].item;
            piece.setValue(piece.getValue());
            piece.setCustomGoodsVisible(true);
        });
    }
    void SetFontEffect(const std::string& sequence, float, float) override { praise.push_back(sequence); }

    struct Flight {
        int value, count;
    };
    std::vector<Flight> flights;
    std::vector<LandPlay> lands;
    std::vector<std::string> praise, markers;
    std::vector<int> ways;
    int gainCalls = 0, refreshNotices = 0, pigShown = 0, pigStunned = 0, pigFled = 0, markerRemoved = 0;
    // Read when the 0.8 s timer fires, so a test may set it after the run has started. It must
    // name the pig's cell by then.
    int fleeCell = 0;

private:
    void later(float delay, std::function<void()> fn) {
        engine::Director::current()->scheduler().scheduleOnce(std::move(fn), delay, std::weak_ptr<const void>(m_alive));
    }
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

/// The stage scene, recorded.
class FakeStage final : public FruitChessBoxListener {
public:
    void updateCurrFocusIndex(int cell) override { focus.push_back(cell); }
    void SetPropsController(bool enabled) override { props.push_back(enabled); }
    void updateNumOfTurns(int left) override { turns.push_back(left); }
    using FruitChessBoxListener::heroModeStart;
    void heroModeStart(std::function<void()> func) override {
        ++heroStarts;
        heroFunc = std::move(func);
    }
    void GameFinishTips(FruitChessBox&) override { ++finishTips; }
    void GameWin(FruitChessBox&) override { ++wins; }
    void GameLose(FruitChessBox&) override { ++losses; }
    std::vector<int> focus, turns;
    std::vector<bool> props;
    std::function<void()> heroFunc;
    int heroStarts = 0, finishTips = 0, wins = 0, losses = 0;
};

/// Code lists from text rows: a value token ("3", "12"), "#" block, "0" random, with prefixes
/// "d" (dirt), "l" (lawn), "i" (ice); every top-row cell that is not a block spawns.
inline std::vector<std::vector<int>> boardFromRows(const std::vector<std::string>& rows) {
    // Cells are appended row by row, left to right. The token "d12" gives {TERRAIN_EXIT,
    // TERRAIN_DIRT, 12} in the top row and {TERRAIN_DIRT, 12} in any other.
    std::vector<std::vector<int>> codes;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::istringstream in(rows[r]);
        std::string tok;
        while (in >> tok) {
            std::vector<int> list;
            if (tok == "#") {
                list.push_back(Constants::TERRAIN_BLOCK);
            } else {
                if (r == 0) list.push_back(Constants::TERRAIN_EXIT);
                // Prefixes may be stacked, as in "di3", and their codes are added in the order
                // written. A letter other than d, l or i is dropped without a code.
                while (!tok.empty() && std::isalpha(static_cast<unsigned char>(tok[0]))) {
                    if (tok[0] == 'd') list.push_back(Constants::TERRAIN_DIRT);
                    if (tok[0] == 'l') list.push_back(Constants::TERRAIN_LAWN);
                    if (tok[0] == 'i') list.push_back(Constants::TERRAIN_ICE);
                    tok.erase(0, 1);
                }
                // Digits must follow the prefixes: std::stoi throws on a bare "d".
                list.push_back(std::stoi(tok));
            }
            codes.push_back(list);
        }
    }
    return codes;
}

/// A board built from rows on a stepped director, with the fakes above.
struct TurnRig {
    explicit TurnRig(const std::vector<std::string>& rows, std::vector<ItemTarget> targets = {{30, 1}},
                     int moves = 20, std::vector<SpawnableItem> spawn = {}, WeakLink<TeachDataPlayer> teach = {},
                     int stageId = 50)
        : director(GameScreen::logicOnly()) {
        scene = engine::Scene::create();
        director.runWithScene(scene);
        if (spawn.empty())
            for (int t = 1; t <= 6; ++t) spawn.push_back(SpawnableItem{t, 1, 0, 0});
        StageRecord stage = boardtest::makeStage(stageId, boardFromRows(rows), spawn, std::move(targets));
        stage.level.numberOfTurns = moves;
        animation = std::make_shared<FakeAnimation>();
        FruitChessBoxParts parts(random);
        parts.animation = animation;
        parts.listener = WeakLink<FruitChessBoxListener>(stage_, stageAnchor);
        parts.timeline = std::make_shared<AnimationManager>();
        parts.timers = Schedulers(&director.scheduler());
        parts.teach = teach;
        board = FruitChessBox::create(parts);
        BoardInitArgs args;
        args.stageId = stageId;
        args.NumberOfTurns = moves;
        args.callbackListener = WeakLink<BoardListener>(stage_, stageAnchor);
        board->initData(args, stage);
        board->initUI();
        scene->addChild(board->getLayer());
    }
    /// Steps the clock until the board waits for the player again (or `limit` seconds pass).
    bool runUntilIdle(double limit = 20) {
        for (double t = 0; t < limit; t += 0.05) {
            director.stepSeconds(0.05);
            if (board->isIdle() && !board->getLockScreen() && settledQuiet()) return true;
        }
        return false;
    }
    bool settledQuiet() {
        // Idle, and no timer of the turn pending beyond the repeating hint timer.
        return director.scheduler().timerCount() <= 2;
    }
    /// Swaps cell `from` toward a neighbour by a drag on the board layer.
    void swap(int from, int to) {
        const GoodsPosition a = board->getXYWithIndex(from);
        const GoodsPosition b = board->getXYWithIndex(to);
        ASSERT_TRUE(board->onTouchBegan(std::ceil(a.x), std::ceil(a.y))) << "cell " << from << " refused the touch";
        board->onTouchMoved(std::ceil(b.x), std::ceil(b.y));
    }
    int value(int cell) const { return board->cb_cgArray[cell].item->getValue(); }

    engine::Director director;
    std::shared_ptr<engine::Scene> scene;
    PcgBoardRandom random{7};
    std::shared_ptr<FakeAnimation> animation;
    FakeStage stage_;
    std::shared_ptr<int> stageAnchor = std::make_shared<int>(0);  // the board's links to stage_ end with it
    std::shared_ptr<FruitChessBox> board;
};

}  // namespace turntest
