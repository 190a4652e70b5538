/*
 * Builds the board of stage buttons once, then keeps it in step with the player's progress. The
 * table of buttons indexed by stage id is the shared state: locks, badges, head, flash and taps
 * all find their place through it, so it is filled before any of them. Star changes arrive through
 * an observer and replace a single badge. After a won frontier stage the head glides first, and
 * only when it arrives is the new button unlocked and its popup opened; taps are ignored in
 * between.
 */
#include "MapScrollLayer.h"

#include <charconv>

#include "App.h"
#include "Constants.h"
#include "Logging.h"
#include "Map.h"
#include "MissionStartLayer.h"
#include "PlayerData.h"
#include "ScreenFlow.h"
#include "SoundUtils.h"
#include "StageDataPlayer.h"
#include "StageEndCommon.h"
#include "engine/Actions.h"
#include "engine/BitmapFontLabel.h"
#include "engine/Log.h"
#include "engine/Scale9Sprite.h"

namespace {

using StageEnd::playerRecord;
using StageEnd::stageProgress;

// Stage 1 is blue whatever its mode; every other boss stage red.
bool redButton(int stageId, const StageDataPlayer& progress) {
    return stageId != 1 && progress.getGameModeByStageId(stageId) == Constants::FarmBossMode;
}

}  // namespace

// --- the small nodes -------------------------------------------------------------------------------

ButtonStarLayer::ButtonStarLayer(Args args) : starNum(args.starNum) {
    // 0 is the default in Args, so this catches a badge made without a star count.
    Assert(starNum != 0, "self.starNum is nil");
}

const LayoutOwnerInfo& ButtonStarLayer::layoutOwnerInfo() const {
    // The table is built on the first call and shared by all badges, which is why a reference to
    // it can be returned.
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<ButtonStarLayer>({
        {"sp_star1", &ButtonStarLayer::sp_star1},
        {"sp_star3", &ButtonStarLayer::sp_star3},
    });
    return info;
}

void ButtonStarLayer::initUI() {
    // One star: the middle one of the three-star badge.
    if (starNum == 1) {
        // A count of 1 loads "ButtonStar3", since layoutName sends only 2 to the other layout.
        // Hiding the outer two stars leaves one.
        if (sp_star1) sp_star1->setVisible(false);
        if (sp_star3) sp_star3->setVisible(false);
    }
}

// --- the board -------------------------------------------------------------------------------------

const LayoutOwnerInfo& MapScrollLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<MapScrollLayer>({
        {"buttonBaseLayer", &MapScrollLayer::buttonBaseLayer},
    });
    return info;
}

void MapScrollLayer::initUI() {
    // 1. The content's size.
    layer->setContentSize({layer->getContentSize().width, kContentHeight});
    StageDataPlayer* progress = stageProgress();
    if (!buttonBaseLayer || !progress) {
        engine::logError("MapScrollLayer: ", buttonBaseLayer ? "no stage progress" : "the layout has no buttonBaseLayer",
                         "; the map has no stage buttons");
        // Leaving here keeps the button table empty, so button() answers null for any id and
        // lastStageId() gives 0.
        return;
    }

    // 2. A button at every place the layout marks.
    const int total = progress->getStageTotalCount();
    // One slot more than there are stages lets the id be the index: 100 stages need 101 slots, and
    // slot 0 stays null.
    m_buttons.assign(static_cast<size_t>(total) + 1, nullptr);
    // The handlers are stored in buttons that belong to this board, so a strong pointer in them
    // would let the board keep itself alive.
    const std::weak_ptr<MapScrollLayer> weak = std::static_pointer_cast<MapScrollLayer>(shared_from_this());
    for (int id = 1; id <= total; ++id) {
        // The layout marks a place with a child whose tag is the stage id. A stage without one
        // keeps its null slot, and later steps must allow for that.
        const engine::Node::Ptr place = buttonBaseLayer->getChildByTag(id);
        if (!place) continue;
        const bool red = redButton(id, *progress);
        auto normal = engine::Scale9Sprite::createWithFrameName(red ? "biao_hong.png" : "biao_lan.png");
        auto disabled = engine::Scale9Sprite::createWithFrameName(red ? "biao_hong_hui.png" : "biao_hui.png");
        auto title = engine::BitmapFontLabel::create(std::to_string(id), kTitleFont);
        title->setScale(kTitleScale);
        title->setAnchorPoint({0.5f, 1.11f});
        auto b = engine::PushButton::create(title, normal);
        b->setBackgroundForState(disabled, engine::PushButton::State::Disabled);
        b->setPreferredSize(normal->getOriginalSize());
        b->setAnchorPoint({0.5f, 0.5f});
        b->setPosition(place->getPosition());
        b->addHandler(engine::ControlEvent::TouchUpInside, [weak](engine::PushButton* sender, engine::ControlEvent e) {
            if (auto self = weak.lock()) self->onStageClick(sender, e);
        });
        buttonBaseLayer->addChild(b);
        m_buttons[static_cast<size_t>(id)] = b;
    }

    // 3. Locks beyond the frontier, badges up to it.
    const int frontier = progress->getCurentStageId();
    for (int id = 1; id <= total; ++id) {
        const engine::PushButton::Ptr& b = m_buttons[static_cast<size_t>(id)];
        if (!b) continue;
        // With the frontier at 12, stages 1 to 12 stay enabled and get a badge if they have stars,
        // while 13 and up are disabled. The frontier itself normally has no stars until it is won,
        // hence the test for zero.
        if (id <= frontier) {
            if (const int stars = progress->StageStarInfo(id)) addBadge(id, stars);
        } else {
            b->setEnabled(false);
            // Blanks the title for the disabled state alone; setStageBtnEnable writes the number
            // for the normal state when the stage opens.
            b->setTitleForState("", engine::PushButton::State::Disabled);
        }
    }

    // 4. The head on the frontier.
    Assert(frontier > 0, "curStage is nil ~");
    m_head = std::make_shared<ButtonHead>();
    headLayer = m_head->createLayer();
    // If the frontier has no button the head is built but gets no parent; headMoveToNext adds it
    // later.
    if (headLayer && button(frontier)) {
        headLayer->setPosition(getCurStageButtonPos(frontier));
        buttonBaseLayer->addChild(headLayer, 1);
    }

    // 5. Badges follow the stars while the map is off screen.
    progress->registObserver(kStarEvent, std::static_pointer_cast<const void>(shared_from_this()),
                             [weak](const StageStarChange& change) {
                                 // Once the board is gone the lock fails and the event is dropped.
                                 // Stage id 0 names no stage and is ignored.
                                 if (auto self = weak.lock(); self && change.stageId != 0)
                                     self->reSetOneButtonStar(change.stageId);
                             });
}

