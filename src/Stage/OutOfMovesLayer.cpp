/*
 * Drives the three ways out of a stage that ran out of moves: pay and play on, retry, or give up.
 * The price is fixed in initPriceAndTouch from the board's continue count, and the same field is
 * later shown, checked and paid. Each handler sets the shared leave flag only once its exit is
 * certain, so a refused tap leaves the buttons working.
 */
#include "OutOfMovesLayer.h"

#include "Constants.h"
#include "PlayerData.h"
#include "ResultRules.h"
#include "SettlementWorld.h"
#include "SoundUtils.h"
#include "StageEndCommon.h"
#include "engine/Log.h"

const LayoutOwnerInfo& OutOfMovesLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<OutOfMovesLayer>({
        {"lb_beans", &OutOfMovesLayer::lb_beans},
        {"btn_giveup", &OutOfMovesLayer::btn_giveup},
        {"btn_continue", &OutOfMovesLayer::btn_continue},
        {"btn_retry", &OutOfMovesLayer::btn_retry},
        {"OnContinueClick", &OutOfMovesLayer::OnContinueClick},
        {"onRetryClick", &OutOfMovesLayer::onRetryClick},
        {"onGiveUpClick", &OutOfMovesLayer::onGiveUpClick},
    });
    return info;
}

int OutOfMovesLayer::continuePrice(int revivalCount) {
    if (const std::optional<int> price = CommonUtils::ConsumeGoldsCount(revivalCount)) return *price;
    engine::logWarning("OutOfMovesLayer: a continue count of ", revivalCount, " has no price; the first price stands");
    // Dereferenced without a check, so the price table must keep an entry for count 0.
    return *CommonUtils::ConsumeGoldsCount(0);
}

void OutOfMovesLayer::initData(const SettlementData& data) {
    stageInfoData = data.stageInfoData;
    gg_HadGetItemTargets = data.HadGetItemTargets;
}

void OutOfMovesLayer::initPriceAndTouch() {
    // Without a board the count is taken as 0, which shows the first price.
    consumeGolds = continuePrice(callbackObj ? callbackObj->getRevivalCount() : 0);
    StageEnd::setNumberText(lb_beans, consumeGolds, who());

    registTouch(TouchPriority::kDialog);
    for (const auto& button : {btn_giveup, btn_continue, btn_retry})
        if (button) button->setTouchPriority(TouchPriority::buttonsOf(TouchPriority::kDialog));
}

bool OutOfMovesLayer::leave() {
    if (m_left) return false;
    m_left = true;
    return true;
}

void OutOfMovesLayer::OnContinueClick() {
    if (m_left) return;
    CommonUtils::playEffect(CommonUtils::ef_button);
    PlayerData* player = StageEnd::playerRecord();
    if (!player) {
        engine::logWarning(who(), ": no player record to pay a continue; the screen stays");
        return;
    }
    // An exact balance is enough: 9 diamonds pay a price of 9 and leave 0.
    if (player->getGolds() < consumeGolds) return;  // too few diamonds: the screen stays as it is
    if (!callbackObj) {
        // Paying for moves nobody can give would lose the player's diamonds.
        engine::logError(who(), ": no board to continue; nothing is paid and the screen stays");
        return;
    }
    // Set only after the player, balance and board checks, and before anything is paid, so a
    // second tap cannot pay twice.
    leave();
    // removeSelf may drop the last outside reference, while consumeGolds and callbackObj are still
    // read below.
    const auto keep = shared_from_this();
    StageEnd::sendAnalytics(Constants::CONTINUE_STAGE_GEMS);
    removeSelf();
    player->subGolds(consumeGolds);
    callbackObj->revivalGameStage();
    SettlementNavigation::refreshBalances();
}

void OutOfMovesLayer::onRetryClick() {
    if (m_left) return;
    CommonUtils::playEffect(CommonUtils::ef_button);
    const auto self = std::static_pointer_cast<ScreenLayer>(shared_from_this());
    if (PlayerData* player = StageEnd::playerRecord()) {
        if (player->getHearts().hearts <= 0) {
            // The refill does not call back: the next Retry finds the hearts.
            SettlementNavigation::openHeartPurchase(self);
            // Returns without setting the flag, otherwise Retry would be dead after the refill.
            return;
        }
    } else {
        engine::logWarning(who(), ": no player record to check the hearts; retrying");
    }
    leave();
    // self, taken above, keeps this object alive while the retry replaces the screen.
    SettlementNavigation::retry(layer, stageInfoData.id);
}

void OutOfMovesLayer::onGiveUpClick() {
    if (!leave()) return;
    const auto keep = shared_from_this();  // the root layer is cleared with this screen on it
    CommonUtils::playEffect(CommonUtils::ef_button);
    StageEnd::sendAnalytics(Constants::GIVEUP_STAGE);
    // The board stops before the map is opened; a missing board is logged and does not block the
    // exit.
    if (callbackObj)
        callbackObj->ExitChessBoxUnRegister();
    else
        engine::logWarning(who(), ": no board to stop");
    SettlementNavigation::leaveToMap();
}
