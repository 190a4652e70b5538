// The prop and heart purchase dialog: what it shows for every kind (icon, title, price in the
// dialog's currency, the count given, the shortage note after a line break or not), the heart
// refill, a bean purchase, failures (and the offer wall they ask for from inside a stage only), the
// confirmation, and the dialog opened from a stage's used-up prop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../Stage/StageSceneSupport.h"
#include "BuyBeans.h"
#include "CommonUtils.h"
#include "Constants.h"
#include "ItemsManager.h"
#include "MapDialogs.h"
#include "MapStartup.h"
#include "PlayerData.h"
#include "PurchaseKinds.h"
#include "PurchasePropsItemLayer.h"
#include "PurchasePropsItemSuccessLayer.h"
#include "SettlementWorld.h"
#include "ShareKitManger.h"
#include "engine/Label.h"
#include "engine/NumberPulseLabel.h"
#include "engine/TouchDispatcher.h"

namespace {

using stagescene::StageSceneTest;

// A screen that hears of purchases.
class Listener : public ScreenLayer, public PurchaseListener {
public:
    std::string layoutName() const override { return "none"; }
    // Keeps the calls in order as pairs of prop type and count, so a test can check at once what
    // was reported, how often, and that nothing else was.
    void UpdatePropsItemStatus(int type, int count) override { calls.emplace_back(type, count); }
    std::vector<std::pair<int, int>> calls;
};

class PurchaseDialogTest : public StageSceneTest {
protected:
    // The stage must be running first, because the parent layer is added to the app's scene. All
    // dialogs and confirmations of these tests hang on this layer, which lets confirmation() find
    // them by going through its children.
    void SetUp() override {
        StageSceneTest::SetUp();
        start();
        m_app->scene()->addChild(m_parent = engine::Layer::create(), 5);
    }

    PlayerData& player() { return *m_app->registry().playerData; }
    ItemsBase& item(int type) { return *m_app->registry().itemsManager->getItemByType(type); }
    // Writes both balances directly, so a test gets exact numbers whatever the player starts with,
    // and then saves the change.
    void setBalances(int64_t beans, int64_t diamonds) {
        player().getPlayerInfo().playerBeans = beans;
        player().getPlayerInfo().playerGolds = diamonds;
        player().saveChange();
    }

    /// Opens the dialog for a request over a layer of its own; the dialog object behind it.
    std::shared_ptr<PurchasePropsItemLayer> open(int type, std::string_view buyType = {}, std::string_view fromWay = {},
                                                 const std::shared_ptr<ScreenLayer>& listener = nullptr) {
        PurchaseRequest r;
        r.PropsType = type;
        r.buyType = std::string(buyType);
        r.fromWay = std::string(fromWay);
        // The request refers to the listener weakly, so a test that reads its calls afterwards
        // keeps its own shared pointer to it.
        r.callbackListener = listener;
        const engine::Node::Ptr layer = PurchasePropsItemLayer::make(r);
        EXPECT_TRUE(layer);
        // The expectation above only records the failure; this return keeps a null layer from
        // being added to the parent.
        if (!layer) return nullptr;
        m_parent->addChild(layer, 0);
        // Gives the dialog time to pop up before a test taps its buttons.
        frames(30);
        return std::static_pointer_cast<PurchasePropsItemLayer>(ScreenLayer::ofLayer(*layer));
    }
    void tapButton(const engine::PushButton::Ptr& button) {
        ASSERT_TRUE(button);
        const engine::Size s = button->getContentSize();
        // The middle is worked out in the button's own coordinates and then converted, so its
        // anchor point does not matter.
        const engine::Vec2 p = button->convertToWorldSpace({s.width / 2.f, s.height / 2.f});
        // Begins and ends the touch at one point through the dispatcher, so touch priorities and
        // the enabled state decide who gets it, as with a real finger.
        director.touchDispatcher().touchBegan(engine::Touch{0, p, p, p});
        director.touchDispatcher().touchEnded(engine::Touch{0, p, p, p});
        frames(1);
    }
    /// The confirmation now over the parent, if any.
    std::shared_ptr<PurchasePropsItemSuccessLayer> confirmation() {
        // The dialog and its confirmation hang on the same parent, so the cast to the
        // confirmation's type tells them apart. Null means that none is up.
        for (const auto& child : m_parent->getChildren())
            if (auto s = std::dynamic_pointer_cast<PurchasePropsItemSuccessLayer>(ScreenLayer::ofLayer(*child))) return s;
        return nullptr;
    }
    // Counts over all lines the bridge has recorded so far, so the number only grows within a
    // test. Tests with several dialogs must expect the running total.
    size_t wallRequests() const {
        size_t n = 0;
        for (const std::string& line : m_app->bridge()->lines())
            if (line.find("requestPushApplication") != std::string::npos) ++n;
        return n;
    }
    // Gives a visible marker for a node without label text, so a comparison fails readably and
    // does not read an empty optional.
    static std::string text(const engine::Node::Ptr& label) { return engine::labelText(label.get()).value_or("<none>"); }

