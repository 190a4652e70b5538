/*
 * Binds the rule model of one board to its layer, touch input, timers and stage end. The
 * constructor registers the object as its own presenter and hook target; initData then binds the
 * timeline and loads the stage, and initUI builds the layer, listens for touches and starts the
 * idle timers. Delayed work carries a weak reference to m_alive, so replacing that token in
 * ExitChessBoxUnRegister silences what was started before. The end of a turn is judged in
 * checkFinishStage, which may settle the stage through loadSettlementGotLayer, and m_settled
 * limits that to one run until revivalGameStage reopens the stage.
 */
#include "FruitChessBox.h"

#include <cmath>

#include "App.h"
#include "BoardPieceSprite.h"
#include "Constants.h"
#include "Logging.h"
#include "PlayerData.h"
#include "ResultRules.h"
#include "ScreenLayer.h"
#include "ShareKitManger.h"
#include "StageDataPlayer.h"
#include "StageWin.h"
#include "TaskDataPlayer.h"
#include "TeachDataPlayer.h"
#include "TeachInfo.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Log.h"

std::shared_ptr<FruitChessBox> FruitChessBox::create(const FruitChessBoxParts& parts) {
    return std::make_shared<FruitChessBox>(parts);
}

FruitChessBox::FruitChessBox(const FruitChessBoxParts& parts)
    : BoardModel(parts.random),
      chessBoxAnimObj(parts.animation),
      m_logic(this),
      m_timeline(parts.timeline ? parts.timeline : AnimationManager::getInstance()),
      m_effects(parts.effects),
      m_listener(parts.listener),
      m_teach(parts.teach),
      m_timers(parts.timers) {
    // Built in the body because m_eliminate is declared before m_timeline and m_effects: in the
    // initializer list it would read both before they were constructed.
    m_eliminate = std::make_shared<EliminateAnimation>(m_logic, m_timeline, m_effects);
    m_logic.setHost(this);
    setPresenter(this);
    setStageHooks(this);
    setTurnHooks(this);
    // The base receives a raw pointer; the shared pointer in chessBoxAnimObj is what keeps the
    // layer alive behind it.
    setAnimationLayer(chessBoxAnimObj.get());
    callbackListener = m_listener;
    m_eliminate->setBoardHost(this);
    // Schedulers handed in by the creator go to the timeline and the resolution too, so that their
    // steps and the board's run on the same clock. Without them, timers() falls back on the
    // inherited schedulers().
    if (m_timers) {
        m_timeline->setSchedulers(*m_timers);
        m_eliminate->setSchedulers(*m_timers);
    }
}

FruitChessBox::~FruitChessBox() {
    ExitChessBoxUnRegister();
    // m_touch is still null if initUI never ran or found no director, and the dispatcher can only
    // be reached while a director exists.
    if (m_touch && engine::Director::current()) engine::Director::current()->touchDispatcher().removeListener(m_touch.get());
}

Schedulers FruitChessBox::timers() const { return m_timers ? *m_timers : schedulers(); }

// The wrapper captures the token that is current when it is made. Once ExitChessBoxUnRegister
// swaps in a new one, the old token expires and the wrapped call does nothing, even if the board
// object itself still exists.
std::function<void()> FruitChessBox::guarded(std::function<void()> fn) {
    return [alive = std::weak_ptr<int>(m_alive), fn = std::move(fn)] {
        if (alive.lock()) fn();
    };
}

// A negative delay is raised to 0. With no scheduler, fn is dropped and not run at once, so
// whatever waits for it does not follow.
void FruitChessBox::scheduleOnce(float delay, std::function<void()> fn) {
    engine::Scheduler* scheduler = timers().scheduler();
    if (!scheduler) {
        engine::logWarning("board: no scheduler; a delayed call of the turn is dropped");
        return;
    }
    // Owned by the board: a stage left mid-turn cancels every pending step.
    scheduler->scheduleOnce(std::move(fn), std::max(0.f, delay), std::weak_ptr<const void>(m_alive));
}

// --- construction ------------------------------------------------------------------------------

