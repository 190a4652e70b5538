// The stage scene's prop bar: the five slots with their locks, charges and recovery timers, the
// press, the confirm bar and the six confirmations (their board side is StagePropActions), the
// purchase dialog that a used-up slot opens, and that dialog's call back.
#include <algorithm>

#include "App.h"
#include "BoardRandom.h"
#include "Constants.h"
#include "FarmGameMessageLayer.h"
#include "FruitChessBox.h"
#include "ItemsManager.h"
#include "SoundUtils.h"
#include "StageDataPlayer.h"
#include "SettlementWorld.h"
#include "ShareKitManger.h"
#include "TeachDataPlayer.h"
#include "TestStage.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

namespace {

// The game's own random source draws the focus: where the marker starts is a look, not a rule,
// so opening the bar leaves the board's refills as they were.
class GameDraws final : public BoardRandom {
public:
    // Both bounds go to the app's generator. Without a running app the answer is always lo, so the
    // focus still gets a usable value.
    int nextInt(int lo, int hi) override {
        if (App* app = App::current()) return static_cast<int>(app->random().nextInt(lo, hi));
        return lo;
    }
};

// Null when there is no app, no inventory or no such item. Callers test for it and do without the
// charge.
std::shared_ptr<ItemsBase> inventoryItem(int type) {
    App* app = App::current();
    ItemsManager* items = app ? app->registry().itemsManager.get() : nullptr;
    return items ? items->getItemByType(type) : nullptr;
}

// A borrowed pointer, null without an app or a record. Callers use it on the spot and don't keep
// it.
TeachDataPlayer* tutorialRecord() {
    App* app = App::current();
    return app ? app->teachDataPlayer().get() : nullptr;
}

// Without a progress record the player counts as being at stage 1, which leaves the first four
// slots locked except on their own tutorial stages.
int frontierStage() {
    App* app = App::current();
    StageDataPlayer* progress = app ? app->registry().stageDataPlayer.get() : nullptr;
    return progress ? progress->getCurentStageId() : 1;
}

// The charges a slot's label shows: the number, or ':' (none left; the strip's "buy more" mark).
std::string chargesText(int charges) { return charges > 0 ? std::to_string(charges) : ":"; }

using Confirmation = void (TestStage::*)(const PropConfirmParams&);

// Picks the stage's member function for a prop type. An unknown type gives null, which
// ConfirmMessageLayer treats as a bar that cannot be shown.
Confirmation confirmationOf(int type) {
    switch (type) {
        case Constants::PropsNameEradicate: return &TestStage::confirmEradicateOneFruit;
        case Constants::PropsNameClearRow: return &TestStage::confirmClearUpRowProperty;
        case Constants::PropsNameFruitAddition: return &TestStage::confirmTargetFruitAddition;
        case Constants::PropsNameClearMagic: return &TestStage::confirmMagicGainFruit;
        case Constants::PropsNameCleanFruit: return &TestStage::confirmCleanAllFruit;
        case Constants::PropsNameEvoluation: return &TestStage::confirmEvolutionAllEgg;
        default: return nullptr;
    }
}

}  // namespace

// --- the slots --------------------------------------------------------------------------------------

