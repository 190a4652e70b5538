// The dialogs that the world map, its stage buttons and the stage-start popup open, each made by the
// module that owns it: the prop and heart purchase dialog, the diamonds-for-beans exchange, the daily
// and weekly task popup, the login-reward popup and the tip for an offer-wall reward.
//
// How a dialog module plugs in: give defaultMapDialogMakers() (MapDialogs.cpp) one line that sets
// its maker. A maker only builds the dialog and returns its layer (null when it could not); the
// opener adds the layer where the game puts that dialog (z 2 on the map layer's parent for the map's
// buttons, on the popup's parent for the popup's slots, z 3 on the root layer for the reward tip)
// and does nothing more. Until a module is there its maker is empty: asking for the dialog logs one
// line naming it, gives null, and the opener's button does nothing.
//
// The listener in a request is the screen that opened the dialog: the purchase dialog calls its
// PurchaseListener::UpdatePropsItemStatus after a purchase, the exchange its initBeansAndDiamon
// (GemsRewardDisplay) after a trade.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PurchaseRequest.h"
#include "engine/Node.h"

class ScreenLayer;

/// What the map's bean button asks the exchange dialog for.
struct ExchangeRequest {
    std::string fromWay;   ///< where it was opened from: "fromMainMap"
    std::string initData;  ///< what it sells: "PurchaseCoin" (beans for diamonds)
    std::weak_ptr<ScreenLayer> callbackListener;  ///< the screen whose balances it refreshes
};

/// One maker per dialog; an empty one means the dialog is not in the game yet.
struct MapDialogMakers {
    /// PurchasePropsItemLayer: one prop kind or a heart refill (207).
    std::function<engine::Node::Ptr(const PurchaseRequest&)> purchasePropsItem;
    /// FarmInBillingPurchaseLayer: beans for diamonds.
    std::function<engine::Node::Ptr(const ExchangeRequest&)> billingPurchase;
    /// TaskDailyView: the daily and weekly tasks.
    std::function<engine::Node::Ptr()> taskDaily;
    /// TaskLoginView: the login rewards.
    std::function<engine::Node::Ptr()> taskLogin;
    /// FarmMessageTipsLayer: the tip for `count` diamonds granted by the offer wall.
    std::function<engine::Node::Ptr(int count)> gemsRewardTip;
};

/// The makers of every dialog built so far; each dialog module adds its line here.
MapDialogMakers defaultMapDialogMakers();

/// Asks the makers for a dialog; a missing maker logs one line and gives null.
class MapDialogs {
public:
    explicit MapDialogs(MapDialogMakers makers = defaultMapDialogMakers()) : m_makers(std::move(makers)) {}

    engine::Node::Ptr createPurchasePropsItemLayer(const PurchaseRequest& request) const;
    engine::Node::Ptr createBillingPurchaseLayer(const ExchangeRequest& request) const;
    engine::Node::Ptr createTaskDailyView() const;
    engine::Node::Ptr createTaskLoginView() const;
    engine::Node::Ptr createGemsRewardTip(int count) const;

    /// The makers, for a test that puts its own in.
    MapDialogMakers& makers() { return m_makers; }

private:
    MapDialogMakers m_makers;
};
