// What gravity, the idle hint and the shuffle ask of the presentation side: the animation layer's
// calls, one-shot timers, the piece moves and the target tally. The upper layer implements them;
// a board without them runs headless: piece moves end at once and delayed calls are not made.
#pragma once

#include "HintSet.h"

#include <functional>
#include <string>
#include <vector>

/// What a piece move is built from: the flag ("normaltype", "renormaltype", "droptype") and the
/// focus type (FocusTypeSelect, FocusTypeDest, FocusTypeDrop).
struct MoveKind {
    std::string flag;
    int status = 0;
};

/// The board's animation layer, as gravity, hints and the shuffle call it.
class BoardAnimationLayer {
public:
    virtual ~BoardAnimationLayer() = default;
    /// Marks the cell's ice node for its break (isUpdate true) or places it (false).
    virtual void updateIceLander(int cell, bool isUpdate) = 0;
    /// Queues the harvest flight of a removed piece from (x, y) with its count.
    virtual void AddGainFruitSp(int value, float x, float y, int count, bool playsSound) = 0;
    /// Starts the queued flights; must call the board's playAllDropAnim after its own delay.
    virtual void GainFruitAnimation() = 0;
    /// Queues the flight of a hatched animal (704 or 715) from (x, y).
    virtual void AddEggAnimal(int animal, float x, float y) = 0;
    /// Shows the reshuffle notice at the centre of the board layer's parent.
    virtual void refreshChessAnim() = 0;
    /// Plays one hint piece's wiggle: the node plays name + "_move_copy", then name + "_move".
    virtual void GoodsSpriteTipsAnim(int cell, int value, float x, float y, const std::string& name, int tag) = 0;
    /// Takes every hint node of `tags` back to its pool and shows its piece again.
    virtual void CleanPreTipsFruit(const std::vector<HintTag>& tags) = 0;
    /// Creates the cell's flower node when missing and marks it for its growth (pre -> curr).
    virtual void AddFlowerSp(int cell, int pre, int curr, float x, float y) = 0;
    /// Places (first call) or marks (later calls) the cell's pail node for its fill (pre -> curr).
    virtual void AddPailSp(int cell, int pre, int curr, float x, float y) = 0;
    /// Plays every marked ice break.
    virtual void IceLanderAnimation() = 0;
    /// Plays every marked flower growth (a flower grown out flies to its target).
    virtual void FlowerAnimation() = 0;
    /// Plays every marked pail fill (an overflowing pail sprays its water drops).
    virtual void PailAnimation() = 0;
};

/// The board's timers, piece moves and target tally.
class BoardTurnHooks {
public:
    virtual ~BoardTurnHooks() = default;
    /// Calls `fn` once after `delay` seconds (never re-entrantly, also for a delay of 0).
    virtual void scheduleOnce(float delay, std::function<void()> fn) = 0;
    /// Runs the move action of the cell's piece along its path; its end reaches the turn driver.
    virtual void runGoodsMoveAction(int cell, const MoveKind& kind) = 0;
    /// Runs the shuffle move of the cell's piece along its path; its end reaches the turn driver.
    virtual void RefreshGoodsMoveAction(int cell) = 0;
    /// A piece was collected (harvested, or an animal hatched) with its units; the board has
    /// tallied it already. Tools and tests watch it here.
    virtual void collected(int /*value*/, int /*count*/) {}
    /// A drop in which no piece moves: true when the turn driver takes it over (it goes on to its
    /// next check); false leaves the board to go idle and check for moves after FLY_ANI_TIME.
    virtual bool dropEndedWithoutMoves() { return false; }
};