engine::PushButton::Ptr MapScrollLayer::button(int stageId) const {
    // Slot 0 is unused, so id 0 is refused together with negative ids. The size test also covers a
    // table that was never filled.
    if (stageId <= 0 || static_cast<size_t>(stageId) >= m_buttons.size()) return nullptr;
    return m_buttons[static_cast<size_t>(stageId)];
}

engine::Vec2 MapScrollLayer::getCurStageButtonPos(std::optional<int> stageId) const {
    // Without stage progress the id stays 0, which has no button, so the result is (0, 0).
    int id = 0;
    if (stageId)
        id = *stageId;
    else if (StageDataPlayer* progress = stageProgress())
        id = progress->getCurentStageId();
    const engine::PushButton::Ptr b = button(id);
    return b ? b->getPosition() : engine::Vec2{};
}

void MapScrollLayer::addBadge(int stageId, int stars) {
    auto badge = std::make_shared<ButtonStarLayer>(ButtonStarLayer::Args{stars});
    engine::Node::Ptr badgeLayer = badge->createLayer();
    if (!badgeLayer) return;
    badgeLayer->setPosition(getCurStageButtonPos(stageId));
    // The tag is how reSetOneButtonStar finds the badge again: stage 12 gets 8012. Depth 1 draws
    // it above the buttons.
    buttonBaseLayer->addChild(badgeLayer, 1, kStarTagBase + stageId);
    // Held with the board: the map may be off screen, so nothing else holds it yet.
    m_badges[stageId] = badge;
}

void MapScrollLayer::reSetOneButtonStar(int stageId) {
    StageDataPlayer* progress = stageProgress();
    const int stars = progress ? progress->StageStarInfo(stageId) : 0;
    // A stage without a button gets no badge.
    if (stars == 0 || !button(stageId) || !buttonBaseLayer) return;
    // The old badge goes first, so that one child at most carries this tag. The checks above come
    // before the removal, so a call that finds no stars leaves an existing badge alone. addBadge
    // then replaces the old holder in m_badges.
    buttonBaseLayer->removeChildByTag(kStarTagBase + stageId);
    addBadge(stageId, stars);
}

// --- flash and head ----------------------------------------------------------------------------------

void MapScrollLayer::placeFlash() {
    if (!flashObj) {
        flashObj = std::make_shared<ButtonFlash>();
        // The object is kept even when its layer fails, so building is tried and logged once;
        // later calls stop at the null layer below.
        if (!flashObj->createLayer()) engine::logError("MapScrollLayer: the frontier flash could not be built");
    }
    StageDataPlayer* progress = stageProgress();
    const int frontier = progress ? progress->getCurentStageId() : 0;
    if (!flashObj->layer || !button(frontier) || !buttonBaseLayer) return;
    flashObj->layer->setPosition(getCurStageButtonPos(frontier));
    // The layer is added once and afterwards only moved. The flag stays false while the frontier
    // has no button, so a later call can still add it.
    if (!m_flashAdded) {
        // Under the buttons' numbers, over the backdrop.
        buttonBaseLayer->addChild(flashObj->layer, -1);
        m_flashAdded = true;
    }
}

