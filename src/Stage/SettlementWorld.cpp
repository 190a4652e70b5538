/*
 * Leads the stage-end screens out of a stage: to the start popup, the world map or the heart
 * purchase. All of it goes through one process-wide SettlementWorld, looked up afresh on each
 * call, so a world installed later is used from the next call on. retry and leaveToMap hand the
 * work to a short-lived UIControl, while leaveStageToMap and openHeartPurchase place the layers
 * themselves.
 */
#include "SettlementWorld.h"

#include "App.h"
#include "Constants.h"
#include "ScreenFlow.h"
#include "ShareKitManger.h"
#include "engine/Log.h"

namespace {

// Returns a reference so that install can replace the pointer in place. The local static is made
// on first use, so the slot exists however early it is asked for.
std::shared_ptr<SettlementWorld>& worldSlot() {
    static std::shared_ptr<SettlementWorld> world;
    return world;
}

engine::Node::Ptr rootLayer() {
    App* a = App::current();
    return a ? a->mainLayer() : nullptr;
}

// Until the map exists, leaving a stage means an empty root layer: nothing of the stage stays up.
void clearRoot(const char* why) {
    engine::logWarning("SettlementNavigation: ", why, "; the stage is left to an empty root layer");
    if (auto root = rootLayer()) ScreenFlow::clearScreens(*root);
}

}  // namespace

// Changes nothing for either value; a world with a marker has to override it.
void SettlementWorld::setNeedMoveHeadFlag(bool on) {
    engine::logInfo("SettlementWorld: this world has no head marker to move (", on ? "true" : "false", ")");
}

// The slot shares ownership: the world installed before is destroyed here if nothing else holds
// it.
void SettlementWorld::install(std::shared_ptr<SettlementWorld> world) { worldSlot() = std::move(world); }

std::shared_ptr<SettlementWorld> SettlementWorld::installed() { return worldSlot(); }

namespace SettlementNavigation {

void retry(const engine::Node::Ptr& layer, int stageId) {
    const auto world = SettlementWorld::installed();
    if (!world) {
        // UIControl is not reached on this path, so the retry is reported to the analytics here.
        ShareKitManger::getInstance()->AnalysisUMData(Constants::RETRY_STAGE);
        clearRoot("no world map yet to open the stage-start popup");
        return;
    }
    UIControl(rootLayer(), world, ShareKitManger::getInstance()).retry(layer, stageId);
}

void leaveToMap() {
    const auto world = SettlementWorld::installed();
    if (!world) {
        clearRoot("no world map yet to go back to");
        return;
    }
    UIControl(rootLayer(), world, ShareKitManger::getInstance()).giveup();
}

void leaveStageToMap(const engine::Node::Ptr& stageLayer) {
    // Comes before the world is looked up, so the stage goes away even when there is no map to
    // show.
    if (stageLayer) stageLayer->removeFromParent(true);
    const auto world = SettlementWorld::installed();
    const auto root = rootLayer();
    if (!world || !root) {
        engine::logWarning("SettlementNavigation: no world map yet to go back to; the stage is left");
        return;
    }
    // The stage is already off the root here, so a null map leaves the root without either.
    engine::Node::Ptr map = world->mapLayer();
    if (!map) {
        engine::logError("SettlementNavigation: the world map's layer was not made");
        return;
    }
    // The map is made once and kept: it may still hang where it was last shown.
    if (map->getParent()) map->removeFromParent(false);
    root->addChild(map);
}

void refreshBalances() {
    if (const auto world = SettlementWorld::installed()) world->initBeansAndDiamon();
}

void setNeedMoveHeadFlag() {
    if (const auto world = SettlementWorld::installed())
        world->setNeedMoveHeadFlag(true);
    else
        engine::logWarning("SettlementNavigation: no world map yet to move its head marker");
}

bool openHeartPurchase(const std::shared_ptr<ScreenLayer>& listener) {
    const auto world = SettlementWorld::installed();
    if (!world) {
        engine::logWarning("SettlementNavigation: no world map yet to sell a heart refill; the screen stays");
        return false;
    }
    PurchaseRequest request;
    request.PropsType = Constants::PropsNameHearts;
    request.buyType = std::string(Constants::CurrencyTypeGold);
    // The request keeps only a weak link, so an open dialog does not hold the screen that asked
    // for it.
    request.callbackListener = listener;
    engine::Node::Ptr dialog = world->createPurchasePropsItemLayer(request);
    const auto root = rootLayer();
    if (!dialog || !root) {
        engine::logError("SettlementNavigation: the heart refill dialog was not made; the screen stays");
        return false;
    }
    // True only if the dialog was really added, not merely built.
    return ScreenFlow::addDialog(*root, dialog);
}

}  // namespace SettlementNavigation
