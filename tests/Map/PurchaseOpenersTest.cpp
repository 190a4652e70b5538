// The purchase dialog from the world map's openers: the hearts button's refill and a slot of the
// stage-start popup, each calling its opener back after the purchase.
#include "MapTestSupport.h"

#include "CommonUtils.h"
#include "ItemsManager.h"
#include "PurchasePropsItemLayer.h"
#include "PurchasePropsItemSuccessLayer.h"

namespace {

using maptest::MapTest;

class PurchaseOpenersTest : public MapTest {
protected:
    /// The map shown with the frontier at `frontier`, the day's login reward taken and the game's
    /// own dialogs in place of the recording ones.
    void mapAt(int frontier, const std::function<void(App&)>& more = {}) {
        startOnMap([frontier, more](App& app) {
            for (int i = 1; i < frontier; ++i) app.registry().stageDataPlayer->setCurentStageId();
            app.registry().taskDataPlayer->getLoginReward();
            if (more) more(app);
        });
        map().dialogs.makers() = defaultMapDialogMakers();
    }
    /// The purchase dialogs (and their confirmations) over the root layer and over the map.
    template <class Screen>
    std::vector<std::shared_ptr<Screen>> shown() const {
        auto out = screensOn<Screen>(*m_app->mainLayer());
        if (const auto m = Map::existing(); m && m->layer)
            for (const auto& s : screensOn<Screen>(*m->layer)) out.push_back(s);
        return out;
    }
    void press(const engine::PushButton::Ptr& button) {
        ASSERT_TRUE(button);
        const engine::Size s = button->getContentSize();
        tap(button->convertToWorldSpace({s.width / 2.f, s.height / 2.f}));
    }
};

TEST_F(PurchaseOpenersTest, TheHeartsButtonSellsARefillAndTheMapShowsFiveHearts) {
    mapAt(2, [](App& app) { app.registry().playerData->subHearts(2); });
    EXPECT_EQ(text(map().lb_hearts), "3");
    map().onHeartClick();
    frames(30);
    const auto open = shown<PurchasePropsItemLayer>();
    ASSERT_EQ(open.size(), 1u);
    const auto dialog = open[0];
    EXPECT_EQ(dialog->layer->getLocalZOrder(), 2);
    EXPECT_EQ(dialog->countLabel->getString(), ";2");
    EXPECT_EQ(dialog->priceLabel->getString(), "12");
    press(dialog->tBtn_buy);
    EXPECT_EQ(player().getHearts().hearts, 5);
    EXPECT_EQ(player().getGolds(), 38);
    EXPECT_EQ(text(map().lb_hearts), "5") << "the map heard of the purchase";
    EXPECT_EQ(text(map().lb_time), "00=00");
    const auto done = shown<PurchasePropsItemSuccessLayer>();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]->countLabel->getString(), ";2");
    press(done[0]->tBtn_contiue);
    EXPECT_TRUE(shown<PurchasePropsItemSuccessLayer>().empty());
}

TEST_F(PurchaseOpenersTest, APopupSlotSellsTheShovelForBeansAndShowsItsCount) {
    mapAt(10, [](App& app) {
        PlayerData& p = *app.registry().playerData;
        p.getPlayerInfo().playerGolds = 20;
        p.saveChange();
        auto shovel = app.registry().itemsManager->getItemByType(Constants::PropsNameEradicate);
        while (shovel->getCount().count > 0) shovel->subCount(1);
    });
    scrollTo(9);
    board().starStageById(9);
    frames(30);
    ASSERT_FALSE(popups().empty());
    const auto popup = popups().back();
    size_t slot = 0;
    while (slot < popup->slots.size() && popup->slots[slot].prop != Constants::PropsNameEradicate) ++slot;
    ASSERT_LT(slot, popup->slots.size()) << "the popup sells the shovel";
    press(popup->slots[slot].button);
    frames(30);
    const auto open = shown<PurchasePropsItemLayer>();
    ASSERT_EQ(open.size(), 1u);
    const auto dialog = open[0];
    EXPECT_EQ(dialog->currency(), Constants::CurrencyTypeCoin);
    EXPECT_EQ(dialog->priceLabel->getString(), "250");
    EXPECT_TRUE(dialog->sp_diamond->isFrameDisplayed("jinbi.png"));
    // The beans pay for it: no shortage note, whatever the 20 diamonds.
    EXPECT_EQ(text(dialog->lb_description), CommonUtils::localizableString("PurchaseEradicateDescrip"));
    const int64_t beans = player().getBeans();
    press(dialog->tBtn_buy);
    EXPECT_FALSE(dialog->layer->getParent()) << "the dialog closed";
    EXPECT_EQ(player().getBeans(), beans - 250);
    EXPECT_EQ(player().getGolds(), 20);
    EXPECT_EQ(m_app->registry().itemsManager->getItemByType(Constants::PropsNameEradicate)->getCount().count, 3);
    EXPECT_EQ(text(popup->slots[slot].count), "3") << "the popup heard of the purchase";
}

}  // namespace
