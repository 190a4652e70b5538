#include "MapStartup.h"

#include "GameStartLayer.h"
#include "Map.h"
#include "MapScrollLayer.h"
#include "MissionStartLayer.h"
#include "ScreenFlow.h"
#include "SettlementWorld.h"
#include "StageLauncher.h"
#include "engine/Log.h"

namespace {

// The map as the stage-end screens reach it. It holds nothing: every call asks the running App's
// map, which is built on first use (a stage opened with --stage reaches it on its way out).
class MapWorld final : public SettlementWorld {
public:
    engine::Node::Ptr createMissionStartLayer(int stageId, std::function<void()> onClose) override {
        // The popup holds itself until its layer is shown.
        return std::make_shared<MissionStartLayer>(stageId, std::move(onClose))->createLayer();
    }
    engine::Node::Ptr mapLayer() override { return Map::create().layer; }
    void initBeansAndDiamon() override {
        // A map not built yet reads the balances when it is.
        if (const auto map = Map::existing()) map->initBeansAndDiamon();
    }
    engine::Node::Ptr createPurchasePropsItemLayer(const PurchaseRequest& request) override {
        const auto map = Map::create().map;
        return map ? map->dialogs.createPurchasePropsItemLayer(request) : nullptr;
    }
    void setNeedMoveHeadFlag(bool on) override {
        if (const auto map = Map::create().map) map->setNeedMoveHeadFlag(on);
    }
};

}  // namespace

void addMapParts(StartupParts& parts) {
    SettlementWorld::install(std::make_shared<MapWorld>());
    parts.titleScreen = [](App&) { return std::make_shared<GameStartLayer>()->createLayer(); };
}

void startStageFromTitle(int stageId, int bonusLevel) {
    App* a = App::current();
    if (!a || !a->mainLayer()) {
        engine::logError("startStageFromTitle: no running game to start stage ", stageId, " in");
        return;
    }
    Map::Created created = Map::create();
    if (created.map) a->setWorldMap(created.map, created.map);
    StageLauncher::startStage(stageId, bonusLevel);
}

std::string mapStateLine() {
    const auto map = Map::existing();
    if (!map || !map->mapScrollObj) return "map: none";
    const MapScrollLayer& board = *map->mapScrollObj;
    App* a = App::current();
    const bool shown = a && map->layer && map->layer->getParent() == a->mainLayer().get();
    int firstOpen = 0, lastOpen = 0, head = 0;
    std::string badges;
    for (int id = 1; id <= board.lastStageId(); ++id) {
        const engine::PushButton::Ptr b = board.button(id);
        if (!b) continue;
        if (b->isEnabled()) {
            if (!firstOpen) firstOpen = id;
            lastOpen = id;
        }
        if (board.headLayer && board.headLayer->getParent() && board.headLayer->getPosition() == b->getPosition())
            head = id;
        if (const auto badge = board.buttonBaseLayer->getChildByTag(MapScrollLayer::kStarTagBase + id))
            if (const auto stars = std::dynamic_pointer_cast<ButtonStarLayer>(ScreenLayer::ofLayer(*badge)))
                badges += (badges.empty() ? "" : ",") + std::to_string(id) + ":" + std::to_string(stars->starNum);
    }
    std::string popup = "none";
    if (map->layer)
        for (const auto& child : map->layer->getChildren())
            if (const auto p = std::dynamic_pointer_cast<MissionStartLayer>(ScreenLayer::ofLayer(*child)))
                popup = std::to_string(p->stageId);
    return std::string("map: shown ") + (shown ? "yes" : "no") + " open " + std::to_string(firstOpen) + "-" +
           std::to_string(lastOpen) + " badges " + (badges.empty() ? "none" : badges) + " head " +
           (head ? std::to_string(head) : "none") + " popup " + popup;
}
