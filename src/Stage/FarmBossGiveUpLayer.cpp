/*
 * Turns the settled target percentage into the boar's remaining life, writes it on the label bound
 * through the owner table, and then leaves the price and touches to the base screen.
 */
#include "FarmBossGiveUpLayer.h"

#include <algorithm>

#include "ResultRules.h"
#include "StageEndCommon.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

const LayoutOwnerInfo& FarmBossGiveUpLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmBossGiveUpLayer>(
        OutOfMovesLayer::layoutOwnerInfo(), {{"lb_bosslifes", &FarmBossGiveUpLayer::lb_bosslifes}});
    return info;
}

// At 130 percent, 100 - 130 gives -30, which is raised to 0, so the text reads "0%".
std::string FarmBossGiveUpLayer::bossLifeText(int percent) {
    // Counts grow past the targets; the boar's life stops at nothing, as on the stage.
    return std::to_string(std::max(0, 100 - percent)) + "%";
}

void FarmBossGiveUpLayer::initUI() {
    const CommonUtils::StageSettlement result =
        CommonUtils::settleStageStarAndScore(stageInfoData, StageEnd::collectedRows(gg_HadGetItemTargets.lock().get()));
    if (!lb_bosslifes || !engine::setLabelText(lb_bosslifes.get(), bossLifeText(result.percent)))
        engine::logWarning(who(), ": no label lb_bosslifes for the boar's life");
    initPriceAndTouch();
}
