#include "MapStartup.h"

#include "GameStartLayer.h"
#include "Map.h"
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
