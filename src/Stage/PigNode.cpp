/*
 * Plays the pig's sequences and reports the end of its run to the animation layer, which is held
 * weakly so the pig does not keep it alive.
 */
#include "PigNode.h"

#include "ChessBoxAnimLayer.h"
#include "engine/Log.h"

void PigNode::PlayPigAnim(const std::string& sequence) {
    if (!mAnimationManager) {
        engine::logWarning("PigNode: no layout loaded, \"", sequence, "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}

void PigNode::pigfleecallback() {
    if (auto owner = callbackObj.lock()) {
        owner->pigFleeEnded();
    } else if (layer) {
        // Without an owner to finish the run, the pig detaches its own layer.
        layer->removeFromParent();
    }
}

const LayoutOwnerInfo& PigNode::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<PigNode>({
        {"pigeatcallback", &PigNode::pigeatcallback},
        {"pigfleecallback", &PigNode::pigfleecallback},
    });
    return info;
}
