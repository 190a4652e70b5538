#include "GameStartLayer.h"

#include "App.h"
#include "Map.h"
#include "ScreenFlow.h"
#include "SoundUtils.h"
#include "TaskDataPlayer.h"
#include "engine/Log.h"

const LayoutOwnerInfo& GameStartLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<GameStartLayer>({
        {"sp_btnplay", &GameStartLayer::sp_btnplay},
        {"onClickPlayGame", &GameStartLayer::onClickPlayGame},
        {"rudongCallBack", &GameStartLayer::rudongCallBack},
    });
    return info;
}

void GameStartLayer::initUI() {
    registTouch(TouchPriority::kDialog);
    m_untilShown = std::static_pointer_cast<GameStartLayer>(shared_from_this());
}

bool GameStartLayer::onTouchBegan(float x, float y) {
    // A second touch while the title is already giving way starts nothing more.
    if (m_leaving || !sp_btnplay || !isTouchingInNode(*sp_btnplay, x, y)) return false;
    m_leaving = true;
    CommonUtils::playEffect(CommonUtils::ef_button);
    leaveForMap();
    return false;
}

void GameStartLayer::leaveForMap() {
    // The title's layer goes with clean-up, which may let this screen go: keep it to the end.
    const auto keep = shared_from_this();
    App* a = App::current();
    if (!a || !a->mainLayer()) {
        engine::logError("GameStartLayer: no running game to show the map in");
        return;
    }
    std::shared_ptr<Map> map;
    ScreenFlow::replaceScreen(*a->mainLayer(), [&] {
        Map::Created created = Map::create();
        map = created.map;
        if (map) a->setWorldMap(map, map);
        return created.layer;
    });
    if (!map) return;
    if (ANDROID_PLATFORM && a->registry().taskDataPlayer && !a->registry().taskDataPlayer->getLoginRewardFlag())
        map->OnTaskWeekClick();
}
