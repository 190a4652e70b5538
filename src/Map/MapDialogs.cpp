/*
 * Supplies one maker per dialog and sends every request through a single helper, which calls the
 * maker with the caller's arguments and logs when no layer comes of it. Nothing is added to the
 * scene here: the layer goes back to the opener, and null tells it there is nothing to show.
 */
#include "MapDialogs.h"

#include "Constants.h"
#include "FarmInBillingPurchaseLayer.h"
#include "PurchasePropsItemLayer.h"
#include "TaskViews.h"
#include "engine/Log.h"

MapDialogMakers defaultMapDialogMakers() {
    MapDialogMakers makers;
    // Each dialog module sets its maker here, e.g. makers.taskDaily = [] { ... return layer; };
    makers.purchasePropsItem = [](const PurchaseRequest& request) { return PurchasePropsItemLayer::make(request); };
    makers.billingPurchase = [](const ExchangeRequest& request) {
        // The request's fields are handed over before createLayer runs, so the layer is built with
        // them already set.
        auto dialog = std::make_shared<FarmInBillingPurchaseLayer>(request.fromWay);
        dialog->initData(request.initData);
        dialog->setCallBackListener(request.callbackListener);
        return dialog->createLayer();
    };
    makers.taskDaily = [] { return std::make_shared<TaskDailyView>()->createLayer(); };
    makers.taskLogin = [] { return std::make_shared<TaskLoginView>()->createLayer(); };
    makers.gemsRewardTip = [](int count) {
        auto tip = std::make_shared<FarmMessageTipsLayer>();
        tip->initData(count);
        return tip->createLayer();
    };
    return makers;
}

namespace {

template <class Maker, class... Args>
engine::Node::Ptr make(const Maker& maker, const char* dialog, const Args&... args) {
    // Calling an empty std::function throws, so this test has to come before the call. An empty
    // maker is logged as information, a maker that returns null as an error.
    if (!maker) {
        engine::logInfo("MapDialogs: the ", dialog, " is not in the game yet; nothing opens");
        return nullptr;
    }
    engine::Node::Ptr layer = maker(args...);
    if (!layer) engine::logError("MapDialogs: the ", dialog, " could not be built");
    return layer;
}

}  // namespace

engine::Node::Ptr MapDialogs::createPurchasePropsItemLayer(const PurchaseRequest& request) const {
    // The props type only chooses the name used in the log lines; one maker serves both kinds.
    return make(m_makers.purchasePropsItem,
                request.PropsType == Constants::PropsNameHearts ? "heart refill dialog" : "prop purchase dialog", request);
}

engine::Node::Ptr MapDialogs::createBillingPurchaseLayer(const ExchangeRequest& request) const {
    return make(m_makers.billingPurchase, "diamonds-for-beans exchange", request);
}

engine::Node::Ptr MapDialogs::createTaskDailyView() const { return make(m_makers.taskDaily, "task popup"); }

engine::Node::Ptr MapDialogs::createTaskLoginView() const { return make(m_makers.taskLogin, "login-reward popup"); }

engine::Node::Ptr MapDialogs::createGemsRewardTip(int count) const {
    return make(m_makers.gemsRewardTip, "offer-wall reward tip", count);
}
