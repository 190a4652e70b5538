// One frame of update + draw with 500 sprites running actions, software renderer at 640 × 1136.
// Goal: under 4 ms a frame. The 0-sprite run shows what the full-screen background alone costs
// (drawn whole each time: a frame that changed nothing would draw nothing). The last benchmark
// has a few of 500 sprites moving: the software renderer then redraws only where they are.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Renderer.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace {

using namespace engine;

// The portrait area of a phone game, at scale 1.
constexpr Size kPortrait{640.f, 1136.f};

// kind -1: the mix below; 0..3: every sprite runs that one of its actions.
std::shared_ptr<Scene> busyScene(int sprites, int kind = -1) {
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{126, 192, 104, 255}));
    const char* frames[] = {"sample_fruit_1.png", "sample_fruit_2.png", "sample_fruit_3.png"};
    for (int i = 0; i < sprites; ++i) {
        auto s = Sprite::createWithFrameName(frames[i % 3]);
        const float x = 40.f + static_cast<float>((i * 37) % 560);
        const float y = 40.f + static_cast<float>((i * 53) % 1050);
        s->setPosition(x, y);
        scene->addChild(s);
        // A mix of what a busy board does: slides, turns, pulses, fades.
        switch (kind >= 0 ? kind : i % 4) {
            case 0:
                s->runAction(RepeatForever::create(
                    Sequence::create(MoveBy::create(0.8f, {30.f, 0.f}), MoveBy::create(0.8f, {-30.f, 0.f}))));
                break;
            case 1:
                s->runAction(RepeatForever::create(RotateBy::create(1.5f, 360.f)));
                break;
            case 2:
                s->runAction(
                    RepeatForever::create(Sequence::create(ScaleTo::create(0.5f, 1.3f), ScaleTo::create(0.5f, 1.f))));
                break;
            default:
                s->runAction(
                    RepeatForever::create(Sequence::create(FadeTo::create(0.6f, 80), FadeTo::create(0.6f, 255))));
                break;
        }
    }
    return scene;
}

void BM_FrameWith500Sprites(benchmark::State& state) {
    DirectorConfig config;
    config.designSize = kPortrait;
    config.drawEveryFrame = true;
    Director director(config);
    director.runWithScene(busyScene(static_cast<int>(state.range(0))));
    director.stepFrame(config.fixedDt);  // textures load on the first draw
    for (auto _ : state) {
        director.renderer()->invalidate();
        director.stepFrame(config.fixedDt);
    }
    state.counters["draw_calls"] = director.renderer()->drawCallCount();
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameWith500Sprites)->Unit(benchmark::kMillisecond)->Arg(500)->Arg(0);  // 0: the background alone

// The same 500 sprites all doing one thing, to see what each way of drawing a sprite costs:
// 0 slides (upright copies), 1 turns, 2 pulses (scaled), 3 fades.
void BM_FrameWith500SpritesOfOneKind(benchmark::State& state) {
    DirectorConfig config;
    config.designSize = kPortrait;
    config.drawEveryFrame = true;
    Director director(config);
    director.runWithScene(busyScene(500, static_cast<int>(state.range(0))));
    director.stepFrame(config.fixedDt);
    for (auto _ : state) {
        director.stepFrame(config.fixedDt);
    }
}
BENCHMARK(BM_FrameWith500SpritesOfOneKind)->Unit(benchmark::kMillisecond)->DenseRange(0, 3);

// 500 sprites on the screen, N of them sliding and turning (a swap, a few falling fruits): the
// frame redraws the rectangles they cover; the counter says how much of the screen that is.
void BM_FrameWithAFewOf500SpritesMoving(benchmark::State& state) {
    DirectorConfig config;
    config.designSize = kPortrait;
    config.drawEveryFrame = true;
    Director director(config);
    auto scene = busyScene(0);
    const char* frames[] = {"sample_fruit_1.png", "sample_fruit_2.png", "sample_fruit_3.png"};
    const int moving = static_cast<int>(state.range(0));
    for (int i = 0; i < 500; ++i) {
        auto s = Sprite::createWithFrameName(frames[i % 3]);
        s->setPosition(40.f + static_cast<float>((i * 37) % 560), 40.f + static_cast<float>((i * 53) % 1050));
        scene->addChild(s);
        if (i % (500 / moving) == 0)
            s->runAction(RepeatForever::create(Spawn::create(
                Sequence::create(MoveBy::create(0.8f, {0.f, -40.f}), MoveBy::create(0.8f, {0.f, 40.f})),
                RotateBy::create(1.6f, 360.f))));
    }
    director.runWithScene(scene);
    director.stepFrame(config.fixedDt);
    double pixels = 0;
    for (auto _ : state) {
        director.stepFrame(config.fixedDt);
        pixels += static_cast<double>(director.renderer()->lastFrameDamage().pixels);
    }
    state.counters["screen redrawn %"] = 100.0 * pixels /
                                         (static_cast<double>(state.iterations()) * kPortrait.width * kPortrait.height);
}
BENCHMARK(BM_FrameWithAFewOf500SpritesMoving)->Unit(benchmark::kMillisecond)->Arg(2)->Arg(10)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
