// A won stage: rated once, when the board settles it, and stored at once — the stars, the score and
// the frontier in one write of the stage progress, the beans and the heart in one write of the
// player record — before the finish banner and the win screen play. The screens only show the
// result; closing the game while they play loses nothing.
//
// The two files are written one after the other. The stage progress keeps the win with a serial
// (StageWinEntry) and the player record the serial it was last paid for, so a kill between the two
// writes is made good at the next start (creditStoredWin), and a win is never paid twice.
#pragma once

#include <string>
#include <vector>

#include "StageRecord.h"

class PlayerData;
class StageDataPlayer;

/// What a won stage earns, as stored.
struct StageWinResult {
    int stageId = 0;
    int percent = 0;  ///< share of the targets collected, with the boss bonus for the moves left
    int score = 0;    ///< percent × 100, without the boss bonus
    int stars = 0;    ///< 0 to 3
    int reward = 0;   ///< beans paid: the reward of a star count better than the stored one, else 0
    bool operator==(const StageWinResult&) const = default;
};

/// The stage's own move limit and mode, read from the stage table (the board's copy may carry the
/// five moves of a prop); the board's copy when the table lacks the stage (with a warning).
struct StageWinRules {
    int totalNumberOfTurns = 0;
    std::string gameMode;
    bool isBoss() const;
};
StageWinRules stageWinRules(const StageDataPlayer* progress, const StageRecord& stage);

/// The boss bonus: + floor(remain / total × 200) percent, in doubles; nothing with no move left.
int bossPercent(int percent, int remainNumberOfTurns, int totalNumberOfTurns);

/// Percent, score and stars from the collected targets by the stage's thresholds; on boss stages
/// the moves left raise the percent and the stars follow it (the score does not).
StageWinResult rateStageWin(const StageRecord& stage, const std::vector<ItemTarget>& collected,
                            int remainNumberOfTurns, const StageWinRules& rules);

/// What settleStageWin does besides the stars and the beans.
struct StageWinEffects {
    bool advanceFrontier = false;  ///< the won stage is the frontier
    bool returnHeart = false;      ///< starting the stage took a heart (Constants::kFirstHeartStage up)
};

/// Rates the win and stores it in one step per file: the stage progress (stars, score, frontier,
/// the win's entry), then the player record (beans and heart). Missing owners are skipped (logged).
StageWinResult settleStageWin(StageDataPlayer* progress, PlayerData* player, const StageRecord& stage,
                              const std::vector<ItemTarget>& collected, int remainNumberOfTurns,
                              StageWinEffects effects);

/// At start-up, once both records are loaded: pays the player record the last stored win if it
/// was not paid yet (the game was killed between the two writes). A player record that starts from
/// its defaults counts every stored win as paid, so nothing is paid into a fresh record.
void creditStoredWin(const StageDataPlayer& progress, PlayerData& player);
