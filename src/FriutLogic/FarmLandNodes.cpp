/*
 * Loads the layouts of the small ground and obstacle nodes and replays their named sequences.
 * createLayer must come first, because it binds the layout to its owner, and a sequence asked for
 * earlier is only logged. Control then goes back and forth: a play call or the layout starts a
 * sequence, and the layout's end callback, found by name through layoutOwnerInfo, starts the next
 * one or removes the node.
 */
#include "FarmLandNodes.h"

#include "LayerOwnerKeeper.h"
#include "engine/Log.h"

engine::Node::Ptr FarmLayoutNode::createLayer() {
    // The lock gives null when no shared_ptr owns the object, for example one made on the stack.
    // The layout needs a shared owner, so loading stops here.
    const std::shared_ptr<LayoutOwner> self = weak_from_this().lock();
    if (!self) {
        engine::logError("FarmLayoutNode: ", layoutOwnerName(), " must be made with std::make_shared before createLayer");
        return nullptr;
    }
    LayoutBindingContext context;
    layer = loadLayout(layoutFile(), &context, self);
    if (!layer) {
        engine::logError("FarmLayoutNode: layout \"", layoutFile(), "\" did not load; ", layoutOwnerName(),
                         " has no node");
        return nullptr;
    }
    // This comes before initUI, so set-up code in a subclass already runs with `layer` filled and
    // its owner tied to it.
    keepOwnerWhileShown(layer, self);
    initUI();
    return layer;
}

void FarmLayoutNode::runSequence(const std::string& sequence) {
    if (!mAnimationManager) {
        engine::logWarning("FarmLayoutNode: ", layoutOwnerName(), " has no layout loaded; \"", sequence,
                           "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}

// --- tiles -------------------------------------------------------------------------------------

void FarmDirtyLand::dirtylandcallback() { runSequence("earthfloor_1"); }

const LayoutOwnerInfo& FarmDirtyLand::layoutOwnerInfo() const {
    // Built on the first call and shared by all tiles of the class. The string is the name the
    // layout calls, so it must change together with the layout and not just with the method.
    static const LayoutOwnerInfo info =
        LayoutOwnerInfo::make<FarmDirtyLand>({{"dirtylandcallback", &FarmDirtyLand::dirtylandcallback}});
    return info;
}

void FarmLawnLand::lawnlandcallback() { runSequence("grass_1"); }

const LayoutOwnerInfo& FarmLawnLand::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info =
        LayoutOwnerInfo::make<FarmLawnLand>({{"lawnlandcallback", &FarmLawnLand::lawnlandcallback}});
    return info;
}

// --- flower, pail, ice -------------------------------------------------------------------------

void FarmFlower::play(const std::string& sequence) { runSequence(sequence); }

void FarmPail::play(const std::string& sequence) { runSequence(sequence); }

void FarmPail::callbackAnim() { runSequence("box_2_3"); }

const LayoutOwnerInfo& FarmPail::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmPail>({{"callbackAnim", &FarmPail::callbackAnim}});
    return info;
}

void FarmIceLander::play(const std::string& sequence) { runSequence(sequence); }

void FarmIceLander::callBackBroken() {
    // Only the parent link is cut here. `layer` keeps its reference to the detached root.
    if (layer) layer->removeFromParent();
}

const LayoutOwnerInfo& FarmIceLander::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info =
        LayoutOwnerInfo::make<FarmIceLander>({{"callBackBroken", &FarmIceLander::callBackBroken}});
    return info;
}
