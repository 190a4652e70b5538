/*
 * Builds the screen of one puzzle stage around its board and keeps the display in step with play.
 * initUI works in a fixed order, because the board is handed the move count, the bomb flag and the
 * target positions that earlier steps work out. Later calls report collected pieces; the counts in
 * tab_missionItem become one percentage, which drives either the mission bar and stars or the
 * boar's health. Banners and result screens are stacked over the board, and several of them have a
 * fallback, so a win or a turn is not lost when a layer fails to appear.
 */
#include "TestStage.h"

#include <algorithm>
#include <cmath>

#include "App.h"
#include "ATC.h"
#include "Constants.h"
#include "FarmBossGiveUpLayer.h"
#include "FarmGameFinishTipsLayer.h"
#include "FarmGameGiveUpLayer.h"
#include "FarmLandNodes.h"
#include "FarmWildBoarNode.h"
#include "FruitChessBox.h"
#include "FruitGameGotLayer.h"
#include "HeroShowLayer.h"
#include "ItemsManager.h"
#include "MissionStartShowLayer.h"
#include "PauseLayer.h"
#include "ScreenFlow.h"
#include "SettlementBoard.h"
#include "SettlementWorld.h"
#include "SoundUtils.h"
#include "StageBoard.h"
#include "StageDataPlayer.h"
#include "TargetFruitNode.h"
#include "TeachDataPlayer.h"
#include "WildBoarHitEffect.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"
#include "engine/Scheduler.h"

namespace {

App* runningApp() { return App::current(); }

// The board's own tally as the result screens read it: live, and empty once the board is gone.
WeakLink<std::map<int, ItemTarget>> tallyOf(FruitChessBox& board) {
    // This pointer shares the board's ownership but points at its tally, so the weak link made
    // from it expires together with the board, with no separate lifetime for the map.
    return std::shared_ptr<std::map<int, ItemTarget>>(board.shared_from_this(), &board.cb_HadGetItemTargets);
}

TeachDataPlayer* teachRecord() {
    App* a = runningApp();
    return a ? a->teachDataPlayer().get() : nullptr;
}

ItemsManager* propsInventory() {
    App* a = runningApp();
    return a ? a->registry().itemsManager.get() : nullptr;
}

StageDataPlayer* stageProgress() {
    App* a = runningApp();
    return a ? a->registry().stageDataPlayer.get() : nullptr;
}

// Where a node stands in world space (the point its position names).
engine::Vec2 worldPositionOf(const engine::Node& node) {
    // A position is given in the parent's space, so the parent has to do the conversion. A node
    // without a parent has its position taken as it stands.
    const engine::Node* parent = node.getParent();
    return parent ? parent->convertToWorldSpace(node.getPosition()) : node.getPosition();
}

// A digit label put in place of a layout label, in the same parent at the same depth.
engine::DigitLabel::Ptr digitLabelAt(const engine::Node::Ptr& place, const std::string& text, const std::string& strip,
                                     int w, int h, engine::Vec2 anchor, float scale) {
    // The strip starts at '0' and goes on in ASCII order, so ':' is the frame after '9' and ';'
    // the one after that. That is how "3:10" and the unit sign ";" can be drawn from a digit
    // strip.
    auto label = engine::DigitLabel::create(text, strip, w, h, '0');
    label->setAnchorPoint(anchor);
    label->setScale(scale);
    // Without a place the label is still made, only with no parent. Callers can therefore set its
    // text or visibility without a null check, as setUpTargets does.
    if (place) {
        label->setPosition(place->getPosition());
        if (engine::Node* parent = place->getParent()) parent->addChild(label, place->getLocalZOrder());
    }
    return label;
}

// Takes one charge of a start prop when one is held.
bool takeStartCharge(int type) {
    ItemsManager* items = propsInventory();
    if (!items) return false;
    const auto item = items->getItemByType(type);
    if (!item || item->getCount().count == 0) return false;
    // The answer comes from the subtraction itself and not from the count read before it, so a
    // charge that could not be taken gives no bonus.
    return item->subCount(1).has_value();
}

}  // namespace

TestStage::TestStage(int stage, int bonus)
    : stageId(stage), bonusCount(bonus), gameMode(Constants::FarmClassicMode) {}

TestStage::~TestStage() = default;