    engine::Node::Ptr m_parent;
};

// --- what it shows -----------------------------------------------------------------------------------

TEST_F(PurchaseDialogTest, EveryKindShowsItsPicturesPriceCountAndNote) {
    struct Case {
        int type;
        std::string_view buyType;
        const char* icon;
        const char* title;
        const char* description;
        int price;
        int count;
        bool lineBreak;
    };
    // The shovel stands here twice because it sells for either currency: 250 beans or 12 diamonds
    // for the same 3 charges. Rows with an empty currency are priced in diamonds.
    const Case cases[] = {
        {101, Constants::CurrencyTypeCoin, "dj_zhanzi.png", "PurchaseEradicateTitle.png", "PurchaseEradicateDescrip", 250, 3, true},
        {101, Constants::CurrencyTypeGold, "dj_zhanzi.png", "PurchaseEradicateTitle.png", "PurchaseEradicateDescrip", 12, 3, true},
        {203, {}, "dj_tuolaji.png", "PurchaseCartsTitle.png", "PurchaseCartsDescrip", 12, 1, false},
        {204, {}, "dj_jia1.png", "PurchaseFruitBuffTitle.png", "PurchaseFruitBuffDescrip", 15, 1, true},
        {205, {}, "dj_mobang.png", "PurchaseMagicWandTitle.png", "PurchaseMagicWandDescrip", 19, 1, true},
        {102, {}, "dj_jinghua.png", "PurchaseCleanAllFruitTitle.png", "PurchaseCleanAllFruitDescrip", 14, 1, true},
        {206, {}, "dj_jian.png", "PurchaseEvoluationAllEggTitle.png", "PurchaseEvoluationAllEggDescrip", 17, 1, true},
        {201, {}, "dj_jia5.png", "PurchaseExtraMoveTitle.png", "PurchaseExtraMoveDescrip", 6, 1, false},
        {202, Constants::CurrencyTypeCoin, "dj_zhadan.png", "PurchaseBombTitle.png", "PurchaseBombDescrip", 10, 1, false},
        {207, {}, "xinxin.png", "PurchaseHertTitle.png", "PurchaseHeartDescrip", 12, 2, true},
    };
    // Short of everything: the note shows, in the currency of the dialog.
    setBalances(4, 5);
    // Leaves 3 of 5 hearts, which is why the heart row expects a count of 2. For hearts the count
    // is what is missing, not a fixed pack.
    player().subHearts(2);
    // The lowest prices in the table are 10 beans and 6 diamonds, above the balances of 4 and 5,
    // so the shortage note is due in every row.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.buyType);
        const auto dialog = open(c.type, c.buyType);
        ASSERT_TRUE(dialog);
        const auto* kind = purchaseKindOf(c.type);
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->noteOnNewLine, c.lineBreak);
        // The heart's picture is recognised by the path of its image, the other kinds' by the name
        // of their displayed frame.
        if (c.type == Constants::PropsNameHearts)
            EXPECT_NE(dialog->sp_itemStyle->getSpriteFrame()->imagePath.find("xinxin"), std::string::npos);
        else
            EXPECT_TRUE(dialog->sp_itemStyle->isFrameDisplayed(c.icon));
        EXPECT_TRUE(dialog->sp_titleInfo->isFrameDisplayed(c.title));
        EXPECT_EQ(dialog->price(), c.price);
        ASSERT_TRUE(dialog->priceLabel);
        EXPECT_EQ(dialog->priceLabel->getString(), std::to_string(c.price));
        // The price is drawn by the dialog's own priceLabel, so the layout's label must be hidden
        // or two texts would show. The count below is handled in the same way.
        EXPECT_FALSE(dialog->lb_btnDescription->isVisible());
        EXPECT_EQ(dialog->itemCount, c.count);
        ASSERT_TRUE(dialog->countLabel);
        EXPECT_EQ(dialog->countLabel->getString(), ";" + std::to_string(c.count));
        EXPECT_FALSE(dialog->lb_itemCount->isVisible());
        const bool beans = c.buyType == Constants::CurrencyTypeCoin;
        // The note ends with price and balance: the shovel in beans gives "250/4", the cart in
        // diamonds "12/5". The text before the numbers depends on the currency too.
        const std::string note = CommonUtils::localizableString(beans ? "PurchaseInBillingGold" : "PurchaseInBillingDiamond") +
                                 std::to_string(c.price) + "/" + (beans ? "4" : "5");
        EXPECT_EQ(text(dialog->lb_description),
                  CommonUtils::localizableString(c.description) + (c.lineBreak ? "\n" : "") + note);
        // The whole description turns red when the note is added; the test of an affordable
        // purchase checks the opposite.
        EXPECT_EQ(dynamic_cast<engine::Label&>(*dialog->lb_description).getColor(), (engine::Color3B{255, 0, 0}));
        EXPECT_TRUE(dialog->sp_diamond->isVisible());
        EXPECT_TRUE(dialog->sp_diamond->isFrameDisplayed(beans ? "jinbi.png" : "icon_diamond.png"));
        // The contiue button belongs to the confirmation. Here it must be disabled as well as
        // hidden.
        EXPECT_FALSE(dialog->tBtn_contiue->isVisible());
        EXPECT_FALSE(dialog->tBtn_contiue->isEnabled());
        // Both buttons use the purchase level's button priority, which differs from the kDialog
        // level used for the button beneath in the touch test further down.
        EXPECT_EQ(dialog->tBtn_buy->getTouchPriority(), TouchPriority::buttonsOf(TouchPriority::kPurchase));
        EXPECT_EQ(dialog->tBtn_close->getTouchPriority(), TouchPriority::buttonsOf(TouchPriority::kPurchase));
        // Takes the dialog away before the next row, so dialogs do not pile up on the parent.
        dialog->removeSelf();
    }
}

