/*
 * Builds on the shared purchase popup, then shows the bought kind, hides and disables the buy
 * button and draws the count in digits.
 */
#include "PurchasePropsItemSuccessLayer.h"

#include "CommonUtils.h"

void PurchasePropsItemSuccessLayer::initUI() {
    initBase();
    showKind(PropsType);
    setText(lb_description, CommonUtils::localizableString("PurchasePropsItemSuccessInfo"));
    if (tBtn_buy) {
        tBtn_buy->setVisible(false);
        tBtn_buy->setEnabled(false);
    }
    countLabel = digitsInPlaceOf(lb_itemCount, ";" + std::to_string(itemCount));
}
