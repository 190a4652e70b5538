// The egg evolution layers: an egg breaking, a chick or a baby dinosaur hatching over a cell.
// Played as a step of the effect timeline (made with the timeline, no flag: the end of the sequence
// moves the timeline on), or by a prop through the board's animation layer (flag set: the end
// writes the egg's next stage into the cell, or queues the hatched animal and refills the board).
#pragma once

#include <memory>
#include <string>

#include "AnimationManager.h"
#include "ChessBoxAnimation.h"
#include "ScreenLayer.h"

/// What an egg layer is made with.
struct CatepillarArgs {
    std::weak_ptr<AnimationManager> aManager;  ///< the timeline, for a timeline step
    bool flag = false;                         ///< a prop plays it
    int value = 0;                             ///< the egg's value before the advance
    bool isjudge = false;                      ///< the prop's end starts a new match check
};

/// The chicken family (702–704), layout "catepillar".
class CatepillarLayer : public ScreenLayer, public TimeLineEffect {
public:
    explicit CatepillarLayer(CatepillarArgs args = {});

    std::string layoutName() const override { return "catepillar"; }

    /// The layer (for the timeline's SEQANI entries).
    std::shared_ptr<engine::Node> node() override { return layer; }
    /// Runs a sequence of the layout (a pose, or the evolution of a timeline step).
    void runSequence(const std::string& name) override;

    /// Remembers the cell and the animation layer, then runs the sequence.
    void play(const std::string& sequence, int cell, std::weak_ptr<ChessBoxAnimation> owner);

    /// End of a breaking: the layer removes itself; the timeline goes on, or (flag) the cell gets
    /// value + 1 and shows, and with isjudge the board checks for matches again.
    void callBack();
    /// End of a hatching: the layer notes its position and removes itself; the timeline goes on, or
    /// (flag) the animal value + 1 flies from there and the board harvests, computes the drop and
    /// flies the queued pieces.
    void callBackButterfly();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    std::weak_ptr<AnimationManager> aManager;
    bool flag = false;
    int value = 0;
    bool isjudge = false;
    int index = 0;
    std::weak_ptr<ChessBoxAnimation> callbackObj;

protected:
    /// The timeline moves on (nothing when it is gone).
    void timelineGoesOn();
};

/// The dinosaur family (712–715), layout "catepillar_2".
class CatepillarLayer2 : public CatepillarLayer {
public:
    using CatepillarLayer::CatepillarLayer;

    std::string layoutName() const override { return "catepillar_2"; }
    /// The layer removes itself and the timeline goes on.
    void callBack1();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;
};
