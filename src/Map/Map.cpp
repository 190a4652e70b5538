/*
 * Runs the world map: the stage board in a scroll view, the balances, the hearts with their clock,
 * and the buttons that open dialogs. The app's slot keeps the Map object, so create builds it on
 * first use and hands back the same one later. Entering the screen rereads the player record and
 * starts the clock if hearts are missing; leaving stops it. A button fills a request, gets a
 * dialog node from dialogs and passes it to showDialog. Changes come back through
 * initBeansAndDiamon or UpdatePropsItemStatus, which read the record again.
 */
#include "Map.h"

#include <cmath>

#include "App.h"
#include "Constants.h"
#include "GameScreen.h"
#include "MapScrollLayer.h"
#include "PlayerData.h"
#include "ScreenFlow.h"
#include "SoundUtils.h"
#include "StageEndCommon.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

namespace {

// Accepts a null label, so a number whose place is missing from the layout is skipped.
void setText(const engine::Node::Ptr& label, const std::string& text) {
    if (label) engine::setLabelText(label.get(), text);
}

using StageEnd::playerRecord;

// Prefers the running app's bridge and falls back to the shared instance when there is no app or
// it has none.
std::shared_ptr<ShareKitManger> bridge() {
    App* a = App::current();
    return a && a->bridge() ? a->bridge() : ShareKitManger::getInstance();
}

}  // namespace

const LayoutOwnerInfo& Map::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<Map>({
        {"lb_beans", &Map::lb_beans},
        {"lb_diamon", &Map::lb_diamon},
        {"lb_hearts", &Map::lb_hearts},
        {"lb_time", &Map::lb_time},
        {"sp_login", &Map::sp_login},
        {"sp_task", &Map::sp_task},
        {"sp_gems", &Map::sp_gems},
        {"scrollView", &Map::scrollView},
        {"onGoldClick", &Map::onGoldClick},
        {"onBeansClick", &Map::onBeansClick},
        {"onHeartClick", &Map::onHeartClick},
        {"OnTaskDailyClick", &Map::OnTaskDailyClick},
        {"OnTaskWeekClick", &Map::OnTaskWeekClick},
        {"onFreeGemsClick", &Map::onFreeGemsClick},
    });
    return info;
}

Map::Created Map::create() {
    App* a = App::current();
    if (!a) {
        engine::logError("Map: no running game to make the world map in");
        return {};
    }
    // A reference to the app's own pointer, so the assignment below fills the slot itself. A
    // filled slot skips the building altogether.
    std::shared_ptr<ScreenLayer>& slot = a->worldMap();
    if (!slot) {
        auto map = std::make_shared<Map>();
        // Kept before it is built: the board asks for the map while it builds.
        slot = map;
        if (!map->createLayer()) engine::logError("Map: the world map's layer could not be built");
    }
    // The static cast relies on the slot holding nothing but a Map.
    auto map = std::static_pointer_cast<Map>(slot);
    return {map, map->layer};
}

// Unlike create, this builds nothing: it gives null until a map has been put in the slot.
std::shared_ptr<Map> Map::existing() {
    App* a = App::current();
    return a && a->worldMap() ? std::static_pointer_cast<Map>(a->worldMap()) : nullptr;
}

// --- building ------------------------------------------------------------------------------------

void Map::initUI() {
    // 1. The stage board as the scroll view's content, centred on the frontier.
    mapScrollObj = std::make_shared<MapScrollLayer>(
        MapScrollLayer::Args{std::static_pointer_cast<Map>(shared_from_this())});
    engine::Node::Ptr board = mapScrollObj->createLayer();
    if (scrollView && board) {
        scrollView->setContainer(board);
        // The map holds the scroll view and the scroll view holds these handlers. A strong pointer
        // in them would close a circle and keep both alive.
        const std::weak_ptr<Map> weak = std::static_pointer_cast<Map>(shared_from_this());
        scrollView->setScrollingHandler([weak](engine::ScrollView*) {
            if (auto map = weak.lock()) map->isDidScroll = true;
        });
        scrollView->setStoppedHandler([weak](engine::ScrollView*) {
            if (auto map = weak.lock()) map->isDidScroll = false;
        });
        // Comes after setContainer, since the offset applies to the board as the view's content.
        reSetContentOffSet();
    } else {
        engine::logError("Map: ", scrollView ? "the stage board" : "the layout's scroll view",
                         " is missing; the map shows no stages");
    }
    // Centring the board must not count as a scroll by the player, so the flag is cleared after
    // it.
    isDidScroll = false;

    // 2. The layer is held by this object for the run (Map::create keeps the object).
    // 3. The four numbers in digit strips.
    lb_beans = addLabelAtlas(lb_beans);
    // From here on the members point at digit labels and the layout's own labels are hidden, so
    // later writes through setText reach the digits.
    lb_diamon = addLabelAtlas(lb_diamon);
    // Hearts and time are centred on their place. The two balances keep the default right-edge
    // anchor and grow to the left as digits are added.
    lb_hearts = addLabelAtlas(lb_hearts, engine::Vec2{0.5f, 0.5f});
    lb_time = addLabelAtlas(lb_time, engine::Vec2{0.5f, 0.5f});
    // 4. The balances.
    initBeansAndDiamon();
    // 5. The login, task and free-diamond entries are the Android build's.
    if (!ANDROID_PLATFORM) {
        for (const auto& entry : {sp_login, sp_task, sp_gems})
            if (entry) entry->setVisible(false);
    }
}

