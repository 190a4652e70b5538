// What board construction asks of the presentation side: the board layer, the animation layer's
// ice and pail nodes, and the count badge. Implemented above the model; tests use a recorder.
#pragma once

#include "PieceSprite.h"

#include <memory>

/// The drawing calls of board construction.
class BoardPresenter : public PieceSpriteFactory {
public:
    /// Adds a piece's sprite to the board layer at z order 0, tagged with its cell.
    virtual void addPieceToBoardLayer(const std::shared_ptr<PieceSprite>& sprite, int cell) = 0;
    /// The animation layer places (isUpdate false) or marks (true) the cell's ice node.
    virtual void AddIceLander(int cell, float x, float y, bool isUpdate) = 0;
    /// The animation layer places or marks the cell's pail node with its two fill stages.
    virtual void AddPailSp(int cell, int pre, int curr, float x, float y) = 0;
    /// The match resolution's count badge: "+" and newCount − 1 on the cell's piece, none for 1.
    virtual void addAnimation(int cell, int newCount) = 0;
};
