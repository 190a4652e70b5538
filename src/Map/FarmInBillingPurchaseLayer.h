// The diamonds-for-beans exchange the map's bean button opens: five fixed packs (the shared
// constants PurchaseGoldLevel1..5), each a buy button with the beans it gives and the diamonds it
// costs, and the player's bean balance. An exchange takes the diamonds and gives the beans in one
// save of the player record (refused, with nothing changed, when the diamonds fall short), shows the
// confirmation over the map (tag 9125), closes the dialog and refreshes the map's balances.
//
// The numbers shown are written from the same constants the exchange pays by, never taken from the
// layout's texts, so the price shown is always the price taken.
//
// Also here: the exchange's confirmation (on BuyBase, "ui_jinbi") and the tip an offer-wall reward
// shows over everything ("tap_tan"), which goes away by itself when its animation ends.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "BuyBase.h"
#include "Constants.h"
#include "ScreenLayer.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/PushButton.h"
#include "engine/Sprite.h"

class FarmInBillingPurchaseLayer : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "goumai_jinbi";
    static constexpr int kPackCount = 5;
    /// The packs, in button order.
    static constexpr std::array<Constants::PurchaseGoldPack, kPackCount> kPacks = {
        Constants::PurchaseGoldLevel1, Constants::PurchaseGoldLevel2, Constants::PurchaseGoldLevel3,
        Constants::PurchaseGoldLevel4, Constants::PurchaseGoldLevel5};
    /// The digit strip of the numbers, and its glyphs.
    static constexpr const char* kDigitStrip = "shuzi_18.png";
    static constexpr const char* kTitleFrame = "BuyMagicGold.png";
    /// The strip's bean sign, written before the balance.
    static constexpr char kBeanSign = '<';

    /// The dialog opened from `fromWay` ("fromMainMap" from the map).
    explicit FarmInBillingPurchaseLayer(std::string openedFrom) : fromWay(std::move(openedFrom)) {}

    /// What the dialog sells: "PurchaseCoin" (beans for diamonds) chooses "goumai_jinbi"; any other
    /// kind has no layout (logged), and the dialog is not built. Called before createLayer.
    void initData(std::string_view kind);
    /// The screen whose initBeansAndDiamon runs after an exchange (held weakly).
    void setCallBackListener(std::weak_ptr<ScreenLayer> listener) { callbackListener = std::move(listener); }

    std::string layoutName() const override;
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The buy buttons, the title, touches (-10, the buttons -11), the balance and the packs'
    /// numbers in the digit strip.
    void initUI() override;

    void onBuyOneClassification() { buy(0); }
    void onBuyTwoClassification() { buy(1); }
    void onBuyThreeClassification() { buy(2); }
    void onBuyFourClassification() { buy(3); }
    void onBuyFiveClassification() { buy(4); }
    void onCloseClick();

    /// Exchanges pack `index` (0..4); true when the exchange was made. Refused (nothing changes,
    /// the dialog stays) when the diamonds fall short or a confirmation is still open beside it.
    bool buy(size_t index);

    std::string fromWay;
    std::string InBillingType;
    std::weak_ptr<ScreenLayer> callbackListener;
    /// btn_buy1..5, in pack order.
    std::array<engine::PushButton::Ptr, kPackCount> buyButtons;

    // Outlets of "goumai_jinbi" (tLb_num1..5 and tLb_price1..5 are bound by name; initUI gathers
    // them into nums and prices and replaces them by digit labels).
    engine::PushButton::Ptr btn_buy1, btn_buy2, btn_buy3, btn_buy4, btn_buy5, btn_close;
    engine::Sprite::Ptr lb_billingtitle;
    engine::Node::Ptr tLb_beans;
    std::array<engine::Node::Ptr, kPackCount> nums, prices;
};

/// The confirmation of an exchange: the bean, the exchange's title, "x" and the beans received.
class FarmInBillingPurchaseSuccessLayer : public BuyBase {
public:
    static constexpr const char* kFixedButtonText = "CONTINUES";
    /// The colour of a text on the dialog's paper.
    static constexpr engine::Color3B kPaperInk{96, 58, 24};

    FarmInBillingPurchaseSuccessLayer(std::string kind, int beansReceived)
        : InBillingType(std::move(kind)), purchaseCount(beansReceived) {}

    /// initBase, the icon and title, the texts; both buttons stay and both close it.
    void initUI() override;

    std::string InBillingType;
    int purchaseCount = 0;
};

/// The tip an offer-wall reward shows: "you got" and the diamonds; it swallows touches while it
/// shows and removes itself when its auto-play sequence fires animationDoneCallBack.
class FarmMessageTipsLayer : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "tap_tan";

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Keeps the count to announce.
    void initData(int count) { GemsCount = count; }
    /// Touches at -10, the title text and the count.
    void initUI() override;
    /// The end of the tip's animation: the tip goes.
    void animationDoneCallBack();

    int GemsCount = 0;
    engine::Label::Ptr lb_gemtitle, lb_gemscount;
};
