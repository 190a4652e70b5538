/*
 * Plays a named praise sequence through the layout's animation manager; the layout calls back by
 * name through the table below, and that callback detaches the text.
 */
#include "FarmFontEffectTipsNode.h"

#include "engine/Log.h"

void FarmFontEffectTipsNode::PlayFontEffectAnim(const std::string& sequence) {
    // Without a manager the sequence is dropped, not kept for later.
    if (!mAnimationManager) {
        engine::logWarning("FarmFontEffectTipsNode: no layout loaded, \"", sequence, "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}

void FarmFontEffectTipsNode::fonteffectCallback() {
    if (layer) layer->removeFromParent();
}

const LayoutOwnerInfo& FarmFontEffectTipsNode::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmFontEffectTipsNode>({
        {"fonteffectCallback", &FarmFontEffectTipsNode::fonteffectCallback},
    });
    return info;
}
