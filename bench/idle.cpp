// Headless stepping of a still 200-node scene: what tests and bots pay per frame when nothing
// moves. Goal: over 20,000 frames a second.
#include <benchmark/benchmark.h>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace {

using namespace engine;

void BM_IdleStep200Nodes(benchmark::State& state) {
    Director director{DirectorConfig{}};  // headless, offscreen renderer, frames not drawn
    auto scene = Scene::create();
    for (int i = 0; i < 20; ++i) {
        auto row = Node::create();
        scene->addChild(row);
        for (int j = 0; j < 9; ++j) {
            auto s = Sprite::createWithFrameName("sample_fruit_1.png");
            s->setPosition(static_cast<float>(j * 64), static_cast<float>(i * 50));
            row->addChild(s);
        }
    }
    director.runWithScene(scene);
    for (auto _ : state) {
        director.stepFrame(director.config().fixedDt);
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleStep200Nodes);

}  // namespace

BENCHMARK_MAIN();
