/*
 * Rates a won stage and stores the result in two records under one serial number. settleStageWin
 * takes the move limit and mode from the stage table, rates the win, records it in the stage
 * progress and then credits the player. creditStoredWin compares the two serials later and pays a
 * win that only the first record knows. The order, progress first and player second, is what makes
 * that comparison work.
 */
#include "StageWin.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Constants.h"
#include "PlayerData.h"
#include "ResultRules.h"
#include "StageDataPlayer.h"
#include "engine/Log.h"

bool StageWinRules::isBoss() const { return gameMode == Constants::FarmBossMode; }

StageWinRules stageWinRules(const StageDataPlayer* progress, const StageRecord& stage) {
    const std::optional<StageRecord> fresh = progress ? progress->stageInfoForId(stage.id) : std::nullopt;
    if (!fresh) {
        engine::logWarning("stage win: stage ", stage.id, " is not in the stage table; its own copy gives the moves");
        return {stage.level.numberOfTurns, stage.level.gameMode};
    }
    return {fresh->level.numberOfTurns, fresh->level.gameMode};
}

// The division is done in doubles because 5 / 30 in integers would be 0. With 5 of 30 moves left,
// 33.3 is floored to 33, so 80 percent becomes 113. The result is not capped at 100.
int bossPercent(int percent, int remain, int total) {
    if (remain <= 0) return percent;
    if (total <= 0) {
        engine::logWarning("stage win: the stage has no move limit; no bonus for ", remain, " moves left");
        return percent;
    }
    return percent + static_cast<int>(std::floor(static_cast<double>(remain) / static_cast<double>(total) * 200.0));
}

StageWinResult rateStageWin(const StageRecord& stage, const std::vector<ItemTarget>& collected, int remain,
                            const StageWinRules& rules) {
    const CommonUtils::StageSettlement rated = CommonUtils::settleStageStarAndScore(stage, collected);
    StageWinResult r;
    r.stageId = stage.id;
    r.percent = rated.percent;
    r.score = rated.score;
    r.stars = rated.stars;
    // Only percent and stars are replaced; the score keeps the value from before the bonus.
    if (rules.isBoss()) {
        r.percent = bossPercent(rated.percent, remain, rules.totalNumberOfTurns);
        r.stars = CommonUtils::starsForPercent(r.percent, rated.thresholds);
    }
    return r;
}

StageWinResult settleStageWin(StageDataPlayer* progress, PlayerData* player, const StageRecord& stage,
                              const std::vector<ItemTarget>& collected, int remain, StageWinEffects effects) {
    StageWinResult result = rateStageWin(stage, collected, remain, stageWinRules(progress, stage));
    const int hearts = effects.returnHeart ? 1 : 0;
    if (!progress) {
        engine::logWarning("stage win: no stage progress; stage ", stage.id, " is not recorded");
        // Without progress there is no serial to credit, so the heart is given back directly.
        if (player) player->addHearts(hearts);
        return result;
    }
    // A serial past both records' last: a record that fell back to an older copy never makes a
    // new win look paid already.
    const int64_t serial =
        std::max(progress->stageInfo().lastWin.serial, player ? player->getPlayerInfo().creditedWin : int64_t{0}) + 1;
    const std::optional<int> reward =
        progress->recordWin(stage.id, result.stars, result.score, effects.advanceFrontier, hearts, serial);
    result.reward = reward.value_or(0);
    if (!player) {
        // Tests whether a reward is present, not its size. A recorded win worth 0 beans must still
        // go through creditWin, or its serial would stay unpaid.
        engine::logWarning("stage win: no player record; the beans of stage ", stage.id, " are not paid");
    } else if (reward) {
        player->creditWin(serial, result.reward, hearts);
    } else {
        player->addHearts(hearts);  // off the map: nothing recorded, the heart still comes back
    }
    return result;
}

void creditStoredWin(const StageDataPlayer& progress, PlayerData& player) {
    const StageWinEntry& win = progress.stageInfo().lastWin;
    // Equal serials mean the last stored win was already credited.
    if (win.serial <= player.getPlayerInfo().creditedWin) return;
    if (player.startedFromDefaults()) {
        // Credits nothing but takes over the serial, so the old win is not looked at again on the
        // next start.
        player.creditWin(win.serial, 0, 0);
        return;
    }
    engine::logWarning("player record: stage ", win.stageId, " was won but its ", win.beans, " beans",
                       win.hearts ? " and heart" : "", " were not added (the game was stopped); adding them now");
    player.creditWin(win.serial, win.beans, win.hearts);
}
