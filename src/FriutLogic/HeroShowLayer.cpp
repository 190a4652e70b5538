#include "HeroShowLayer.h"

#include "AnimationManager.h"
#include "Localization.h"
#include "engine/DeviceLanguage.h"
#include "engine/Log.h"

const LayoutOwnerInfo& HeroShowLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<HeroShowLayer>({
        {"lb_leftStep", &HeroShowLayer::lb_leftStep},
        {"lb_descrip", &HeroShowLayer::lb_descrip},
        {"callBack", &HeroShowLayer::callBack},
        {"callBack1", &HeroShowLayer::callBack1},
    });
    return info;
}

void HeroShowLayer::initUI() {
    if (lb_leftStep) {
        lb_leftStep->setString(std::to_string(leftStep));
    } else {
        engine::logWarning("HeroShowLayer: the layout has no lb_leftStep; the moves left are not shown");
    }
    if (lb_descrip) {
        // The description is in the player's language; its label must pick that language's font.
        const std::string_view iso = engine::DeviceLanguage::isoName(Localization::chosenLanguage().value_or(0));
        if (!iso.empty()) lb_descrip->setLanguage(std::string(iso));
        lb_descrip->setString(Localizable.valueFor(kDescriptionKey));
        // A long translation shrinks to stay on the ribbon rather than spill over it.
        const float height = lb_descrip->getTextSize().height;
        if (height > kDescriptionMaxHeight) lb_descrip->setScale(lb_descrip->getScale() * kDescriptionMaxHeight / height);
    } else {
        engine::logWarning("HeroShowLayer: the layout has no lb_descrip; the description is not shown");
    }
}

void HeroShowLayer::callBack() {
    // Removing the layer may let this banner go: keep it and func until func has run.
    const auto keep = weak_from_this().lock();
    const std::function<void()> done = std::move(func);
    func = nullptr;
    removeSelf();
    if (done) done();
}

void HeroShowLayer::callBack1() { AnimationManager::getInstance()->callBacFunc(); }
