// Three screens of the stage-start family that no flow of the game opens today: a popup that lists a
// stage's targets and goes when its animation ends, a pre-screen for collection stages whose Play
// opens the stage-start popup, and an empty collection-stage screen.
#pragma once

#include <string>

#include "ScreenLayer.h"
#include "engine/DigitLabel.h"
#include "engine/Node.h"

/// The target list of a stage: swallows touches while it plays, then removes itself.
class MissionFrituList : public ScreenLayer {
public:
    explicit MissionFrituList(int stageId_) : stageId(stageId_) {}
    std::string layoutName() const override { return "MissionFrituList"; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;
    void initUI() override;
    /// End of the animation: the popup goes.
    void onShowEnd();

    int stageId;
    engine::Node::Ptr missionspLayer;
};

/// The pre-screen of a collection stage: Play opens that stage's start popup in its place.
class ClubShowLayer : public ScreenLayer {
public:
    explicit ClubShowLayer(int stageId_) : stageId(stageId_) {}
    std::string layoutName() const override { return "ClubShowLayer"; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;
    void initUI() override;
    void onPlayClick();
    void onCloseClick();

    int stageId;
    engine::Node::Ptr lb_title;
    engine::DigitLabel::Ptr titleLabel;
};

/// The collection-stage screen: nothing but its backdrop.
class CollectionStageLayer : public ScreenLayer {
public:
    std::string layoutName() const override { return "shouji_2"; }
};