bool FruitChessBox::initData(const BoardInitArgs& args, const StageSource& stages) {
    // shared_from_this needs a shared_ptr that already owns the board, and throws
    // std::bad_weak_ptr without one. This is why the binding cannot be done in the constructor.
    m_timeline->init(shared_from_this());
    m_settled = false;
    const bool ok = BoardModel::initData(args, stages);
    // Fills the link only if it is empty after the model's set-up; one that is already set stays.
    if (!callbackListener) callbackListener = m_listener;
    return ok;
}

void FruitChessBox::initData(const BoardInitArgs& args, const StageRecord& stage) {
    m_timeline->init(shared_from_this());
    m_settled = false;
    BoardModel::initData(args, stage);
    if (!callbackListener) callbackListener = m_listener;
}

void FruitChessBox::initUI() {
    layer = engine::Layer::create();
    layer->setAnchorPoint({0, 0});
    layer->setContentSize({cb_GridSize.width * Constants::MAXWIDNUM, cb_GridSize.height * Constants::MAXHEINUM});
    // Passed weakly: the board owns the animation layer, so a strong pointer back would be a cycle
    // that keeps both alive.
    if (chessBoxAnimObj) chessBoxAnimObj->setCallBackListener(std::weak_ptr<FruitChessBox>(weak_from_this()));

    // The layer has to exist by now, because addPieceToBoardLayer silently ignores sprites while
    // it is null.
    BoardModel::initUI();
    m_logic.init(*this);

    lockScreen(true);
    if (engine::Director* director = engine::Director::current()) {
        m_touch = std::make_shared<engine::TouchListener>();
        m_touch->swallow = true;
        // The board owns m_touch, so its callbacks must not own the board. A strong capture would
        // form a cycle, and the destructor that removes the listener would never run.
        std::weak_ptr<FruitChessBox> weak = weak_from_this();
        m_touch->onBegan = [weak](const engine::Touch& t) {
            auto board = weak.lock();
            if (!board) return false;
            const engine::Vec2 p = board->boardPoint(t.location);
            return board->onTouchBegan(p.x, p.y);
        };
        m_touch->onMoved = [weak](const engine::Touch& t) {
            auto board = weak.lock();
            if (!board) return;
            const engine::Vec2 p = board->boardPoint(t.location);
            board->onTouchMoved(p.x, p.y);
        };
        director->touchDispatcher().addListener(m_touch, layer, TouchPriority::kBoard);
    }

    startIdleTimers();
    lockScreen(false);
}

// Called from initUI and again from revivalGameStage. A handle other than 0 means that the timer
// is already running, so a second call adds no duplicate; code that stops a timer must therefore
// set its handle back to 0.
void FruitChessBox::startIdleTimers() {
    const Schedulers t = timers();
    if (!schedulerHandlePreTips)
        schedulerHandlePreTips = t.schedule(
            [alive = std::weak_ptr<int>(m_alive), this](float) {
                // The lambda holds a raw this, so the token is tested before any member is read.
                if (!alive.lock()) return;
                if (getChessModeStatus() == Constants::ChessNormalMode && cb_turnOnceRound) UpdateRandomPreTipsFruit();
            },
            kHintInterval);
    if (stealType && *stealType == Constants::RabbitStealMode && !schedulerHandleRabbitSteal)
        schedulerHandleRabbitSteal = t.schedule(
            [alive = std::weak_ptr<int>(m_alive), this](float) {
                if (!alive.lock()) return;
                // Not while the heroes hold the board: a shuffle then would break their bonus.
                if (rabbitIsFlee && cb_turnOnceRound && !getLockScreen() &&
                    getChessModeStatus() == Constants::ChessNormalMode)
                    rabbitStealStart();
            },
            kStealInterval);
}

// Without a layer the point is used as it came. Rounding up turns 79.2 into 80 and leaves 80
// alone, so the touch rules work on whole coordinates.
engine::Vec2 FruitChessBox::boardPoint(engine::Vec2 world) const {
    const engine::Vec2 local = layer ? layer->convertToNodeSpace(world) : world;
    return {std::ceil(local.x), std::ceil(local.y)};
}

