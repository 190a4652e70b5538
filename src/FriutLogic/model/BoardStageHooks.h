// What board construction asks of the rest of the game: stage definitions, the tutorial record
// and the pig thief. Implemented above the model; tests use small fakes.
#pragma once

#include "StageRecord.h"

#include <optional>

/// Stage definitions by id.
class StageSource {
public:
    virtual ~StageSource() = default;
    /// A copy of the stage's record, or nothing when the id has none.
    virtual std::optional<StageRecord> stageInfoForId(int stageId) const = 0;
};

/// The tutorial record and the pig thief, as the start rules use them.
class BoardStageHooks {
public:
    virtual ~BoardStageHooks() = default;
    /// Whether the stage's tutorial is still to be played.
    virtual bool isTutorialPending(int stageId) const = 0;
    /// The pig steals the piece of that cell.
    virtual void rabbitStealStart(int cell) = 0;
};

/// The stage scene, as the board calls it back.
class BoardListener {
public:
    virtual ~BoardListener() = default;
    /// The focused cell (1–64) or -1.
    virtual void updateCurrFocusIndex(int cell) = 0;
    /// Enables or disables the prop buttons.
    virtual void SetPropsController(bool enabled) = 0;
    /// Shows the moves left.
    virtual void updateNumOfTurns(int movesLeft) = 0;
    /// Hero mode begins.
    virtual void heroModeStart() = 0;
};
