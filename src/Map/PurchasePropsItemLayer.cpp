/*
 * Works out what one purchase costs and gives, shows it, and carries the purchase out. The
 * request's prop type and currency decide everything: price, balance and count are read from the
 * player record for hearts and otherwise from the inventory, with the balance always the player's.
 * initUI draws these values once, and contiue makes the purchase, tells the listener, shows the
 * confirmation and closes.
 */
#include "PurchasePropsItemLayer.h"

#include "App.h"
#include "CommonUtils.h"
#include "Constants.h"
#include "ItemsManager.h"
#include "PlayerData.h"
#include "PurchaseKinds.h"
#include "PurchasePropsItemSuccessLayer.h"
#include "ScreenFlow.h"
#include "ShareKitManger.h"
#include "StageEndCommon.h"
#include "engine/Label.h"
#include "engine/Log.h"

using StageEnd::playerRecord;

namespace {

constexpr engine::Color3B kShortageColor{255, 0, 0};

// Null when no App is current; callers then fall back to 0 or to a purchase that does not happen.
ItemsManager* propsInventory() {
    App* app = App::current();
    return app ? app->registry().itemsManager.get() : nullptr;
}

}  // namespace

PurchasePropsItemLayer::PurchasePropsItemLayer(PurchaseParams params)
    : PropsType(params.PropsType),
      buyType(std::move(params.buyType)),
      callbackListener(std::move(params.callbackListener)),
      fromWay(std::move(params.fromWay)) {}

// Turning away unknown types here means a dialog built this way always has a row in the kind
// table.
engine::Node::Ptr PurchasePropsItemLayer::make(const PurchaseParams& params) {
    if (!purchaseKindOf(params.PropsType)) {
        engine::logWarning("PurchasePropsItemLayer: prop ", params.PropsType, " is not sold; no dialog");
        return nullptr;
    }
    return std::make_shared<PurchasePropsItemLayer>(params)->createLayer();
}

bool PurchasePropsItemLayer::isHearts() const { return PropsType == Constants::PropsNameHearts; }

// Anything but the coin currency counts as gold, the empty string included. Price, balance, note
// and prop purchase all ask here, so they cannot disagree on the currency.
std::string PurchasePropsItemLayer::currency() const {
    return buyType == Constants::CurrencyTypeCoin ? std::string(Constants::CurrencyTypeCoin)
                                                  : std::string(Constants::CurrencyTypeGold);
}

int PurchasePropsItemLayer::price() const {
    if (isHearts()) {
        PlayerData* player = playerRecord();
        return player ? player->getHeartsPrice() : PlayerData::kHeartsPrice;
    }
    ItemsManager* items = propsInventory();
    return items ? items->getItemByType(PropsType)->getPrice(currency()) : 0;
}

// Without a player record the balance is 0, so any price above 0 shows as a shortage.
int64_t PurchasePropsItemLayer::balance() const {
    PlayerData* player = playerRecord();
    if (!player) return 0;
    return currency() == Constants::CurrencyTypeCoin ? player->getBeans() : player->getGolds();
}

int PurchasePropsItemLayer::countGiven() const {
    if (isHearts()) {
        PlayerData* player = playerRecord();
        return player ? player->getHeartsSubCount() : 0;
    }
    ItemsManager* items = propsInventory();
    return items ? items->getItemByType(PropsType)->getMaxCount() : 0;
}

std::string PurchasePropsItemLayer::descriptionText() const {
    const PurchaseKind* kind = purchaseKindOf(PropsType);
    std::string text = kind ? CommonUtils::localizableString(kind->description) : std::string();
    const int cost = price();
    const int64_t held = balance();
    // A balance equal to the price is enough and adds no note.
    if (held >= cost) return text;
    // The note is about the currency the dialog sells in: a player with the beans for a bean
    // price is never told of a diamond shortage.
    const bool beans = currency() == Constants::CurrencyTypeCoin;
    if (kind && kind->noteOnNewLine) text += "\n";
    text += CommonUtils::localizableString(beans ? "PurchaseInBillingGold" : "PurchaseInBillingDiamond");
    // Price first, then balance: a price of 10 with 3 held ends in "10/3".
    text += std::to_string(cost) + "/" + std::to_string(held);
    return text;
}

void PurchasePropsItemLayer::initUI() {
    initBase();
    showKind(PropsType);
    const int cost = price();
    // Taken before any purchase and kept, because the confirmation shows it later, when the number
    // of missing hearts may already have changed.
    itemCount = countGiven();
    setText(lb_description, descriptionText());
    // Same test as in descriptionText, so the colour and the note appear together. The whole text
    // turns red, not just the note.
    if (balance() < cost)
        if (auto* label = dynamic_cast<engine::Label*>(lb_description.get())) label->setColor(kShortageColor);
    if (tBtn_contiue) {
        tBtn_contiue->setVisible(false);
        tBtn_contiue->setEnabled(false);
    }
    if (sp_diamond) {
        // Only a bean price swaps the picture; for diamonds the layout's own frame stays.
        if (currency() == Constants::CurrencyTypeCoin) sp_diamond->setFrame("jinbi.png");
        sp_diamond->setVisible(true);
    }
    countLabel = digitsInPlaceOf(lb_itemCount, ";" + std::to_string(itemCount));
    priceLabel = digitsInPlaceOf(lb_btnDescription, std::to_string(cost));
}

void PurchasePropsItemLayer::contiue() {
    if (m_bought) return;
    // Set before the outcome is known and not reset on failure, as the dialog closes either way.
    m_bought = true;
    // The listener and close() may release the dialog while this method is still running.
    const auto keep = shared_from_this();
    PlayerData* player = playerRecord();
    ItemsManager* items = propsInventory();
    bool done = false;
    bool full = false;
    if (isHearts()) {
        const BuyHeartsResult result = player ? player->buyHearts() : BuyHeartsFailed;
        // Full hearts are not a shortage, so they are kept apart from a failure and skip the offer
        // wall below.
        full = result == BuyHeartsFull;
        done = result == BuyHeartsDone;
    } else if (items) {
        done = items->buy(PropsType, currency());
    }
    if (done) {
        // The listener is told after the charge, so what it reads again is already the new state.
        // One that has gone or is no PurchaseListener is skipped. Hearts report 0 as their count;
        // for a prop, done implies that items is set.
        if (auto* listener = dynamic_cast<PurchaseListener*>(callbackListener.lock().get()))
            listener->UpdatePropsItemStatus(PropsType, isHearts() ? 0 : items->getItemByType(PropsType)->getCount().count);
        auto confirmation = std::make_shared<PurchasePropsItemSuccessLayer>(PropsType, itemCount);
        // Added to the dialog's parent, so it has to come before close(). A failure here is only
        // logged, since the purchase stands.
        if (!ScreenFlow::addDialog(layer ? layer->getParent() : nullptr, confirmation->createLayer()))
            engine::logWarning(who(), ": the purchase is made, its confirmation could not be shown");
    } else if (!full && ANDROID_PLATFORM && fromWay == Constants::GameInternalWay && balance() < price()) {
        // Short of the price inside a stage: the offer wall can earn the diamonds. A purchase that
        // failed for another reason (the charge came back meanwhile) asks for nothing.
        ShareKitManger::getInstance()->requestPushApplication(PUSH_WALL, CUSTOM_THIRDPARTY);
    }
    close();
}
