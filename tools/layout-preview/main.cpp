// layout-preview: loads a layout headless, plays a sequence (or the auto-play one) to a time and
// saves what it shows as PNG, so a layout can be looked at without playing the game to it.
//
//   layout-preview FILE_OR_NAME [--sequence NAME] [--time T] [--out PNG] [--size WxH]
//                  [--at X,Y] [--background R,G,B] [--quiet]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "GameScreen.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/LayoutRunner.h"
#include "engine/Node.h"

namespace {

void usage() {
    std::cerr << "usage: layout-preview FILE_OR_NAME [--sequence NAME] [--time T] [--out PNG] [--size WxH]\n"
                 "                      [--at X,Y] [--background R,G,B] [--quiet]\n"
                 "  Loads the layout (a base name under layouts/ or a path to a .json), runs NAME (default:\n"
                 "  its auto-play sequence) to T seconds (default 0) and saves the picture (default\n"
                 "  <layout>.png). --at places the root (effects and pieces are made around 0,0).\n"
                 "  Prints the sequences, outlets and callbacks the layout declares.\n";
}

// Both sides must lie in 1..8192, so 640x1136 passes while 0x100 and 9000x10 do not. The numbers
// are written straight into w and h before the range check, so on false they may already hold the
// rejected values; the caller has to stop rather than carry on with its defaults.
bool parseSize(const std::string& s, int& w, int& h) {
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192;
}

// The finite check is needed because %f also reads "nan" and "inf" as numbers. Negative
// coordinates are fine.
bool parsePoint(const std::string& s, engine::Vec2& p) {
    return std::sscanf(s.c_str(), "%f,%f", &p.x, &p.y) == 2 && std::isfinite(p.x) && std::isfinite(p.y);
}

// Reads into ints and checks the range before narrowing, since a cast to uint8_t would turn 256
// into 0. On false c is left as it was; on success alpha is fixed at 255.
bool parseColor(const std::string& s, engine::Color4B& c) {
    int r = 0, g = 0, b = 0;
    if (std::sscanf(s.c_str(), "%d,%d,%d", &r, &g, &b) != 3) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    c = engine::Color4B{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
    return true;
}

// Runner 0 is labelled the root and later ones nested. Owner outlets and callbacks are kept on the
// result itself rather than on a runner, so they are listed once after the loop.
void describe(const engine::LayoutLoadResult& r) {
    for (size_t i = 0; i < r.runners.size(); ++i) {
        const auto& e = r.runners[i];
        std::cout << (i == 0 ? "root" : "nested") << " runner " << i << ": controller \"" << e.documentController
                  << "\", auto-play " << e.autoPlaySequenceId << "\n";
        for (const auto& s : e.runner->timeline().sequences)
            std::cout << "  sequence " << s.id << " \"" << s.name << "\" " << s.duration << " s"
                      << (s.next.empty() ? "" : " -> " + s.next) << "\n";
        for (const auto& c : e.timelineCallbacks)
            std::cout << "  timeline callback " << c << "\n";
        for (const auto& o : e.documentOutlets)
            std::cout << "  document outlet " << o.name << "\n";
        for (const auto& c : e.documentCallbacks)
            std::cout << "  document callback " << c.name << " on \"" << c.event << "\"\n";
    }
    for (const auto& o : r.ownerOutlets)
        std::cout << "owner outlet " << o.name << "\n";
    for (const auto& c : r.ownerCallbacks)
        std::cout << "owner callback " << c.name << " on \"" << c.event << "\"\n";
}

}  // namespace

// Exit code 2 means a bad command line, 1 a layout, sequence or save that failed. Arguments are
// handled left to right: a repeated option overrides the earlier one, and the first bad argument
// or --help ends the run.
int main(int argc, char** argv) {
    std::string layout, sequence, out;
    double time = 0.0;
    int width = 640, height = 1136;
    bool quiet = false;
    bool place = false;
    engine::Vec2 at;
    engine::Color4B background{40, 44, 52, 255};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it. The next
        // argument is taken whatever it looks like, which lets --at accept -10,5.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "layout-preview: " << a << " needs " << what << "\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--sequence") {
            sequence = value("a sequence name");
        } else if (a == "--time") {
            const std::string t = value("seconds");
            char* end = nullptr;
            time = std::strtod(t.c_str(), &end);
            // A nonzero *end means text was left after the number, so "2s" is refused.
            if (!end || *end || !std::isfinite(time) || time < 0.0 || time > 3600.0) {
                std::cerr << "layout-preview: bad --time " << t << "\n";
                return 2;
            }
        } else if (a == "--out") {
            out = value("a PNG path");
        } else if (a == "--size") {
            if (!parseSize(value("WxH"), width, height)) {
                std::cerr << "layout-preview: bad --size (expected WxH, e.g. 640x1136)\n";
                return 2;
            }
        } else if (a == "--background") {
            if (!parseColor(value("R,G,B"), background)) {
                std::cerr << "layout-preview: bad --background (expected R,G,B)\n";
                return 2;
            }
        } else if (a == "--at") {
            if (!parsePoint(value("X,Y"), at)) {
                std::cerr << "layout-preview: bad --at (expected X,Y)\n";
                return 2;
            }
            place = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "-h" || a == "--help") {
            usage();
            // This test has to stay below the known options, because it claims everything that
            // still starts with a dash.
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "layout-preview: unknown option " << a << "\n";
            usage();
            return 2;
        } else if (layout.empty()) {
            layout = a;
        } else {
            usage();
            return 2;
        }
    }
    if (layout.empty()) {
        usage();
        return 2;
    }
    // The stem drops both folder and extension: layouts/intro.json is saved as intro.png in the
    // current directory.
    if (out.empty()) out = std::filesystem::path(layout).stem().string() + ".png";

    // Starts from the game's own settings and overrides only what a preview needs, so the frame
    // step stays the game's.
    engine::DirectorConfig config = GameScreen::config();
    config.headless = true;
    config.render = true;
    config.pixelWidth = width;
    config.pixelHeight = height;
    config.clearColor = background;
    engine::Director director(config);
    auto scene = engine::Scene::create();
    director.runWithScene(scene);

    engine::LayoutLoadResult loaded = engine::LayoutLoader::load(layout);
    if (!loaded.ok()) {
        std::cerr << "layout-preview: " << loaded.error << "\n";
        return 1;
    }
    // Printed before the sequence is looked up, so a mistyped --sequence still shows the names
    // that exist.
    if (!quiet) describe(loaded);
    if (place) loaded.root->setPosition(at);
    scene->addChild(loaded.root);

    auto runner = loaded.rootRunner();
    // Without --sequence nothing is started here, and whatever loading set going is left alone.
    if (!sequence.empty() && !runner->runSequence(sequence, 0.f)) {
        std::cerr << "layout-preview: the layout has no sequence \"" << sequence << "\"\n";
        return 1;
    }

    // Whole frames, then the rest, so the picture is at T exactly.
    const double frame = config.fixedDt;
    double left = time;
    // The step must be above zero or this never ends. The margin leaves the last full frame to the
    // line below, so rounding cannot add a sliver of a step: with a 0.1 s frame, 0.25 runs as 0.1,
    // 0.1, 0.05 and 0.3 as three steps. A time of 0 takes no step at all.
    while (left > frame + 1e-9) {
        director.stepFrame(static_cast<float>(frame));
        left -= frame;
    }
    if (left > 1e-9) director.stepFrame(static_cast<float>(left));

    if (!director.saveScreenshot(out)) {
        std::cerr << "layout-preview: could not save " << out << "\n";
        return 1;
    }
    if (!quiet)
        std::cout << "at " << time
                  << " s: " << (runner->isRunning() ? "playing \"" + runner->runningSequenceName() + "\"" : "still")
                  << "; saved " << out << "\n";
    return 0;
}
