// The intro banner: when a stage scene has been built it names the stage's targets (their pieces,
// with the amounts on stages that are not boss stages), swallows every touch while it plays, and at
// the end of its animation goes and runs its end function (the stage's tutorial, when one is due).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ScreenLayer.h"
#include "engine/Node.h"

class MissionStartShowLayer : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "MissionStartShowLayer";
    static constexpr const char* kTitleKey = "CollectTitle";
    /// Edge of a target icon, and how far below its centre the amount stands.
    static constexpr float kIconSize = 80.f;
    static constexpr float kAmountDrop = 60.f;

    struct Args {
        int stageId = 0;
        std::function<void()> func;  ///< runs when the banner has gone; may be empty
    };
    explicit MissionStartShowLayer(Args args) : stageId(args.stageId), func(std::move(args.func)) {}

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The target icons and amounts, the title, and the touch block at the banner's priority.
    void initUI() override;
    /// The end of the banner's animation: the banner goes, then func runs (once).
    void callBack();

    /// Centre x of each of n icons in a box `width` wide: the gap between icons is
    /// (width − 80) / (n + 1) and the row is centred.
    static std::vector<float> iconCentres(int n, float width);

    int stageId;
    std::function<void()> func;

    engine::Node::Ptr lb_collect;
    engine::Node::Ptr missionspLayer;

private:
    bool m_done = false;
};
