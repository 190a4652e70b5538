/*
 * Plays the board's animations: removed pieces flying or popping, changes of flowers, pails and
 * ice, fruit and egg sequences, single effects and hints. Many run in two steps: Add calls queue
 * entries or mark cell states, then one Animation call starts them. createLayer comes first, and
 * setTargetItemPos after it, since destinations are stored in the layer's own space. Fruit nodes
 * are lent by the run's pool and tracked in m_borrowedFruit until they go back. Delayed steps and
 * action ends hold this object weakly and do nothing once it is gone.
 */
#include "ChessBoxAnimLayer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "ATC.h"
#include "AddNumberLayer.h"
#include "BoardCode.h"
#include "CatepillarLayer.h"
#include "ChessBoxStage.h"
#include "FarmCartsLayer.h"
#include "FarmEradicateLayer.h"
#include "FarmFontEffectTipsNode.h"
#include "FarmMagicLayer.h"
#include "FruitFocusTips.h"
#include "FruitParticleNode.h"
#include "GameScreen.h"
#include "GoodsSpriteTipsNode.h"
#include "PigNode.h"
#include "RefreshChessBoxLayer.h"
#include "Schedulers.h"
#include "SoundUtils.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Sprite.h"

namespace {

// Depths of what the layer places (the tags are in the class).
constexpr int kDepthPlainSprite = 0;
// A higher depth is drawn over a lower one, so carts, pig and particles (4) pass over flying fruit
// (3), pails (2) and ice (1). kDepthRefresh applies in the layer's parent; the others apply in the
// layer itself.
constexpr int kDepthFlyingFruit = 3;
constexpr int kDepthFlower = 0;
constexpr int kDepthPail = 2;
constexpr int kDepthIce = 1;
constexpr int kDepthCellFruit = 0;
constexpr int kDepthFocusTips = 3;
constexpr int kDepthFontEffect = 3;
constexpr int kDepthPig = 4;
constexpr int kDepthParticle = 4;
constexpr int kDepthRefresh = 0;
constexpr int kDepthHint = 0;
constexpr int kDepthEradicate = 0;
constexpr int kDepthCarts = 4;
constexpr int kDepthMagic = 1;

// A pop lasts 0.4 s in all: up to 1.3 in 0.1 s, then down to nothing in 0.3 s.
constexpr float kPopScaleUpTime = 0.1f;
constexpr float kPopScaleDownTime = 0.3f;
constexpr float kPopScaleUp = 1.3f;
constexpr float kFlightEndScale = 0.5f;
constexpr float kDropPeakScale = 1.2f;
constexpr float kBoarRise = 50.f;          // flights land this far above the boar's point
constexpr float kDepartureStep = 0.3f;     // the board waits in steps of this before its pieces fall
constexpr int kEntriesPerStep = 5;         // 0.06 s per entry: five entries fill one step
constexpr float kWaterRiseCells = 6.f;     // a drop rises this many cell heights

struct HarvestSound {
    SoundName name;
    float volume;
};

// Takes a kind, not a piece code; every kind outside 1 to 5 gets the blueberry sound.
HarvestSound harvestSoundOf(int kind) {
    switch (kind) {
        case 1: return {CommonUtils::ef_apple_three, ATC::APPLE_VOLUME};
        case 2: return {CommonUtils::ef_orange_three, ATC::ORANGE_VOLUME};
        case 3: return {CommonUtils::ef_grape_three, ATC::GRAPE_VOLUME};
        case 4: return {CommonUtils::ef_strawberry_three, ATC::STRAWBERRY_VOLUME};
        case 5: return {CommonUtils::ef_lemon_three, ATC::LEMON_VOLUME};
        default: return {CommonUtils::ef_blueberry_three, ATC::BLUEBERRY_VOLUME};
    }
}

}  // namespace

// The object must live in a shared pointer: the delayed steps and end callbacks go through
// weak_from_this, which would be empty otherwise, and they would all be dropped.
std::shared_ptr<ChessBoxAnimLayer> ChessBoxAnimLayer::create() { return std::make_shared<ChessBoxAnimLayer>(); }

ChessBoxAnimLayer::~ChessBoxAnimLayer() { giveBackAllFruit(); }

// Used when animations are cut short, by the destructor and by createLayer. Each node is cleaned
// as in returnFruit, so the next borrower gets it without badges and at scale 1.
void ChessBoxAnimLayer::giveBackAllFruit() {
    // Fruit nodes still out (mid-flight, mid-landing) go back to the run's pool.
    const auto pool = FruitFactoryPlayer::instance();
    for (auto& borrowed : m_borrowedFruit) {
        const BoxFruit& fruit = borrowed.second;
        fruit.node->removeFromParent();
        fruit.node->removeChildByTag(COUNT_BADGE_TAG);
        fruit.node->removeChildByTag(WATER_DROP_BADGE_TAG);
        fruit.node->setScale(1.f);
        // No caller is here to name the kind, so the object's own recycleFriutType tells the pool
        // where the node belongs. Without a pool the node is simply let go.
        if (pool) pool->freeBoxFruit(fruit.node, fruit.object->recycleFriutType, fruit.object);
    }
    m_borrowedFruit.clear();
}

// --- set-up ---------------------------------------------------------------------------------------

engine::Node::Ptr ChessBoxAnimLayer::createLayer() {
    // The lists and states below refer to nodes of the previous layer. They are emptied so that no
    // old tag or object is taken for one of the new board.
    tabFruitList.clear();
    tabFlowerList.clear();
    tabPailList.clear();
    tabIceLanderList.clear();
    cb_fruitObj.clear();
    GoodsSpriteTipsArr.clear();
    GoodsSpriteTipsObjArr.clear();
    pigPig = {};
    focusTip = {};
    fontEffect = {};
    giveBackAllFruit();
    m_refreshNotice.reset();

    // The picture of piece 1 sets the cell size for the whole board; the layer's size, flight
    // curves and water paths all derive from it.
    const auto piece = engine::Sprite::createWithFrameName(BoardCode::frameName(1));
    const engine::Size frame = piece->getContentSize();
    if (frame.width > 0 && frame.height > 0) {
        cb_GridSize = {frame.width, frame.height};
    } else {
        engine::logWarning("ChessBoxAnimLayer: the picture of piece 1 has no size; cells taken as 80 x 80");
        cb_GridSize = {};
    }

    layer = engine::Node::create();
    layer->setAnchorPoint({0, 0});
    // With its anchor at the corner and the size of the full grid, the layer has the board's
    // corner as the origin of every x and y passed in.
    layer->setContentSize({cb_GridSize.width * Constants::MAXWIDNUM, cb_GridSize.height * Constants::MAXHEINUM});
    return layer;
}