// Puts a digit label where `label` stands, with the same parent, z order and position, and hides
// the original. The text is options.str if given, otherwise what the label says. Options left out
// mean a right-middle anchor, scale 0.8 and 18 x 32 glyphs of "shuzi_18.png". A null label gives
// null.
engine::DigitLabel::Ptr Map::addLabelAtlas(const engine::Node::Ptr& label, std::optional<engine::Vec2> anchor,
                                           std::optional<float> scale, const LabelAtlasOptions& options) {
    if (!label) return nullptr;
    const std::string text = options.str ? *options.str : engine::labelText(label.get()).value_or("");
    // Glyphs are counted from '0', so the characters after '9' reach the signs behind the digits:
    // '<' is index 12 and '=' is index 13.
    auto atlas = engine::DigitLabel::create(text, options.fontName.value_or("shuzi_18.png"),
                                            options.fontWidth.value_or(18), options.fontHeight.value_or(32), '0');
    if (engine::Node* parent = label->getParent()) parent->addChild(atlas, label->getLocalZOrder());
    label->setVisible(false);
    atlas->setAnchorPoint(anchor.value_or(engine::Vec2{1.f, 0.5f}));
    atlas->setScale(scale.value_or(0.8f));
    atlas->setPosition(label->getPosition());
    return atlas;
}

// The golds of the player record are the diamonds shown here. Without a record both balances read
// 0.
void Map::initBeansAndDiamon() {
    PlayerData* player = playerRecord();
    setText(lb_beans, player ? std::to_string(player->getBeans()) : "0");
    setText(lb_diamon, player ? std::to_string(player->getGolds()) : "0");
}

void Map::reSetContentOffSet() {
    if (!scrollView || !mapScrollObj) return;
    const engine::Vec2 pos = mapScrollObj->getCurStageButtonPos();
    // Without a director the design height stands in for the window's.
    const float half = engine::Director::current() ? engine::Director::current()->getWinSize().height / 2.f
                                                   : GameScreen::kDesignSize.height / 2.f;
    // Moves the board so that the current stage's button lands at mid-height. With the button at y
    // = 900 and a window 800 high, the offset is -900 + 400 = -500, and 900 - 500 = 400 is the
    // middle.
    scrollView->setContentOffset({0.f, -pos.y + half});
}

void Map::runSequence(const std::string& name) {
    if (mAnimationManager)
        mAnimationManager->runSequence(name);
    else
        engine::logWarning("Map: no runner to play \"", name, "\"");
}

// --- the heart clock -------------------------------------------------------------------------------

std::string Map::timeFormat(int seconds) {
    // A negative time counts as 0. 125 seconds give "02=05", where '=' selects the strip's
    // separator glyph; from 100 minutes on the first part simply gets longer, as 6000 gives
    // "100=00".
    const int s = std::max(0, seconds);
    const auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return two(s / 60) + "=" + two(s % 60);
}

// Both the first display and the clock's tick. It asks the record again each time instead of
// counting `time` down, so hearts gained or bought meanwhile show at once.
void Map::initTimeLabel() {
    PlayerData* player = playerRecord();
    if (!player) {
        stopClock();
        return;
    }
    const HeartsState state = player->getHearts();
    setText(lb_hearts, std::to_string(state.hearts));
    // At or above the maximum nothing is left to wait for: the label shows "00=00" and the clock
    // stops itself.
    if (state.hearts >= PlayerData::MAXHEARTS) {
        setText(lb_time, timeFormat(0));
        stopClock();
        return;
    }
    time = state.secondsToNext;
    setText(lb_time, timeFormat(time));
    // On a tick this replaces the timer that has just fired, so the clock goes on only while
    // hearts are missing.
    startClock();
}

