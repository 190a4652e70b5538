// What the board's turn, its pieces and its egg layers ask of the stage's animation layer
// (ChessBoxAnimLayer, in the stage layer), and what the animation layer asks of the board. The
// board model's own calls (flights, hints, ice, flowers, pails) are in BoardAnimationLayer; this
// adds the ones only the engine side makes. The stage layer implements ChessBoxAnimation; the
// board (FruitChessBox) implements ChessBoxBoard; tests use recorders of both.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "BoardModel.h"
#include "BoardPlayHooks.h"
#include "LandEffect.h"
#include "WeakLink.h"
#include "engine/Node.h"

/// The board as the animation layer, its fruit objects and egg layers call it back.
class ChessBoxBoard {
public:
    virtual ~ChessBoxBoard() = default;
    /// The board's cells and rules.
    virtual BoardModel& model() = 0;
    /// A new match check (first: the check right after a player's swap).
    virtual void DropCallbackFunction(bool first) = 0;
    /// The count badge of the match resolution (G_friuteEliminate's addAnimation): "+" and
    /// newCount − 1 on the cell's piece, none for 1.
    virtual void addAnimation(int cell, int newCount) = 0;
    /// The board's pieces start to fall (the animation layer calls it after its flights' delay).
    virtual void playAllDropAnim() = 0;
    /// The pig's run off the board ended: the pig is gone and its cell refills as a removal.
    virtual void pigFleeFinished(int cell) = 0;
};

/// The stage's animation layer as the board's turn and pieces call it.
class ChessBoxAnimation : public BoardAnimationLayer {
public:
    /// The board the layer calls back (callbackListener); null before it is set or once gone.
    virtual ChessBoxBoard* board() = 0;
    /// Sets the board the layer calls back; once the board is gone the link reads null and the
    /// calls back do nothing.
    virtual void setCallBackListener(WeakLink<ChessBoxBoard> board) = 0;
    /// Places (isUpdate false) the cell's ice node at a board point, or marks it for its break.
    virtual void AddIceLander(int cell, float x, float y, bool isUpdate) = 0;
    /// The way of the removal being applied (NormalEliminate, BombBrokenEliminate).
    virtual void SetEliminateWay(int way) = 0;
    /// Empties the queue of pending flights.
    virtual void clearTabFruitList() = 0;
    /// Sets the flight mode (ChessNormalMode, or ChessStagePropertyMode for the cart's one call).
    virtual void setChessAnimModeStatus(const std::string& mode) = 0;
    /// Boss stages: shows the turn's damage to the boar and resets it.
    virtual void subBossBloodAnim() = 0;
    /// Places the stealing pig at a board point; it plays "pigeat".
    virtual void AddPigAnimInChess(float x, float y) = 0;
    /// The pig is stunned ("pigyun").
    virtual void PigHitedStun() = 0;
    /// The pig runs off ("pigrun"); its end calls the board's pigFleeFinished. False when there
    /// is no pig on the layer to run (its end will never come; the board refills the cell itself).
    virtual bool PigFleeAnimInChess() = 0;
    /// The focus marker at a point, playing the marker sequence of the mode.
    virtual void SetFruitFocusTipsAnim(float x, float y, const std::string& sequence) = 0;
    /// Takes the focus marker off.
    virtual void RemoveFruitFocusTipsAnim() = 0;
    /// A pooled animated fruit of the value's kind plays `sequence` over the cell; the caller has
    /// hidden the piece (whose record already holds the landing's result), the fruit object shows
    /// it again at its end.
    virtual void FruitAnimationForSelf(int cell, int value, float x, float y, const std::string& sequence,
                                       const std::optional<LanderChange>& change, bool flag) = 0;
    /// A prop's egg animation over the cell (CatepillarLayer or CatepillarLayer2 by the value).
    virtual void EggBrokenAnimForSelf(int cell, int value, float x, float y, const std::string& sequence, bool flag,
                                      bool isjudge) = 0;
    /// The praise text at a point, playing "Good", "Excellent", "Prefect" or "Amazing".
    virtual void SetFontEffect(const std::string& sequence, float x, float y) = 0;
};