TEST_F(PurchaseDialogTest, APlayerWhoCanPayIsNeverToldOtherwise) {
    // 2000 beans and 20 diamonds: the shovel for 250 beans is affordable, and no note says otherwise.
    setBalances(2000, 20);
    // Only the bean balance covers 250. If the dialog compared the price with the 20 diamonds, the
    // note would appear, so this catches a mix-up of the currencies.
    const auto dialog = open(Constants::PropsNameEradicate, Constants::CurrencyTypeCoin);
    EXPECT_EQ(text(dialog->lb_description), CommonUtils::localizableString("PurchaseEradicateDescrip"));
    EXPECT_NE(dynamic_cast<engine::Label&>(*dialog->lb_description).getColor(), (engine::Color3B{255, 0, 0}));
    // And the purchase goes through.
    setCharges(Constants::PropsNameEradicate, 0);
    // The charges were set to zero first, because a prop still held is not sold. 2000 - 250 leaves
    // 1750 beans, the diamonds stay at 20, and the shovel comes as a pack of 3.
    tapButton(dialog->tBtn_buy);
    EXPECT_EQ(player().getBeans(), 1750);
    EXPECT_EQ(player().getGolds(), 20);
    EXPECT_EQ(item(Constants::PropsNameEradicate).getCount().count, 3);
}

// --- buying ----------------------------------------------------------------------------------------