void ChessBoxAnimLayer::initData(std::vector<ItemTargetPos> targets, std::string mode) {
    targetPosList = std::move(targets);
    gameMode = std::move(mode);
    // The old destinations go now, and the new ones exist only after setTargetItemPos; in between,
    // no piece has a target to fly to.
    destTargetPosList.clear();
    EliminateWay = Constants::NormalEliminate;
    if (isBossStage()) turnOnceTotalBloodvalue = 0;
    GoodsSpriteTipsArr.clear();
    GoodsSpriteTipsObjArr.clear();
}

void ChessBoxAnimLayer::setTargetItemPos() {
    if (!layer) {
        engine::logWarning("ChessBoxAnimLayer: setTargetItemPos before createLayer; no destinations");
        return;
    }
    // The conversion uses the layer's placement at this moment, so the layer must already stand
    // where it will stay. If two targets share a type, the later one wins.
    for (const ItemTargetPos& target : targetPosList)
        destTargetPosList[target.type] = layer->convertToNodeSpace(target.pos);
}

// --- helpers --------------------------------------------------------------------------------------

void ChessBoxAnimLayer::after(float delay, std::function<void()> fn) {
    // A zero or negative delay runs the step at once, before after returns, so callers must be
    // ready for its effects immediately.
    if (delay <= 0.f) {
        fn();
        return;
    }
    engine::Scheduler* scheduler = schedulers().scheduler();
    if (!scheduler) {
        engine::logWarning("ChessBoxAnimLayer: no scheduler; a delayed animation step is dropped");
        return;
    }
    // The step is skipped if the object has gone by the time it is due, so fn may wait without
    // keeping the layer alive.
    const std::weak_ptr<ChessBoxAnimLayer> weak = weak_from_this();
    scheduler->scheduleOnce(
        [weak, fn = std::move(fn)] {
            if (weak.lock()) fn();
        },
        delay, weak);
}

// Returns an empty BoxFruit when there is no pool or the pair is incomplete, so callers test the
// node before using it. Each successful call has to be matched by returnFruit or giveBackAllFruit.
BoxFruit ChessBoxAnimLayer::borrowFruit(int kind) {
    const auto pool = FruitFactoryPlayer::instance();
    BoxFruit fruit = pool ? pool->getNewBoxFruit(kind) : BoxFruit{};
    if (!fruit.node || !fruit.object) {
        engine::logWarning("ChessBoxAnimLayer: no fruit node of kind ", kind, "; the animation is left out");
        return {};
    }
    // A node can have only one parent, so one still attached somewhere is taken off before the
    // caller adds it.
    if (fruit.node->getParent()) fruit.node->removeFromParent();
    // The entry is keyed by the node's address and also holds shared pointers, which keep node and
    // object alive while they are out.
    m_borrowedFruit[fruit.node.get()] = fruit;
    return fruit;
}

// Only a node still listed in m_borrowedFruit goes to the pool, so a second call for the same use
// cannot file it twice and have it lent to two animations at once.
void ChessBoxAnimLayer::returnFruit(const engine::Node::Ptr& node, int kind, const std::shared_ptr<FriutBase>& object) {
    if (!node) return;
    // Taking the node off first stops its actions and sequence; nothing of this use fires later.
    node->removeFromParent();
    if (!m_borrowedFruit.erase(node.get())) return;  // not ours, or given back already
    node->removeChildByTag(COUNT_BADGE_TAG);
    node->removeChildByTag(WATER_DROP_BADGE_TAG);
    node->setScale(1.f);
    if (const auto pool = FruitFactoryPlayer::instance()) pool->freeBoxFruit(node, kind, object);
}

// Null without a board, for a cell outside it and for an empty cell. The pointer is owned by the
// model, so it should be used at once and not stored.
CustomGoodsSprite* ChessBoxAnimLayer::pieceOf(int cell) const {
    if (!callbackListener || !CellArray::isCell(cell)) return nullptr;
    return callbackListener->model().cb_cgArray[cell].item.get();
}

// Used where an animation cannot run or is cut short, so that a piece hidden for it does not stay
// invisible.
void ChessBoxAnimLayer::showPiece(int cell) {
    if (CustomGoodsSprite* piece = pieceOf(cell)) piece->setCustomGoodsVisible(true);
}

// In a boss stage every value goes to the boar, 50 above its point: a boar at (300, 700) gives
// (300, 750). Elsewhere each type has its own slot. A missing entry falls back to
// kDefaultDestination, so a flight always has an end.
engine::Vec2 ChessBoxAnimLayer::destinationOf(int value) const {
    if (isBossStage()) {
        const auto boar = destTargetPosList.find(Constants::WildBoar);
        if (boar != destTargetPosList.end()) return boar->second + engine::Vec2{0, kBoarRise};
        return kDefaultDestination;
    }
    const auto slot = destTargetPosList.find(value);
    return slot != destTargetPosList.end() ? slot->second : kDefaultDestination;
}

int ChessBoxAnimLayer::columnAt(engine::Vec2 p) const {
    int cell = 0;
    if (callbackListener) {
        cell = callbackListener->model().getIndexWithXY(p.x, p.y);
    } else {
        // Without a board only the column matters, so the cell is taken as one of the first row: x
        // = 200 with cells 80 wide gives 2 + 1 = 3.
        cell = static_cast<int>(p.x / cb_GridSize.width) + 1;
    }
    // Cells count from 1, so the last column leaves remainder 0 and is put right below. On a board
    // 9 wide, cell 18 gives 0 and so column 9, while cell 19 gives column 1.
    const int col = cell % Constants::MAXWIDNUM;
    return col == 0 ? Constants::MAXWIDNUM : col;
}

