/*
 * Turns a press of either button into one run of the matching delegate. The press is recorded by
 * choose, which starts the leaving sequence; that sequence's end callback, or choose itself when
 * the sequence can't run, removes the bar and hands the choice on. selectStatus carries the choice
 * between the two steps, and two flags keep a repeated press or end callback from running it
 * again.
 */
#include "FarmGameMessageLayer.h"

#include "App.h"
#include "SoundUtils.h"
#include "TeachDataPlayer.h"
#include "engine/Log.h"

namespace {

void bringPropBarBack(const std::weak_ptr<ScreenLayer>& listener) {
    const auto screen = listener.lock();
    if (screen && screen->mAnimationManager) screen->mAnimationManager->runSequence("goumai_lai");
}

}  // namespace

const LayoutOwnerInfo& FarmGameMessageLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmGameMessageLayer>({
        {"btn_ok", &FarmGameMessageLayer::btn_ok},
        {"btn_no", &FarmGameMessageLayer::btn_no},
        {"onOkClick", &FarmGameMessageLayer::onOkClick},
        {"onNoClick", &FarmGameMessageLayer::onNoClick},
        {"leaveAnimCallback", &FarmGameMessageLayer::leaveAnimCallback},
    });
    return info;
}

void FarmGameMessageLayer::initData(PropConfirmData d) {
    data = std::move(d);
    selectStatus = -1;
    isClickButton = false;
}

void FarmGameMessageLayer::initUI() {
    registTouch(TouchPriority::kPropConfirmBar);
    for (const auto& button : {btn_ok, btn_no})
        if (button) button->setTouchPriority(TouchPriority::buttonsOf(TouchPriority::kDialog));
}

// The sound and the playKong call come before the guard in choose, so a repeated press still
// triggers them.
void FarmGameMessageLayer::onOkClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    if (App* app = App::current(); app && app->teachDataPlayer()) app->teachDataPlayer()->playKong();
    choose(1);
}

void FarmGameMessageLayer::onNoClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    choose(0);
}

void FarmGameMessageLayer::choose(int status) {
    if (isClickButton) return;
    isClickButton = true;
    selectStatus = status;
    if (!mAnimationManager || !mAnimationManager->runSequence("queren_zou")) {
        // Without its way out the bar must still hand the choice on.
        engine::logWarning("FarmGameMessageLayer: no \"queren_zou\" to play; the choice runs at once");
        leaveAnimCallback();
    }
}

void FarmGameMessageLayer::leaveAnimCallback() {
    // With no choice made there is nothing to hand on, so an early callback is ignored.
    if (selectStatus == -1 || m_handedOn) return;
    m_handedOn = true;
    const int status = selectStatus;
    // The bar's layer keeps this screen alive: hold it while the choice runs.
    const auto self = std::static_pointer_cast<FarmGameMessageLayer>(shared_from_this());
    if (layer) layer->removeFromParent();
    // The prop bar's sequence starts before the delegate runs, and an expired listener or an empty
    // delegate skips just its own step.
    if (status == 1) {
        bringPropBarBack(data.confirmDelegateListener);
        if (data.confirmDelegate) data.confirmDelegate(data.params);
    } else {
        bringPropBarBack(data.refuseDelegateListener);
        if (data.refuseDelegate) data.refuseDelegate();
    }
}
