// The game's own command-line options, taken out before the engine reads the rest:
// `--stage N` opens stage N right after start-up (instead of the title), `--bonus B` gives it the
// boss bonus level B.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct GameOptions {
    std::optional<int> stage;  ///< --stage N, 1..160
    int bonus = 0;             ///< --bonus B, 0..2; only with --stage
};

struct GameOptionsParse {
    GameOptions options;
    /// The arguments the game does not take, in their order, for the engine.
    std::vector<std::string> rest;
    /// Empty when the game's options were good; otherwise a message for the user.
    std::string error;
};

/// Takes --stage and --bonus (values after a blank or '='); everything else is left in `rest`.
GameOptionsParse takeGameOptions(const std::vector<std::string>& args, int stageCount = 160);
/// The lines the game adds to --help.
std::string gameOptionsHelp();
