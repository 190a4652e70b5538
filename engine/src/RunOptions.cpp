/*
 * Turns command-line arguments into RunOptions and runs an application with them from start to
 * exit code. Parsing comes first and stops at the first error; platform settings, the Director and
 * the scene follow in that order. During the run two frame hooks share the sorted screenshot list
 * and the end time: one feeds scripted touches and sets the next wake-up, the other saves due
 * screenshots and ends the run. The exit code is 2 for bad arguments or a bad touch script, 1 for
 * a failed start, a lost screenshot or an exception, and 0 otherwise.
 */
#include "engine/RunOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <unordered_set>

#include "engine/DeviceLanguage.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/Scheduler.h"
#include "engine/TouchScript.h"

namespace engine {

namespace {

// The whole text must be a number: "1.5x" fails because strtod stops before the end. Infinity, NaN
// and overflowing input such as "1e999" fail the finite test. On failure out may already have been
// changed.
bool parseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// from_chars accepts no sign or leading space for an unsigned type, so "-1" is refused instead of
// wrapping round, and a value above 64 bits comes back as an error.
bool parseUnsigned(const std::string& s, uint64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::string numberText(double v) {
    char buf[32];
    // %g drops trailing zeros, so limits read as 0.01 or 3600 in messages.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Distinct colours of a picture, capped: enough for tests to tell a real frame from a blank one.
size_t countColours(const Image& image, size_t cap) {
    std::unordered_set<uint32_t> seen;
    const size_t n = image.rgba.size() / 4;
    // Stops as soon as cap colours are found, so a result equal to cap means "at least that many".
    for (size_t i = 0; i < n && seen.size() < cap; ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        seen.insert(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                    static_cast<uint32_t>(p[2]) << 8 | p[3]);
    }
    return seen.size();
}

}  // namespace

const std::vector<std::string>& shippedLanguages() {
    // Decides which codes --lang accepts. The help text repeats the list by hand, so a change here
    // needs the same change there.
    static const std::vector<std::string> langs = {"en", "zh", "fr", "it", "de", "es",  "ru", "ko", "ja",
                                                   "pt", "nl", "id", "hi", "ms", "fil", "th", "vi"};
    return langs;
}

std::optional<double> RunOptions::endTime() const {
    // Tests whether a value was given, not whether it is zero: --quit-after 0 is a real end time.
    // It also wins over later screenshots.
    if (quitAfter) return quitAfter;
    // A window without --quit-after has no end time and runs until something else ends it.
    if (!headless) return std::nullopt;
    if (screenshots.empty()) return 5.0;
    double last = 0.0;
    for (const auto& s : screenshots)
        last = std::max(last, s.time);
    // Places the end just after the last screenshot: shots at 1 and 2.5 seconds give 2.6. Taking
    // the maximum makes the order of the options irrelevant.
    return last + 0.1;
}

// Repeated --screenshot and --reward options add up; for the other options that take a value, the
// last one wins. A failure returns no options, only a message.
RunOptionsParse parseRunOptions(const std::vector<std::string>& args) {
    RunOptions o;
    auto fail = [](std::string msg) { return RunOptionsParse{std::nullopt, std::move(msg)}; };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first '=', so the value may hold more of them: "--data-dir=a=b" gives
            // the folder "a=b". Arguments without the two dashes, such as -h, are not split.
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto flag = [&](bool& field) -> bool {
            // Refuses "--headless=no" outright, since setting the field to true would do the
            // opposite of what was asked.
            if (inlineValue) return false;
            field = true;
            return true;
        };
        // The value of an option: after '=' or the next argument.
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            // Moves the outer loop past the value as well. The argument is taken as it stands,
            // even with a leading dash, so "--reward -5" hands on "-5".
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            if (!flag(o.headless)) return fail("--headless takes no value");
        } else if (arg == "--stats") {
            if (!flag(o.stats)) return fail("--stats takes no value");
        } else if (arg == "--help" || arg == "-h") {
            if (!flag(o.help)) return fail("--help takes no value");
        } else if (arg == "--script") {
            if (!value(v) || v.empty()) return fail("--script needs a file");
            o.scriptPath = v;
        } else if (arg == "--screenshot") {
            if (!value(v)) return fail("--screenshot needs T:FILE");
            // The first colon ends the time, so the path may contain others: "2.5:a:b.png" means
            // 2.5 seconds and the file "a:b.png".
            auto colon = v.find(':');
            double t = 0;
            // The missing colon has to be tested first, because the other conditions use its
            // position. The last one refuses an empty file name.
            if (colon == std::string::npos || !parseDouble(v.substr(0, colon), t) || t < 0 ||
                t > RunOptions::kMaxGameSeconds || colon + 1 >= v.size()) {
                return fail("--screenshot needs T:FILE (T seconds from 0 to " + numberText(RunOptions::kMaxGameSeconds) +
                            "), got '" + v + "'");
            }
            o.screenshots.push_back({t, v.substr(colon + 1)});
        } else if (arg == "--quit-after") {
            double s = 0;
            if (!value(v) || !parseDouble(v, s) || s < 0 || s > RunOptions::kMaxGameSeconds)
                return fail("--quit-after needs seconds from 0 to " + numberText(RunOptions::kMaxGameSeconds));
            o.quitAfter = s;
        } else if (arg == "--speed") {
            double k = 0;
            // The lower limit also keeps zero out, which matters because runApp divides by the
            // speed.
            if (!value(v) || !parseDouble(v, k) || k < RunOptions::kMinSpeed || k > RunOptions::kMaxSpeed) {
                return fail("--speed needs a time scale from " + numberText(RunOptions::kMinSpeed) + " to " +
                            numberText(RunOptions::kMaxSpeed) + " (1 = normal)");
            }
            o.speed = k;
        } else if (arg == "--seed") {
            uint64_t n = 0;
            if (!value(v) || !parseUnsigned(v, n)) return fail("--seed needs a whole number >= 0");
            o.seed = n;
        } else if (arg == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (arg == "--reward") {
            // Taken as text: checking a reward is the receiving program's job, as for the native side.
            if (!value(v)) return fail("--reward needs a number of diamonds");
            o.rewards.push_back(v);
        } else if (arg == "--lang") {
            const auto& langs = shippedLanguages();
            if (!value(v) || std::find(langs.begin(), langs.end(), v) == langs.end()) {
                std::string list;
                for (const auto& l : langs)
                    list += (list.empty() ? "" : " ") + l;
                return fail("--lang needs one of: " + list);
            }
            o.lang = v;
        } else {
            // Quotes the argument as typed, including any "=value" cut off above. No value was
            // fetched on this path, so i still points at it.
            return fail("unknown option '" + args[i] + "'");
        }
    }
    return RunOptionsParse{o, {}};
}

std::string runOptionsUsage(const std::string& program) {
    return "usage: " + program +
           " [--headless] [--script FILE] [--screenshot T:FILE]... [--quit-after S] [--speed K] [--seed N]"
           " [--data-dir DIR] [--lang CODE] [--reward N]... [--stats] [--help]";
}

std::string runOptionsHelp(const std::string& program) {
    return runOptionsUsage(program) +
           "\n"
           "  --headless          no window: step fixed frames as fast as possible, then exit\n"
           "  --script FILE       timed touches from a JSON file (see docs/engine.md)\n"
           "  --screenshot T:FILE save the screen as PNG at T seconds of game time, T up to 3600\n"
           "                      (repeatable)\n"
           "  --quit-after S      stop after S seconds of game time, up to 3600 (headless default:\n"
           "                      last screenshot + 0.1 s, or 5 s)\n"
           "  --speed K           time scale from 0.01 to 1000: 2 runs twice as fast\n"
           "  --seed N            seed of the random source\n"
           "  --data-dir DIR      where saves and settings go\n"
           "  --lang CODE         language: en zh fr it de es ru ko ja pt nl id hi ms fil th vi\n"
           "  --reward N          deliver an offer-wall reward of N diamonds after start-up, as the\n"
           "                      native side would (repeatable; bad values are refused)\n"
           "  --stats             print frame counts, frame-time percentiles and start-up time at exit\n"
           "  --help              this text\n";
}

int runApp(int argc, char** argv, const AppSpec& spec) {
    // Skips the program name, but only if there is one: argc may be 0.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    RunOptionsParse parsed = parseRunOptions(args);
    if (!parsed.options) {
        std::cerr << spec.program << ": " << parsed.error << "\n" << runOptionsUsage(spec.program) << "\n";
        return 2;
    }
    // Refers into parsed, which therefore has to live until the end of the function.
    const RunOptions& opts = *parsed.options;
    if (opts.help) {
        std::cout << runOptionsHelp(spec.program);
        return 0;
    }

    // Loaded before the Director exists, so a bad script is reported without a window ever
    // opening.
    TouchScript script;
    if (!opts.scriptPath.empty()) {
        std::string error;
        auto loaded = TouchScript::load(opts.scriptPath, error);
        if (!loaded) {
            std::cerr << spec.program << ": bad touch script: " << error << "\n";
            return 2;
        }
        script = std::move(*loaded);
    }

    // Platform services first: scenes read them while they are built.
    FileSystem::setFolderName(spec.dataFolder.empty() ? spec.program : spec.dataFolder);
    if (!opts.dataDir.empty()) FileSystem::setWritableDir(opts.dataDir);
    if (!opts.lang.empty()) DeviceLanguage::setOverride(DeviceLanguage::parse(opts.lang));
    // Seeded before any scene is made, so random choices during scene building repeat too. An
    // optional, so --seed 0 counts as given.
    if (opts.seed) randomSource().setSeed(*opts.seed);

    DirectorConfig config;
    config.headless = opts.headless;
    config.title = spec.title.empty() ? spec.program : spec.title;
    config.designSize = spec.designSize;
    // Headless frames are drawn only for screenshots, unless stats are wanted: then every frame
    // is, so the percentiles describe real frames.
    config.drawEveryFrame = opts.stats;

    std::unique_ptr<Director> director;
    // Kept apart from the main try block so that only a failed start prints the hint about running
    // headless.
    try {
        director = std::make_unique<Director>(config);
    } catch (const std::exception& e) {
        std::cerr << spec.program << ": " << e.what() << "\n"
                  << "No display found: run headless, e.g. ./play --headless --screenshot 1:shot.png\n";
        return 1;
    }

    int exitCode = 0;
    try {
        // Set before makeScene, so a scale that the program chooses while building its scene is
        // not overwritten.
        director->scheduler().setTimeScale(static_cast<float>(opts.speed));
        std::shared_ptr<Scene> scene = spec.makeScene ? spec.makeScene(opts) : Scene::create();
        // A program that starts its scene itself (the game's start-up does) must not see it restarted.
        if (director->getRunningScene() != scene.get()) director->runWithScene(scene);

        // Game time is raw time times --speed, whatever time scale the game sets itself, so a
        // scripted run sees the same moments at any speed and always reaches its end.
        std::vector<ScreenshotRequest> shots = opts.screenshots;
        // The hooks walk this list with one index and rely on the order. A stable sort keeps shots
        // for the same moment in command-line order.
        std::stable_sort(shots.begin(), shots.end(),
                         [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.time < b.time; });
        size_t nextShot = 0;
        const std::optional<double> endTime = opts.endTime();
        Director& d = *director;
        auto gameTime = [&](double raw) { return raw * opts.speed; };
        // Absorbs rounding: summed frame steps can land a hair below a requested moment, which
        // would otherwise slip to the next frame.
        const double eps = 1e-9;

        d.setFrameHooks(
            [&](float dt) {
                // Adds dt to look at the time this frame leads to, so touches due within the step
                // are fed now and not one frame late.
                script.feed(gameTime(d.elapsed() + dt) + eps, d.touchDispatcher());
                // Timed work pending: a window that goes idle still wakes for it.
                double next = script.nextTime();
                // A negative next means that nothing is pending, so it has to lose against any
                // real time and not win as the smallest.
                if (nextShot < shots.size() && (next < 0.0 || shots[nextShot].time < next))
                    next = shots[nextShot].time;
                if (endTime && (next < 0.0 || *endTime < next)) next = *endTime;
                // Converts game time back to raw time. With speed 2, a script touch at 4, a shot
                // at 3 and the end at 5, next is 3 and the wake-up is set for 1.5. A negative
                // value stays -1 undivided, for no timed work.
                d.wakeAt(next < 0.0 ? -1.0 : next / opts.speed);
            },
            [&]() {
                const double now = gameTime(d.elapsed()) + eps;
                // A loop, because one long frame can pass several requested times; all of them are
                // then taken from the same frame.
                while (nextShot < shots.size() && shots[nextShot].time <= now) {
                    // The index advances before saving, so a shot that fails is reported once and
                    // not tried again on the next frame. The run goes on, but the exit code
                    // becomes 1.
                    const ScreenshotRequest& s = shots[nextShot++];
                    if (d.saveScreenshot(s.path)) {
                        std::cout << "screenshot " << s.time << " " << s.path << " colours "
                                  << countColours(d.renderer()->readPixels(), 4096) << std::endl;
                    } else {
                        std::cerr << spec.program << ": could not save screenshot " << s.path << "\n";
                        exitCode = 1;
                    }
                }
                // Checked after the screenshots, so a shot at exactly the end time is still saved:
                // --quit-after 2 with a shot at 2 gives both.
                if (endTime && now >= *endTime) d.end();
            });

        // Headless steps have a fixed length and do not depend on the clock, so the same options
        // give the same frame times on a fast or a slow machine.
        if (opts.headless) {
            // A headless run always ends: endTime() has a default there.
            while (!d.isEnding())
                d.stepFrame(d.config().fixedDt);
        } else {
            d.mainLoop();
        }
        // The hooks capture locals of this block by reference, so they are dropped once the loop
        // is done and cannot run during the exit work below.
        d.setFrameHooks({}, {});

        if (opts.stats) std::cout << "stats: " << d.statsReport() << std::endl;
        if (spec.atExit) spec.atExit(opts, d);
    } catch (const std::exception& e) {
        // Reached by exceptions from building the scene, the frames or the exit work. The code
        // becomes 1 whatever happened earlier, and the Director is still destroyed normally on
        // return.
        std::cerr << spec.program << ": stopped by an error: " << e.what() << "\n";
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace engine
