// What the stage-end screens reach above the stage layer: the world map (its layer, its balance
// display), the stage-start popup and the heart purchase dialog. The world map installs its
// implementation once it exists; until then the screens leave the stage to an empty root layer and
// say so in the log.
#pragma once

#include <memory>
#include <string>

#include "PurchaseRequest.h"
#include "UIControl.h"
#include "engine/Node.h"

class ScreenLayer;

/// The map side of the stage-end screens. Its NavigationScreens half serves UIControl's retry and
/// give-up (the stage-start popup and the map's layer).
class SettlementWorld : public NavigationScreens {
public:
    /// Writes the player's beans and diamonds into the map's display.
    virtual void initBeansAndDiamon() = 0;
    /// Builds the purchase dialog for the request; its layer (not added anywhere), or null.
    virtual engine::Node::Ptr createPurchasePropsItemLayer(const PurchaseRequest& request) = 0;
    /// The world map moves its head marker to the new frontier on its next entry (true), or not.
    /// A world without a head marker logs the call.
    virtual void setNeedMoveHeadFlag(bool on);

    /// Makes `world` what the screens use from now on (null: none, the fall-backs below).
    static void install(std::shared_ptr<SettlementWorld> world);
    /// The installed world, or null.
    static std::shared_ptr<SettlementWorld> installed();
};

/// The moves the stage-end screens make, through the installed world when there is one.
namespace SettlementNavigation {

/// UIControl's retry: empties `layer` and opens the stage-start popup of `stageId` above it.
/// Without a world: logged, and the stage is left to an empty root layer.
void retry(const engine::Node::Ptr& layer, int stageId);
/// Every child of mainLayer removed (the stage scene with its screens) and the map's layer added.
/// Without a world: logged, and the root layer stays empty.
void leaveToMap();
/// Quitting a stage: only `stageLayer` leaves the root layer (with everything on it), then the
/// map's layer is added. Without a world: logged, and the root keeps whatever else it holds.
void leaveStageToMap(const engine::Node::Ptr& stageLayer);
/// The map's balance display refreshed; nothing without a world.
void refreshBalances();
/// A frontier stage was won: the map moves its head marker on its next entry. Logged without a world.
void setNeedMoveHeadFlag();
/// The heart refill dialog (207, diamonds) for `listener`, added to mainLayer at z 2. False (logged)
/// when there is no world or it made no dialog.
bool openHeartPurchase(const std::shared_ptr<ScreenLayer>& listener);

}  // namespace SettlementNavigation
