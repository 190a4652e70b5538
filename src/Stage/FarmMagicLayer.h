// The magic wand's effect over the board: layout "magic", which plays by itself when it loads. When
// its spell lands it tells the stage scene (through the animation layer) that the wand acts now; its
// end takes the effect away.
#pragma once

#include <memory>
#include <string>

#include "ScreenLayer.h"

class ChessBoxAnimLayer;

class FarmMagicLayer : public ScreenLayer {
public:
    std::string layoutName() const override { return "magic"; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The animation layer whose stage the spell reaches (held weakly).
    void setCallbackListener(std::weak_ptr<ChessBoxAnimLayer> animation) { callbackObj = std::move(animation); }

    /// Layout callback when the spell lands: the stage's MagicFruitCallback.
    void MagicLauncherCallback();
    /// Layout callback at the end: the effect leaves its parent.
    void MagicFinishCallback();

    std::weak_ptr<ChessBoxAnimLayer> callbackObj;
};
