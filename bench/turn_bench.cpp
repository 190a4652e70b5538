// Whole turns on the real stage stack (board, animation layer, layouts, pools, timeline) on the
// stepped headless clock, as bots and tests play them: how fast a turn is simulated (goal: a
// charged turn with its cascade under 5 ms of processor time, so a bot plays a stage in well under
// a second), and what drawing one frame of a board mid-turn costs in the software renderer (goal:
// under 4 ms, the frame budget).
#include "FriuteEliminate.h"
#include "GameScreen.h"
#include "StageBoardHost.h"
#include "StageTable.h"
#include "engine/Director.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

std::optional<std::pair<int, int>> firstMatchingSwap(const FruitChessBox& board) {
    FriuteEliminate finder;
    auto movable = [&](int c) {
        const BoardCell& cell = board.cb_cgArray[c];
        const int s = cell.item->getGoodsMoveStatus();
        return !cell.isBlock() && s != UNABLE_MOVE_STATUS && s != FREEZE_STATUS && s != CLEAR_STATUS;
    };
    for (int c = 1; c <= 64; ++c)
        for (int d : {c + 1, c + 8}) {
            if (d > 64 || (d == c + 1 && c % 8 == 0) || !movable(c) || !movable(d)) continue;
            CellArray copy = board.cb_cgArray.deepCopy();
            std::swap(copy[c].item, copy[d].item);
            if (finder.check(copy).first) return std::make_pair(c, d);
        }
    return std::nullopt;
}

struct Stage {
    explicit Stage(bool render, std::uint64_t seed) : director(config(render)), random(seed) {
        table.loadDefault();
        scene = engine::Scene::create();
        director.runWithScene(scene);
        host = std::make_unique<StageBoardHost>(*table.stageInfoForId(16), random);
        scene->addChild(host->layer());
        settle();
    }
    static engine::DirectorConfig config(bool render) {
        engine::DirectorConfig c = GameScreen::config();
        c.render = render;
        return c;
    }
    void settle() {
        for (int i = 0; i < 400; ++i) {
            director.stepFrame(1.f / 30);
            if (host->board().isIdle() && !host->board().getLockScreen() && i > 10) return;
        }
    }
    bool swap() {
        const auto pair = firstMatchingSwap(host->board());
        if (!pair || host->board().isSettled()) return false;
        engine::TouchDispatcher& touches = director.touchDispatcher();
        const engine::Vec2 a = host->cellPoint(pair->first), b = host->cellPoint(pair->second);
        touches.touchBegan(engine::Touch{1, a, a, a});
        touches.touchMoved(engine::Touch{1, b, a, a});
        touches.touchEnded(engine::Touch{1, b, b, a});
        return true;
    }
    engine::Director director;
    PcgBoardRandom random;
    StageTable table;
    std::shared_ptr<engine::Scene> scene;
    std::unique_ptr<StageBoardHost> host;
};

void BM_HeadlessTurn(benchmark::State& state) {
    std::unique_ptr<Stage> stage = std::make_unique<Stage>(false, 7);
    std::uint64_t seed = 7;
    for (auto _ : state) {
        if (!stage->swap()) {
            state.PauseTiming();
            stage = std::make_unique<Stage>(false, ++seed);
            state.ResumeTiming();
            continue;
        }
        stage->settle();
    }
}
BENCHMARK(BM_HeadlessTurn)->Unit(benchmark::kMillisecond);

void BM_DrawBoardMidTurn(benchmark::State& state) {
    Stage stage(true, 5);
    stage.swap();
    stage.director.stepSeconds(0.35);  // pieces flying and popping, effects on the board
    for (auto _ : state) stage.director.drawFrame();
}
BENCHMARK(BM_DrawBoardMidTurn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
