// The small animated nodes of the board's grounds and obstacles: dirt and lawn tiles, the flower
// and pail that stand in for their pieces once hit, and the ice cover. Each wraps one layout and
// plays named sequences; none of them reads or writes the board.
#pragma once

#include <memory>
#include <string>

#include "LayoutBinding.h"
#include "engine/Node.h"

/// What the five plain nodes share: the layout load and the sequence runs.
class FarmLayoutNode : public LayoutOwner {
public:
    /// Loads the node's layout with the node as owner, keeps the root in `layer`, runs initUI and
    /// returns the root (null, logged, when the layout does not load). The layer holds the node
    /// while it is on the running scene, so a caller may add the layer and forget the node.
    engine::Node::Ptr createLayer();
    /// Set-up once the layout is loaded; nothing by default.
    virtual void initUI() {}
    /// The base name of the node's layout.
    virtual std::string layoutFile() const = 0;

    /// The root node of the layout.
    engine::Node::Ptr layer;

protected:
    /// Runs a sequence of the layout (logged when nothing is loaded).
    void runSequence(const std::string& sequence);
};

/// A dirt tile: its layout cycles "earthfloor_1" through dirtylandcallback for as long as it lives.
class FarmDirtyLand : public FarmLayoutNode {
public:
    std::string layoutFile() const override { return "earthfloor"; }
    /// Layout callback at the end of each cycle: runs "earthfloor_1" again.
    void dirtylandcallback();
    const LayoutOwnerInfo& layoutOwnerInfo() const override;
};

/// A lawn tile: cycles "grass_1" through lawnlandcallback.
class FarmLawnLand : public FarmLayoutNode {
public:
    std::string layoutFile() const override { return "grass"; }
    /// Layout callback at the end of each cycle: runs "grass_1" again.
    void lawnlandcallback();
    const LayoutOwnerInfo& layoutOwnerInfo() const override;
};

/// A flower's growth: "flower_1" (bud to half open), "flower_2" (half open to bloom).
class FarmFlower : public FarmLayoutNode {
public:
    std::string layoutFile() const override { return "flower"; }
    /// Runs the growth sequence.
    void play(const std::string& sequence);
};

/// A pail's filling: "box_1" (empty to half), "box_2" (half to full), "box_3" (it spills, then
/// the layout chains into "box_2_3" through callbackAnim).
class FarmPail : public FarmLayoutNode {
public:
    std::string layoutFile() const override { return "box"; }
    /// Runs the fill sequence.
    void play(const std::string& sequence);
    /// Layout callback at the end of the spill: runs "box_2_3".
    void callbackAnim();
    const LayoutOwnerInfo& layoutOwnerInfo() const override;
};

/// The ice over a cell: "ice_broken" ends in callBackBroken, which removes the node.
class FarmIceLander : public FarmLayoutNode {
public:
    std::string layoutFile() const override { return "ice_bang"; }
    /// Runs the sequence ("ice_broken").
    void play(const std::string& sequence);
    /// Layout callback at the end of the break: the node leaves its parent.
    void callBackBroken();
    const LayoutOwnerInfo& layoutOwnerInfo() const override;
};
