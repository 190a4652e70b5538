/*
 * Shows a number popup that builds its layer on demand and removes itself when its sequence ends
 * or cannot be played.
 */
#include "AddCountAni.h"

#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

void AddCountAni::initUI() {
    if (!count) return;
    if (!lb_showNum || !engine::setLabelText(lb_showNum.get(), std::to_string(*count)))
        engine::logWarning("AddCountAni: no label lb_showNum for the count ", *count);
}

void AddCountAni::callBack() { removeSelf(); }

std::shared_ptr<engine::Node> AddCountAni::node() {
    // The flag is set before the build, so a layout that fails to load is tried once and not again
    // on later calls.
    if (!m_built) {
        m_built = true;
        createLayer();
    }
    return layer;
}

void AddCountAni::runSequence(const std::string& name) {
    // Playing may be the first use, so the layer is built before the animation manager is looked
    // at.
    node();
    if (mAnimationManager && mAnimationManager->timeline().find(name)) {
        mAnimationManager->runSequence(name);
        return;
    }
    engine::logWarning("AddCountAni: no sequence \"", name, "\"; the popup leaves at once");
    if (layer) callBack();
}

const LayoutOwnerInfo& AddCountAni::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<AddCountAni>({
        {"lb_showNum", &AddCountAni::lb_showNum},
        {"callBack", &AddCountAni::callBack},
    });
    return info;
}
