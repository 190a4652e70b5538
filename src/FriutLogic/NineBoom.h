// The blast of the colour bomb over one cell: its layout plays by itself and removes the node.
#pragma once

#include <memory>
#include <string>

#include "AnimationManager.h"
#include "ScreenLayer.h"

class NineBoom : public ScreenLayer {
public:
    /// A blast; the timeline, when given, is only kept (the bomb passes none).
    explicit NineBoom(std::weak_ptr<AnimationManager> timeLine = {});

    std::string layoutName() const override { return "9Boom"; }
    /// Layout callback at the end of the blast: the node removes itself.
    void callBack();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    std::weak_ptr<AnimationManager> aManager;
};
