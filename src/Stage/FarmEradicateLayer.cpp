/*
 * Passes the shovel's strike from the layout callback through the weakly held animation layer to
 * the stage, and detaches the effect at its end; either link may be gone, and then the strike does
 * nothing.
 */
#include "FarmEradicateLayer.h"

#include "ChessBoxAnimLayer.h"
#include "ChessBoxStage.h"

void FarmEradicateLayer::EradicateCallback() {
    const auto animation = callbackObj.lock();
    if (animation && animation->StagePropertyController) animation->StagePropertyController->shovelAnimCallback();
}

void FarmEradicateLayer::EradicateFinishCallback() {
    if (layer) layer->removeFromParent();
}

// With a negative auto-play id nothing is restarted.
void FarmEradicateLayer::replay() {
    if (mAnimationManager && mAnimationManager->autoPlaySequenceId() >= 0)
        mAnimationManager->runSequence(mAnimationManager->autoPlaySequenceId());
}

const LayoutOwnerInfo& FarmEradicateLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmEradicateLayer>({
        {"EradicateCallback", &FarmEradicateLayer::EradicateCallback},
        {"EradicateFinishCallback", &FarmEradicateLayer::EradicateFinishCallback},
    });
    return info;
}
