// The dialog that sells one prop kind, or a heart refill: the prop's picture and title, its text,
// the count the purchase gives (";N") and the price on the buy button, with a red note when the
// player is short of the currency it sells in. Buying goes through the props inventory or the
// player record; a success calls back the screen that opened the dialog and shows the
// confirmation; the dialog closes whatever the outcome.
#pragma once

#include <memory>
#include <string>

#include "BuyBase.h"
#include "PurchaseRequest.h"

/// The dialog's construction table.
using PurchaseParams = PurchaseRequest;

class PurchasePropsItemLayer : public BuyBase {
public:
    explicit PurchasePropsItemLayer(PurchaseParams params);

    /// Builds a dialog for the request; its layer (not added anywhere), or null.
    static engine::Node::Ptr make(const PurchaseParams& params);

    void setCallBackListener(std::weak_ptr<ScreenLayer> listener) { callbackListener = std::move(listener); }
    /// The set-up: touches, pictures, text, note, count and price.
    void initUI() override;
    /// The buy button: the purchase, the listener and the confirmation, then the dialog closes.
    void contiue() override;

    /// The currency the dialog sells in: "GoldCurrency" (diamonds) unless "CoinCurrency" (beans).
    std::string currency() const;
    /// The price in that currency.
    int price() const;
    /// The player's balance of that currency.
    int64_t balance() const;
    /// The count a purchase gives: the prop's most charges, or the hearts missing.
    int countGiven() const;
    /// The description with its shortage note (when the balance is short).
    std::string descriptionText() const;

    int PropsType = 0;
    std::string buyType;
    std::weak_ptr<ScreenLayer> callbackListener;
    std::string fromWay;
    /// The count shown: what the player gets.
    int itemCount = 0;

    engine::DigitLabel::Ptr countLabel, priceLabel;

protected:
    std::string_view who() const override { return "PurchasePropsItemLayer"; }

private:
    bool isHearts() const;
    bool m_bought = false;  // the buy button acts once
};