const LayoutOwnerInfo& TestStage::layoutOwnerInfo() const {
    // The strings are the names used by the layout and must match it letter for letter. The table
    // holds pointers to members and no values, so one static copy serves every stage object.
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<TestStage>({
        {"baseLayer", &TestStage::baseLayer},
        {"baseanimLayer", &TestStage::baseanimLayer},
        {"topLayer", &TestStage::topLayer},
        {"ly_property", &TestStage::ly_property},
        {"ly_backgroundbottom", &TestStage::ly_backgroundbottom},
        {"sp_itemTarget1", &TestStage::sp_itemTarget1},
        {"sp_itemTarget2", &TestStage::sp_itemTarget2},
        {"sp_itemTarget3", &TestStage::sp_itemTarget3},
        {"sp_itemTarget4", &TestStage::sp_itemTarget4},
        {"lb_itemTarget1", &TestStage::lb_itemTarget1},
        {"lb_itemTarget2", &TestStage::lb_itemTarget2},
        {"lb_itemTarget3", &TestStage::lb_itemTarget3},
        {"lb_itemTarget4", &TestStage::lb_itemTarget4},
        {"lb_numOfTurns", &TestStage::lb_numOfTurns},
        {"lb_bossBlood", &TestStage::lb_bossBlood},
        {"lb_bossBloodUnit", &TestStage::lb_bossBloodUnit},
        {"cg_mission", &TestStage::cg_mission},
        {"cg_bossblood", &TestStage::cg_bossblood},
        {"sp_boss", &TestStage::sp_boss},
        {"sp_bgStar1", &TestStage::sp_bgStar1},
        {"sp_bgStar2", &TestStage::sp_bgStar2},
        {"sp_bgStar3", &TestStage::sp_bgStar3},
        {"sp_Star1", &TestStage::sp_Star1},
        {"sp_Star2", &TestStage::sp_Star2},
        {"sp_Star3", &TestStage::sp_Star3},
        {"btn_eradicate", &TestStage::btn_eradicate},
        {"btn_carts", &TestStage::btn_carts},
        {"btn_fruitbuff", &TestStage::btn_fruitbuff},
        {"btn_magicwand", &TestStage::btn_magicwand},
        {"btn_other", &TestStage::btn_other},
        {"sp_eradicate", &TestStage::sp_eradicate},
        {"sp_clearow", &TestStage::sp_clearow},
        {"sp_fruitAddition", &TestStage::sp_fruitAddition},
        {"sp_clearMagic", &TestStage::sp_clearMagic},
        {"sp_propsOther", &TestStage::sp_propsOther},
        {"sp_eradicateCool", &TestStage::sp_eradicateCool},
        {"sp_clearowCool", &TestStage::sp_clearowCool},
        {"sp_fruitAdditionCool", &TestStage::sp_fruitAdditionCool},
        {"sp_clearMagicCool", &TestStage::sp_clearMagicCool},
        {"sp_propsOtherCool", &TestStage::sp_propsOtherCool},
        {"lb_eradicate", &TestStage::lb_eradicate},
        {"lb_clearow", &TestStage::lb_clearow},
        {"lb_fruitAddition", &TestStage::lb_fruitAddition},
        {"lb_clearMagic", &TestStage::lb_clearMagic},
        {"lb_propsOther", &TestStage::lb_propsOther},
        {"btn_pause", &TestStage::btn_pause},
        {"onClickEradicate", &TestStage::onClickEradicate},
        {"onClickClearRow", &TestStage::onClickClearRow},
        {"onClickFruitAddition", &TestStage::onClickFruitAddition},
        {"onClickMagic", &TestStage::onClickMagic},
        {"onClickOther", &TestStage::onClickOther},
        {"onStopClick", &TestStage::onStopClick},
        {"StagePropControllerLeave", &TestStage::StagePropControllerLeave},
    });
    return info;
}

// --- set-up ------------------------------------------------------------------------------------------

void TestStage::initUI() {
    // A tutorial left by quitting its stage must not decide how this stage ends: the record drops
    // what an earlier play left and clears its mode before anything of this stage asks for it.
    if (TeachDataPlayer* teach = teachRecord()) teach->beginStagePlay();

    // 1. The window size.
    if (auto* director = engine::Director::current()) m_winSize = director->getWinSize();

    // 2. The match resolution of this stage belongs to its board (made in step 12); the previous
    // stage's must not be reached in between.
    if (App* a = runningApp()) a->setFriuteEliminate({});

    // 3. Start values.
    CurrentFocusIndex = -1;
    // -1 stands for no prop in the fifth slot until JudgeLastPropsType has looked at the stage
    // definition.
    LastPropsType = -1;
    gameMode = std::string(Constants::FarmClassicMode);
    cb_currentBossStatus = "boss_1";
    targetfruittotal = 0;
    // Full health. The first hit takes this as its starting point, both for the bar's movement and
    // for the damage it returns.
    cb_preWildBoarBlood = 100;
    cb_CurrMissionFinish = 0;
    tcount = 0;
    tleavetime = 0;
    usePropType.reset();
    tab_missionItem.clear();
    tab_itemPosList.clear();
    // Slot n is read at index n - 1, so the order here decides where the first to fourth targets
    // appear. An entry may be null when the layout lacks the sprite; setUpTargets checks for that.
    tab_itemTargetList = {sp_itemTarget1, sp_itemTarget2, sp_itemTarget3, sp_itemTarget4};
    tab_targetShakeNodes.clear();
    wildBoar = {};
    wildBoarHitStatus = {};
    tab_bgStarList.clear();
    tab_StarList.clear();
    particleBatchNode.reset();

    // 4. The target count labels.
    setUpTargetLabels();

    // 5. The stage definition.
    if (StageDataPlayer* progress = stageProgress()) stageInfoData = progress->stageInfoForId(stageId);
    // The set-up steps below dereference stageInfoData without asking again, so none of them may
    // run without a definition.
    if (!stageInfoData) {
        engine::logError("TestStage: stage ", stageId, " has no definition; the stage shows no board");
        return;
    }

    // 6. Targets; 7 and 8. the start props; 9 to 11. the counters, the bars, the boar.
    setUpTargets();
    takeStartProps();
    setUpBossOrMission();

    // 12 to 17. The board with its animation layer, checker and resolution, then the ground.
    buildBoard();

    // 18. The fifth prop slot; 19. the first possible-move check (a dead board shuffles).
    JudgeLastPropsType();
    // Has to wait for buildBoard, which sets fruitChessBox; the pointer stays null if the board
    // could not be built.
    if (fruitChessBox) fruitChessBox->CheckChessBoxDied();

    // 20. The prop buttons; 21. the intro banner.
    initPropsButtons();
    // Comes after the board on purpose: when the banner cannot be shown, a due tutorial starts
    // inside this call, and startTeach then asks fruitChessBox to check the taught step.
    initMissionStartShowLayer();
}

