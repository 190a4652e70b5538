// The companion object of one hero-mode outline star. It is made for every star but its layer is
// never built, so its touch layer and callbacks stay unused; the star itself is a particle system.
#pragma once

#include <memory>
#include <string>

#include "AnimationManager.h"
#include "ScreenLayer.h"

class HeroModeStar : public ScreenLayer {
public:
    /// Takes the effect timeline of the moment.
    HeroModeStar() : aManager(AnimationManager::getInstance()) {}

    std::string layoutName() const override { return "xingxing"; }
    /// Once built, the star would take touches just above the board.
    void initUI() override;

    /// Removes the star's layer.
    void callBack();
    /// Moves the effect timeline on.
    void callBack1();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    std::shared_ptr<AnimationManager> aManager;
};