TEST_F(PurchaseDialogTest, AHeartRefillWithThreeHeartsFillsToFiveForTwelveDiamonds) {
    setBalances(2000, 50);
    // From five hearts down to three, so the refill has two to give and the count reads ";2".
    player().subHearts(2);
    const auto listener = std::make_shared<Listener>();
    const auto dialog = open(Constants::PropsNameHearts, Constants::CurrencyTypeGold, {}, listener);
    EXPECT_EQ(dialog->countLabel->getString(), ";2");
    EXPECT_EQ(dialog->priceLabel->getString(), "12");
    // Remembers the number of audio calls, since only those made after this point can belong to
    // the tap.
    const size_t effects = audio->calls().size();
    tapButton(dialog->tBtn_buy);
    EXPECT_EQ(player().getHearts().hearts, 5);
    EXPECT_EQ(player().getHearts().secondsToNext, 0) << "the clock stops";
    // 50 - 12 = 38: the price is for the whole refill, not for each heart.
    EXPECT_EQ(player().getGolds(), 38);
    // A heart refill reports a count of 0, whereas a bought prop reports its count, as the cart's
    // 1 shows in a later test. A listener must therefore not read this number as hearts gained.
    EXPECT_EQ(listener->calls, (std::vector<std::pair<int, int>>{{Constants::PropsNameHearts, 0}}));
    // A missing parent is the sign of a closed dialog. The test's own pointer keeps the object
    // alive, so its layer can still be asked.
    EXPECT_FALSE(dialog->layer->getParent()) << "the dialog closed";
    EXPECT_GT(audio->calls().size(), effects) << "with the button sound";
    const auto done = confirmation();
    ASSERT_TRUE(done);
    // The confirmation goes on the same parent at z-order 2, above the 0 at which the dialog was
    // added.
    EXPECT_EQ(done->layer->getLocalZOrder(), 2);
    EXPECT_EQ(done->countLabel->getString(), ";2");
    EXPECT_EQ(text(done->lb_description), CommonUtils::localizableString("PurchasePropsItemSuccessInfo"));
    // The reverse of the dialog itself: here the buy button is hidden and contiue is the one that
    // answers.
    EXPECT_FALSE(done->tBtn_buy->isVisible());
    EXPECT_TRUE(done->sp_titleInfo->isFrameDisplayed("PurchaseHertTitle.png"));
    tapButton(done->tBtn_contiue);
    EXPECT_FALSE(confirmation()) << "the confirmation closes from its button";
}

TEST_F(PurchaseDialogTest, ARefillFromAScreenThatDoesNotListenStillSucceeds) {
    // Takes all five hearts, so the 5 expected below can only come from the refill.
    player().subHearts(5);
    struct Deaf : ScreenLayer {
        std::string layoutName() const override { return "none"; }
    };
    const auto dialog = open(Constants::PropsNameHearts, Constants::CurrencyTypeGold, {}, std::make_shared<Deaf>());
    tapButton(dialog->tBtn_buy);
    EXPECT_EQ(player().getHearts().hearts, 5);
    EXPECT_TRUE(confirmation());
}

TEST_F(PurchaseDialogTest, FullHeartsBuyNothingAndTheDialogCloses) {
    const auto listener = std::make_shared<Listener>();
    const auto dialog = open(Constants::PropsNameHearts, {}, {}, listener);
    // Nothing is missing from five hearts, so the count given is 0, and buying must cost nothing
    // and tell nobody.
    EXPECT_EQ(dialog->countLabel->getString(), ";0");
    tapButton(dialog->tBtn_buy);
    EXPECT_EQ(player().getGolds(), 50);
    EXPECT_TRUE(listener->calls.empty());
    EXPECT_FALSE(confirmation());
    EXPECT_FALSE(dialog->layer->getParent());
    // Full hearts are no shortage of diamonds, so there is no reason for the wall.
    EXPECT_EQ(wallRequests(), 0u);
}

TEST_F(PurchaseDialogTest, AFailedPurchaseAsksForTheOfferWallOnlyFromInsideAStage) {
    setBalances(2000, 3);
    // The order matters because wallRequests() is a running total: the pass outside a stage must
    // see 0 before the pass inside raises it to 1.
    for (const bool inStage : {false, true}) {
        SCOPED_TRACE(inStage);
        // With no charge held, the price is the one reason left for the failure: the wand costs 19
        // diamonds and the player has 3.
        setCharges(Constants::PropsNameClearMagic, 0);
        const auto listener = std::make_shared<Listener>();
        const auto dialog = open(Constants::PropsNameClearMagic, Constants::CurrencyTypeGold,
                                 inStage ? Constants::GameInternalWay : std::string_view{}, listener);
        tapButton(dialog->tBtn_buy);
        EXPECT_EQ(item(Constants::PropsNameClearMagic).getCount().count, 0);
        EXPECT_EQ(player().getGolds(), 3);
        EXPECT_TRUE(listener->calls.empty());
        EXPECT_FALSE(confirmation());
        EXPECT_FALSE(dialog->layer->getParent()) << "the dialog closes whatever the outcome";
        EXPECT_EQ(wallRequests(), inStage ? 1u : 0u);
    }
    // The wall request must be the bridge's latest line and must carry the PUSH_WALL code, so a
    // request for something else does not pass.
    const std::string& last = m_app->bridge()->lines().back();
    EXPECT_NE(last.find(std::to_string(PUSH_WALL)), std::string::npos) << last;
}