void TestStage::initPropsButtons() {
    // LastPropsType must be settled before this runs, because it is copied into the fifth slot's
    // type and decides that slot's lock. The stage must also be owned by a shared_ptr already,
    // since a recovery timer made here calls shared_from_this.
    const int frontier = frontierStage();
    // The shovel, the cart, the +1 and the wand open at frontiers 3 to 6, or on their own tutorial
    // stages 2 to 5; the fifth slot when the stage has a prop for it.
    const std::array<int, 5> types{Constants::PropsNameEradicate, Constants::PropsNameClearRow,
                                   Constants::PropsNameFruitAddition, Constants::PropsNameClearMagic, LastPropsType};
    // These four arrays run parallel to types. An entry out of place would pair a button with
    // another prop's picture or count, and the onClick methods rely on the same order through
    // their indexes 0 to 4.
    const std::array<engine::PushButton::Ptr, 5> buttons{btn_eradicate, btn_carts, btn_fruitbuff, btn_magicwand, btn_other};
    const std::array<engine::Sprite::Ptr, 5> icons{sp_eradicate, sp_clearow, sp_fruitAddition, sp_clearMagic, sp_propsOther};
    const std::array<engine::Sprite::Ptr, 5> darkIcons{sp_eradicateCool, sp_clearowCool, sp_fruitAdditionCool,
                                                       sp_clearMagicCool, sp_propsOtherCool};
    const std::array<engine::Node::Ptr, 5> labels{lb_eradicate, lb_clearow, lb_fruitAddition, lb_clearMagic, lb_propsOther};
    for (size_t i = 0; i < propSlots.size(); ++i) {
        PropSlot& slot = propSlots[i];
        slot.type = types[i];
        slot.button = buttons[i];
        slot.icon = icons[i];
        slot.darkIcon = darkIcons[i];
        slot.countLabel = labels[i];
        const int n = static_cast<int>(i);
        // With frontier 4 on stage 4, the shovel (needs 3) and the cart (needs 4) are open by
        // progress, the +1 (needs 5) is open because stage 4 is its tutorial, and the wand (needs
        // 6) stays locked.
        slot.locked = i < 4 ? !(frontier >= 3 + n || stageId == 2 + n) : LastPropsType == -1;

        // A locked slot shows the lock picture and skips the rest: its charges are not read, and
        // it gets neither a digit label nor a timer.
        if (slot.locked) {
            if (slot.button) slot.button->setEnabled(false);
            if (slot.darkIcon) slot.darkIcon->setVisible(false);
            if (slot.icon) slot.icon->setFrame("dj_suo.png");
            if (slot.countLabel) slot.countLabel->setVisible(false);
            continue;
        }
        // With no inventory item the defaults stand, and the slot simply shows what they give.
        ItemCount count;
        int recoverTime = 0;
        if (const auto item = inventoryItem(slot.type)) {
            count = item->getCount();
            recoverTime = item->getRecoverTime();
        }
        if (slot.countLabel) {
            engine::setLabelText(slot.countLabel.get(), chargesText(count.count));
            // From here on the slot holds the digit label, so showCharges writes to the one on
            // screen and not to the hidden layout label. It may be null, which showCharges checks.
            slot.countLabel = addLabelAtlas(slot.countLabel);
        }
        // The fifth slot's pictures must be set before the timer below is added, because
        // createRecoveryTimer copies the frame the icon has at that moment.
        if (i == 4) {
            const bool clean = LastPropsType == Constants::PropsNameCleanFruit;
            if (slot.icon) slot.icon->setFrame(clean ? "dj_jinghua.png" : "dj_jian.png");
            if (slot.darkIcon) slot.darkIcon->setFrame(clean ? "dj_jinghua_hei.png" : "dj_jian_hei.png");
        }
        if (count.secondsLeft > 0) addRecoveryTimer(slot, count.secondsLeft, recoverTime);
    }
}

// The fifth slot's type is -1 when the stage has no prop for it, so a search for -1 is refused and
// doesn't return that empty slot. The pointer leads into propSlots and must not outlive the stage.
TestStage::PropSlot* TestStage::slotOfType(int type) {
    for (PropSlot& slot : propSlots)
        if (slot.type == type && type != -1) return &slot;
    return nullptr;
}

// No pointer to the timer is stored. It is found by its tag among the children of the icon's
// parent, so adding and finding must use the same base tag plus type.
engine::Node::Ptr TestStage::recoveryTimerOf(const PropSlot& slot) const {
    engine::Node* parent = slot.icon ? slot.icon->getParent() : nullptr;
    return parent ? parent->getChildByTag(Constants::PropsBaseTag + slot.type) : nullptr;
}

void TestStage::showCharges(PropSlot& slot, int charges) {
    if (slot.countLabel) engine::setLabelText(slot.countLabel.get(), chargesText(charges));
}