void TestStage::setUpTargetLabels() {
    // Four labels are made whatever the number of targets, so any slot index from 0 to 3 is valid
    // later. A slot without a target keeps its empty text.
    tab_itemTargetLabelList.clear();
    for (const auto& place : {lb_itemTarget1, lb_itemTarget2, lb_itemTarget3, lb_itemTarget4}) {
        if (!place) engine::logWarning("TestStage: MainScene has no target count label; its count floats at 0,0");
        tab_itemTargetLabelList.push_back(
            digitLabelAt(place, "", "shuzi_18.png", 18, 32, {0.5f, 0.5f}, 0.6f));
    }
}

void TestStage::setUpTargets() {
    int slot = 0;
    for (const ItemTarget& row : stageInfoData->level.itemTargets) {
        // A row with amount 0 uses up no slot, so later rows move up: amounts 10, 0 and 5 fill
        // slots 1 and 2.
        if (row.amount == 0) continue;
        // Four slots, one per kind: a definition beyond that keeps its first four kinds.
        if (tab_missionItem.count(row.type)) {
            engine::logWarning("TestStage: stage ", stageId, " names target ", row.type, " twice; the repeat is ignored");
            continue;
        }
        if (slot == kTargetSlots) {
            engine::logWarning("TestStage: stage ", stageId, " has more than four targets; target ", row.type,
                               " is not shown");
            continue;
        }
        ++slot;
        const engine::Sprite::Ptr& place = tab_itemTargetList[static_cast<size_t>(slot - 1)];
        // A missing place still gets an entry, at 0,0, so each counted kind has a position in the
        // list given to the board.
        tab_itemPosList.push_back({row.type, place ? worldPositionOf(*place) : engine::Vec2{}});

        auto icon = std::make_shared<TargetFruitNode>();
        icon->initData({row.type});
        if (engine::Node::Ptr iconLayer = icon->createLayer(); iconLayer && place && place->getParent()) {
            iconLayer->setPosition(place->getPosition());
            place->getParent()->addChild(iconLayer, place->getLocalZOrder() + 1);
        }
        // The key is the slot number, the same one stored in MissionItem below; through it
        // UpdateItemTargetCount gets from a collected kind to its icon. The icon object is kept
        // here even if its layer could not be placed.
        tab_targetShakeNodes[slot] = icon;

        tab_itemTargetLabelList[static_cast<size_t>(slot - 1)]->setString("0:" + std::to_string(row.amount));
        tab_missionItem[row.type] = MissionItem{0, slot, row.amount};
        // Only rows that received a slot reach this line. A repeated or fifth kind adds nothing to
        // the total, so it cannot hold the percentage down.
        targetfruittotal += row.amount;
    }
}

void TestStage::takeStartProps() {
    IsUsedBomb = takeStartCharge(Constants::PropsNameBomb);
    numberOfTurns = stageInfoData->level.numberOfTurns;
    // The bonus is added before the counter label is made and before buildBoard reads the number,
    // so both start from the same value: 20 moves become 25.
    if (takeStartCharge(Constants::PropsNameFiveSteps)) numberOfTurns += 5;

    // The moves counter and the unit sign take the places of their layout labels.
    if (lb_numOfTurns) lb_numOfTurns->setVisible(false);
    numOfTurnsLabel = digitLabelAt(lb_numOfTurns, std::to_string(numberOfTurns), "shuzi_32.png", 32, 56,
                                   {0.5f, 0.5f}, 1.f);
    if (lb_bossBloodUnit) lb_bossBloodUnit->setVisible(false);
    bossBloodUnitLabel = digitLabelAt(lb_bossBloodUnit, ";", "shuzi_18.png", 18, 32, {1.f, 0.5f}, 1.f);
}

