// The stage scene as the board's turn and stage end call it: the model's four calls, the hero
// banner with its completion, the boss bonus level, and the settlement's screens and map marker.
// The stage layer implements it; tests and the harness use recorders.
#pragma once

#include <functional>

#include "BoardStageHooks.h"

class FruitChessBox;

class FruitChessBoxListener : public BoardListener {
public:
    using BoardListener::heroModeStart;
    /// Hero mode begins: the banner shows the moves left and calls `func` (the board's
    /// TurnOnceFinish) at its end.
    virtual void heroModeStart(std::function<void()> func) = 0;
    void heroModeStart() override { heroModeStart(std::function<void()>{}); }

    /// The boss bonus level chosen for the stage (0, 1 or 2).
    virtual int getBonusCount() { return 0; }
    /// A won frontier stage: the world map moves its head marker when it is shown next.
    virtual void setNeedMoveHeadFlag() {}
    /// The finish banner over the stage; at its end it calls the board's GameWin.
    virtual void GameFinishTips(FruitChessBox& board) = 0;
    /// The win screen over the stage scene.
    virtual void GameWin(FruitChessBox& board) = 0;
    /// The continue screen of the stage's mode over the stage scene.
    virtual void GameLose(FruitChessBox& board) = 0;
};