// Stays silent for pieces removed by a bomb and for entries whose isplay is off, which lets the
// caller choose the pieces of a group that sound.
void ChessBoxAnimLayer::playHarvestSound(const GainFruitEntry& entry) const {
    if (EliminateWay == Constants::BombBrokenEliminate || !entry.isplay) return;
    const HarvestSound sound = harvestSoundOf(BoardCode::kindOf(entry.value));
    CommonUtils::playEffect(sound.name, sound.volume);
}

void ChessBoxAnimLayer::playDeparturePose(const GainFruitEntry& entry) {
    // Entries shown as plain pictures have no fruit object and so no pose to change.
    if (!entry.itemObj) return;
    if (BoardCode::isPlainFruit(entry.value))
        entry.itemObj->DefaultPlay("face_2");
    else if (BoardCode::isDirtyFruit(entry.value))
        entry.itemObj->DefaultPlay("face_3");
}

// --- departures of removed pieces -------------------------------------------------------------

void ChessBoxAnimLayer::AddGainFruitSp(int value, float x, float y, int count, bool isplay) {
    if (value == Constants::GOODSTYPE_FLOWERS) return;  // flowers leave through FlowerAnimation
    if (!layer) return;
    GainFruitEntry entry;
    entry.value = value;
    // These pieces leave as plain pictures: no pooled node, no fruit object, and isplay left at
    // its default. A colourful fruit is entered with count 0, whatever the caller passed, so its
    // leaving adds nothing to a target.
    if (value == Constants::colorfulFruit || !BoardCode::isFruit(value)) {
        if (value != Constants::colorfulFruit)
            engine::logWarning("ChessBoxAnimLayer: removed piece ", value, " is no fruit; it pops as a picture");
        else
            count = 0;
        auto sprite = engine::Sprite::createWithFrameName(BoardCode::frameName(value));
        sprite->setPosition(x, y);
        layer->addChild(sprite, kDepthPlainSprite);
        entry.count = count;
        entry.itemSprite = sprite;
        tabFruitList.push_back(std::move(entry));
        return;
    }
    const BoxFruit fruit = borrowFruit(BoardCode::kindOf(value));
    if (!fruit.node) return;
    // Starts in the resting pose of its state; the departure pose follows only when the piece
    // actually leaves.
    fruit.object->DefaultPlay(BoardCode::isPlainFruit(value) ? "face" : "dirty_1");
    fruit.node->setPosition(x, y);
    layer->addChild(fruit.node, kDepthFlyingFruit);
    entry.count = count;
    entry.itemSprite = fruit.node;
    entry.itemObj = fruit.object;
    entry.isplay = isplay;
    tabFruitList.push_back(std::move(entry));
}

void ChessBoxAnimLayer::AddEggAnimal(int value, float x, float y) {
    // Other values are ignored. The animal is queued with the removed fruit and leaves on the same
    // GainFruitAnimation call, counting as 1.
    if (value != Constants::chicken && value != Constants::dinosaur) return;
    if (!layer) return;
    auto sprite = engine::Sprite::createWithFrameName(BoardCode::frameName(value));
    sprite->setPosition(x, y);
    layer->addChild(sprite, kDepthPlainSprite);
    GainFruitEntry entry;
    entry.value = value;
    entry.count = 1;
    entry.itemSprite = sprite;
    tabFruitList.push_back(std::move(entry));
}

void ChessBoxAnimLayer::GainFruitAnimation() {
    const std::weak_ptr<ChessBoxAnimLayer> weak = weak_from_this();
    // The delayed steps get copies of their entry and a weak pointer, so they depend neither on
    // the queue nor on this call still being there.
    auto depart = [weak](const GainFruitEntry& entry, bool flies) {
        const auto self = weak.lock();
        if (!self) return;
        if (flies)
            self->FruitAnimation(entry);
        else
            self->FruitAnimationSmallScale(entry);
    };
    auto dropAll = [weak] {
        const auto self = weak.lock();
        if (self && self->callbackListener) self->callbackListener->playAllDropAnim();
    };
    // The entries are taken out: the queue may be emptied by the next check before a late start,
    // and a second hand-over before that check (a prop's hatching egg, a late timeline step) must
    // not send pieces whose nodes are back in the pool once more.
    const std::vector<GainFruitEntry> entries = std::move(tabFruitList);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    tabFruitList.clear();

    // The mode is set back at once, so the next removal uses the normal departures again.
    if (GainFruitMode == Constants::ChessStagePropertyMode) {
        // The cart serves exactly one call; a piece leaves as the cart passes its column.
        GainFruitMode = Constants::ChessNormalMode;
        // The cart's time is shared out by distance. If it took 2 s for 1000 units and the delay
        // length were 100, a column would cost 0.2 s and a piece in column 4 would leave after 0.8
        // s.
        const float perColumn = ATC::CART_ANIMMOVE_TIME * ATC::CART_GAINFRUIT_DELAYLENGTH / ATC::CART_ANIMMOVE_LENGTH;
        for (const GainFruitEntry& entry : entries) {
            const engine::Vec2 at = entry.itemSprite ? entry.itemSprite->getPosition() : engine::Vec2{};
            const bool flies = destTargetPosList.count(entry.value) > 0;
            after(static_cast<float>(columnAt(at)) * perColumn, [depart, entry, flies] { depart(entry, flies); });
        }
        // The fall waits for the cart's full run, however many pieces it collects, even none.
        after(ATC::CART_ANIMMOVE_TIME, dropAll);
        return;
    }

    int k = 1;
    for (const GainFruitEntry& entry : entries) {
        // A piece flies only if its own type has a destination, in a boss stage too, where it then
        // heads for the boar. k counts flying pieces alone: the first leaves at once, the third
        // after two delays, and pieces that pop take no turn.
        if (destTargetPosList.count(entry.value)) {
            after(static_cast<float>(k - 1) * ATC::FlY_DELAY, [depart, entry] { depart(entry, true); });
            ++k;
        } else {
            FruitAnimationSmallScale(entry);
        }
    }
    // n × 0.06 s rounded down to whole 0.3 s steps, at least one. Counted in whole entries: in
    // floating point 10 × 0.06 / 0.3 falls just short of 2 and would lose a step.
    const int n = static_cast<int>(entries.size());
    // All entries count here, popping ones included. 3 entries give max(1, 0) = 1 step or 0.3 s,
    // 10 give 2 steps or 0.6 s, and an empty queue still waits 0.3 s.
    const float delay = kDepartureStep * static_cast<float>(std::max(1, n / kEntriesPerStep));
    after(delay, dropAll);
}

