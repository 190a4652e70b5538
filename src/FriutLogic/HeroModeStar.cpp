/*
 * Binds a star layer's two layout callbacks: one removes the layer, the other passes the call to
 * the effect timeline, if any.
 */
#include "HeroModeStar.h"

const LayoutOwnerInfo& HeroModeStar::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<HeroModeStar>({
        {"callBack", &HeroModeStar::callBack},
        {"callBack1", &HeroModeStar::callBack1},
    });
    return info;
}

void HeroModeStar::initUI() { registTouch(TouchPriority::kHeroStar); }

void HeroModeStar::callBack() { removeSelf(); }

void HeroModeStar::callBack1() {
    if (aManager) aManager->callBacFunc();
}