TEST_F(PurchaseDialogTest, APropStillHeldIsNotSoldAndAsksForNothing) {
    const auto listener = std::make_shared<Listener>();
    // The player holds one cart charge and 50 diamonds against a price of 12, so the held charge
    // is what stops the sale. The request comes from inside a stage, where a real shortage would
    // have asked for the wall.
    const auto dialog = open(Constants::PropsNameClearRow, Constants::CurrencyTypeGold, Constants::GameInternalWay, listener);
    tapButton(dialog->tBtn_buy);
    EXPECT_EQ(player().getGolds(), 50);
    EXPECT_EQ(item(Constants::PropsNameClearRow).getCount().count, 1);
    EXPECT_TRUE(listener->calls.empty());
    EXPECT_EQ(wallRequests(), 0u) << "the player is not short of diamonds";
}

TEST_F(PurchaseDialogTest, TheBuyButtonBuysOnceAndTheCloseControlBuysNothing) {
    setCharges(Constants::PropsNameClearRow, 0);
    const auto listener = std::make_shared<Listener>();
    auto dialog = open(Constants::PropsNameClearRow, {}, {}, listener);
    // The first call buys and closes the dialog, but the pointer here keeps the object alive, so a
    // second call can still reach it and must do nothing. Only 12 of 50 diamonds go, leaving 38
    // and not 26, and the listener hears one call.
    dialog->contiue();
    dialog->contiue();
    EXPECT_EQ(player().getGolds(), 38);
    EXPECT_EQ(listener->calls, (std::vector<std::pair<int, int>>{{Constants::PropsNameClearRow, 1}}));
    // Clears the first purchase's confirmation away, so the second dialog opens on an empty
    // parent.
    confirmation()->removeSelf();
    // The purchase left one charge. Back at zero, the prop could be sold again, so an unchanged
    // count after closing means that the close control bought nothing.
    setCharges(Constants::PropsNameClearRow, 0);
    dialog = open(Constants::PropsNameClearRow, {}, {}, listener);
    tapButton(dialog->tBtn_close);
    EXPECT_FALSE(dialog->layer->getParent());
    EXPECT_EQ(player().getGolds(), 38);
    EXPECT_EQ(item(Constants::PropsNameClearRow).getCount().count, 0);
}

TEST_F(PurchaseDialogTest, TheDialogKeepsTouchesFromTheScreensBeneath) {
    int beneath = 0;
    auto under = engine::PushButton::create();
    // Covers the 640 by 1136 screen from its corner, so the tap at (20, 20) surely lies on this
    // button.
    under->setPreferredSize({640, 1136});
    under->setAnchorPoint({0, 0});
    under->setTouchPriority(TouchPriority::buttonsOf(TouchPriority::kDialog));
    under->addHandler(engine::ControlEvent::TouchUpInside, [&beneath](engine::PushButton*, engine::ControlEvent) { ++beneath; });
    // Below the dialog, which open() adds to the same parent at z-order 0.
    m_parent->addChild(under, -1);
    const auto dialog = open(Constants::PropsNameEradicate);
    const engine::Vec2 corner{20, 20};
    director.touchDispatcher().touchBegan(engine::Touch{0, corner, corner, corner});
    director.touchDispatcher().touchEnded(engine::Touch{0, corner, corner, corner});
    frames(1);
    EXPECT_EQ(beneath, 0);
    dialog->removeSelf();
    frames(1);
    // The same tap once more with the dialog gone. It now counts, which shows that the button
    // worked all along and that the dialog had kept the first touch from it.
    director.touchDispatcher().touchBegan(engine::Touch{0, corner, corner, corner});
    director.touchDispatcher().touchEnded(engine::Touch{0, corner, corner, corner});
    EXPECT_EQ(beneath, 1);
}