void ChessBoxAnimLayer::FruitAnimation(const GainFruitEntry& entry) {
    const engine::Node::Ptr& node = entry.itemSprite;
    if (!node) return;
    const engine::Vec2 start = node->getPosition();
    const engine::Vec2 end = destinationOf(entry.value);
    // The curve swings out toward the target's side by two cells. With cells 80 wide, a flight
    // from x = 100 to x = 300 has its control point at 260, and one from 300 to 100 at 140, in
    // both cases halfway in height.
    const float side = start.x <= end.x ? 2.f * cb_GridSize.width : -2.f * cb_GridSize.width;
    const engine::Vec2 control2{start.x + side, (start.y + end.y) / 2.f};

    playDeparturePose(entry);
    playHarvestSound(entry);

    const std::weak_ptr<ChessBoxAnimLayer> weak = weak_from_this();
    auto path = engine::EaseInOut::create(engine::BezierTo::create(ATC::FLY_ANI_TIME, start, control2, end), ATC::EASE_RATE);
    auto shrink = engine::ScaleTo::create(ATC::FLY_SCALE_SMALL_TIME, kFlightEndScale);
    // Copied into the callback, because the caller's entry is gone by the time the flight ends.
    GainFruitEntry landed = entry;
    node->runAction(engine::Sequence::create(engine::Spawn::create(path, shrink), engine::CallFunc::create([weak, landed] {
                                                 if (const auto self = weak.lock()) self->flightLanded(landed);
                                             })));
}

// The target is credited here, at the end of the flight, so the shown count changes when the piece
// arrives and not when it was removed.
void ChessBoxAnimLayer::flightLanded(const GainFruitEntry& entry) {
    if (entry.itemSprite) {
        entry.itemSprite->setScale(1.f);
        entry.itemSprite->removeFromParent();
    }
    // Only nodes from the pool go back to it. Pictures and flowers are finished with once off the
    // layer.
    if (BoardCode::isFruit(entry.value) && entry.itemObj)
        returnFruit(entry.itemSprite, BoardCode::kindOf(entry.value), entry.itemObj);
    // Drops the state of the flown flower, so a later flower in that cell starts with a fresh
    // object.
    if (entry.value == Constants::GOODSTYPE_FLOWERS) tabFlowerList.erase(entry.tag);

    if (!isBossStage()) {
        if (StagePropertyController) StagePropertyController->UpdateItemTargetCount(entry.value, entry.count);
        return;
    }
    if (entry.isplay) CommonUtils::playEffect(CommonUtils::ef_boss_attacked);
    if (!StagePropertyController) return;
    const int damage = StagePropertyController->updateItemTargetForBoss(entry.value, entry.count);
    StagePropertyController->WildBoarHittedAnim();
    // Damage is added up over the landings, and subBossBloodAnim shows the sum as one number.
    turnOnceTotalBloodvalue += damage;
}

// For pieces that no target wants: the piece swells and vanishes in place, and no target count is
// touched.
void ChessBoxAnimLayer::FruitAnimationSmallScale(const GainFruitEntry& entry) {
    const engine::Node::Ptr& node = entry.itemSprite;
    if (!node) return;
    playDeparturePose(entry);
    playHarvestSound(entry);
    const std::weak_ptr<ChessBoxAnimLayer> weak = weak_from_this();
    GainFruitEntry popped = entry;
    node->runAction(engine::Sequence::create(engine::ScaleTo::create(kPopScaleUpTime, kPopScaleUp),
                                             engine::ScaleTo::create(kPopScaleDownTime, 0.f),
                                             engine::CallFunc::create([weak, popped] {
                                                 if (const auto self = weak.lock()) self->popEnded(popped);
                                             })));
}

void ChessBoxAnimLayer::popEnded(const GainFruitEntry& entry) {
    if (!entry.itemSprite) return;
    // The pop ended at scale 0; a node that went back like that would be invisible in its next
    // use.
    entry.itemSprite->setScale(1.f);
    entry.itemSprite->removeFromParent();
    if (BoardCode::isFruit(entry.value) && entry.itemObj)
        returnFruit(entry.itemSprite, BoardCode::kindOf(entry.value), entry.itemObj);
}

// Call it once the turn's flights have landed, since it reports only the damage collected so far.
// A sum of 0 shows nothing.
void ChessBoxAnimLayer::subBossBloodAnim() {
    if (!isBossStage() || turnOnceTotalBloodvalue == 0) return;
    const int total = turnOnceTotalBloodvalue;
    // Cleared before the call, so the same damage cannot be shown twice.
    turnOnceTotalBloodvalue = 0;
    if (StagePropertyController) StagePropertyController->WildBoarSubBloodAnim(total);
}

// --- cell nodes -------------------------------------------------------------------------------

void ChessBoxAnimLayer::AddPailSp(int cell, int pre, int curr, float x, float y) {
    if (!layer) return;
    // The tag serves as both the node's tag and the map key. One cell therefore has one pail, and
    // PailAnimation gets the cell back by subtracting the base.
    const int tag = kPailTagBase + cell;
    CellAnimState<FarmPail> state;
    state.pre = pre;
    state.curr = curr;
    // The state is built anew on each call, so the object of a pail already standing has to be
    // carried over, or it could no longer be played.
    if (const auto old = tabPailList.find(tag); old != tabPailList.end()) state.obj = old->second.obj;
    if (!layer->getChildByTag(tag)) {
        auto pail = std::make_shared<FarmPail>();
        if (auto node = pail->createLayer()) {
            node->setPosition(x, y);
            layer->addChild(node, kDepthPail, tag);
        }
        state.obj = pail;
    } else {
        // Set only when the pail was already there; the call that places a pail does not ask for a
        // change animation.
        state.isUpdate = true;
    }
    tabPailList[tag] = state;
}

