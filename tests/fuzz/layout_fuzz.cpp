// Fuzzes the layout loader and runner: any bytes as a layout file. Loading must fail with one
// error or give a tree whose sequences all play (tweened, stepped oddly, replaced mid-run) without
// crashing, hanging or touching freed nodes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Assets.h"
#include "engine/Layout.h"
#include "engine/LayoutRunner.h"
#include "engine/Log.h"

namespace {

bool setUp() {
    engine::setLogSink([](engine::LogLevel, const std::string&) {});  // broken input logs a lot
    // Nested names in the seeds point at the test layouts.
    engine::assets::setSearchRoots({PLOVENDA_TEST_DATA, engine::assets::cookedDir(), engine::assets::sourceDir()});
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::LayoutLoadResult r = engine::LayoutLoader::loadFromString(text, "fuzz.json");
    if (!r.ok()) {
        if (r.error.empty() || !r.runners.empty()) __builtin_trap();  // failure is one error, no half tree
        return 0;
    }
    const float steps[] = {0.f, 1.f / 60.f, 0.25f, 1e-7f, 3.f, -1.f, 1.f / 30.f};
    for (const auto& entry : r.runners) {
        auto& runner = *entry.runner;
        int fired = 0;
        for (const auto& c : runner.timelineCallbacks()) {
            // A callback that starts another sequence, as the game's callbacks do.
            runner.setCallbackAction(c, [&runner, &fired] {
                if (++fired < 64 && !runner.timeline().sequences.empty())
                    runner.runSequence(runner.timeline().sequences.front().name);
            });
        }
        for (const auto& seq : runner.timeline().sequences) {
            runner.runSequence(seq.name, seq.id % 2 == 0 ? 0.f : 0.1f);
            for (float dt : steps)
                runner.update(dt);
        }
        runner.stop();
        for (const auto& c : runner.timelineCallbacks())
            runner.setCallbackAction(c, nullptr);
    }
    return 0;
}