void Map::startClock() {
    // Drops any earlier timer first, so repeated calls never leave two clocks running.
    stopClock();
    engine::Director* director = engine::Director::current();
    if (!director) return;
    const std::weak_ptr<Map> weak = std::static_pointer_cast<Map>(shared_from_this());
    sid = director->scheduler().schedule(
        [weak](float) {
            // The timer holds the map weakly: a pending tick does not keep it alive and does
            // nothing once it is gone.
            if (auto map = weak.lock()) map->initTimeLabel();
        },
        1.f, false, std::weak_ptr<const void>(weak));
}

void Map::stopClock() {
    // kNoTimer marks a stopped clock, which makes a repeated call harmless. The id is cleared even
    // without a director.
    if (sid == engine::kNoTimer) return;
    if (engine::Director* director = engine::Director::current()) director->scheduler().unschedule(sid);
    sid = engine::kNoTimer;
}

// --- entry and exit --------------------------------------------------------------------------------

void Map::onEnter() {
    // The map object outlives its time on screen, so the numbers are read afresh on each entry.
    // This call also starts the clock again after onExit stopped it.
    initTimeLabel();
    initBeansAndDiamon();
    // headMoveToNext is called only when the flag is set and the board exists. If the head does
    // move, the entry sequence and the flash are left out.
    const bool headMoves = needMoveHeadFlag && mapScrollObj && mapScrollObj->headMoveToNext();
    if (!headMoves) {
        runSequence(kComeIn);
        if (mapScrollObj) mapScrollObj->rePlayFlash();
    }
    isDidScroll = false;
    // Paired with onExit, which sends the same request with 0.
    bridge()->requestPushApplication(PUHS_VIDEO, 1);
}

void Map::onExit() {
    stopClock();
    bridge()->requestPushApplication(PUHS_VIDEO, 0);
}

// --- dialogs and buttons ------------------------------------------------------------------------------

void Map::showDialog(const engine::Node::Ptr& dialog) {
    // The buttons pass on whatever dialogs returned, so a dialog that was not made ends here
    // quietly.
    if (!dialog) return;
    // The dialog becomes a sibling of the map's layer. While that layer has no parent, the app's
    // main layer takes its place.
    engine::Node* parent = layer ? layer->getParent() : nullptr;
    if (!parent) {
        App* a = App::current();
        parent = a && a->mainLayer() ? a->mainLayer().get() : nullptr;
    }
    // A dialog that could not be shown is cleaned up, so it lets its screen go.
    if (!ScreenFlow::addDialog(parent, dialog, kDialogDepth)) dialog->cleanup();
}

void Map::showGemsRewardTip(int count) {
    engine::Node::Ptr tip = dialogs.createGemsRewardTip(count);
    if (!tip) return;
    App* a = App::current();
    // The tip goes straight onto the main layer, whichever screen is showing. If it cannot be
    // added it is cleaned up, because its layer already holds the tip object.
    if (!ScreenFlow::addDialog(a ? a->mainLayer().get() : nullptr, tip, kTipDepth)) tip->cleanup();
}

// The arguments are ignored because everything is read again. After hearts were bought this also
// restarts or stops the clock.
void Map::UpdatePropsItemStatus(int, int) {
    initTimeLabel();
    initBeansAndDiamon();
}

void Map::onGoldClick() {
    if (ANDROID_PLATFORM) bridge()->requestPushApplication(PUSH_WALL, CUSTOM_THIRDPARTY);
}

// Needs no platform test of its own: initUI hides the sp_gems entry outside the Android build.
void Map::onFreeGemsClick() { bridge()->requestPushApplication(PUSH_WALL, CUSTOM_THIRDPARTY); }

void Map::onBeansClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    ExchangeRequest request;
    request.fromWay = std::string(Constants::fromMainMap);
    // The one kind the exchange dialog has a layout for.
    request.initData = std::string(Constants::BillingPurchaseCoin);
    // The dialog calls initBeansAndDiamon on this listener after an exchange, so the balances
    // follow without a new entry.
    request.callbackListener = std::static_pointer_cast<ScreenLayer>(shared_from_this());
    showDialog(dialogs.createBillingPurchaseLayer(request));
}

void Map::onHeartClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    PlayerData* player = playerRecord();
    // With a sub count of 0, or no record, the click only makes its sound.
    if (!player || player->getHeartsSubCount() == 0) return;
    PurchaseRequest request;
    request.PropsType = Constants::PropsNameHearts;
    request.buyType = std::string(Constants::CurrencyTypeGold);
    request.callbackListener = std::static_pointer_cast<ScreenLayer>(shared_from_this());
    showDialog(dialogs.createPurchasePropsItemLayer(request));
}

void Map::OnTaskDailyClick() { showDialog(dialogs.createTaskDailyView()); }

// Besides its button, the title screen calls this right after showing the map on Android, when the
// login reward is still unclaimed.
void Map::OnTaskWeekClick() { showDialog(dialogs.createTaskLoginView()); }
