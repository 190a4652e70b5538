/*
 * Runs the exchange of diamonds for beans, the confirmation that follows it and the tip for a
 * reward. initData chooses the kind, and layoutName depends on it, so it has to run before the
 * layer is created. initUI then replaces the layout's number labels, and each buy button ends in
 * buy with its own pack index. There the player record changes first, then the confirmation goes
 * onto the dialog's parent, the dialog leaves and the listener rewrites its balances. The screens
 * are held by their own layers, so a method that removes its screen keeps a reference until it
 * returns.
 */
#include "FarmInBillingPurchaseLayer.h"

#include "CommonUtils.h"
#include "Map.h"
#include "PlayerData.h"
#include "ScreenFlow.h"
#include "ShareKitManger.h"
#include "SoundUtils.h"
#include "StageEndCommon.h"
#include "UI.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

using StageEnd::playerRecord;

namespace {

// A layout label replaced by a number in the digit strip, centred on its place at full size.
engine::Node::Ptr digitsInPlace(const engine::Node::Ptr& label, const std::string& text) {
    // The glyph size stays unset, so Map::addLabelAtlas cuts the strip at its default of 18 x 32.
    LabelAtlasOptions options;
    options.str = text;
    options.fontName = FarmInBillingPurchaseLayer::kDigitStrip;
    return Map::addLabelAtlas(label, engine::Vec2{0.5f, 0.5f}, 1.f, options);
}

}  // namespace

// --- the exchange --------------------------------------------------------------------------------------

void FarmInBillingPurchaseLayer::initData(std::string_view kind) {
    // The kind is stored even when it is refused below, because layoutName tests it later and
    // answers with an empty name.
    InBillingType = std::string(kind);
    if (kind != Constants::BillingPurchaseCoin)
        engine::logError("FarmInBillingPurchaseLayer: no dialog sells \"", kind, "\"; only \"",
                         Constants::BillingPurchaseCoin, "\" (beans for diamonds)");
}

std::string FarmInBillingPurchaseLayer::layoutName() const {
    return InBillingType == Constants::BillingPurchaseCoin ? kLayoutName : "";
}

const LayoutOwnerInfo& FarmInBillingPurchaseLayer::layoutOwnerInfo() const {
    // Built on the first call and shared by all instances, which works because it holds member
    // pointers and no object's data.
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmInBillingPurchaseLayer>({
        {"btn_buy1", &FarmInBillingPurchaseLayer::btn_buy1},
        {"btn_buy2", &FarmInBillingPurchaseLayer::btn_buy2},
        {"btn_buy3", &FarmInBillingPurchaseLayer::btn_buy3},
        {"btn_buy4", &FarmInBillingPurchaseLayer::btn_buy4},
        {"btn_buy5", &FarmInBillingPurchaseLayer::btn_buy5},
        {"btn_close", &FarmInBillingPurchaseLayer::btn_close},
        {"lb_billingtitle", &FarmInBillingPurchaseLayer::lb_billingtitle},
        {"tLb_beans", &FarmInBillingPurchaseLayer::tLb_beans},
        {"onBuyOneClassification", &FarmInBillingPurchaseLayer::onBuyOneClassification},
        {"onBuyTwoClassification", &FarmInBillingPurchaseLayer::onBuyTwoClassification},
        {"onBuyThreeClassification", &FarmInBillingPurchaseLayer::onBuyThreeClassification},
        {"onBuyFourClassification", &FarmInBillingPurchaseLayer::onBuyFourClassification},
        {"onBuyFiveClassification", &FarmInBillingPurchaseLayer::onBuyFiveClassification},
        {"onCloseClick", &FarmInBillingPurchaseLayer::onCloseClick},
    });
    return info;
}

void FarmInBillingPurchaseLayer::initUI() {
    // The maker hands the layer to the map and keeps nothing.
    holdByLayerFromStart();
    // Array order is pack order. A button the layout lacks stays as a null entry, so the later
    // ones keep their index.
    buyButtons = {btn_buy1, btn_buy2, btn_buy3, btn_buy4, btn_buy5};
    if (lb_billingtitle) UI::setSpriteWithFileFormPlist(lb_billingtitle, kTitleFrame);

    registTouch(TouchPriority::kDialog);
    // The lower number is served first: with the dialog at -10 its buttons get -11, ahead of the
    // dialog's own layer.
    const int buttons = TouchPriority::buttonsOf(TouchPriority::kDialog);
    if (btn_close) btn_close->setTouchPriority(buttons);
    for (const auto& button : buyButtons)
        if (button) button->setTouchPriority(buttons);

    const PlayerData* player = playerRecord();
    // A char plus a std::string joins text, so a balance of 120 is written as "<120". The member
    // then points at the new digit label, no longer at the layout's label. Without a player record
    // the balance reads 0.
    tLb_beans = digitsInPlace(tLb_beans, kBeanSign + std::to_string(player ? player->getBeans() : 0));
    for (size_t i = 0; i < kPackCount; ++i) {
        // Layout names count from 1 and the arrays from 0: i = 0 fills its entries from "tLb_num1"
        // and "tLb_price1".
        const std::string n = std::to_string(i + 1);
        nums[i] = digitsInPlace(outlet("tLb_num" + n), std::to_string(kPacks[i].gold));
        prices[i] = digitsInPlace(outlet("tLb_price" + n), std::to_string(kPacks[i].diamond));
    }
}

