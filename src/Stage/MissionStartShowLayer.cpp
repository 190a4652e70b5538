/*
 * Fills the intro banner with the stage's target icons and runs the end function once when the
 * animation reports its end. initUI looks up the stage record and its target rows, and iconCentres
 * spaces them across missionspLayer. A missing record or container is logged and leaves out the
 * targets, while the title and the touch registration still go ahead.
 */
#include "MissionStartShowLayer.h"

#include "Constants.h"
#include "StageDataPlayer.h"
#include "StageEndCommon.h"
#include "UI.h"
#include "engine/DigitLabel.h"
#include "engine/Log.h"

const LayoutOwnerInfo& MissionStartShowLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<MissionStartShowLayer>({
        {"lb_collect", &MissionStartShowLayer::lb_collect},
        {"missionspLayer", &MissionStartShowLayer::missionspLayer},
        {"callBack", &MissionStartShowLayer::callBack},
    });
    return info;
}

std::vector<float> MissionStartShowLayer::iconCentres(int n, float width) {
    std::vector<float> xs;
    if (n <= 0) return xs;
    // For three icons in a width of 480 the gap is 400 / 4 = 100 and the first centre is 40 + (480
    // - 240 - 200) / 2 = 60, which gives 60, 240 and 420. Icons are not shrunk, so a row too wide
    // for the box overhangs both sides equally.
    const float gap = (width - kIconSize) / static_cast<float>(n + 1);
    const float x0 = kIconSize / 2.f + (width - kIconSize * static_cast<float>(n) - static_cast<float>(n - 1) * gap) / 2.f;
    for (int i = 0; i < n; ++i) xs.push_back(x0 + static_cast<float>(i) * (gap + kIconSize));
    return xs;
}

void MissionStartShowLayer::initUI() {
    StageDataPlayer* progress = StageEnd::stageProgress();
    const auto record = progress ? progress->stageInfoForId(stageId) : std::nullopt;
    if (!record) engine::logWarning("MissionStartShowLayer: stage ", stageId, " has no definition; no targets shown");
    // A record exists only when progress is not null, so progress needs no further check inside
    // this branch.
    if (record && missionspLayer) {
        const bool boss = record->level.gameMode == Constants::FarmBossMode;
        const auto rows = progress->getMissionFriutArrayByStageId(stageId);
        const engine::Size box = missionspLayer->getContentSize();
        const std::vector<float> xs = iconCentres(static_cast<int>(rows.size()), box.width);
        for (size_t i = 0; i < rows.size(); ++i) {
            const engine::Vec2 centre{xs[i], box.height / 2.f};
            auto icon = UI::getUISprite(UI::getResFileName(rows[i]->type));
            icon->setPosition(centre);
            missionspLayer->addChild(icon);
            if (boss) continue;
            auto amount = engine::DigitLabel::create(std::to_string(rows[i]->amount), "shuzi_47.png", 47, 66, '0');
            amount->setAnchorPoint({0.5f, 0.5f});
            amount->setScale(0.5f);
            // The half-scaled digits reach 16.5 above their centre and an 80-unit icon reaches 40
            // below its own, so a drop of 60 leaves 3.5 between them.
            amount->setPosition(centre.x, centre.y - kAmountDrop);
            missionspLayer->addChild(amount, 1);
        }
    } else if (!missionspLayer) {
        engine::logWarning("MissionStartShowLayer: the layout has no missionspLayer; no targets shown");
    }
    StageEnd::setLocalizedText(lb_collect, kTitleKey, "MissionStartShowLayer");
    registTouch(TouchPriority::kIntroBanner);
}

void MissionStartShowLayer::callBack() {
    if (m_done) return;
    m_done = true;
    // Removing the layer may let the banner go: keep it until func has run.
    const auto keep = shared_from_this();
    // The end function runs after the removal, so whatever it opens does not find the banner still
    // in place.
    const std::function<void()> end = func;
    removeSelf();
    if (end) end();
}