void MapScrollLayer::rePlayFlash() {
    // Read before placeFlash, which creates the object and would make the first call look like a
    // repeat.
    const bool first = !flashObj;
    placeFlash();
    if (!first && flashObj && flashObj->mAnimationManager) flashObj->mAnimationManager->runSequence("flash");
}

// The frontier button's lock is what shows that a move is due. After stage 11 is won the frontier
// is 12 and button 12 is still disabled, so the head glides from 11 to 12; once 12 is enabled, a
// further call returns false.
bool MapScrollLayer::headMoveToNext() {
    const auto map = parObj.lock();
    StageDataPlayer* progress = stageProgress();
    const int frontier = progress ? progress->getCurentStageId() : 0;
    const engine::PushButton::Ptr target = button(frontier);
    // Winning the last stage leaves the frontier where it is (its button is open already), and a
    // second entry finds the move done: nothing moves, no popup opens.
    if (!map || !target || target->isEnabled() || !headLayer || m_headMoving) {
        if (map) map->setNeedMoveHeadFlag(false);
        return false;
    }
    map->reSetContentOffSet();
    // If the previous stage has no button the head starts on the target. The action still runs its
    // half second, so the unlock and the popup follow as usual.
    const engine::Vec2 from = button(frontier - 1) ? getCurStageButtonPos(frontier - 1) : target->getPosition();
    if (!headLayer->getParent()) buttonBaseLayer->addChild(headLayer, 1);
    headLayer->setPosition(from);
    // Set before the action starts: it blocks stage taps and a second glide until the callback
    // clears it.
    m_headMoving = true;
    const std::weak_ptr<MapScrollLayer> weak = std::static_pointer_cast<MapScrollLayer>(shared_from_this());
    // The frontier is captured by value, so the callback unlocks and opens the stage the head was
    // sent to. rePlayFlash reads the frontier from the progress again.
    headLayer->runAction(engine::Sequence::create(
        engine::MoveTo::create(kHeadMoveSeconds, target->getPosition()), engine::CallFunc::create([weak, frontier] {
            const auto self = weak.lock();
            if (!self) return;
            self->m_headMoving = false;
            self->setStageBtnEnable(frontier);
            self->rePlayFlash();
            self->starStageById(frontier);
            if (auto m = self->parObj.lock()) m->setNeedMoveHeadFlag(false);
        })));
    return true;
}

void MapScrollLayer::setStageBtnEnable(int stageId) {
    const engine::PushButton::Ptr b = button(stageId);
    if (!b) return;
    b->setEnabled(true);
    b->setTitleForState(std::to_string(stageId), engine::PushButton::State::Normal);
}

// --- taps --------------------------------------------------------------------------------------------

void MapScrollLayer::onStageClick(engine::PushButton* sender, engine::ControlEvent) {
    const auto map = parObj.lock();
    if (!map || !sender) return;
    // A tap that ends a scroll, or one during the head's glide (which ends by opening a popup), opens
    // nothing.
    if (map->isDidScroll || m_headMoving) return;
    PlayerData* player = playerRecord();
    // Checked before the go-away sequence, so the map's controls stay in place when the heart
    // dialog opens instead. Without a player record the tap goes on to the stage.
    if (player && player->getHearts().hearts <= 0) {
        map->onHeartClick();
        return;
    }
    map->runSequence(Map::kGoAway);
    CommonUtils::playEffect(CommonUtils::ef_button);
    const std::string title = sender->getTitleForState(engine::PushButton::State::Normal);
    int id = 0;
    // All buttons share this handler, so the stage id is read back from the title. The whole text
    // must be a number: "12" gives 12, while "12a" or an empty title is logged and opens nothing.
    const auto [end, ec] = std::from_chars(title.data(), title.data() + title.size(), id);
    if (ec != std::errc() || end != title.data() + title.size()) {
        engine::logError("MapScrollLayer: a stage button titled \"", title, "\" names no stage");
        return;
    }
    starStageById(id);
}

void MapScrollLayer::starStageById(int stageId) {
    const auto map = parObj.lock();
    // The layer is dereferenced below, so both the map and its layer must exist.
    if (!map || !map->layer) return;
    auto popup = std::make_shared<MissionStartLayer>(stageId);
    ScreenFlow::addDialog(*map->layer, popup->createLayer(), Map::kDialogDepth);
}