// Two schedules run on the timer node: a repeating one that only redraws the sweep, and a single
// one that credits the charge when the time is up.
engine::ProgressTimer::Ptr TestStage::createRecoveryTimer(const engine::Sprite::Ptr& icon, int64_t left, int64_t total,
                                                          int type) {
    // The timer draws a sprite of its own made from the icon's frame, so the icon stays in the
    // layout and can be shown again later.
    engine::Sprite::Ptr picture = icon && icon->getSpriteFrame() ? engine::Sprite::createWithSpriteFrame(icon->getSpriteFrame())
                                                                 : engine::Sprite::create();
    auto timer = engine::ProgressTimer::create(picture);
    timer->setType(engine::ProgressType::Radial);
    if (icon) {
        timer->setPosition(icon->getPosition());
        timer->setAnchorPoint(icon->getAnchorPoint());
        timer->setScale(icon->getScaleX(), icon->getScaleY());
    }
    // At least one second, so the division by span below cannot be by zero.
    const double span = static_cast<double>(std::max<int64_t>(left, 1));
    // With 900 of 3600 seconds left the sweep starts at (3600 - 900) / 3600 = 75 percent. After
    // 450 more seconds it stands at 75 + 25 x 0.5 = 87.5. A total of 0 starts it at 0.
    const double start = total > 0 ? std::clamp(static_cast<double>(total - left) / static_cast<double>(total), 0.0, 1.0) * 100.0 : 0.0;
    timer->setPercentage(static_cast<float>(start));
    // Hours go by in ticks of about a degree of the sweep (at least a second apart), not every
    // frame: a waiting stage stays still between them. The charge comes back on the second.
    auto elapsed = std::make_shared<double>(0.0);
    // The callbacks are kept by the timer itself, so a strong pointer in them would form a cycle
    // and the timer would never be freed.
    std::weak_ptr<engine::ProgressTimer> weakTimer = timer;
    // For 900 seconds the tick is 2.5 seconds. Below 360 seconds it stays at 1, and above 21600 it
    // stays at 60.
    const float tick = static_cast<float>(std::clamp(span / 360.0, 1.0, 60.0));
    timer->schedule(
        [weakTimer, elapsed, start, span](float dt) {
            *elapsed += dt;
            if (const auto t = weakTimer.lock())
                t->setPercentage(static_cast<float>(start + (100.0 - start) * std::min(1.0, *elapsed / span)));
        },
        tick);
    // Held weakly for a like reason: a running timer must not keep the stage alive. If the stage
    // is gone when the time is up, no charge is credited from here.
    std::weak_ptr<TestStage> self = std::static_pointer_cast<TestStage>(shared_from_this());
    timer->scheduleOnce(
        [self, weakTimer, type] {
            if (const auto t = weakTimer.lock()) t->setPercentage(100.f);
            if (const auto stage = self.lock()) stage->recoveryEnded(type);
        },
        static_cast<float>(span));
    return timer;
}

void TestStage::addRecoveryTimer(PropSlot& slot, int64_t left, int64_t total) {
    // One timer per slot: a charge that came back while the game was away leaves an old one.
    removeRecoveryTimer(slot);
    engine::Node* parent = slot.icon ? slot.icon->getParent() : nullptr;
    if (!parent) {
        engine::logWarning("TestStage: prop ", slot.type, " has no icon to show its recovery on");
        return;
    }
    // The timer takes the icon's place on screen, and removeRecoveryTimer shows the icon again.
    // Hiding and showing must stay paired, or the slot loses its picture or draws it twice.
    slot.icon->setVisible(false);
    parent->addChild(createRecoveryTimer(slot.icon, left, total, slot.type), 0, Constants::PropsBaseTag + slot.type);
}

// Can be called without a running timer; then it only makes sure that the icon is visible.
void TestStage::removeRecoveryTimer(PropSlot& slot) {
    if (const engine::Node::Ptr timer = recoveryTimerOf(slot)) timer->removeFromParent();
    if (slot.icon) slot.icon->setVisible(true);
}

// Credits one charge, then sets the slot up again from what the inventory says. If another charge
// is still recovering, a new timer starts, so charges come back one after another while the stage
// is open.
void TestStage::recoveryEnded(int type) {
    PropSlot* slot = slotOfType(type);
    const auto item = inventoryItem(type);
    if (!slot || !item) return;
    if (!item->addCount(1)) engine::logInfo("TestStage: prop ", type, " is full already; its timer credits nothing");
    // Read after addCount, so both the number and the seconds left already include the new charge.
    const ItemCount count = item->getCount();
    removeRecoveryTimer(*slot);
    showCharges(*slot, count.count);
    if (count.secondsLeft > 0) addRecoveryTimer(*slot, count.secondsLeft, item->getRecoverTime());
}

// The stage-long lock wins over enabled. A slot with no charges left is enabled too, because its
// press opens the purchase dialog.
void TestStage::SetPropsController(bool enabled) {
    for (const PropSlot& slot : propSlots)
        if (slot.button) slot.button->setEnabled(enabled && !slot.locked);
}

// charges is the number before this use. With 3 the label goes to 2. With 1 or less it shows the
// "buy more" mark and a recovery starts.
void TestStage::takePropCharge(int type, int charges) {
    PropSlot* slot = slotOfType(type);
    const auto item = inventoryItem(type);
    if (!slot || !item) {
        engine::logWarning("TestStage: no slot or inventory for prop ", type, "; no charge taken");
        return;
    }
    if (!item->subCount(1)) engine::logWarning("TestStage: prop ", type, " had no charge left to take");
    if (charges <= 1) {
        showCharges(*slot, 0);
        const int total = item->getRecoverTime();
        // The time left equals the total, so the sweep begins at 0 percent.
        addRecoveryTimer(*slot, total, total);
    } else {
        showCharges(*slot, charges - 1);
    }
}

