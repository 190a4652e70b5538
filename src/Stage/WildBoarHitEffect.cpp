/*
 * Connects the "hit" layout's label and animation callbacks to members by name and plays its
 * sequences through one private helper, so a missing layout ends in a warning rather than a null
 * call.
 */
#include "WildBoarHitEffect.h"

#include "engine/Log.h"

const LayoutOwnerInfo& WildBoarHitEffect::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<WildBoarHitEffect>({
        {"lb_blood", &WildBoarHitEffect::lb_blood},
        {"hitcallback", &WildBoarHitEffect::hitcallback},
        {"displaybloodcallback", &WildBoarHitEffect::displaybloodcallback},
    });
    return info;
}

void WildBoarHitEffect::PlayHitAnim(const std::string& sequence) { run(sequence); }

void WildBoarHitEffect::PlayBloodAnim(int n) {
    if (lb_blood) {
        // The sign is part of the text, so damage of 25 reads "-25"; n is expected to be positive.
        lb_blood->setString("-" + std::to_string(n));
        lb_blood->setVisible(true);
    } else {
        engine::logWarning("WildBoarHitEffect: the layout has no lb_blood; the damage of ", n, " is not shown");
    }
    run("shuzi");
}

void WildBoarHitEffect::displaybloodcallback() {
    if (lb_blood) lb_blood->setVisible(false);
}

void WildBoarHitEffect::run(const std::string& sequence) {
    if (!mAnimationManager) {
        engine::logWarning("WildBoarHitEffect: no layout loaded; \"", sequence, "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}
