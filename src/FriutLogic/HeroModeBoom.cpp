#include "HeroModeBoom.h"

const LayoutOwnerInfo& HeroModeBoom::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<HeroModeBoom>({
        {"callBack1", &HeroModeBoom::callBack1},
        {"callBack", &HeroModeBoom::callBack},
    });
    return info;
}

void HeroModeBoom::callBack1() {
    // A copy: func may drop the last reference to this burst.
    if (auto f = func) f();
}

void HeroModeBoom::callBack() { removeSelf(); }
