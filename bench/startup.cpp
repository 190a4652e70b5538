// Start-up to the first drawn frame: director, scene, first frame. Goal: under 300 ms.
// The first iteration is the cold start (sheets, fonts and textures load); the rest show what a
// second director costs in the same process (tests make many).
#include <benchmark/benchmark.h>

#include "GameScreen.h"
#include "SampleScene.h"
#include "TitleCard.h"
#include "engine/Director.h"

namespace {

using namespace engine;

template <class MakeScene>
void startUp(benchmark::State& state, Size design, MakeScene make) {
    double first = -1.0;
    for (auto _ : state) {
        DirectorConfig config;
        config.designSize = design;
        Director director{config};
        director.runWithScene(make());
        director.stepFrame(director.config().fixedDt);
        director.drawFrame();
        if (first < 0) first = director.stats().startupMs;
        benchmark::DoNotOptimize(director.stats().startupMs);
    }
    state.counters["cold_ms"] = first;
}

// The game's title card, on a scene of its own.
void BM_StartupTitleScene(benchmark::State& state) {
    startUp(state, GameScreen::kDesignSize, [] {
        auto scene = Scene::create();
        scene->addChild(TitleCard::create("en"));
        return scene;
    });
}
void BM_StartupSampleScene(benchmark::State& state) {
    startUp(state, SampleScene::kDesignSize, [] { return SampleScene::create(); });
}
BENCHMARK(BM_StartupTitleScene)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupSampleScene)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