void TestStage::setUpBossOrMission() {
    if (lb_bossBlood) lb_bossBlood->setVisible(false);
    if (stageInfoData->level.gameMode == Constants::FarmBossMode) {
        // isBoss, and through it the music, reads this member. initUI resets it to the classic
        // mode, which therefore also holds when the stage has no definition.
        gameMode = std::string(Constants::FarmBossMode);
        // Only the labels are hidden. The counts prepared by setUpTargets stay in use, because the
        // boar's health is worked out from them.
        for (const auto& label : tab_itemTargetLabelList)
            label->setVisible(false);

        wildBoar.pigObj = std::make_shared<FarmWildBoarNode>();
        wildBoar.pigNode = wildBoar.pigObj->createLayer();
        wildBoarHitStatus.hitObj = std::make_shared<WildBoarHitEffect>();
        wildBoarHitStatus.hitNode = wildBoarHitStatus.hitObj->createLayer();
        if (wildBoarHitStatus.hitNode && wildBoar.pigObj->ly_boss) {
            const float boarWidth =
                wildBoar.pigObj->node_boss ? wildBoar.pigObj->node_boss->getContentSize().width : 0.f;
            // Moves the hit layer half a boar's width to the left of ly_boss's origin: a width of
            // 200 gives x = -100. Without node_boss the width counts as 0 and the layer stays at
            // the origin.
            wildBoarHitStatus.hitNode->setPosition(-boarWidth / 2.f, 0.f);
            wildBoar.pigObj->ly_boss->addChild(wildBoarHitStatus.hitNode);
        }
        if (wildBoar.pigNode && sp_boss && sp_boss->getParent()) {
            wildBoar.pigNode->setPosition(sp_boss->getPosition());
            // The tag is needed later: updateBossWildBoarStatus looks for a child carrying it and
            // leaves the look alone when it finds none.
            sp_boss->getParent()->addChild(wildBoar.pigNode, 0, kBoarTag);
        } else {
            engine::logWarning("TestStage: the boar has no place (sp_boss) or no layout; the boss stage shows none");
        }
        // The boar joins the list of targets under its own kind. This must happen before
        // buildBoard passes the list on.
        tab_itemPosList.push_back({Constants::WildBoar, sp_boss ? worldPositionOf(*sp_boss) : engine::Vec2{}});

        // Anchored at the right edge, so the last digit stays in place while the number shrinks
        // from 100 to a single digit.
        bossBloodLabel = digitLabelAt(lb_bossBlood, "100", "shuzi_18.png", 18, 32, {1.f, 0.5f}, 1.f);
        bossBloodBar = createMissionBossBar(cg_bossblood);
        if (bossBloodBar) {
            bossBloodBar->setPercentage(100.f);
            // A bar exists only when its sprite did, so cg_bossblood can be used here without a
            // check of its own.
            if (engine::Node* parent = cg_bossblood->getParent()) parent->addChild(bossBloodBar, cg_bossblood->getLocalZOrder());
        }
        // A boss stage leaves with no mission bar and with both star lists empty, which makes the
        // star loop in updateMissionValue do nothing.
        return;
    }

    // One label member serves both modes: here it counts the mission percentage up from 0, in a
    // boss stage it counts health down from 100.
    bossBloodLabel = digitLabelAt(lb_bossBlood, "0", "shuzi_18.png", 18, 32, {1.f, 0.5f}, 1.f);
    missionBar = createMissionBossBar(cg_mission);
    if (missionBar) {
        missionBar->setPercentage(0.f);
        if (engine::Node* parent = cg_mission->getParent()) parent->addChild(missionBar, cg_mission->getLocalZOrder());
    }
    // The outlines are switched on at once; the filled stars are only listed here, lowest first,
    // and updateMissionValue turns them on as they are earned.
    tab_bgStarList = {sp_bgStar1, sp_bgStar2, sp_bgStar3};
    tab_StarList = {sp_Star1, sp_Star2, sp_Star3};
    for (const auto& outline : tab_bgStarList)
        if (outline) outline->setVisible(true);
}

engine::ProgressTimer::Ptr TestStage::createMissionBossBar(const engine::Sprite::Ptr& sprite) const {
    if (!sprite) {
        engine::logWarning("TestStage: MainScene lacks a bar picture; that bar is not shown");
        return nullptr;
    }
    // A picture of its own: the layout's sprite only marks the place and the image.
    engine::Sprite::Ptr picture = sprite->getSpriteFrame() ? engine::Sprite::createWithSpriteFrame(sprite->getSpriteFrame())
                                                           : engine::Sprite::create();
    auto bar = engine::ProgressTimer::create(picture);
    bar->setType(engine::ProgressType::Bar);
    // With the midpoint at x = 0 and a change rate of 1 in x and 0 in y, the bar grows from its
    // left edge at full height: 50 percent shows the left half.
    bar->setMidpoint({0.f, 0.f});
    bar->setBarChangeRate({1.f, 0.f});
    bar->setPosition(sprite->getPosition());
    bar->setAnchorPoint(sprite->getAnchorPoint());
    bar->setScale(sprite->getScaleX(), sprite->getScaleY());
    return bar;
}

void TestStage::buildBoard() {
    App* a = runningApp();
    BoardRandom* random = a ? a->boardRandom().get() : nullptr;
    if (!random) {
        engine::logError("TestStage: the board of stage ", stageId, " could not be built (no random source)");
        // fruitChessBox stays null after this return. initUI, JudgeLastPropsType and startTeach
        // each test it before use, so the stage can stand without a board.
        m_stageBoard.reset();
        return;
    }
    // Works only while a shared pointer owns the stage, so this method must not be called from the
    // constructor.
    const auto self = std::static_pointer_cast<TestStage>(shared_from_this());
    StageBoardConfig config(*random);
    config.stage = *stageInfoData;
    config.topLayer = topLayer;
    config.moves = numberOfTurns;
    config.usedBomb = IsUsedBomb;
    // The stage owns the board, so the board gets only weak references back. Strong ones would
    // form a cycle and neither would be freed.
    config.listener = std::weak_ptr<FruitChessBoxListener>(self);
    config.counter = std::weak_ptr<ChessBoxStage>(self);
    config.targets = tab_itemPosList;
    if (a) config.teach = a->teachDataPlayer();
    // An exception thrown while the board is being built ends here and leaves the stage in the
    // same state as a missing random source: no board, but a screen that still stands.
    try {
        m_stageBoard = std::make_unique<StageBoard>(config);
    } catch (const std::exception& e) {
        engine::logError("TestStage: the board of stage ", stageId, " could not be built (", e.what(), ")");
        m_stageBoard.reset();
        return;
    }
    fruitChessBox = m_stageBoard->fruitChessBox();
    chessBoxAnimObj = m_stageBoard->chessBoxAnimObj();
    // Made from the board, its animation object and this stage, so it has to wait until both
    // pointers above are set.
    m_propActions = std::make_unique<StagePropActions>(*fruitChessBox, *chessBoxAnimObj, *this);
    // Ends the gap opened early in initUI, where the previous stage's resolution was unlinked:
    // from here on the app reaches the one of this board.
    if (a) a->setFriuteEliminate(m_stageBoard->friuteEliminate());

    // 15. The ground under the pieces and the outline data, before the board layer goes in.
    map = std::shared_ptr<const CellArray>(fruitChessBox, &fruitChessBox->cb_cgArray);
    // Reads the cells through map, so the link just above must be set first; without it layGround
    // clears its data and returns.
    layGround();

    // 16 and 17. The board layer and the animation layer over it; then the target positions.
    if (!baseLayer || !baseanimLayer)
        engine::logError("TestStage: MainScene lacks baseLayer or baseanimLayer; the board is not shown");
    m_stageBoard->place(baseLayer, baseanimLayer);
}

