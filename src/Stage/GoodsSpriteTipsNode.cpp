#include "GoodsSpriteTipsNode.h"

#include "BoardCode.h"
#include "ChessBoxAnimLayer.h"
#include "engine/Log.h"

void GoodsSpriteTipsNode::DefaultPlay(const std::string& sequence) {
    if (!mAnimationManager) {
        engine::logWarning("GoodsSpriteTipsNode: no layout loaded, \"", sequence, "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}

void GoodsSpriteTipsNode::play(int cell, std::weak_ptr<ChessBoxAnimLayer> owner, const std::string& sequence) {
    index = cell;
    callbackObj = std::move(owner);
    DefaultPlay(sequence);
    // A hint's wiggle is played while the board waits for the player: nothing waits for it to the
    // frame, so a screen at rest draws it at the decoration rate.
    if (mAnimationManager) mAnimationManager->markDecoration();
}

void GoodsSpriteTipsNode::ShakeGoodsSpriteCallback() {
    // Removed before pooling, so the next hint does not start with this one's badge.
    if (layer) layer->removeChildByTag(COUNT_BADGE_TAG);
    const std::shared_ptr<ChessBoxAnimLayer> owner = callbackObj.lock();
    if (!owner) {
        // With the owner gone there is no pool to return to.
        if (layer) layer->removeFromParent();
        return;
    }
    // The owner may drop the last other reference to this object while pooling it.
    const auto self = std::static_pointer_cast<GoodsSpriteTipsNode>(shared_from_this());
    owner->recycleGoodsSprite(layer, self);
    // index is read after the recycling, which is why self must still be held.
    owner->showPiece(index);
}

const LayoutOwnerInfo& GoodsSpriteTipsNode::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<GoodsSpriteTipsNode>({
        {"ShakeGoodsSpriteCallback", &GoodsSpriteTipsNode::ShakeGoodsSpriteCallback},
    });
    return info;
}
