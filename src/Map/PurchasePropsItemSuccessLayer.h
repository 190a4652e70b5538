// The confirmation after a purchase: the prop's picture and title, "bought", and the count the
// player got. Either of its buttons closes it.
#pragma once

#include "BuyBase.h"

class PurchasePropsItemSuccessLayer : public BuyBase {
public:
    PurchasePropsItemSuccessLayer(int propsType, int count) : PropsType(propsType), itemCount(count) {}

    void initUI() override;

    int PropsType = 0;
    int itemCount = 0;
    engine::DigitLabel::Ptr countLabel;

protected:
    std::string_view who() const override { return "PurchasePropsItemSuccessLayer"; }
};