// --- presenter ---------------------------------------------------------------------------------

std::shared_ptr<PieceSprite> FruitChessBox::createPieceSprite(const std::string& frame) {
    return std::make_shared<BoardPieceSprite>(frame);
}

void FruitChessBox::addPieceToBoardLayer(const std::shared_ptr<PieceSprite>& sprite, int cell) {
    engine::Node::Ptr node = BoardPieceSprite::nodeOf(sprite);
    if (!node || !layer) return;
    node->removeFromParent(false);
    // The cell number goes in as the node's tag, the link that swapSpriteTags and syncSpriteTags
    // keep up as pieces change cells.
    layer->addChild(node, 0, cell);
}

void FruitChessBox::AddIceLander(int cell, float x, float y, bool isUpdate) {
    if (chessBoxAnimObj) chessBoxAnimObj->AddIceLander(cell, x, y, isUpdate);
}

void FruitChessBox::AddPailSp(int cell, int pre, int curr, float x, float y) {
    if (chessBoxAnimObj) chessBoxAnimObj->AddPailSp(cell, pre, curr, x, y);
}

void FruitChessBox::addAnimation(int cell, int newCount) { m_eliminate->addAnimation(cell, newCount); }

engine::Node::Ptr FruitChessBox::spriteNodeOfCell(int cell) const {
    // Cells count from 1 to kCells. An index outside that range or a cell without an item gives
    // null, so callers can loop over cells and test only the result.
    if (cell < 1 || cell > CellArray::kCells || !cb_cgArray[cell].item) return nullptr;
    return BoardPieceSprite::nodeOf(cb_cgArray[cell].item->cg_Sprite);
}

void FruitChessBox::swapSpriteTags(int a, int b) {
    engine::Node::Ptr na = spriteNodeOfCell(a), nb = spriteNodeOfCell(b);
    // The records have already changed cells: a's sprite used to be b's and the reverse.
    if (na) na->setTag(kSpareTag);
    // Example with a = 10 and b = 11: the sprite now in cell 10 still carries tag 11. Parking it
    // on the spare tag first means that the two never share a tag while nb takes 11 and na then
    // takes 10.
    if (nb) nb->setTag(b);
    if (na) na->setTag(a);
}

void FruitChessBox::syncSpriteTags() {
    for (int c = 1; c <= CellArray::kCells; ++c)
        if (engine::Node::Ptr n = spriteNodeOfCell(c)) n->setTag(c);
}

// --- hooks -------------------------------------------------------------------------------------

bool FruitChessBox::isTutorialPending(int id) const {
    if (!m_teach) return false;
    return TeachInfo().count(id) != 0 && !m_teach->isFinished(id);
}

// Null stands for several cases: no tutorial record, nothing pending for this stage, or an overlay
// that could not be had. The latch for the last case is mutable so that this const lookup can set
// it.
std::shared_ptr<TeachOverlay> FruitChessBox::tutorial() const {
    if (!m_teach || m_tutorialUnavailable || !isTutorialPending(stageId)) return nullptr;
    std::shared_ptr<TeachOverlay> overlay = m_teach->getNewPlayerByStageId(stageId);
    // A tutorial that cannot be shown is asked for once, not at every touch (each ask logs).
    if (!overlay) m_tutorialUnavailable = true;
    return overlay;
}

// True also covers having nothing to check. Since a false answer means the tutorial was just
// ended, callers should fetch tutorial() after this call and not before it.
bool FruitChessBox::checkTutorialStep() {
    const std::shared_ptr<TeachOverlay> teach = tutorial();
    if (!teach || !m_teach) return true;
    const auto cells = teach->getSDIndex();
    // Steps of a button, or of no area, wait for nothing on the board.
    if (!cells) return true;
    const bool isMove = teach->isMove();
    if (taughtStepPlayable(*cells, isMove)) return true;
    engine::logWarning("board: the taught ", isMove ? "swap" : "tap", " of cells ", (*cells)[0], " and ", (*cells)[1],
                       " can no longer be made on this board; the tutorial of stage ", stageId, " ends here");
    m_teach->endTeach();
    return false;
}

