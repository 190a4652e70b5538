// Start-up to the first drawn frame: director, scene, first frame. Goal: under 300 ms.
// The first iteration is the cold start (sheets, fonts and textures load); the rest show what a
// second director costs in the same process (tests make many).
#include <benchmark/benchmark.h>

#include "SampleScene.h"
#include "TitleScene.h"
#include "engine/Director.h"

namespace {

using namespace engine;

template <class MakeScene>
void startUp(benchmark::State& state, MakeScene make) {
    double first = -1.0;
    for (auto _ : state) {
        Director director{DirectorConfig{}};
        director.runWithScene(make());
        director.stepFrame(director.config().fixedDt);
        director.drawFrame();
        if (first < 0) first = director.stats().startupMs;
        benchmark::DoNotOptimize(director.stats().startupMs);
    }
    state.counters["cold_ms"] = first;
}

void BM_StartupTitleScene(benchmark::State& state) {
    startUp(state, [] { return TitleScene::create("en"); });
}
void BM_StartupSampleScene(benchmark::State& state) {
    startUp(state, [] { return SampleScene::create(); });
}
BENCHMARK(BM_StartupTitleScene)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupSampleScene)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
