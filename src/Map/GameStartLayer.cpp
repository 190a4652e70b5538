#include "GameStartLayer.h"

#include "App.h"
#include "Map.h"
#include "MapScrollLayer.h"
#include "ScreenFlow.h"
#include "SoundUtils.h"
#include "TaskDataPlayer.h"
#include "engine/BitmapFontLabel.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/SpriteFrameCache.h"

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
    holdByLayerFromStart();
}

const std::vector<std::string>& GameStartLayer::mapPictures() {
    // The backdrop pieces, the sheet of the buttons, head and flash, and the clock's digits.
    static const std::vector<std::string> pictures = {"map_bg_1.png", "map_bg_2.png", "map_bg_3.png",
                                                      "map_bg_4.png", "biao_lan.png", "shuzi_18.png"};
    return pictures;
}

namespace {

// The frames one warm-up step reads: a picture of the list, or (last) the pages of the stage
// buttons' number font.
std::vector<engine::SpriteFramePtr> warmFrames(size_t picture) {
    const auto& pictures = GameStartLayer::mapPictures();
    if (picture < pictures.size()) return {engine::SpriteFrameCache::instance().frameOrImage(pictures[picture])};
    const auto font = engine::BMFont::load(MapScrollLayer::kTitleFont);
    return font ? font->pages() : std::vector<engine::SpriteFramePtr>{};
}

}  // namespace

void GameStartLayer::onEnter() {
    engine::Director* director = engine::Director::current();
    const size_t steps = 2 * (mapPictures().size() + 1);
    if (!director || !director->renderer() || m_warmed >= steps) return;
    const std::weak_ptr<GameStartLayer> weak = std::static_pointer_cast<GameStartLayer>(shared_from_this());
    m_warm = director->scheduler().schedule(
        [weak, steps](float) {
            const auto self = weak.lock();
            engine::Director* d = engine::Director::current();
            if (!self || !d || !d->renderer()) return;
            // A picture's size is read on one frame and its texture made on the next: each step
            // decodes the file once, so no frame of the title takes long.
            const size_t step = self->m_warmed++;
            for (const engine::SpriteFramePtr& frame : warmFrames(step / 2))
                if (frame && step % 2 == 1) engine::textureForFrame(*d->renderer(), *frame);
            if (self->m_warmed >= steps) {
                d->scheduler().unschedule(self->m_warm);
                self->m_warm = engine::kNoTimer;
            }
        },
        0.f, false, std::weak_ptr<const void>(weak));
}

void GameStartLayer::onExit() {
    if (m_warm == engine::kNoTimer) return;
    if (engine::Director* director = engine::Director::current()) director->scheduler().unschedule(m_warm);
    m_warm = engine::kNoTimer;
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