void ChessBoxAnimLayer::AddFlowerSp(int cell, int pre, int curr, float x, float y) {
    if (!layer) return;
    const int tag = kFlowerTagBase + cell;
    CellAnimState<FarmFlower> state;
    // Unlike a pail, a flower is marked from its first call, so FlowerAnimation handles it even if
    // it was placed just now.
    state.isUpdate = true;
    state.pre = pre;
    state.curr = curr;
    if (const auto old = tabFlowerList.find(tag); old != tabFlowerList.end()) state.obj = old->second.obj;
    if (!layer->getChildByTag(tag)) {
        auto flower = std::make_shared<FarmFlower>();
        if (auto node = flower->createLayer()) {
            node->setPosition(x, y);
            layer->addChild(node, kDepthFlower, tag);
        }
        state.obj = flower;
    }
    tabFlowerList[tag] = state;
}

void ChessBoxAnimLayer::AddIceLander(int cell, float x, float y, bool isUpdate) {
    if (!layer) return;
    const int tag = kIceTagBase + cell;
    CellAnimState<FarmIceLander> state;
    // Here the caller decides whether the ice is due to break; updateIceLander can change that
    // later without touching the node.
    state.isUpdate = isUpdate;
    if (const auto old = tabIceLanderList.find(tag); old != tabIceLanderList.end()) state.obj = old->second.obj;
    if (!layer->getChildByTag(tag)) {
        auto ice = std::make_shared<FarmIceLander>();
        if (auto node = ice->createLayer()) {
            node->setPosition(x, y);
            layer->addChild(node, kDepthIce, tag);
        }
        state.obj = ice;
    }
    tabIceLanderList[tag] = state;
}

void ChessBoxAnimLayer::updateIceLander(int cell, bool isUpdate) {
    const auto it = tabIceLanderList.find(kIceTagBase + cell);
    if (it == tabIceLanderList.end()) {
        engine::logWarning("ChessBoxAnimLayer: cell ", cell, " has no ice node to mark");
        return;
    }
    it->second.isUpdate = isUpdate;
}

void ChessBoxAnimLayer::IceLanderAnimation() {
    for (auto& [tag, state] : tabIceLanderList) {
        if (!state.isUpdate) continue;
        // The mark is cleared as it is used, so one mark plays the break once however often this
        // is called.
        state.isUpdate = false;
        if (state.obj) state.obj->play("ice_broken");
    }
}

void ChessBoxAnimLayer::FlowerAnimation() {
    std::vector<GainFruitEntry> grownOut;
    for (auto& [tag, state] : tabFlowerList) {
        if (!state.isUpdate) continue;
        state.isUpdate = false;
        // Any curr other than the default means the flower is still growing. The state it grew
        // from picks the sequence, and a pre that matches neither case plays nothing. With the
        // default curr the flower is complete and flies off as an entry counting 1.
        if (state.curr != DEFAULT_FRUIT_ANIM_STATUS) {
            if (!state.obj) continue;
            if (state.pre == BUD_STATUS)
                state.obj->play("flower_1");
            else if (state.pre == SEMI_BUD_STATUS)
                state.obj->play("flower_2");
            continue;
        }
        GainFruitEntry entry;
        entry.value = Constants::GOODSTYPE_FLOWERS;
        entry.count = 1;
        entry.itemSprite = layer ? layer->getChildByTag(tag) : nullptr;
        // flightLanded uses this tag to drop the flower's state.
        entry.tag = tag;
        if (!entry.itemSprite) {
            engine::logWarning("ChessBoxAnimLayer: grown flower ", tag, " has no node; nothing flies");
            continue;
        }
        grownOut.push_back(std::move(entry));
    }
    // The flights start after the walk: each one's end drops its state from the map.
    for (const GainFruitEntry& entry : grownOut)
        FruitAnimation(entry);
}

void ChessBoxAnimLayer::PailAnimation() {
    for (auto& [tag, state] : tabPailList) {
        if (!state.isUpdate) continue;
        state.isUpdate = false;
        if (!state.obj) continue;
        // The state before the change picks the sequence. A pail that was already at high water
        // overflows and also sends out its drops.
        if (state.pre == EMPTY_STATUS) {
            state.obj->play("box_1");
        } else if (state.pre == MIDDLEWATER_STATUS) {
            state.obj->play("box_2");
        } else if (state.pre == HIGHWATER_STATUS) {
            state.obj->play("box_3");
            CommonUtils::playEffect(CommonUtils::ef_blueberry_fly);
            // Without a board or a layer the pail's own sequence still plays, but no drops can be
            // sent.
            if (!callbackListener || !layer) continue;
            BoardModel& model = callbackListener->model();
            const int cell = tag - kPailTagBase;
            const auto targets = model.cb_destinationWater.find(BoardModel::waterKey(cell));
            // The board lists the target cells of an overflow in advance; a pail without an entry
            // sends nothing.
            if (targets == model.cb_destinationWater.end()) continue;
            engine::Vec2 from;
            // The drops start where the pail node stands; if it is missing, the centre of its cell
            // takes its place.
            if (const auto pailNode = layer->getChildByTag(tag)) {
                from = pailNode->getPosition();
            } else {
                const GoodsPosition centre = model.getXYWithIndex(cell);
                from = {centre.x, centre.y};
            }
            for (const WaterTarget& target : targets->second) {
                const BoxFruit drop = borrowFruit(Constants::water);
                // When one drop cannot be had, the remaining ones are given up too.
                if (!drop.node) break;
                drop.object->DefaultPlay("face");
                // The drop starts at nothing and grows on its way, so it seems to come out of the
                // pail.
                drop.node->setScale(0.f);
                drop.node->setPosition(from);
                layer->addChild(drop.node, kDepthCellFruit);
                WaterDropEntry entry;
                entry.value = Constants::water;
                entry.destXY = {target.x, target.y};
                // In a water entry the tag is the target cell, not a node tag; waterLanded looks
                // up the piece by it.
                entry.tag = target.index;
                entry.itemSprite = drop.node;
                entry.itemObj = drop.object;
                WaterMoveAnim(entry);
            }
        }
    }
}