void TestStage::layGround() {
    emptyMap = {};
    m_groundTiles.clear();
    const auto cells = map.lock();
    if (!cells) return;
    for (int cell = 1; cell <= CellArray::kCells; ++cell) {
        const auto [column, row] = getXYByIndex(cell);
        const BoardCell& c = (*cells)[cell];
        if (c.isBlock()) {
            auto block = engine::Sprite::create("shitou.png");
            // A block is placed by the middle of its cell, a ground tile further down by the
            // cell's corner. For column 3 that is 2.5 and 2 cell widths from the left.
            block->setPosition((column - 1) * kCellSize + kCellSize / 2, (row - 1) * kCellSize + kCellSize / 2);
            // The cell number doubles as the depth. Numbers grow towards the bottom of the board,
            // so a lower block is drawn over the one above it, and the tiles at depth 0 lie under
            // all of them.
            if (baseLayer) baseLayer->addChild(block, cell);
            emptyMap.empty[cell] = cell;
            // A block gets no ground tile and no entry in emptyMap.friut, even when it lies at the
            // board's edge.
            continue;
        }
        std::shared_ptr<FarmLayoutNode> tile;
        if (c.ground() == Constants::TERRAIN_DIRT) tile = std::make_shared<FarmDirtyLand>();
        if (c.ground() == Constants::TERRAIN_LAWN) tile = std::make_shared<FarmLawnLand>();
        if (tile) {
            if (engine::Node::Ptr tileLayer = tile->createLayer()) {
                tileLayer->setPosition((column - 1) * kCellSize, (row - 1) * kCellSize);
                if (baseLayer) baseLayer->addChild(tileLayer, 0);
            }
            // baseLayer receives only the tile's layer; this list holds the tile object itself,
            // also when no layer could be made.
            m_groundTiles.push_back(tile);
        }
        // Inner cells return onEdge false and get no entry, so emptyMap.friut holds just the open
        // cells along the rim.
        if (const auto [onEdge, directions] = getBorder(cell); onEdge) emptyMap.friut[cell] = directions;
    }
}

void TestStage::JudgeLastPropsType() {
    LastPropsType = -1;
    if (!stageInfoData) return;
    bool dirty = fruitChessBox && fruitChessBox->cb_isCleanFruitProps;
    bool eggs = false;
    for (const SpawnableItem& item : stageInfoData->level.spawnableItems) {
        // The range test relies on the dirty kinds being numbered in one unbroken run from
        // dirty_apple to dirty_water; a new dirty kind has to be numbered inside it.
        if (item.type >= Constants::dirty_apple && item.type <= Constants::dirty_water) dirty = true;
        if (item.type == Constants::chickenEgg || item.type == Constants::dinosaurGrassEgg) eggs = true;
    }
    // There is one slot for two possible props, and cleaning goes first: a stage with both dirty
    // fruit and eggs offers PropsNameCleanFruit.
    if (dirty)
        LastPropsType = Constants::PropsNameCleanFruit;
    else if (eggs)
        LastPropsType = Constants::PropsNameEvoluation;
}

void TestStage::initMissionStartShowLayer() {
    // Asking puts the record into tutorial mode when this stage teaches.
    std::shared_ptr<TeachOverlay> overlay;
    if (TeachDataPlayer* teach = teachRecord()) overlay = teach->getNewPlayerByStageId(stageId);
    std::function<void()> func;
    if (overlay) {
        // The stage is captured weakly because it keeps the banner, which in turn is given this
        // function; a strong capture could keep the stage alive through its own member. The
        // overlay is captured strongly so that it lasts until the banner is done.
        func = [weak = std::weak_ptr<TestStage>(std::static_pointer_cast<TestStage>(shared_from_this())), overlay] {
            if (const auto stage = weak.lock()) stage->startTeach(overlay);
        };
    }
    auto banner = std::make_shared<MissionStartShowLayer>(MissionStartShowLayer::Args{stageId, func});
    engine::Node::Ptr bannerLayer = banner->createLayer();
    if (!bannerLayer || !layer) {
        // The stage plays without its banner, and a due tutorial still starts.
        engine::logError("TestStage: the intro banner of stage ", stageId, " could not be shown");
        if (func) func();
        return;
    }
    // Held until the stage goes: the scene's layer is not shown yet, so nothing else holds it.
    m_introBanner = banner;
    layer->addChild(bannerLayer);
}

void TestStage::startTeach(const std::shared_ptr<TeachOverlay>& overlay) {
    // The cast goes sideways from the overlay interface to the screen class, which works for an
    // object derived from both, as TeachBase is. For any other overlay screen is null and no layer
    // is made.
    const auto screen = std::dynamic_pointer_cast<ScreenLayer>(overlay);
    // Shown once: a second call (a banner ending twice) changes nothing.
    if (screen && screen->layer && screen->layer->getParent()) return;
    engine::Node::Ptr overlayLayer = screen ? screen->createLayer() : nullptr;
    if (!ScreenFlow::addDialog(layer.get(), overlayLayer, kTeachDepth)) {
        // The board must not wait for taught cells that nobody shows.
        engine::logWarning("TestStage: the tutorial of stage ", stageId, " cannot be shown; the stage plays without it");
        if (TeachDataPlayer* teach = teachRecord()) teach->abandonTutorial();
        return;
    }
    // The start's shuffle may already have broken the first taught line.
    if (fruitChessBox) fruitChessBox->checkTutorialStep();
}

