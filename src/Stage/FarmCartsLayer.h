// The cart's effect across a row: layout "car", which plays by itself when it loads (the cart runs
// 768 units in 1.3 s) and takes itself away at its end.
#pragma once

#include <string>

#include "ScreenLayer.h"

class FarmCartsLayer : public ScreenLayer {
public:
    std::string layoutName() const override { return "car"; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Layout callback at the end: the effect leaves its parent.
    void CartsFinishCallback();
};
