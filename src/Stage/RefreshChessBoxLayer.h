// The reshuffle notice: layout "shuaxin", whose own sequence plays when it loads and ends in
// refreshChessCallback, which takes the notice away.
#pragma once

#include <string>

#include "ScreenLayer.h"

class RefreshChessBoxLayer : public ScreenLayer {
public:
    std::string layoutName() const override { return "shuaxin"; }
    /// Layout callback at the end of the notice: the layer leaves its parent.
    void refreshChessCallback();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;
};
