/*
 * Asks one question and lets it be answered once. All three buttons play the click sound and go
 * through answer, which removes the layer and tells whether this was the first answer; only OK
 * then runs the stored action.
 */
#include "BreakHeartConfirm.h"

#include "SoundUtils.h"
#include "StageEndCommon.h"

const LayoutOwnerInfo& BreakHeartConfirm::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<BreakHeartConfirm>({
        {"lb_loselife", &BreakHeartConfirm::lb_loselife},
        {"onOkClick", &BreakHeartConfirm::onOkClick},
        {"onCancelClick", &BreakHeartConfirm::onCancelClick},
        {"onCloseClick", &BreakHeartConfirm::onCloseClick},
    });
    return info;
}

void BreakHeartConfirm::initUI() {
    StageEnd::setLocalizedText(lb_loselife, kTextKey, "BreakHeartConfirm");
    registTouch(TouchPriority::kHeartLossConfirm);
    setTouchPriorityOfFields(TouchPriority::buttonsOf(TouchPriority::kHeartLossConfirm));
}

bool BreakHeartConfirm::answer() {
    // A second press, perhaps on another button, gets false, so the action cannot run twice.
    if (m_answered) return false;
    m_answered = true;
    removeSelf();
    return true;
}

void BreakHeartConfirm::onOkClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    // The action may take the whole stage away, this question's layer with it.
    const auto keep = shared_from_this();
    // The action is copied to a local, so running it does not depend on the member. It starts only
    // after the question has been removed.
    const std::function<void()> action = callFunc;
    if (answer() && action) action();
}

void BreakHeartConfirm::onCancelClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    answer();
}

void BreakHeartConfirm::onCloseClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    answer();
}
