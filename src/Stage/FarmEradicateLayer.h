// The shovel's effect over its cell: layout "chanzi", which plays by itself when it loads. Its
// strike tells the stage scene (through the animation layer) that the shovel acts now; its end takes
// the effect away.
#pragma once

#include <memory>
#include <string>

#include "ScreenLayer.h"

class ChessBoxAnimLayer;

class FarmEradicateLayer : public ScreenLayer {
public:
    std::string layoutName() const override { return "chanzi"; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The animation layer whose stage the strike reaches (held weakly).
    void setCallbackListener(std::weak_ptr<ChessBoxAnimLayer> animation) { callbackObj = std::move(animation); }

    /// Layout callback when the shovel strikes: the stage's shovelAnimCallback.
    void EradicateCallback();
    /// Layout callback at the end: the effect leaves its parent.
    void EradicateFinishCallback();
    /// Plays the effect again from its start (a second use while the first still shows).
    void replay();

    std::weak_ptr<ChessBoxAnimLayer> callbackObj;
};
