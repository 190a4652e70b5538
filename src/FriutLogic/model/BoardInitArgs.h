// The arguments the stage scene gives a new board.
#pragma once

#include <optional>
#include <string>

#include "WeakLink.h"

class BoardListener;

/// Construction arguments of a board.
struct BoardInitArgs {
    std::optional<int> stageId;                 // 12 when absent
    std::optional<std::string> stealType;       // "rabbit" turns the pig thief on
    int NumberOfTurns = 0;                      // the stage's moves (+5 with the five-steps item)
    bool IsUsedBomb = false;                    // a bomb item was brought into the stage
    WeakLink<BoardListener> callbackListener;   // the stage scene (null once it is gone)

    /// The stage to build: stageId, or 12 when it is absent.
    int effectiveStageId() const { return stageId.value_or(12); }
};