void ChessBoxAnimLayer::WaterMoveAnim(const WaterDropEntry& entry) {
    const engine::Node::Ptr& node = entry.itemSprite;
    if (!node) return;
    const engine::Vec2 from = node->getPosition();
    const engine::Vec2 to = entry.destXY;
    // With cells 80 high the drop climbs 6 × 80 = 480.
    const float rise = kWaterRiseCells * cb_GridSize.height;

    engine::FiniteTimeActionPtr path;
    // A target in another column gets a curve whose control point lies straight above the pail:
    // from (100, 200) to (260, 200) it is (100, 680). A target straight above gets a plain line.
    if (to.x != from.x) {
        path = engine::BezierTo::create(ATC::FLY_WATER_TOTALTIME, from, {from.x, from.y + rise}, to);
    } else if (from.y < to.y) {
        path = engine::MoveTo::create(ATC::FLY_WATER_TOTALTIME, to);
    } else {
        // Straight below (or its own cell): up over the pail first, then down onto the cell.
        path = engine::Sequence::create(engine::MoveTo::create(ATC::FLY_WATER_BEFORETIME, {from.x, from.y + rise}),
                                        engine::MoveTo::create(ATC::FLY_WATER_AFTERTIME, to));
    }
    auto eased = engine::EaseInOut::create(path, ATC::EASE_RATE);
    // The drop swells to 1.2 and settles at 1, timed like the two legs of the straight-down path,
    // so there it is largest at the top.
    auto scale = engine::Sequence::create(engine::ScaleTo::create(ATC::FLY_WATER_BEFORETIME, kDropPeakScale),
                                          engine::ScaleTo::create(ATC::FLY_WATER_AFTERTIME, 1.f));
    const std::weak_ptr<ChessBoxAnimLayer> weak = weak_from_this();
    WaterDropEntry landed = entry;
    node->runAction(engine::Sequence::create(engine::Spawn::create(eased, scale), engine::CallFunc::create([weak, landed] {
                                                 if (const auto self = weak.lock()) self->waterLanded(landed);
                                             })));
}

// The cell is looked up again on landing, because the board may have changed during the flight.
// Each early return gives the drop back to the pool.
void ChessBoxAnimLayer::waterLanded(const WaterDropEntry& entry) {
    CustomGoodsSprite* piece = pieceOf(entry.tag);
    const int code = piece ? piece->getValue() : 0;
    // The board wrote the water into the piece when the pail overflowed. A piece removed since, or
    // changed to something else, keeps what it is: the drop just goes back.
    if (!piece || piece->getGoodsMoveStatus() == CLEAR_STATUS ||
        (code != Constants::water && code != Constants::dirty_water)) {
        returnFruit(entry.itemSprite, Constants::water, entry.itemObj);
        return;
    }
    auto blueberry = std::dynamic_pointer_cast<FriuteBlueberry>(entry.itemObj);
    if (!blueberry) {
        engine::logWarning("ChessBoxAnimLayer: a water drop without a blueberry object; the piece shows at once");
        piece->setValue(code);
        returnFruit(entry.itemSprite, Constants::water, entry.itemObj);
        return;
    }
    // The piece is hidden while the drop node plays its landing over the cell, so the two are not
    // seen together.
    piece->setCustomGoodsVisible(false);
    piece->setValue(code);
    std::optional<LanderChange> change;
    // The listener needs no check here: pieceOf returned a piece, which it does only with a board
    // present.
    if (callbackListener->model().cb_cgArray[entry.tag].ground() == Constants::TERRAIN_DIRT)
        change = LanderChange{false, true, Constants::NormalToDirt, false};
    // The badge shows what a piece is worth beyond 1: a count of 3 reads "+2", and a count of 1
    // gets no badge. It hangs on the borrowed node, so giving that node back also removes it.
    const int plus = piece->getGoodsCount() - 1;
    if (plus > 0) {
        if (auto badge = createCountBadge(code, plus, WATER_DROP_BADGE_TAG))
            entry.itemSprite->addChild(badge, 0, WATER_DROP_BADGE_TAG);
    }
    blueberry->play("xialuo", entry.tag, change, weak_from_this(), false, true);
}

// --- fruit and egg animations over a cell ---------------------------------------------------------

void ChessBoxAnimLayer::FruitAnimationForSelf(int cell, int value, float x, float y, const std::string& sequence,
                                              const std::optional<LanderChange>& change, bool flag) {
    if (!layer) return;
    // When there is no fruit or node to play, the piece itself is shown, since it may have been
    // hidden for this animation.
    if (!BoardCode::isFruit(value)) {
        engine::logWarning("ChessBoxAnimLayer: no fruit animation for piece ", value, "; the piece shows as it is");
        showPiece(cell);
        return;
    }
    const BoxFruit fruit = borrowFruit(BoardCode::kindOf(value));
    if (!fruit.node) {
        showPiece(cell);
        return;
    }
    if (BoardCode::isPlainFruit(value)) {
        if (const CustomGoodsSprite* piece = pieceOf(cell)) {
            const int plus = piece->getGoodsCount() - 1;
            // The badge depends on what the piece is now, not only on value: a piece that has
            // become dirty since gets none, even though the plain fruit is played.
            if (plus > 0 && !BoardCode::isDirtyFruit(piece->getValue())) {
                if (auto badge = createCountBadge(piece->getValue(), plus, COUNT_BADGE_TAG))
                    fruit.node->addChild(badge, 0, COUNT_BADGE_TAG);
            }
        }
        fruit.object->DefaultPlay("face");
    } else {
        fruit.object->DefaultPlay("dirty_1");
    }
    fruit.node->setPosition(x, y);
    layer->addChild(fruit.node, kDepthCellFruit);
    // The fruit object gets the layer weakly, so a running sequence does not keep it alive.
    fruit.object->play(sequence, cell, change, weak_from_this(), flag);
}

void ChessBoxAnimLayer::recycleFruit(const engine::Node::Ptr& node, const std::shared_ptr<FriutBase>& object, int kind) {
    returnFruit(node, kind, object);
}

void ChessBoxAnimLayer::EggBrokenAnimForSelf(int cell, int value, float x, float y, const std::string& sequence,
                                             bool flag, bool isjudge) {
    if (!layer) return;
    CatepillarArgs args;
    args.flag = flag;
    args.value = value;
    args.isjudge = isjudge;
    std::shared_ptr<CatepillarLayer> egg;
    // The kind of egg picks the class, and both take the same arguments. Any other piece leaves
    // egg null and is only logged.
    if (BoardCode::isChickenEgg(value))
        egg = std::make_shared<CatepillarLayer>(args);
    else if (BoardCode::isDinosaurEgg(value))
        egg = std::make_shared<CatepillarLayer2>(args);
    if (!egg) {
        engine::logWarning("ChessBoxAnimLayer: piece ", value, " is no egg; no egg animation");
        return;
    }
    const engine::Node::Ptr node = egg->createLayer();
    if (!node) return;
    node->setPosition(x, y);
    layer->addChild(node, kDepthCellFruit);
    egg->play(sequence, cell, weak_from_this());
}

