/*
 * Binds layout names to members and handlers for two popups and fills them in initUI. The first
 * draws one icon per target code of its stage; the second draws the stage number and, on Play,
 * gives way to the start popup. Handlers that remove their own layer first take a shared pointer
 * to themselves, so the object lasts until they return.
 */
#include "StageExtraScreens.h"

#include "Map.h"
#include "MissionStartLayer.h"
#include "ScreenFlow.h"
#include "SoundUtils.h"
#include "StageEndCommon.h"
#include "StageDataPlayer.h"
#include "UI.h"

const LayoutOwnerInfo& MissionFrituList::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<MissionFrituList>({
        {"missionspLayer", &MissionFrituList::missionspLayer},
        {"onShowEnd", &MissionFrituList::onShowEnd},
    });
    return info;
}

void MissionFrituList::initUI() {
    StageDataPlayer* progress = StageEnd::stageProgress();
    // Without a stage record or a missionspLayer no icon is drawn, but touches are still
    // registered below.
    if (progress && missionspLayer) {
        const std::vector<int> codes = progress->getMissionFriutByStageId(stageId);
        const engine::Size box = missionspLayer->getContentSize();
        const std::vector<float> xs = MissionStartLayer::iconCentres(static_cast<int>(codes.size()), box.width);
        for (size_t i = 0; i < codes.size(); ++i) {
            auto icon = UI::getUISprite(UI::getResFileName(codes[i]));
            icon->setPosition(xs[i], box.height / 2.f);
            missionspLayer->addChild(icon);
        }
    }
    registTouch(TouchPriority::kDialog);
}

void MissionFrituList::onShowEnd() {
    const auto keep = shared_from_this();
    removeSelf();
}

const LayoutOwnerInfo& ClubShowLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<ClubShowLayer>({
        {"lb_title", &ClubShowLayer::lb_title},
        {"onPlayClick", &ClubShowLayer::onPlayClick},
        {"onCloseClick", &ClubShowLayer::onCloseClick},
    });
    return info;
}

void ClubShowLayer::initUI() {
    // The digits go beside the layout label under the same parent, so both must exist; otherwise
    // titleLabel stays null.
    if (lb_title && lb_title->getParent()) {
        titleLabel = engine::DigitLabel::create(missionStageNumber(stageId), "shuzi_32.png", 32, 56, '0');
        titleLabel->setAnchorPoint({0.f, 0.5f});
        titleLabel->setPosition(lb_title->getPosition());
        lb_title->getParent()->addChild(titleLabel);
    }
    registTouch(TouchPriority::kDialog);
    setTouchPriorityOfFields(TouchPriority::buttonsOf(TouchPriority::kDialog));
}

void ClubShowLayer::onPlayClick() {
    const auto keep = shared_from_this();
    CommonUtils::playEffect(CommonUtils::ef_button);
    // The parent is read before removeSelf, since the start popup has to go where this layer hung.
    engine::Node* parent = layer ? layer->getParent() : nullptr;
    removeSelf();
    ScreenFlow::addDialog(parent, std::make_shared<MissionStartLayer>(stageId)->createLayer(), Map::kDialogDepth);
}

void ClubShowLayer::onCloseClick() {
    const auto keep = shared_from_this();
    CommonUtils::playEffect(CommonUtils::ef_button);
    removeSelf();
}