int FruitChessBox::getBonusCount() { return m_listener ? m_listener->getBonusCount() : 0; }

void FruitChessBox::addFruitNum(const std::map<int, int>& fruitsByKind) {
    if (!(App::current() != nullptr)) return;
    if (auto tasks = GV_Instance().taskDataPlayer) tasks->addFruitNum(fruitsByKind);
}

void FruitChessBox::initTimeLine() { m_timeline->initTimeLine(); }

void FruitChessBox::unlockIfLocked() {
    if (getLockScreen()) lockScreen(false);
}

// --- stage end ---------------------------------------------------------------------------------

void FruitChessBox::AddFontEffectAnimation(int count) {
    const Constants::FontEffectTier& tier = Constants::fontEffectForCount(count);
    // The none tier marks a count that earns no praise. Otherwise the text goes to 320, 320, the
    // middle of the 640-unit board.
    if (tier.type == Constants::noneFontEffect.type) return;
    if (chessBoxAnimObj) chessBoxAnimObj->SetFontEffect(std::string(tier.type), 320, 320);
}

bool FruitChessBox::checkFinishStage() {
    const bool tutorialRunning = m_teach && m_teach->IsTeachModelFinish();
    auto tutorialOff = [this] {
        if (m_teach) m_teach->TeachModelComplete();
    };
    // stageEndTest makes the decision and the cases only carry it out. Settle alone answers true
    // and stops the turn end; SettleAndPlayOn opens the settlement as well, but lets the caller go
    // on.
    switch (stageEndTest(tutorialRunning)) {
        case StageEnd::PlayOn:
            return false;
        case StageEnd::Settle:
            tutorialOff();
            loadSettlementGotLayer();
            unlockIfLocked();
            return true;
        case StageEnd::SettleAndPlayOn:
            loadSettlementGotLayer();
            tutorialOff();
            return false;
        case StageEnd::HeroModePlaysOn:
            tutorialOff();
            return false;
        case StageEnd::HeroModeStarts: {
            std::weak_ptr<FruitChessBox> weak = weak_from_this();
            auto func = [weak, alive = std::weak_ptr<int>(m_alive)] {
                // Nothing once the stage was left while the banner showed.
                if (auto board = weak.lock(); board && alive.lock()) board->TurnOnceFinish();
            };
            // The listener receives func to call when its banner is done. With no listener, func
            // goes through the scheduler, so TurnOnceFinish starts from there and not from inside
            // this call.
            if (m_listener)
                m_listener->heroModeStart(func);
            else
                scheduleOnce(0, func);  // no banner to wait for
            tutorialOff();
            return false;
        }
    }
    return false;
}