// --- single nodes -------------------------------------------------------------------------------

void ChessBoxAnimLayer::SetFruitFocusTipsAnim(float x, float y, const std::string& sequence) {
    if (!layer) return;
    // The tip is built on first use and then moved about: the node is taken off its parent and
    // added again at the new place. If its layout failed once, tipsNode stays null and later calls
    // end at the check below.
    if (!focusTip.tipsObj) {
        focusTip.tipsObj = std::make_shared<FruitFocusTips>();
        focusTip.tipsNode = focusTip.tipsObj->createLayer();
    } else if (focusTip.tipsNode && focusTip.tipsNode->getParent()) {
        focusTip.tipsNode->removeFromParent();
    }
    if (!focusTip.tipsNode) return;
    focusTip.tipsNode->setPosition(x, y);
    layer->addChild(focusTip.tipsNode, kDepthFocusTips, kFocusTipsTag);
    focusTip.tipsObj->PlayFocusTipsAnim(sequence);
}

void ChessBoxAnimLayer::RemoveFruitFocusTipsAnim() {
    // Only takes the node off the layer; focusTip keeps it for the next use.
    if (layer && layer->getChildByTag(kFocusTipsTag)) layer->removeChildByTag(kFocusTipsTag);
}

void ChessBoxAnimLayer::SetFontEffect(const std::string& sequence, float x, float y) {
    if (!layer) return;
    if (!fontEffect.fontObj) {
        fontEffect.fontObj = std::make_shared<FarmFontEffectTipsNode>();
        fontEffect.fontNode = fontEffect.fontObj->createLayer();
    }
    if (!fontEffect.fontNode) return;
    // One node serves every text effect, so a new effect replaces the one still showing.
    if (fontEffect.fontNode->getParent()) fontEffect.fontNode->removeFromParent();
    fontEffect.fontNode->setPosition(x, y);
    layer->addChild(fontEffect.fontNode, kDepthFontEffect, kFontEffectTag);
    fontEffect.fontObj->PlayFontEffectAnim(sequence);
}

void ChessBoxAnimLayer::AddPigAnimInChess(float x, float y) {
    if (!layer) return;
    // Noted each time the pig is placed, as pigFleeEnded reports this cell to the board.
    if (callbackListener) pigPig.pigIndex = callbackListener->model().getIndexWithXY(x, y);
    if (!pigPig.pigObj) {
        pigPig.pigObj = std::make_shared<PigNode>();
        // Set only when the pig is first built; the same object and node are used for each later
        // visit.
        pigPig.pigObj->setCallbackListener(weak_from_this());
        pigPig.pigNode = pigPig.pigObj->createLayer();
    }
    if (!pigPig.pigNode) return;
    if (pigPig.pigNode->getParent()) pigPig.pigNode->removeFromParent();
    pigPig.pigNode->setPosition(x, y);
    layer->addChild(pigPig.pigNode, kDepthPig, kPigTag);
    pigPig.pigObj->PlayPigAnim("pigeat");
}

void ChessBoxAnimLayer::PigHitedStun() {
    // Does nothing unless a pig is on the board at the moment.
    if (layer && layer->getChildByTag(kPigTag) && pigPig.pigObj) pigPig.pigObj->PlayPigAnim("pigyun");
}

// True means the pig has started to run, and pigFleeEnded will take it off and tell the board. On
// false there was no pig, so no such report should be waited for.
bool ChessBoxAnimLayer::PigFleeAnimInChess() {
    if (!(layer && layer->getChildByTag(kPigTag) && pigPig.pigObj)) return false;
    pigPig.pigObj->PlayPigAnim("pigrun");
    return true;
}

void ChessBoxAnimLayer::pigFleeEnded() {
    // Only a pig still on the layer is reported, so a repeated end does not tell the board twice.
    if (!pigPig.pigNode || !pigPig.pigNode->getParent()) return;
    pigPig.pigNode->removeFromParent();
    if (callbackListener) callbackListener->pigFleeFinished(pigPig.pigIndex);
}

void ChessBoxAnimLayer::refreshChessAnim() {
    // The notice goes on the layer's parent, so it is centred on that node and not on the board.
    engine::Node* parent = layer ? layer->getParent() : nullptr;
    if (!parent) {
        engine::logWarning("ChessBoxAnimLayer: the layer has no parent; no reshuffle notice");
        return;
    }
    // A notice still showing is left to finish; its tag makes sure there is one at a time.
    if (parent->getChildByTag(kRefreshTag)) return;
    auto notice = std::make_shared<RefreshChessBoxLayer>();
    const engine::Node::Ptr node = notice->createLayer();
    if (!node) return;
    engine::Size size = parent->getContentSize();
    // A parent without a size of its own would put the notice at its corner, so the design size is
    // used instead.
    if (size.width <= 0 || size.height <= 0) size = GameScreen::kDesignSize;
    node->setPosition(size.width / 2.f, size.height / 2.f);
    parent->addChild(node, kDepthRefresh, kRefreshTag);
    m_refreshNotice = notice;  // also kept while the parent is off the running scene
}

bool ChessBoxAnimLayer::SetEradicateAnimInChess(float x, float y) {
    if (!layer) return false;
    // An effect still running is moved to the new place and started over, so repeated uses share
    // one node. Both the node and its object are needed for that.
    if (engine::Node::Ptr running = layer->getChildByTag(kEradicateTag); running && m_eradicate) {
        running->setPosition(x, y);
        m_eradicate->replay();
        return true;
    }
    auto effect = std::make_shared<FarmEradicateLayer>();
    effect->setCallbackListener(weak_from_this());
    const engine::Node::Ptr node = effect->createLayer();
    if (!node) return false;
    node->setPosition(x, y);
    layer->addChild(node, kDepthEradicate, kEradicateTag);
    m_eradicate = effect;
    return true;
}

