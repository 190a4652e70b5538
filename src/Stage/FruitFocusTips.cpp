/*
 * Hands a sequence name to the layout's animation manager, or logs and returns without one.
 */
#include "FruitFocusTips.h"

#include "engine/Log.h"

void FruitFocusTips::PlayFocusTipsAnim(const std::string& sequence) {
    if (!mAnimationManager) {
        engine::logWarning("FruitFocusTips: no layout loaded, \"", sequence, "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}
