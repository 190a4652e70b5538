// One pooled hint node: layout "duodongtishi". It stands in for a hidden board piece while the
// piece wiggles as part of a possible move; the end of the wiggle gives the piece back.
#pragma once

#include <memory>
#include <string>

#include "ScreenLayer.h"

class ChessBoxAnimLayer;

class GoodsSpriteTipsNode : public ScreenLayer {
public:
    std::string layoutName() const override { return "duodongtishi"; }

    /// Runs a pose sequence (name + "_move_copy") and changes nothing else.
    void DefaultPlay(const std::string& sequence);
    /// Remembers the cell and the animation layer, then runs the wiggle (name + "_move").
    void play(int cell, std::weak_ptr<ChessBoxAnimLayer> owner, const std::string& sequence);
    /// Layout callback at the end of a wiggle: the badge goes, the node returns to the hint pool
    /// and the board piece shows again.
    void ShakeGoodsSpriteCallback();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    int index = 0;
    std::weak_ptr<ChessBoxAnimLayer> callbackObj;
};
