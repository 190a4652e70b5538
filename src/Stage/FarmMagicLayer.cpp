/*
 * Ties two layout callback names to methods: one passes the spell's landing on to the stage
 * controller, the other detaches the layer.
 */
#include "FarmMagicLayer.h"

#include "ChessBoxAnimLayer.h"
#include "ChessBoxStage.h"

void FarmMagicLayer::MagicLauncherCallback() {
    // Locking keeps the animation layer alive during the call; if it has already gone, nothing
    // happens.
    const auto animation = callbackObj.lock();
    if (animation && animation->StagePropertyController) animation->StagePropertyController->MagicFruitCallback();
}

void FarmMagicLayer::MagicFinishCallback() {
    if (layer) layer->removeFromParent();
}

const LayoutOwnerInfo& FarmMagicLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmMagicLayer>({
        {"MagicLauncherCallback", &FarmMagicLayer::MagicLauncherCallback},
        {"MagicFinishCallback", &FarmMagicLayer::MagicFinishCallback},
    });
    return info;
}
