// Command-line options shared by the game and the engine sample, and the run loop they drive:
// windowed or headless, timed touch scripts, screenshots at set times, stats at exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Director;
class Scene;

/// One --screenshot T:FILE request: T seconds of game time, then FILE.
struct ScreenshotRequest {
    double time = 0.0;
    std::string path;
    bool operator==(const ScreenshotRequest&) const = default;
};

struct RunOptions {
    /// Limits of the timed options, so every headless run ends within a bounded number of frames:
    /// --quit-after and screenshot times at most an hour of game time, --speed from 1/100 to 1000.
    static constexpr double kMaxGameSeconds = 3600.0;
    static constexpr double kMinSpeed = 0.01;
    static constexpr double kMaxSpeed = 1000.0;

    bool headless = false;
    std::string scriptPath;                      // --script FILE, empty when none
    std::vector<ScreenshotRequest> screenshots;  // in the order given
    std::optional<double> quitAfter;             // --quit-after S, game seconds
    double speed = 1.0;                          // --speed K, the time scale
    std::optional<uint64_t> seed;                // --seed N
    std::string dataDir;                         // --data-dir DIR, empty: the default folder
    std::string lang;                            // --lang CODE, empty: the device language
    std::vector<std::string> rewards;            // --reward N, repeatable: offer-wall rewards as the
                                                 // native side would send them, left for the program to check
    bool stats = false;                          // --stats
    bool help = false;                           // --help

    /// When a run ends, in game seconds: --quit-after, or headless the last screenshot + 0.1 s
    /// (5 s without screenshots); windowed without --quit-after: never (empty).
    std::optional<double> endTime() const;
    bool operator==(const RunOptions&) const = default;
};

/// Outcome of parsing: options, or an error message for the user.
struct RunOptionsParse {
    std::optional<RunOptions> options;
    std::string error;
};

/// The languages the game ships, as --lang accepts them.
const std::vector<std::string>& shippedLanguages();

/// Parses the arguments after the program name. Unknown options, missing or malformed values
/// are errors. Values may follow as the next argument or after '='.
RunOptionsParse parseRunOptions(const std::vector<std::string>& args);
/// The one-line usage summary.
std::string runOptionsUsage(const std::string& program);
/// The --help text: usage and one line per option.
std::string runOptionsHelp(const std::string& program);

/// What a program built on the engine brings to runApp.
struct AppSpec {
    std::string program;  // name shown in messages, e.g. "engine-sample"
    std::string title;    // window title (empty: the program's name)
    /// The program's folder under the user's data directory (empty: the program's name).
    std::string dataFolder;
    /// The area the program's scenes are laid out in; the window opens at this size, scaled down
    /// to fit the desktop.
    Size designSize{800.f, 600.f};
    /// Builds the first scene once the director exists.
    std::function<std::shared_ptr<Scene>(const RunOptions&)> makeScene;
    /// Runs after the last frame, before the director goes away (may print extra lines for tests).
    std::function<void(const RunOptions&, Director&)> atExit;
};

/// Parses argv, builds the director (windowed or headless), runs the scene with scripted touches,
/// screenshots and the quit time, prints stats when asked. Returns the process exit code:
/// 0 done, 1 no display or a failed screenshot, 2 bad command line or touch script.
int runApp(int argc, char** argv, const AppSpec& spec);

}  // namespace engine