engine::DigitLabel::Ptr TestStage::addLabelAtlas(const engine::Node::Ptr& label) {
    if (!label) return nullptr;
    const std::string text = engine::labelText(label.get()).value_or("");
    auto atlas = digitLabelAt(label, text, "shuzi_32.png", 32, 56, {0.5f, 0.5f}, 0.7f);
    // The layout's label is hidden and stays in the tree; its text, place and depth have already
    // passed to the new label.
    label->setVisible(false);
    return atlas;
}

// --- entry and exit ------------------------------------------------------------------------------

void TestStage::onEnter() {
    // The scheduler belongs to the director and outlives the stage. Normal speed is therefore set
    // on entry and again on exit, so that a changed time scale does not carry over between
    // screens.
    if (auto* director = engine::Director::current()) director->scheduler().setTimeScale(1.f);
    // The choice of music depends on gameMode, so initUI must have run; before that a boss stage
    // would still count as classic.
    CommonUtils::playBG(stageMusic(), ATC::GAME_VOLUME);
}

void TestStage::onExit() {
    if (auto* director = engine::Director::current()) director->scheduler().setTimeScale(1.f);
    // A tutorial left unfinished goes with its stage and stays due.
    if (TeachDataPlayer* teach = teachRecord()) teach->abandonTutorial();
    CommonUtils::playBG(CommonUtils::bg_menu, ATC::MENU_VOLUME);
}

bool TestStage::isBoss() const { return gameMode == Constants::FarmBossMode; }

SoundName TestStage::stageMusic() const {
    return isBoss() ? SoundName(CommonUtils::bgm_boss) : SoundName(CommonUtils::bgm_game);
}

// --- geometry ------------------------------------------------------------------------------------

std::pair<int, int> TestStage::getXYByIndex(int cell) {
    // Cells are numbered from 1 at the top left in rows of eight, while row 1 is at the bottom.
    // Cell 10 gives column 10 % 8 = 2 and row 9 - 17 / 8 = 7. Cell 8 has remainder 0, hence the
    // special case for column 8, and cell 64 gives column 8, row 1.
    const int column = cell % 8 == 0 ? 8 : cell % 8;
    const int row = 9 - (cell + 7) / 8;
    return {column, row};
}

std::pair<bool, HeroEmptyMap::Directions> TestStage::getBorder(int cell) {
    // Each entry is the step to a neighbour that would lie off the board, or 0 when that neighbour
    // exists. Cell 1 gives {-8, 0, 0, -1}, cell 64 gives {0, 8, 1, 0}, and cell 10 gives four
    // zeros.
    HeroEmptyMap::Directions directions{};
    if (cell < 9) directions[0] = -8;
    if (cell > 56) directions[1] = 8;
    if (cell % 8 == 0) directions[2] = 1;
    if (cell % 8 == 1) directions[3] = -1;
    const bool onEdge = std::any_of(directions.begin(), directions.end(), [](int d) { return d != 0; });
    return {onEdge, directions};
}

// --- board calls ---------------------------------------------------------------------------------

void TestStage::updateNumOfTurns(int movesLeft) {
    if (numOfTurnsLabel) numOfTurnsLabel->setString(std::to_string(movesLeft));
}

void TestStage::setNeedMoveHeadFlag() {
    engine::logInfo("TestStage: stage ", stageId, " won at the frontier; the world map will move its head marker");
    SettlementNavigation::setNeedMoveHeadFlag();
}

void TestStage::heroModeStart(std::function<void()> func) {
    // The moves left are read back from the counter's own text, so the banner agrees with what the
    // player sees. A missing label or a text that is no number gives 0.
    int leftStep = 0;
    if (numOfTurnsLabel)
        leftStep = static_cast<int>(engine::NumberPulseLabel::parseNumber(numOfTurnsLabel->getString()).value_or(0));
    auto banner = std::make_shared<HeroShowLayer>(HeroShowLayer::Args{leftStep, func});
    engine::Node::Ptr bannerLayer = banner->createLayer();
    if (bannerLayer && layer) {
        layer->addChild(bannerLayer, 2);
    } else {
        // Without the banner the turn must still end.
        engine::logError("TestStage: the hero banner could not be shown; hero mode goes on without it");
        if (func) func();
    }
    // The star effect starts with or without the banner; on the fallback path func has already run
    // by this point.
    heroModeStar();
}

void TestStage::heroModeStar() {
    if (!map) return;
    m_heroStars = std::make_unique<HeroModeStars>(map, baseLayer);
    // The effect object is new on each call, so the blocks and edge cells gathered by layGround
    // have to be handed over before it starts.
    m_heroStars->emptyMap = emptyMap;
    m_heroStars->heroModeStar();
    particleBatchNode = m_heroStars->particleBatchNode;
}

// The stage the app holds as current comes first. This stage's own layer is used when there is no
// app, no such stage, or that stage has no layer.
engine::Node::Ptr TestStage::resultParent() const {
    App* a = runningApp();
    if (a && a->testStage() && a->testStage()->layer) return a->testStage()->layer;
    return layer;
}

void TestStage::addResultScreen(const engine::Node::Ptr& screenLayer, const char* what) {
    // Above the top layer and the prop bar, where effects of the last turn may still be playing.
    if (!ScreenFlow::addDialog(resultParent().get(), screenLayer, kResultDepth))
        engine::logError("TestStage: the ", what, " could not be shown");
}

