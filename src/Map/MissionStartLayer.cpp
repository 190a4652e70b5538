/*
 * Sets up the two dialogs between the map and a stage, then hands a stage id and a bonus level to
 * StageLauncher. The popup's constructor picks the game mode and with it the layout name, and
 * initUI fills the bound outlets and copies them into the slots that later redraws work on. Buying
 * a prop opens a purchase dialog with the popup as listener, which leads back to setItemCount.
 * Play on a boss stage puts BossBeans in the popup's place; the chooser keeps the popup alive and
 * comes back to it to start the stage or to run its close callback. Each dialog has a one-way flag
 * (m_left, m_done) that makes later taps do nothing once it has been left.
 */
#include "MissionStartLayer.h"

#include "App.h"
#include "Constants.h"
#include "ItemsManager.h"
#include "Map.h"
#include "PlayerData.h"
#include "ScreenFlow.h"
#include "SoundUtils.h"
#include "StageDataPlayer.h"
#include "StageEndCommon.h"
#include "StageLauncher.h"
#include "UI.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

namespace {

using StageEnd::playerRecord;
using StageEnd::stageProgress;

// The stage number in the big digit strip, anchored at its left middle where the layout's title
// label stands (which is left as it is).
engine::DigitLabel::Ptr stageNumberAt(const engine::Node::Ptr& place, const std::string& text, const char* who) {
    // An unbound or detached label only costs the number: the caller gets null and the rest of the
    // dialog is still set up.
    if (!place || !place->getParent()) {
        engine::logWarning(who, ": the layout has no place for the stage number");
        return nullptr;
    }
    // Cells are 32 by 56 and the strip starts at '0', so the characters after '9' in ASCII (':'
    // and then ';') name the cells that follow the digits.
    auto number = engine::DigitLabel::create(text, "shuzi_32.png", 32, 56, '0');
    // With the left middle as anchor, a longer number grows to the right and its start stays in
    // place.
    number->setAnchorPoint({0.f, 0.5f});
    number->setPosition(place->getPosition());
    place->getParent()->addChild(number, place->getLocalZOrder());
    return number;
}

// The map's sequence and balances, when the popup's stage came from it or goes back to it.
void mapRuns(const char* sequence) {
    if (const auto map = Map::create().map) map->runSequence(sequence);
}

}  // namespace

// Pads ids 0 to 9 only: 7 gives "07", 12 gives "12". The boss chooser doesn't use it and writes 7
// as "7".
std::string missionStageNumber(int stageId) { return (stageId >= 0 && stageId < 10 ? "0" : "") + std::to_string(stageId); }

// --- the popup -----------------------------------------------------------------------------------

MissionStartLayer::MissionStartLayer(int stage, std::function<void()> onClose)
    : stageId(stage), func(std::move(onClose)), gameMode(Constants::FarmClassicMode) {
    // The mode has to be settled here, because layoutName() returns what this constructor stores.
    // Without player progress or a definition, gameMode keeps the classic value from the
    // initialiser list.
    StageDataPlayer* progress = stageProgress();
    const auto record = progress ? progress->stageInfoForId(stageId) : std::nullopt;
    if (record)
        gameMode = record->level.gameMode;
    else
        engine::logError("MissionStartLayer: stage ", stageId, " has no definition; its popup shows a classic stage");
    // Every mode other than the boss mode shares the classic layout.
    m_layoutName = gameMode == Constants::FarmBossMode ? kBossLayout : kClassicLayout;
    // The index ties a slot to its button, lock and count outlets and to the buy handlers, so the
    // order here must match theirs. Slot 0 leaves buyType empty, which the purchase dialog reads
    // as diamonds; the other two sell for beans.
    slots[0].prop = Constants::PropsNameFiveSteps;
    slots[1].prop = Constants::PropsNameEradicate;
    slots[1].buyType = std::string(Constants::CurrencyTypeCoin);
    slots[2].prop = Constants::PropsNameBomb;
    slots[2].buyType = std::string(Constants::CurrencyTypeCoin);
}