// count is shown as it comes, as the new total; nothing is added to the inventory here. A locked
// slot is left alone so that it keeps its lock picture.
void TestStage::UpdatePropsItemStatus(int type, int count) {
    PropSlot* slot = slotOfType(type);
    if (!slot || slot->locked) return;
    removeRecoveryTimer(*slot);
    showCharges(*slot, count);
}

// --- the press and the confirm bar ------------------------------------------------------------------

void TestStage::pressProp(int index) {
    // The sound comes before every check, so a press that leads nowhere is still heard.
    CommonUtils::playEffect(CommonUtils::ef_button);
    PropSlot& slot = propSlots[static_cast<size_t>(index)];
    if (slot.locked) return;
    const auto item = inventoryItem(slot.type);
    if (!item) {
        engine::logWarning("TestStage: no props inventory; the press on prop ", slot.type, " does nothing");
        return;
    }
    const ItemCount count = item->getCount();
    // The tutorial moves on before the charges and the board are checked, so a press that only
    // opens the purchase dialog, or meets a busy board, counts as a step too.
    advanceTutorial();
    if (count.count <= 0) {
        openPurchaseDialog(slot.type);
        return;
    }
    // Tested only after the purchase branch, so a used-up prop can be bought even on a stage
    // without a board.
    if (!fruitChessBox || !m_propActions) return;
    if (fruitChessBox->getLockScreen() || !fruitChessBox->isIdle()) {
        // The board is still moving (a reshuffle): a prop now would act on a board in motion.
        engine::logInfo("TestStage: the board is busy; the press on prop ", slot.type, " waits for nothing");
        return;
    }
    // The charge came back while the game was away and the slot's timer still runs.
    if (recoveryTimerOf(slot)) {
        removeRecoveryTimer(slot);
        showCharges(slot, count.count);
    }
    m_propActions->enterPropMode(slot.type);
    // The buttons are locked before the bar slides away. A second press during the slide would
    // otherwise overwrite usePropType and the counts kept below.
    SetPropsController(false);
    // The confirm bar opens later, from a layout callback without arguments, so the press leaves
    // the count, the seconds left and the type in these fields for ConfirmMessageLayer. They must
    // be set before the sequence starts.
    tcount = count.count;
    tleavetime = count.secondsLeft;
    usePropType = slot.type;
    if (!mAnimationManager || !mAnimationManager->runSequence("goumai_zou")) {
        engine::logWarning("TestStage: no \"goumai_zou\" to send the prop bar away; the confirm bar opens at once");
        StagePropControllerLeave();
    }
}

void TestStage::onClickEradicate() { pressProp(0); }
void TestStage::onClickClearRow() { pressProp(1); }
void TestStage::onClickFruitAddition() { pressProp(2); }
void TestStage::onClickMagic() { pressProp(3); }
void TestStage::onClickOther() { pressProp(4); }

// A layout callback, which pressProp also calls directly when the sequence cannot run.
void TestStage::StagePropControllerLeave() { ConfirmMessageLayer(); }

// Turns the values left by pressProp into an open confirm bar. From here prop mode ends through
// one of the two delegates, or through the immediate refusal below.
void TestStage::ConfirmMessageLayer() {
    if (!usePropType || !m_propActions) return;
    // A repeated callback while a bar is open changes nothing.
    if (ly_backgroundbottom && ly_backgroundbottom->getChildByTag(kConfirmBarTag)) return;
    const int type = *usePropType;
    const Confirmation confirmation = confirmationOf(type);
    auto bar = std::make_shared<FarmGameMessageLayer>();
    const std::weak_ptr<TestStage> self = std::static_pointer_cast<TestStage>(shared_from_this());
    PropConfirmData data;
    // The delegates hold the stage weakly, so an open bar doesn't prolong its life, and an answer
    // that comes after the stage is gone does nothing.
    data.confirmDelegate = [self, confirmation](const PropConfirmParams& params) {
        if (const auto stage = self.lock(); stage && confirmation) ((*stage).*confirmation)(params);
    };
    data.refuseDelegate = [self] {
        if (const auto stage = self.lock()) stage->refuseProperty();
    };
    data.confirmDelegateListener = self;
    data.refuseDelegateListener = self;
    data.params = {tcount, tleavetime};
    bar->initData(std::move(data));
    const engine::Node::Ptr barLayer = bar->createLayer();
    if (!barLayer || !ly_backgroundbottom || !confirmation) {
        // Without a bar nothing could give the board back: the prop is refused at once.
        engine::logError("TestStage: the confirm bar for prop ", type, " cannot be shown; the prop is not used");
        // The prop bar has already been sent away by now, so it is called back before the refusal.
        if (mAnimationManager) mAnimationManager->runSequence("goumai_lai");
        refuseProperty();
        return;
    }
    // Done only once the bar is known to be showable, so a refused prop never places a focus
    // marker.
    if (StagePropActions::takesFocus(type)) {
        GameDraws draws;
        m_propActions->placeFocus(type, draws);
    }
    ScreenFlow::addDialog(ly_backgroundbottom.get(), barLayer, 0, kConfirmBarTag);
    // A weak link that doesn't keep the bar alive, so confirmBar() gives null once the bar is
    // gone.
    m_confirmBar = bar;
}