void FruitChessBox::loadSettlementGotLayer() {
    // One settlement per end: a boss win or a late flight never opens a second screen.
    if (m_settled) return;
    m_settled = true;
    // A tutorial cut short by the end leaves no overlay over the result screens (it stays due).
    if (m_teach) m_teach->abandonTutorial();
    // The board's own timers stop; the screens run on their own.
    if (schedulerHandlePreTips) timers().unschedule(schedulerHandlePreTips);
    // Zeroed as well as stopped, because startIdleTimers creates a timer only for a zero handle
    // and a continue needs both back.
    schedulerHandlePreTips = 0;
    if (schedulerHandleRabbitSteal) timers().unschedule(schedulerHandleRabbitSteal);
    schedulerHandleRabbitSteal = 0;

    if (checkFinishMission()) {
        // Cleared first, so that without a running App storedWin() is empty and does not show an
        // earlier result.
        m_win.reset();
        if ((App::current() != nullptr)) {
            // The result is decided here and stored before the banner plays: a game closed during
            // the banner or the win screen keeps it.
            Registry& registry = GV_Instance();
            // True when the stage won is the player's current one, false for a replay. It is
            // worked out before settleStageWin receives the same record, as storing the win there
            // could move the current stage on.
            const bool frontier = registry.stageDataPlayer && stageId == registry.stageDataPlayer->getCurentStageId();
            if (frontier && m_listener) m_listener->setNeedMoveHeadFlag();
            std::vector<ItemTarget> collected;
            for (const auto& [type, row] : cb_HadGetItemTargets) collected.push_back(row);
            m_win = settleStageWin(registry.stageDataPlayer.get(), registry.playerData.get(), stageInfoData, collected,
                                   cb_remainNumberOfTurns, StageWinEffects{frontier, stageId >= Constants::kFirstHeartStage});
            if (registry.taskDataPlayer) registry.taskDataPlayer->addStageNum(1);
        }
        GameFinishTips();
    } else {
        GameLose();
    }
    // Reached after a win and a loss alike. Stage 20 still uses AD_RATE_BEFORE; stage 21 is the
    // first with AD_RATE_AFTER.
    if ((App::current() != nullptr) && app().bridge())
        app().bridge()->requestPushApplication(PUSH_ADVERTISEMENT, stageId <= 20 ? AD_RATE_BEFORE : AD_RATE_AFTER);
}

void FruitChessBox::GameFinishTips() {
    if (m_listener) m_listener->GameFinishTips(*this);
}

void FruitChessBox::GameWin() {
    if (m_listener) m_listener->GameWin(*this);
}

void FruitChessBox::GameLose() {
    if (m_listener) m_listener->GameLose(*this);
}

void FruitChessBox::revivalGameStage() {
    // With the flag left set, the next end would return from loadSettlementGotLayer at once and
    // bring no result.
    m_settled = false;
    SetEveryRoundFinish(true);
    ++cb_revivalCount;
    // Assigned, not added: the stage resumes with exactly 5 turns whatever the counter held.
    cb_remainNumberOfTurns = 5;
    if (callbackListener) {
        callbackListener->updateNumOfTurns(cb_remainNumberOfTurns);
        // The turn that lost settled before the props came back.
        callbackListener->SetPropsController(true);
    }
    // The idle timers come back with the stage.
    startIdleTimers();
    CheckChessStatus();
}

// May run more than once, as the destructor calls it again after an explicit exit; zero handles
// are then skipped. The replacement token is live, so work scheduled afterwards runs normally.
void FruitChessBox::ExitChessBoxUnRegister() {
    const Schedulers t = timers();
    if (schedulerHandlePreTips) t.unschedule(schedulerHandlePreTips);
    schedulerHandlePreTips = 0;
    if (schedulerHandleRabbitSteal) t.unschedule(schedulerHandleRabbitSteal);
    schedulerHandleRabbitSteal = 0;
    // Pending steps of a turn (the board's, the blasts' and the heroes') die with their old owners.
    m_alive = std::make_shared<int>(0);
    if (m_eliminate) m_eliminate->cancelPending();
}

// --- pig thief ---------------------------------------------------------------------------------

void FruitChessBox::rabbitStealStart(int cell) {
    const std::optional<int> taken = stealCell(cell);
    if (!taken) return;
    const GoodsPosition at = cb_cgArray[*taken].item->getPosition();
    if (chessBoxAnimObj) chessBoxAnimObj->AddPigAnimInChess(at.x, at.y);
}

void FruitChessBox::rabbitStealStart() {
    // A hint wiggle hides pieces: it is cleared before the pig takes one.
    CleanPreTipsFruit();
    // Unlike the overload with a cell, the choice of piece is left to the model, and an empty
    // answer means that nothing was taken and no pig appears.
    const std::optional<int> taken = stealWhileIdle();
    if (!taken) return;
    const GoodsPosition at = cb_cgArray[*taken].item->getPosition();
    if (chessBoxAnimObj) chessBoxAnimObj->AddPigAnimInChess(at.x, at.y);
}

void FruitChessBox::pigFleeFinished(int cell) {
    if (cell < 1 || cell > CellArray::kCells) return;
    pigFleeRefill(cell);
}
