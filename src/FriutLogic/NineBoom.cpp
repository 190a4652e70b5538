/*
 * Binds the layout's "callBack" to the removal of the node, through one static table that all
 * blasts share.
 */
#include "NineBoom.h"

#include <utility>

NineBoom::NineBoom(std::weak_ptr<AnimationManager> timeLine) : aManager(std::move(timeLine)) {}

void NineBoom::callBack() { removeSelf(); }

const LayoutOwnerInfo& NineBoom::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<NineBoom>({{"callBack", &NineBoom::callBack}});
    return info;
}