// The dialog is added beside baseLayer, under their common parent. This path neither enters prop
// mode nor locks the prop buttons, so nothing has to be undone when the dialog closes.
void TestStage::openPurchaseDialog(int type) {
    engine::Node* parent = baseLayer ? baseLayer->getParent() : nullptr;
    if (!parent) return;
    // One dialog at a time: the tag shows that an earlier press has already opened it.
    if (parent->getChildByTag(kPurchaseDialogTag)) return;
    const auto world = SettlementWorld::installed();
    if (!world) {
        engine::logWarning("TestStage: no world map to sell prop ", type, "; the press does nothing");
        return;
    }
    PurchaseRequest request;
    request.PropsType = type;
    request.buyType = std::string(Constants::CurrencyTypeGold);
    // The stage names itself as the listener; UpdatePropsItemStatus is its answer to a successful
    // purchase.
    request.callbackListener = std::static_pointer_cast<ScreenLayer>(shared_from_this());
    request.fromWay = std::string(Constants::GameInternalWay);
    const engine::Node::Ptr dialog = world->createPurchasePropsItemLayer(request);
    if (!dialog) {
        engine::logError("TestStage: the purchase dialog for prop ", type, " was not made");
        return;
    }
    // Over the heads-up display and the prop bar, as the result screens stand.
    ScreenFlow::addDialog(parent, dialog, kResultDepth, kPurchaseDialogTag);
}

// --- the confirmations --------------------------------------------------------------------------------

void TestStage::confirmEradicateOneFruit(const PropConfirmParams& params) {
    // The confirmations use m_propActions without a check because they are reached through the
    // confirm delegate, and ConfirmMessageLayer returns before making one when there are no flows.
    m_propActions->confirmEradicateOneFruit(params.count);
}

void TestStage::confirmClearUpRowProperty(const PropConfirmParams& params) {
    m_propActions->confirmClearUpRowProperty(params.count);
}

void TestStage::confirmTargetFruitAddition(const PropConfirmParams& params) {
    m_propActions->confirmTargetFruitAddition(params.count);
}

void TestStage::confirmMagicGainFruit(const PropConfirmParams& params) {
    m_propActions->confirmMagicGainFruit(params.count);
}

void TestStage::confirmCleanAllFruit(const PropConfirmParams& params) {
    // The two props of the fifth slot share one place, so the flow is also told which type the
    // slot holds on this stage.
    m_propActions->confirmCleanAllFruit(LastPropsType, params.count);
}

void TestStage::confirmEvolutionAllEgg(const PropConfirmParams& params) {
    m_propActions->confirmEvolutionAllEgg(LastPropsType, params.count);
}

void TestStage::refuseProperty() {
    if (m_propActions) m_propActions->refuseProperty();
}

void TestStage::shovelAnimCallback() {
    if (m_propActions) m_propActions->shovelAnimCallback();
}

void TestStage::MagicFruitCallback() {
    if (m_propActions) m_propActions->MagicFruitCallback();
}

// --- what the flows ask of the scene ----------------------------------------------------------------

void TestStage::showPropLayer() {
    if (ly_property) ly_property->setVisible(true);
}

bool TestStage::isStageTutorialUnfinished() {
    TeachDataPlayer* teach = tutorialRecord();
    // The tutorial counts as unfinished as long as the record still returns an entry for this
    // stage. Without a record the answer is false, and play goes on untaught.
    return teach && teach->getNewPlayerByStageId(stageId) != nullptr;
}

void TestStage::advanceTutorial() {
    // Does nothing without a record, so callers need not ask first whether a tutorial is running.
    if (TeachDataPlayer* teach = tutorialRecord()) teach->addCurTeachStep();
}

void TestStage::reportPropEvent(std::string_view event) { ShareKitManger::getInstance()->AnalysisUMData(event); }