void TestStage::GameFinishTips(FruitChessBox& board) {
    auto banner = std::make_shared<FarmGameFinishTipsLayer>();
    // The adapter receives the board as a weak pointer, so a banner still on the screen is no
    // reason for the board to live on after its stage.
    banner->setCallbackListener(
        std::make_shared<SettlementBoardOf<FruitChessBox>>(std::weak_ptr<FruitChessBox>(board.shared_from_this())));
    engine::Node::Ptr bannerLayer = banner->createLayer();
    // The finish banner goes into the parent of baseLayer, next to the board; the win and continue
    // screens take their parent from resultParent instead.
    engine::Node* parent = baseLayer ? baseLayer->getParent() : nullptr;
    if (!ScreenFlow::addDialog(parent, bannerLayer, kResultDepth)) {
        // The win must not be lost with the banner.
        engine::logError("TestStage: the finish banner could not be shown; the win screen opens at once");
        board.GameWin();
    }
}

void TestStage::GameWin(FruitChessBox& board) {
    auto screen = std::make_shared<FruitGameGotLayer>();
    screen->setCallbackListener(
        std::make_shared<SettlementBoardOf<FruitChessBox>>(std::weak_ptr<FruitChessBox>(board.shared_from_this())));
    SettlementData data;
    data.stageInfoData = board.stageInfoData;
    data.HadGetItemTargets = tallyOf(board);
    // The number of moves is taken at this moment, while the tally set just above stays linked to
    // the board.
    data.remainNumberOfTurns = board.cb_remainNumberOfTurns;
    data.storedWin = board.storedWin();
    screen->initData(data);
    addResultScreen(screen->createLayer(), "win screen");
}

void TestStage::GameLose(FruitChessBox& board) {
    // Both continue screens share the OutOfMovesLayer base, so only the choice differs and the
    // wiring below is common. The choice follows the board's own stage definition, not this
    // stage's gameMode.
    std::shared_ptr<OutOfMovesLayer> screen;
    if (board.stageInfoData.level.gameMode == Constants::FarmBossMode)
        screen = std::make_shared<FarmBossGiveUpLayer>();
    else
        screen = std::make_shared<FarmGameGiveUpLayer>();
    screen->setCallbackListener(
        std::make_shared<SettlementBoardOf<FruitChessBox>>(std::weak_ptr<FruitChessBox>(board.shared_from_this())));
    SettlementData data;
    data.stageInfoData = board.stageInfoData;
    data.HadGetItemTargets = tallyOf(board);
    screen->initData(data);
    addResultScreen(screen->createLayer(), "continue screen");
}

// --- target counting, stars and boss health --------------------------------------------------------

int TestStage::completionPercent(int collected, int total) {
    // A total of 0 would divide by zero, so it counts as no progress. Otherwise the share is
    // rounded down: 7 of 30 gives 23, and 299 of 300 gives 99. The result may pass 100, as with 45
    // of 30, which gives 150.
    if (total <= 0) return 0;
    return static_cast<int>(std::floor(static_cast<double>(collected) / static_cast<double>(total) * 100.0));
}

int TestStage::starsForPercent(int percent, const std::array<int, 3>& s) {
    // The first mark is enough for its star, while the second and third must be passed. With marks
    // 30, 60 and 90: 29 gives no star, 30 and 60 give one, 61 and 90 give two, and 91 gives three.
    if (percent < s[0]) return 0;
    if (percent <= s[1]) return 1;
    if (percent <= s[2]) return 2;
    return 3;
}

int TestStage::barPosition(int q, const std::array<int, 3>& s) {
    const auto part = [](int num, int den, double span) {
        // A zero-width stretch is reached at once: its upper mark.
        if (den <= 0) return static_cast<int>(span);
        return static_cast<int>(std::floor(static_cast<double>(num) / static_cast<double>(den) * span));
    };
    // The three marks always sit at 50, 75 and 100 on the bar, whatever their percentages, and the
    // stretches between are scaled to fit. With marks 30, 60 and 90: 15 percent stands at 25, 45
    // at 50 + 12 = 62, and 75 at 75 + 12 = 87. A first mark of 0 puts an empty count at 50
    // already.
    if (q <= s[0]) return s[0] <= 0 ? 50 : part(q, s[0], 50.0);
    if (q <= s[1]) return 50 + part(q - s[0], s[1] - s[0], 25.0);
    if (q <= s[2]) return 75 + part(q - s[1], s[2] - s[1], 25.0);
    return 100;
}

std::optional<std::string> TestStage::bossLookFor(int health) {
    // The lower limit must be tested first, since a health of 30 would also pass the second test.
    // Above 68 nothing is returned, and the caller then leaves the look unchanged.
    if (health <= 34) return std::string("boss_3");
    if (health <= 68) return std::string("boss_2");
    return std::nullopt;
}

std::string TestStage::hurtSequenceOf(const std::string& look) {
    // boss_5 and boss_6 belong to the two wounded looks; the starting look boss_1, like any other
    // name, falls through to boss_4.
    if (look == "boss_2") return "boss_5";
    if (look == "boss_3") return "boss_6";
    return "boss_4";
}

std::array<int, 3> TestStage::starLevels() const {
    // A short list is filled up with its last value: levels 40 and 70 become 40, 70, 70. An empty
    // list leaves all three marks at 100.
    std::array<int, 3> s{100, 100, 100};
    if (!stageInfoData) return s;
    const auto& levels = stageInfoData->level.starlevel;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i < levels.size())
            s[i] = levels[i];
        else if (i > 0)
            s[i] = s[i - 1];
    }
    return s;
}

int TestStage::collectedUnits() const {
    // Counts beyond a kind's own target are included as they are, which is why the percentage
    // worked out from this sum can pass 100.
    int sum = 0;
    for (const auto& [kind, item] : tab_missionItem)
        sum += item.currCount;
    return sum;
}

