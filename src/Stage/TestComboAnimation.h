// The combo burst over a four, a five or a cross match: a plain layer holding the
// "combo_animoation_2" layout, made per use. Its sequence ("shizixiaochu4" for fours and fives,
// "shizixiaochu" for a cross) fires playeNextShizi4 once, which moves the effect timeline's waiting
// step on, and ends with callBack or callBack1, which take the layer off its parent.
//
// From the moment its layer enters the running scene until the layer is cleaned up, the layer
// keeps the burst alive, so a burst placed and forgotten still ends and removes itself.
#pragma once

#include <memory>
#include <string>

#include "AnimationManager.h"
#include "LayoutBinding.h"
#include "engine/Node.h"

class TestComboAnimation : public LayoutOwner, public TimeLineEffect {
public:
    /// The burst's layout.
    static constexpr const char* kLayout = "combo_animoation_2";

    /// A burst that moves `timeline` on (the one being built).
    explicit TestComboAnimation(std::weak_ptr<AnimationManager> timeline = {});

    /// A new plain layer holding the layout (the object as owner); a layout that does not load
    /// leaves an empty layer (logged).
    engine::Node::Ptr createLayer();
    /// Loads the layout once and drops it: start-up does this so the file is read before any play.
    static void preload();

    // Layout callbacks.
    /// The timeline's waiting step moves on.
    void playeNextShizi4();
    /// The layer leaves its parent.
    void callBack();
    void callBack1();

    // TimeLineEffect
    std::shared_ptr<engine::Node> node() override;
    /// Plays a sequence; without a layout, or with no sequence of that name, the burst moves the
    /// timeline on and leaves at once (logged), so a broken file cannot stall the turn.
    void runSequence(const std::string& name) override;

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    std::weak_ptr<AnimationManager> aManager;
    engine::Node::Ptr layer;
};
