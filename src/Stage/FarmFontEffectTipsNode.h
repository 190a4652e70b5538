// The praise text after a turn: layout "zi", one sequence per tier ("Good", "Excellent",
// "Prefect", "Amazing"), each ending in fonteffectCallback, which takes the text off the board.
#pragma once

#include <string>

#include "ScreenLayer.h"

class FarmFontEffectTipsNode : public ScreenLayer {
public:
    std::string layoutName() const override { return "zi"; }
    /// Runs a praise sequence.
    void PlayFontEffectAnim(const std::string& sequence);
    /// Layout callback at the end of a praise sequence: the layer leaves its parent.
    void fonteffectCallback();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;
};