// Every check that can refuse runs before the record is touched, so a false return leaves the
// dialog open. The sound comes first and is heard on a refusal too.
bool FarmInBillingPurchaseLayer::buy(size_t index) {
    CommonUtils::playEffect(CommonUtils::ef_button);
    if (index >= kPackCount) return false;
    const Constants::PurchaseGoldPack& pack = kPacks[index];
    PlayerData* player = playerRecord();
    if (!player) return false;
    // Mind the names: getGolds is the diamond balance, pack.diamond the price and pack.gold the
    // beans given. A balance equal to the price is enough: 10 diamonds pay a price of 10.
    if (player->getGolds() < pack.diamond) {
        engine::logInfo("exchange: pack ", index + 1, " refused: ", player->getGolds(), " diamonds, ", pack.diamond,
                        " needed");
        return false;
    }
    // A confirmation of an earlier exchange still open beside this dialog: nothing more.
    engine::Node* parent = layer ? layer->getParent() : nullptr;
    if (parent && parent->getChildByTag(DialogTag::kExchangeConfirm)) {
        engine::logInfo("exchange: pack ", index + 1, " refused: the confirmation of an earlier exchange is open");
        return false;
    }
    // The diamonds first, the beans with them, one save: never beans without the diamonds.
    if (!player->exchangeGoldsForBeans(pack.diamond, pack.gold)) return false;

    // Removing the dialog may drop the last reference to it, and callbackListener is still read
    // after that.
    const auto keep = shared_from_this();
    auto confirm = std::make_shared<FarmInBillingPurchaseSuccessLayer>(InBillingType, pack.gold);
    if (parent)
        ScreenFlow::addDialog(parent, confirm->createLayer(), ScreenFlow::kDialogDepth, DialogTag::kExchangeConfirm);
    // lb_itemCount is bound only when the confirmation's layer is built, so with no parent to show
    // it on the log says "nothing".
    engine::logInfo("exchange: pack ", index + 1, " taken: ", pack.diamond, " diamonds for ", pack.gold,
                    " beans; the confirmation shows ",
                    confirm->lb_itemCount ? engine::labelText(confirm->lb_itemCount.get()).value_or("?") : "nothing");
    removeSelf();
    // The listener is stored as a plain ScreenLayer, so the cast finds out whether it can redraw
    // balances. One that is already gone, or is of another kind, is skipped.
    if (const auto listener = std::dynamic_pointer_cast<GemsRewardDisplay>(callbackListener.lock()))
        listener->initBeansAndDiamon();
    return true;
}

void FarmInBillingPurchaseLayer::onCloseClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    // Holds the dialog until the method returns, as in buy.
    const auto keep = shared_from_this();
    removeSelf();
}

// --- the confirmation ----------------------------------------------------------------------------------

void FarmInBillingPurchaseSuccessLayer::initUI() {
    initBase();
    if (sp_itemStyle) UI::setSpriteWithFileFormPlist(sp_itemStyle, "jinbi.png");
    if (sp_titleInfo) UI::setSpriteWithFileFormPlist(sp_titleInfo, FarmInBillingPurchaseLayer::kTitleFrame);
    setText(lb_description, CommonUtils::localizableString("PurchasePropsItemSuccessInfo"));
    // The button's text is this fixed word in every language.
    if (lb_btnDescription) engine::setLabelText(lb_btnDescription.get(), kFixedButtonText);
    // purchaseCount was fixed by the constructor, so this shows the beans of this one exchange,
    // not the balance: 30 gives "x30".
    if (lb_itemCount) {
        engine::setLabelText(lb_itemCount.get(), "x" + std::to_string(purchaseCount));
        // A text on the paper, where the other dialogs put digits: drawn in the paper's ink.
        lb_itemCount->setColor(kPaperInk);
    }
    // Both buttons stay and both close it. The two share their place on the layout: the one that
    // carries the word goes in front, without the price's currency icon, since it sells nothing.
    if (tBtn_buy && tBtn_contiue) tBtn_buy->setLocalZOrder(tBtn_contiue->getLocalZOrder() + 1);
    if (sp_diamond) sp_diamond->setVisible(false);
    if (tBtn_buy && lb_btnDescription) {
        // Only x changes: a button 200 wide puts the text at x = 100, while the layout's own y is
        // kept.
        const engine::Size size = tBtn_buy->getContentSize();
        lb_btnDescription->setPosition({size.width / 2.f, lb_btnDescription->getPosition().y});
    }
}

// --- the reward tip ------------------------------------------------------------------------------------

const LayoutOwnerInfo& FarmMessageTipsLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmMessageTipsLayer>({
        {"lb_gemtitle", &FarmMessageTipsLayer::lb_gemtitle},
        {"lb_gemscount", &FarmMessageTipsLayer::lb_gemscount},
        {"animationDoneCallBack", &FarmMessageTipsLayer::animationDoneCallBack},
    });
    return info;
}

// GemsCount is read once here, so initData must come before the layer is built; a later call would
// not change the label.
void FarmMessageTipsLayer::initUI() {
    holdByLayerFromStart();
    registTouch(TouchPriority::kDialog);
    StageEnd::setLocalizedText(lb_gemtitle, "LableTipsMessage", "FarmMessageTipsLayer");
    if (lb_gemscount) lb_gemscount->setString(std::to_string(GemsCount));
    engine::logInfo("reward tip: ", GemsCount, " diamonds shown");
}

void FarmMessageTipsLayer::animationDoneCallBack() {
    engine::logInfo("reward tip: gone");
    // The call comes from the tip's own animation, so the tip must outlive the removal of its
    // layer.
    const auto keep = shared_from_this();
    removeSelf();
}
