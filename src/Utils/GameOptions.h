// The game's own command-line options, taken out before the engine reads the rest:
// `--stage N` opens stage N right after start-up (instead of the title), `--bonus B` gives it the
// boss bonus level B. Two more serve tests only and change nothing in a player's normal run:
// `--test-clock` plays the run on a set local date and time, `--reward-at T:N` hands the game an
// offer-wall reward at a set moment of game time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// An offer-wall reward due at a moment of the run.
struct TimedReward {
    double time = 0.0;  ///< game seconds after start-up, 0 to 3600
    std::string count;  ///< as the native side sends it; the reward check judges it on delivery
    bool operator==(const TimedReward&) const = default;
};

struct GameOptions {
    std::optional<int> stage;  ///< --stage N, 1..160
    int bonus = 0;             ///< --bonus B, 0..2; only with --stage
    /// --test-clock: the Unix time the run's wall clock starts at (it then runs on with game time).
    std::optional<int64_t> testClock;
    /// --reward-at T:N, in the order given.
    std::vector<TimedReward> rewardsAt;
};

struct GameOptionsParse {
    GameOptions options;
    /// The arguments the game does not take, in their order, for the engine.
    std::vector<std::string> rest;
    /// Empty when the game's options were good; otherwise a message for the user.
    std::string error;
};

/// Takes --stage, --bonus, --test-clock and --reward-at (values after a blank or '='); everything
/// else is left in `rest`.
GameOptionsParse takeGameOptions(const std::vector<std::string>& args, int stageCount = 160);
/// The local time "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" (years 1971 to 9999) as
/// Unix time; nothing for any other text or a date that does not exist (2025-02-30).
std::optional<int64_t> parseLocalTime(const std::string& text);
/// The lines the game adds to --help.
std::string gameOptionsHelp();