const LayoutOwnerInfo& MissionStartLayer::layoutOwnerInfo() const {
    // Built on the first call and shared by all popups, which works because the entries are member
    // pointers and not pointers into one object.
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<MissionStartLayer>({
        {"lb_title", &MissionStartLayer::lb_title},
        {"missionspLayer", &MissionStartLayer::missionspLayer},
        {"sp_gainStar1", &MissionStartLayer::sp_gainStar1},
        {"sp_gainStar2", &MissionStartLayer::sp_gainStar2},
        {"sp_gainStar3", &MissionStartLayer::sp_gainStar3},
        {"tBtn_item1", &MissionStartLayer::tBtn_item1},
        {"tBtn_item2", &MissionStartLayer::tBtn_item2},
        {"tBtn_item3", &MissionStartLayer::tBtn_item3},
        {"sp_lock1", &MissionStartLayer::sp_lock1},
        {"sp_lock2", &MissionStartLayer::sp_lock2},
        {"sp_lock3", &MissionStartLayer::sp_lock3},
        {"lb_count1", &MissionStartLayer::lb_count1},
        {"lb_count2", &MissionStartLayer::lb_count2},
        {"lb_count3", &MissionStartLayer::lb_count3},
        {"onCloseClick", &MissionStartLayer::onCloseClick},
        {"onPlayClick", &MissionStartLayer::onPlayClick},
        {"onFiveBuyClick", &MissionStartLayer::onFiveBuyClick},
        {"onSpadeBuyClick", &MissionStartLayer::onSpadeBuyClick},
        {"onBoomBuyClick", &MissionStartLayer::onBoomBuyClick},
    });
    return info;
}

bool MissionStartLayer::isBoss() const { return gameMode == Constants::FarmBossMode; }

// The result is a count from the left, not a set: setItemCount opens the indexes below it, so the
// bomb slot is the last to open.
int MissionStartLayer::unlockedSlots(int frontier) {
    if (frontier <= 1) return 0;
    return frontier <= 5 ? 2 : 3;
}

// The row is centred as a block. For n = 3 and width 300 the row is 3 * 80 + 2 * 10 = 260, which
// leaves 20 on each side and gives the centres 60, 150 and 240. A row wider than the box sticks
// out equally on both sides, and n = 0 gives an empty list.
std::vector<float> MissionStartLayer::iconCentres(int n, float width) {
    std::vector<float> xs;
    const float row = kIconSize * static_cast<float>(n) + kIconGap * static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i)
        xs.push_back(kIconSize / 2.f + (width - row) / 2.f + (kIconSize + kIconGap) * static_cast<float>(i));
    return xs;
}

// Without player progress the popup still opens, with no stars, no targets and, as the frontier
// then counts as 1, all slots locked.
void MissionStartLayer::initUI() {
    StageDataPlayer* progress = stageProgress();
    // 1 and 2. The stage number.
    titleLabel = stageNumberAt(lb_title, missionStageNumber(stageId), "MissionStartLayer");
    // 3. The stars won.
    const int stars = progress ? progress->StageStarInfo(stageId) : 0;
    const engine::Sprite::Ptr gained[] = {sp_gainStar1, sp_gainStar2, sp_gainStar3};
    // Stars are only switched on here, never off, and a count above 3 lights just the three there
    // are.
    for (int i = 0; i < stars && i < 3; ++i)
        if (gained[i]) gained[i]->setVisible(true);
    // 4. Modal: every touch stops here; its own buttons first.
    registTouch(TouchPriority::kDialog);
    setTouchPriorityOfFields(TouchPriority::buttonsOf(TouchPriority::kDialog));
    // 5. The targets, on stages that are not boss stages.
    if (!isBoss() && progress && missionspLayer) {
        const std::vector<int> codes = progress->getMissionFriutByStageId(stageId);
        const engine::Size box = missionspLayer->getContentSize();
        // One centre per code, so xs[i] exists for each icon below. The centres are in the box's
        // own coordinates, as the icons become its children.
        const std::vector<float> xs = iconCentres(static_cast<int>(codes.size()), box.width);
        for (size_t i = 0; i < codes.size(); ++i) {
            auto icon = UI::getUISprite(UI::getResFileName(codes[i]));
            icon->setContentSize({kIconSize, kIconSize});
            icon->setPosition(xs[i], box.height / 2.f);
            missionspLayer->addChild(icon);
        }
    }
    // 6. The slots' counts in the big digit strip.
    const engine::PushButton::Ptr buttons[] = {tBtn_item1, tBtn_item2, tBtn_item3};
    const engine::Sprite::Ptr locks[] = {sp_lock1, sp_lock2, sp_lock3};
    const engine::Node::Ptr counts[] = {lb_count1, lb_count2, lb_count3};
    LabelAtlasOptions big;
    big.fontName = "shuzi_32.png";
    big.fontWidth = 32;
    big.fontHeight = 56;
    // Has to run before setItemCount, which reaches the outlets only through the slots.
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].button = buttons[i];
        slots[i].lock = locks[i];
        slots[i].count = Map::addLabelAtlas(counts[i], engine::Vec2{0.5f, 0.5f}, 1.f, big);
    }
    // 7. The slots open at the frontier.
    unlockedCount = unlockedSlots(progress ? progress->getCurentStageId() : 1);
    setItemCount(unlockedCount);
    holdByLayerFromStart();
}

