// Whole games of a bot on the simulator: one game from a seed (with its swaps, so a won game is a
// certificate), and many seeds at once on worker threads, summed up as the harness's bot table.
#pragma once

#include "Bots.h"
#include "BoardSimulator.h"
#include "StageRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lab {

/// How a lab game is played.
struct GameSettings {
    /// The stage is played for the first time: its tutorial is due, and the lesson's taught swaps
    /// are played first (the player can make no other).
    bool tutorial = false;
    /// A game stops after this many swaps, won or not (a guard; no stage comes near it).
    int maxSwaps = 300;
};

/// One finished game.
struct GameRecord {
    std::uint64_t seed = 0;
    bool won = false;
    int movesUsed = 0;    // moves spent until the targets were met (or all of them)
    int movesTotal = 0;   // the stage's moves
    double reach = 0;     // share of all target units collected, each row capped at its amount
    std::map<int, double> reachByType;  // each target row's share collected (capped at 1)
    bool stuck = false;   // the board was left without a legal swap (a shuffle that found none)
    bool lessonDone = true;  // every taught swap of the tutorial could be made
    std::vector<BoardSwap> swaps;  // every swap played, in order (a won game's certificate)
};

/// A short fingerprint of a stage record's content (64-bit FNV-1a of its JSON, as 16 hex digits):
/// stored play results and certificates name the record they were made on.
std::string fingerprintText(const StageRecord& stage);

/// The swaps a stage's tutorial teaches, in order (none for a stage without one).
std::vector<BoardSwap> taughtSwaps(int stageId);

/// Plays one game of `player` from `seed`.
GameRecord playGame(const StageRecord& stage, std::uint64_t seed, Player& player, const GameSettings& settings = {});

/// The share of the target units a position has collected, each row capped at its amount.
double targetReach(const BoardSimulator& sim);

/// What many games of one player on one stage came to.
struct BotSummary {
    int games = 0;
    int wins = 0;
    double winRate() const { return games ? static_cast<double>(wins) / games : 0; }
    double meanMovesUsedInWins = 0;  // over the won games
    double meanMovesShareInWins = 0; // moves used over the stage's moves, over the won games
    double meanReach = 0;            // over all games
    std::map<int, double> meanReachByType;  // each target row's share, over all games
    int stuck = 0;
    bool lessonsDone = true;
    std::vector<GameRecord> records;  // in seed order
};

/// Plays the seeds `first`..`last` of every stage with the named player, all games shared out
/// among `jobs` threads (1 or more); one summary per stage, in order. `progressLine`, when given,
/// is called after each game with the games done so far and the games in all.
std::vector<BotSummary> runGames(const std::vector<StageRecord>& stages, const std::string& player, std::uint64_t first,
                                 std::uint64_t last, const GameSettings& settings, int jobs,
                                 const std::function<void(int, int)>& progressLine = {});
/// The same for one stage.
BotSummary runGames(const StageRecord& stage, const std::string& player, std::uint64_t first, std::uint64_t last,
                    const GameSettings& settings, int jobs, const std::function<void(int, int)>& progressLine = {});

}  // namespace lab