TEST_F(PurchaseDialogTest, TheBeanDialogShowsTheBeanAndCloses) {
    auto beans = std::make_shared<BuyBeans>();
    const engine::Node::Ptr layer = beans->createLayer();
    beans.reset();  // the dialog holds itself until it is shown
    // Gets the object back from its layer after the test's own pointer was dropped, as the game's
    // code does when it holds only the node.
    beans = std::static_pointer_cast<BuyBeans>(ScreenLayer::ofLayer(*layer));
    ASSERT_TRUE(layer);
    m_parent->addChild(layer);
    EXPECT_TRUE(beans->sp_diamond->isFrameDisplayed("jinbi.png"));
    EXPECT_FALSE(beans->tBtn_contiue->isVisible());
    // For the bean dialog contiue() buys nothing here; it just takes the layer off its parent.
    beans->contiue();
    EXPECT_FALSE(layer->getParent());
}

// --- the openers -------------------------------------------------------------------------------------

TEST_F(PurchaseDialogTest, TheMapsDialogsMakeThisDialog) {
    MapDialogs dialogs;
    PurchaseRequest r;
    r.PropsType = Constants::PropsNameBomb;
    r.buyType = std::string(Constants::CurrencyTypeCoin);
    const engine::Node::Ptr layer = dialogs.createPurchasePropsItemLayer(r);
    ASSERT_TRUE(layer);
    const auto dialog = std::dynamic_pointer_cast<PurchasePropsItemLayer>(ScreenLayer::ofLayer(*layer));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->PropsType, Constants::PropsNameBomb);
    // The currency of the request must reach the dialog, because an empty one would mean diamonds.
    EXPECT_EQ(dialog->currency(), Constants::CurrencyTypeCoin);
    // Changes only the type and keeps the rest of the request, so the unknown code alone makes the
    // result null.
    r.PropsType = 999;  // nothing sold under that code
    EXPECT_FALSE(dialogs.createPurchasePropsItemLayer(r));
    layer->cleanup();  // a dialog never shown lets itself go when its layer is cleaned up
}

TEST_F(PurchaseDialogTest, AUsedUpPropInAStageIsBoughtAndItsSlotShowsTheCount) {
    // The world map as the game installs it at start-up: the stage reaches the dialog through it.
    StartupParts parts;
    addMapParts(parts);
    StageDataPlayer& progress = *m_app->registry().stageDataPlayer;
    while (progress.getCurentStageId() < 10) progress.setCurentStageId();
    // Emptied before the stage starts, so the cart's slot is already recovering when it is first
    // drawn.
    setCharges(Constants::PropsNameClearRow, 0);
    const auto stage = StageLauncher::startStage(9, 0);
    ASSERT_TRUE(stage);
    seconds(2.8f);  // the intro banner takes every touch while it plays
    // Slot 1 is the cart. The reference points into the stage, so the checks after the purchase
    // see the slot's new state.
    TestStage::PropSlot& cart = stage->propSlots[1];
    ASSERT_TRUE(stage->recoveryTimerOf(cart));
    tapButton(cart.button);
    tapButton(cart.button);  // a second press opens nothing more
    engine::Node* parent = stage->baseLayer->getParent();
    const engine::Node::Ptr dialogLayer = parent->getChildByTag(TestStage::kPurchaseDialogTag);
    ASSERT_TRUE(dialogLayer);
    size_t dialogs = 0;
    // getChildByTag() returns a single child and would hide a duplicate, so the tagged children
    // are counted; each comparison adds 0 or 1.
    for (const auto& child : parent->getChildren()) dialogs += child->getTag() == TestStage::kPurchaseDialogTag;
    EXPECT_EQ(dialogs, 1u);
    const auto dialog = std::static_pointer_cast<PurchasePropsItemLayer>(ScreenLayer::ofLayer(*dialogLayer));
    // The stage must mark the request as its own, since this is what lets a failed purchase ask
    // for the offer wall.
    EXPECT_EQ(dialog->fromWay, Constants::GameInternalWay);
    EXPECT_EQ(dialog->PropsType, Constants::PropsNameClearRow);
    frames(30);
    tapButton(dialog->tBtn_buy);
    EXPECT_EQ(player().getGolds(), 38);
    // The purchase has to reach the slot through the listener: the timer goes, the icon is back
    // and the label shows the one bought charge.
    EXPECT_FALSE(stage->recoveryTimerOf(cart));
    EXPECT_TRUE(cart.icon->isVisible());
    EXPECT_EQ(engine::labelText(cart.countLabel.get()), "1");
    EXPECT_TRUE(parent->getChildByTag(TestStage::kPurchaseDialogTag) == nullptr) << "the dialog closed";
    // Takes the installed world out again, so it does not stay behind for the tests that follow.
    SettlementWorld::install(nullptr);
}

}  // namespace
