/*
 * Holds the touches while the banner plays, then removes the banner and opens the win screen
 * through the board, in that order.
 */
#include "FarmGameFinishTipsLayer.h"

#include "StageEndCommon.h"
#include "engine/Log.h"

const LayoutOwnerInfo& FarmGameFinishTipsLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmGameFinishTipsLayer>({
        {"lb_levelDone", &FarmGameFinishTipsLayer::lb_levelDone},
        {"FinishTipsCallback", &FarmGameFinishTipsLayer::FinishTipsCallback},
    });
    return info;
}

void FarmGameFinishTipsLayer::initUI() {
    registTouch(TouchPriority::kDialog);
    StageEnd::setLocalizedText(lb_levelDone, kTextKey, "FarmGameFinishTipsLayer");
}

void FarmGameFinishTipsLayer::FinishTipsCallback() {
    // The flag is set before anything else runs, so a repeated callback cannot call GameWin twice.
    if (m_finished) return;
    m_finished = true;
    // Removing the layer may let the banner go: keep it until the board has been told.
    const auto keep = shared_from_this();
    // A local copy keeps the board reachable whatever removeSelf does to this layer's state.
    const std::shared_ptr<SettlementBoard> board = callbackObj;
    removeSelf();
    if (board)
        board->GameWin();
    else
        engine::logWarning("FarmGameFinishTipsLayer: no board to open the win screen");
}
