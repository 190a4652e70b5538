/*
 * Starts a named burst sequence and detaches the layer when the layout calls back.
 */
#include "FruitParticleNode.h"

#include "engine/Log.h"

void FruitParticleNode::PlayParticleAnim(const std::string& sequence) {
    if (!mAnimationManager) {
        engine::logWarning("FruitParticleNode: no layout loaded, \"", sequence, "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}

void FruitParticleNode::ParticleCallback() {
    // Detaching ends the burst; no pool or owner is told.
    if (layer) layer->removeFromParent();
}

const LayoutOwnerInfo& FruitParticleNode::layoutOwnerInfo() const {
    // One table serves all bursts, built on the first call.
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FruitParticleNode>({
        {"ParticleCallback", &FruitParticleNode::ParticleCallback},
    });
    return info;
}