void MissionStartLayer::setItemCount(int n) {
    App* a = App::current();
    ItemsManager* items = a ? a->registry().itemsManager.get() : nullptr;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots[static_cast<size_t>(i)];
        const bool open = i < n;
        if (slot.button) slot.button->setEnabled(open);
        if (slot.lock) slot.lock->setVisible(!open);
        if (!slot.count) continue;
        slot.count->setVisible(open);
        // A locked slot stops here, so a prop the player owns does not mark it as held.
        if (!open) continue;
        const auto item = items ? items->getItemByType(slot.prop) : nullptr;
        const int count = item ? item->getCount().count : 0;
        // Set on any redraw that finds a count. A slot at 0 shows ":" and can be bought; after a
        // purchase of 3 the redraw shows "3", sets held, and buySlot then refuses further taps.
        if (count != 0) slot.held = true;
        // ':' is the strip's "none left" mark.
        engine::setLabelText(slot.count.get(), count != 0 ? std::to_string(count) : ":");
    }
}

// The arguments are ignored because setItemCount reads the counts from the inventory again. The
// balances are refreshed only if a map already exists.
void MissionStartLayer::UpdatePropsItemStatus(int, int) {
    if (const auto map = Map::existing()) map->initBeansAndDiamon();
    setItemCount(unlockedCount);
}

void MissionStartLayer::buySlot(size_t index) {
    CommonUtils::playEffect(CommonUtils::ef_button);
    const Slot& slot = slots[index];
    // A held prop is used by the stage itself when it starts.
    if (slot.held) return;
    PurchaseRequest request;
    request.PropsType = slot.prop;
    request.buyType = slot.buyType;
    // The purchase dialog keeps this as a weak reference and looks for the PurchaseListener side
    // of it when the purchase is done.
    request.callbackListener = std::static_pointer_cast<ScreenLayer>(shared_from_this());
    const auto map = Map::create().map;
    engine::Node::Ptr dialog = map ? map->dialogs.createPurchasePropsItemLayer(request) : nullptr;
    // The dialog becomes a sibling of the popup's layer, not its child.
    if (dialog) ScreenFlow::addDialog(layer ? layer->getParent() : nullptr, dialog, Map::kDialogDepth);
}

// Only runs the callback and does not take the popup off. That lets the boss chooser call it after
// the popup has already left the screen.
void MissionStartLayer::close() {
    if (func) func();
}

bool MissionStartLayer::leave() {
    if (m_left) return false;
    // Set before the removal, so a call that arrives while the layer is being taken off already
    // gets false.
    m_left = true;
    removeSelf();
    return true;
}

void MissionStartLayer::onCloseClick(engine::PushButton*, engine::ControlEvent) {
    if (m_left) return;
    // Removing the layer may let the popup go: keep it until its callback has run.
    const auto keep = shared_from_this();
    CommonUtils::playEffect(CommonUtils::ef_button);
    mapRuns(Map::kComeIn);
    leave();
    // A retry popup goes back to the map on boss stages too; the map's own popup has no callback.
    close();
}

void MissionStartLayer::onPlayClick() {
    if (m_left) return;
    // Keeps the popup alive past leave(), since startStage still reads stageId afterwards.
    const auto keep = std::static_pointer_cast<MissionStartLayer>(shared_from_this());
    CommonUtils::playEffect(CommonUtils::ef_button);
    if (isBoss()) {
        // The chooser already owns the popup through its first argument, so the callback needs no
        // strong reference of its own, and the lock succeeds as long as the chooser holds the
        // popup.
        const std::weak_ptr<MissionStartLayer> weak = keep;
        auto chooser = std::make_shared<BossBeans>(
            keep,
            [weak](int level) {
                if (auto popup = weak.lock()) popup->startStage(level);
            },
            stageId);
        // The parent is read and the chooser added while the popup's layer is still attached;
        // after leave() there would be no parent to ask.
        engine::Node* parent = layer ? layer->getParent() : nullptr;
        ScreenFlow::addDialog(parent, chooser->createLayer(), Map::kDialogDepth);
        leave();
        return;
    }
    leave();
    startStage(0);
}