bool ChessBoxAnimLayer::SetCartsAnimInChess(float x, float y) {
    if (!layer) return false;
    // Carts already under way count as success and keep their course; the new position is not
    // used.
    if (layer->getChildByTag(kCartsTag)) return true;
    auto effect = std::make_shared<FarmCartsLayer>();
    const engine::Node::Ptr node = effect->createLayer();
    if (!node) return false;
    node->setPosition(x, y);
    layer->addChild(node, kDepthCarts, kCartsTag);
    m_carts = effect;
    return true;
}

bool ChessBoxAnimLayer::SetMagicAnimInChess(float x, float y) {
    if (!layer) return false;
    // A spell still showing has landed already; the new one must land too.
    if (engine::Node::Ptr running = layer->getChildByTag(kMagicTag)) running->removeFromParent();
    auto effect = std::make_shared<FarmMagicLayer>();
    effect->setCallbackListener(weak_from_this());
    const engine::Node::Ptr node = effect->createLayer();
    if (!node) return false;
    node->setPosition(x, y);
    layer->addChild(node, kDepthMagic, kMagicTag);
    m_magic = effect;
    return true;
}

void ChessBoxAnimLayer::SetFruitParticleNode(const std::string& sequence, float x, float y) {
    if (!layer) return;
    // Added without a tag and built anew each time, so several bursts can run side by side.
    auto particle = std::make_shared<FruitParticleNode>();
    const engine::Node::Ptr node = particle->createLayer();
    if (!node) return;
    node->setPosition(x, y);
    layer->addChild(node, kDepthParticle);
    particle->PlayParticleAnim(sequence);
}

// --- hints --------------------------------------------------------------------------------------

std::pair<engine::Node::Ptr, std::shared_ptr<GoodsSpriteTipsNode>> ChessBoxAnimLayer::getNewGoodsSprite() {
    // The two arrays run in parallel: the same index holds a node and the object that drives it.
    // Both are pushed and popped together, and if their sizes ever differed a new pair would be
    // built instead of a mismatched one.
    if (!GoodsSpriteTipsArr.empty() && GoodsSpriteTipsArr.size() == GoodsSpriteTipsObjArr.size()) {
        auto node = std::move(GoodsSpriteTipsArr.back());
        auto object = std::move(GoodsSpriteTipsObjArr.back());
        GoodsSpriteTipsArr.pop_back();
        GoodsSpriteTipsObjArr.pop_back();
        return {node, object};
    }
    auto object = std::make_shared<GoodsSpriteTipsNode>();
    auto node = object->createLayer();
    // A failed layout gives null for both, so the caller sees either a full pair or none.
    return {node, node ? object : nullptr};
}

void ChessBoxAnimLayer::freeGoodsSprite(const engine::Node::Ptr& node, const std::shared_ptr<GoodsSpriteTipsNode>& object) {
    if (!node || !object) return;
    // A node already in the free list is not added again, or two hints would later share it.
    if (std::find(GoodsSpriteTipsArr.begin(), GoodsSpriteTipsArr.end(), node) != GoodsSpriteTipsArr.end()) return;
    if (node->getParent()) node->removeFromParent();
    GoodsSpriteTipsArr.push_back(node);
    GoodsSpriteTipsObjArr.push_back(object);
}

void ChessBoxAnimLayer::recycleGoodsSprite(const engine::Node::Ptr& node,
                                           const std::shared_ptr<GoodsSpriteTipsNode>& object) {
    if (!node) return;
    node->removeFromParent();  // stops the wiggle: its end never fires afterwards
    node->removeChildByTag(COUNT_BADGE_TAG);
    freeGoodsSprite(node, object);
}

void ChessBoxAnimLayer::GoodsSpriteTipsAnim(int cell, int value, float x, float y, const std::string& name, int tag) {
    if (!layer) return;
    // A node still wiggling under the same tag goes back first, so no tag is ever on two nodes.
    if (const auto old = layer->getChildByTag(tag)) {
        const auto oldObj = cb_fruitObj.find(tag);
        // The object remembers the cell it was hiding, which may differ from the new hint's cell,
        // so that piece is shown by the object's index.
        if (oldObj != cb_fruitObj.end()) {
            recycleGoodsSprite(old, oldObj->second);
            showPiece(oldObj->second->index);  // its wiggle never ends now: its piece shows again
        }
    }
    auto [node, object] = getNewGoodsSprite();
    // With no hint node the piece has to stay visible, since nothing would stand in for it.
    if (!node || !object) {
        showPiece(cell);
        return;
    }
    // Nodes handed in through freeGoodsSprite directly keep their badge, so it is cleared here
    // before a new one is considered.
    node->removeChildByTag(COUNT_BADGE_TAG);
    if (BoardCode::isPlainFruit(value)) {
        if (const CustomGoodsSprite* piece = pieceOf(cell)) {
            const int plus = piece->getGoodsCount() - 1;
            if (plus > 0) {
                if (auto badge = createCountBadge(piece->getValue(), plus, COUNT_BADGE_TAG))
                    node->addChild(badge, 0, COUNT_BADGE_TAG);
            }
        }
    }
    // Sets the still pose first; the wiggle itself, name plus "_move", starts once the node is on
    // the layer.
    object->DefaultPlay(name + "_move_copy");
    node->setPosition(x, y);
    // Registered under the same tag as the node, which is how CleanPreTipsFruit finds the object
    // that belongs to it.
    cb_fruitObj[tag] = object;
    layer->addChild(node, kDepthHint, tag);
    object->play(cell, weak_from_this(), name + "_move");
}

void ChessBoxAnimLayer::CleanPreTipsFruit(const std::vector<HintTag>& tags) {
    for (const HintTag& hint : tags) {
        const engine::Node::Ptr node = layer ? layer->getChildByTag(hint.BaseTag) : nullptr;
        if (!node) continue;  // its wiggle has ended and given the piece back already
        const auto object = cb_fruitObj.find(hint.BaseTag);
        if (object == cb_fruitObj.end()) continue;  // not a hint node
        recycleGoodsSprite(node, object->second);
        // The wiggle was cut short and its end will not come, so the piece is shown from here.
        showPiece(hint.index);
    }
    cb_fruitObj.clear();
}