void TestStage::UpdateItemTargetCount(int kind, int count) {
    const auto it = tab_missionItem.find(kind);
    // A kind that is no target of this stage changes nothing: no shake, no count and no bar
    // movement.
    if (it == tab_missionItem.end()) return;
    MissionItem& item = it->second;

    if (const auto icon = tab_targetShakeNodes.find(item.index); icon != tab_targetShakeNodes.end() && icon->second)
        icon->second->playShakeAnim(kind);

    item.currCount += count;
    if (const auto index = static_cast<size_t>(item.index - 1); index < tab_itemTargetLabelList.size()) {
        const auto& label = tab_itemTargetLabelList[index];
        label->setString(std::to_string(item.currCount) + ":" + std::to_string(item.totalCount));
        if (item.currCount >= item.totalCount) label->setColor(kMetColor);
    }

    const std::array<int, 3> s = starLevels();
    // The old percentage must be read before it is overwritten below, as the bar moves from it.
    // With marks 30, 60 and 90 and a total of 40, going from 10 to 20 units is 25 to 50 percent:
    // the bar runs from 41 to 66 and one star is lit.
    const int previous = cb_CurrMissionFinish;
    const int percent = completionPercent(collectedUnits(), targetfruittotal);
    const int stars = starsForPercent(percent, s);
    const int barFrom = barPosition(previous, s);
    const int barTo = barPosition(percent, s);
    cb_CurrMissionFinish = percent;
    updateMissionValue(previous, percent, barFrom, barTo, stars);
}

void TestStage::updateMissionValue(int, int percent, int barFrom, int barTo, int stars) {
    // Stars only ever appear.
    for (int i = 0; i < stars && i < static_cast<int>(tab_StarList.size()); ++i)
        if (const auto& star = tab_StarList[static_cast<size_t>(i)]) star->setVisible(true);
    changeMissionValueBar(barFrom, barTo);
    // The number counts to the plain percentage and not to the bar's scaled position, so 45 can
    // stand beside a bar at 62.
    if (bossBloodLabel) bossBloodLabel->runAction(engine::NumberPulseLabel::create(kCountSeconds, percent, false));
}

void TestStage::changeMissionValueBar(int from, int to) {
    if (missionBar)
        missionBar->runAction(engine::ProgressFromTo::create(kBarSeconds, static_cast<float>(from), static_cast<float>(to)));
}

int TestStage::updateItemTargetForBoss(int kind, int count) {
    const auto it = tab_missionItem.find(kind);
    if (it == tab_missionItem.end()) return 0;
    // Unlike UpdateItemTargetCount, this leaves the slot's icon and label alone and updates only
    // the stored count.
    it->second.currCount += count;
    const int percent = completionPercent(collectedUnits(), targetfruittotal);

    const int previous = cb_preWildBoarBlood;
    // The percentage can pass 100, so health is held at 0 from below. With a total of 40, 10 units
    // take it from 100 to 75 and the call returns 25; 20 more take it to 25, return 50 and bring
    // up boss_3.
    const int health = std::max(0, 100 - percent);
    cb_preWildBoarBlood = health;
    updateBloodValue(previous, health);
    if (const auto look = bossLookFor(health)) updateBossWildBoarStatus(*look);
    return std::max(0, previous - health);
}

void TestStage::updateBloodValue(int from, int to) {
    changeBloodValueBar(from, to);
    if (bossBloodLabel) bossBloodLabel->runAction(engine::NumberPulseLabel::create(kCountSeconds, to, false));
}

void TestStage::changeBloodValueBar(int from, int to) {
    if (bossBloodBar)
        bossBloodBar->runAction(engine::ProgressFromTo::create(kBarSeconds, static_cast<float>(from), static_cast<float>(to)));
}

void TestStage::updateBossWildBoarStatus(const std::string& look) {
    if (!sp_boss || !sp_boss->getParent() || !sp_boss->getParent()->getChildByTag(kBoarTag)) return;
    // A hit that leaves the boar in the same look stops here, so its running sequence is not
    // started over with each hit.
    if (look == cb_currentBossStatus || !wildBoar.pigObj) return;
    cb_currentBossStatus = look;
    wildBoar.pigObj->PlayWildBoarAnim(look);
}

void TestStage::WildBoarHittedAnim() {
    if (wildBoarHitStatus.hitObj) {
        // Without a running app there is no random source, and the first flash is used.
        int flash = 1;
        if (App* a = runningApp()) flash = static_cast<int>(a->random().nextInt(1, WildBoarHitEffect::kHitFlashes));
        wildBoarHitStatus.hitObj->PlayHitAnim("hit_" + std::to_string(flash));
    }
    // Uses the look as it stands now: if updateItemTargetForBoss has just switched it to boss_3,
    // the hurt sequence is boss_6.
    if (wildBoar.pigObj) wildBoar.pigObj->PlayWildBoarAnim(hurtSequenceOf(cb_currentBossStatus), cb_currentBossStatus);
}

void TestStage::WildBoarSubBloodAnim(int total) {
    if (wildBoarHitStatus.hitObj) wildBoarHitStatus.hitObj->PlayBloodAnim(total);
}

void TestStage::onStopClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    auto pause = std::make_shared<PauseLayer>();
    pause->setCallBackListener(std::static_pointer_cast<TestStage>(shared_from_this()));
    // Nothing is halted in this method before the dialog is added, so a dialog that fails to
    // appear does not leave the stage standing still.
    if (!ScreenFlow::addDialog(layer.get(), pause->createLayer(), PauseLayer::kDepth))
        engine::logError("TestStage: the pause dialog could not be shown; the stage goes on");
}