// Reached with 0 from Play on an ordinary stage, and with 0, 1 or 2 from the boss chooser.
void MissionStartLayer::startStage(int bonusLevel) { StageLauncher::startStage(stageId, bonusLevel); }

// --- the boss bonus chooser ---------------------------------------------------------------------------

const LayoutOwnerInfo& BossBeans::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<BossBeans>({
        {"lb_title", &BossBeans::lb_title},
        {"lb_spend1", &BossBeans::lb_spend1},
        {"lb_spend2", &BossBeans::lb_spend2},
        {"tBtn_x1", &BossBeans::tBtn_x1},
        {"tBtn_x2", &BossBeans::tBtn_x2},
        {"onFreeClick", &BossBeans::onFreeClick},
        {"onAdd1Click", &BossBeans::onAdd1Click},
        {"onAdd2Click", &BossBeans::onAdd2Click},
        {"onCloseClick", &BossBeans::onCloseClick},
    });
    return info;
}

void BossBeans::initUI() {
    // 1. The stage number, with no leading zero.
    titleLabel = stageNumberAt(lb_title, std::to_string(stageId), "BossBeans");
    // 2. The prices of the paid levels; a level the beans cannot cover is disabled.
    StageDataPlayer* progress = stageProgress();
    const auto record = progress ? progress->stageInfoForId(stageId) : std::nullopt;
    const std::vector<SoftCurrencyInfo> prices =
        record ? record->level.gameModeConfiguration.levelSoftCurrencyInfos : std::vector<SoftCurrencyInfo>{};
    PlayerData* player = playerRecord();
    const int64_t beans = player ? player->getBeans() : 0;
    // The members are references, so writing level.spend sets spend1 or spend2 of the chooser even
    // though the array is const.
    const struct {
        size_t row;
        std::optional<int64_t>& spend;
        const engine::Node::Ptr& label;
        const engine::PushButton::Ptr& button;
    } levels[] = {{1, spend1, lb_spend1, tBtn_x1}, {2, spend2, lb_spend2, tBtn_x2}};
    // Levels 1 and 2 read rows 1 and 2; row 0 is not used here. With prices 500 and 1000 and 600
    // beans, level 1 stays enabled and level 2 is disabled; exactly 500 beans still cover level 1.
    // A list of two rows prices level 1 only.
    for (const auto& level : levels) {
        // Without a price the label keeps the layout's text and the level costs nothing.
        if (prices.size() <= level.row) continue;
        level.spend = prices[level.row].input;
        if (level.label) engine::setLabelText(level.label.get(), std::to_string(*level.spend));
        if (level.button && beans < *level.spend) level.button->setEnabled(false);
    }
    // 3. Modal, its buttons first.
    registTouch(TouchPriority::kDialog);
    setTouchPriorityOfFields(TouchPriority::buttonsOf(TouchPriority::kDialog));
    holdByLayerFromStart();
}

// Charges first and starts only if the charge went through. A refusal leaves m_done unset, so the
// chooser stays open and another level or close can still be chosen.
void BossBeans::pay(std::optional<int64_t> price, int level) {
    if (m_done) return;
    PlayerData* player = playerRecord();
    // Short of beans: refused without a sound.
    if (!player || !player->subBeans(price)) return;
    if (const auto map = Map::existing()) map->initBeansAndDiamon();
    start(level);
}

void BossBeans::start(int level) {
    if (m_done) return;
    m_done = true;
    // The removal may drop the last owner, and func is a member that is still to be called.
    const auto keep = shared_from_this();
    CommonUtils::playEffect(CommonUtils::ef_button);
    removeSelf();
    if (func) func(level);
}

void BossBeans::onCloseClick() {
    if (m_done) return;
    m_done = true;
    const auto keep = shared_from_this();
    CommonUtils::playEffect(CommonUtils::ef_button);
    removeSelf();
    mapRuns(Map::kComeIn);
    // The popup did not run its close callback when Play replaced it, so closing the chooser runs
    // it now. No stage is started, as func is not called.
    if (parObj) parObj->close();
}
