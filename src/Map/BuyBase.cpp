/*
 * Shared base of purchase dialogs: it binds the layout's sprites, labels, buttons and handlers to
 * members, claims touches at the purchase priority and fills in the pictures of the prop on sale.
 * initBase sets up touch, showKind picks icon and title from the purchase kinds table, and both
 * button handlers end in close.
 */
#include "BuyBase.h"

#include "CommonUtils.h"
#include "Map.h"
#include "PurchaseKinds.h"
#include "SoundUtils.h"
#include "StageEndCommon.h"
#include "engine/Log.h"

const LayoutOwnerInfo& BuyBase::layoutOwnerInfo() const {
    // Built on the first call and shared by every dialog, so it holds member pointers, not values
    // of one instance.
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<BuyBase>({
        {"sp_itemStyle", &BuyBase::sp_itemStyle},
        {"sp_titleInfo", &BuyBase::sp_titleInfo},
        {"sp_diamond", &BuyBase::sp_diamond},
        {"lb_description", &BuyBase::lb_description},
        {"lb_itemCount", &BuyBase::lb_itemCount},
        {"lb_btnDescription", &BuyBase::lb_btnDescription},
        {"tBtn_buy", &BuyBase::tBtn_buy},
        {"tBtn_contiue", &BuyBase::tBtn_contiue},
        {"tBtn_close", &BuyBase::tBtn_close},
        {"contiue", &BuyBase::contiue},
        {"close", &BuyBase::close},
    });
    return info;
}

void BuyBase::initBase() {
    registTouch(TouchPriority::kPurchase);
    // Buttons are picked by field name, so a new one needs the tBtn_ prefix to get its priority,
    // which is derived from the dialog's own.
    setTouchPriorityOfFields(TouchPriority::buttonsOf(TouchPriority::kPurchase), "tBtn_");
    holdByLayerFromStart();
}

void BuyBase::close() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    // Removing the layer lets the dialog go: it stays alive until this call is over.
    const auto keep = shared_from_this();
    removeSelf();
}

void BuyBase::contiue() { close(); }

void BuyBase::showKind(int propsType) {
    const PurchaseKind* kind = purchaseKindOf(propsType);
    // An unknown prop changes neither picture; the dialog stays open.
    if (!kind) {
        engine::logWarning(who(), ": prop ", propsType, " is not sold here; the layout's pictures stay");
        return;
    }
    if (sp_itemStyle) {
        // The icon is either an image of its own or a named sprite frame, and each needs its own
        // setter.
        if (kind->iconIsImage)
            sp_itemStyle->setTexture(std::string(kind->icon));
        else
            sp_itemStyle->setFrame(std::string(kind->icon));
    }
    if (sp_titleInfo) sp_titleInfo->setFrame(std::string(kind->title));
}

void BuyBase::setText(const engine::Node::Ptr& label, const std::string& text) {
    StageEnd::setTextInPlayersLanguage(label, text);
}

engine::DigitLabel::Ptr BuyBase::digitsInPlaceOf(const engine::Node::Ptr& place, const std::string& text) {
    LabelAtlasOptions options;
    options.str = text;
    options.fontName = kDigitStrip;
    options.fontWidth = 32;
    options.fontHeight = 56;
    return Map::addLabelAtlas(place, engine::Vec2{0.5f, 0.5f}, 1.f, options);
}
