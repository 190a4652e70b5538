// A sparkle burst over a point: layout "magic_2". Its sequences end in ParticleCallback, which
// takes the burst away.
#pragma once

#include <string>

#include "ScreenLayer.h"

class FruitParticleNode : public ScreenLayer {
public:
    std::string layoutName() const override { return "magic_2"; }
    /// Runs a sequence of the layout.
    void PlayParticleAnim(const std::string& sequence);
    /// Layout callback at the end of the burst: the layer leaves its parent.
    void ParticleCallback();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;
};
