// The stage scene: its set-up (target slots, start props, the boss and classic displays, the fifth
// prop slot, the ground and outline data), the cell geometry, target counting with the percent,
// stars and bar, the boar's health, look, hits and damage, hero mode's banner and stars, the
// tutorial flag at set-up, and starting a stage as the game does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Constants.h"
#include "FarmGameMessageLayer.h"
#include "FarmWildBoarNode.h"
#include "FruitChessBox.h"
#include "GameOptions.h"
#include "PlayerData.h"
#include "SettlementWorld.h"
#include "StageSceneSupport.h"
#include "TargetFruitNode.h"
#include "WildBoarHitEffect.h"
#include "engine/Actions.h"
#include "engine/NumberPulseLabel.h"
#include "engine/Sprite.h"

namespace {

using stagescene::boardOf;
using stagescene::StageSceneTest;

// Stage 7 teaches nothing and asks for two plain fruits: the base of the made-up stages below.
constexpr int kPlainStage = 7;
// The stage of the table that opens in boss mode, used wherever a test needs the boar, its health
// bar or its hits.
constexpr int kBossStage = 10;

// A node's position is given in its parent's space, so the conversion has to go through the
// parent. The node must therefore be attached to one; a node without a parent would be
// dereferenced as null here.
engine::Vec2 worldOf(const engine::Node& node) { return node.getParent()->convertToWorldSpace(node.getPosition()); }

// Fixture for tests that open real stages. The order they keep is replaceStage for any made-up
// record, then start(), then open(id); all replacements of a test, even for several stages, are
// made before its single start().
class TestStageTest : public StageSceneTest {
protected:
    /// A stage of the table with other targets (and optionally another mode and move count).
    StageRecord madeStage(int id, std::vector<ItemTarget> targets, std::optional<std::string> mode = std::nullopt) {
        // Works on a local copy of the table's record, so the board, thresholds and move count
        // stay as the table has them, and nothing takes effect until the result is handed to
        // replaceStage.
        StageRecord r = stageOfTable(id);
        r.level.itemTargets = std::move(targets);
        if (mode) r.level.gameMode = *mode;
        return r;
    }
};

// --- set-up ------------------------------------------------------------------------------------------

TEST_F(TestStageTest, TargetRowsWithAnAmountTakeTheSlotsInOrder) {
    // A row reads {amount, kind}. The first has amount 0, so kind 2 becomes slot 1 and kind 4 slot
    // 2, with no gap left for kind 1.
    const std::vector<ItemTarget> rows{{0, 1}, {20, 2}, {15, 4}};
    replaceStage(madeStage(kPlainStage, rows));
    replaceStage(madeStage(kBossStage, rows));
    start();
    // Both modes get the same rows, so the slot checks are shared and just the extra boar entry
    // below differs.
    for (const int id : {kPlainStage, kBossStage}) {
        SCOPED_TRACE(id);
        auto stage = open(id);
        ASSERT_TRUE(stage);
        // The total adds the amounts of the rows: 0 + 20 + 15 = 35. It is what the percent is
        // later measured against.
        EXPECT_EQ(stage->targetfruittotal, 35);
        ASSERT_EQ(stage->tab_missionItem.size(), 2u);
        // Mind the three ways of indexing: tab_missionItem is keyed by fruit kind and its index is
        // a slot counted from 1, the label list counts slots from 0, and tab_targetShakeNodes is
        // keyed by slot from 1.
        EXPECT_EQ(stage->tab_missionItem.at(2).index, 1);
        EXPECT_EQ(stage->tab_missionItem.at(2).totalCount, 20);
        EXPECT_EQ(stage->tab_missionItem.at(4).index, 2);
        EXPECT_EQ(stage->tab_missionItem.count(1), 0u) << "a row of amount 0 takes no slot";
        EXPECT_EQ(stage->tab_itemTargetLabelList[0]->getString(), "0:20");
        EXPECT_EQ(stage->tab_itemTargetLabelList[1]->getString(), "0:15");
        EXPECT_EQ(stage->tab_itemTargetLabelList[2]->getString(), "");
        EXPECT_EQ(stage->tab_itemTargetLabelList[3]->getString(), "");
        ASSERT_EQ(stage->tab_targetShakeNodes.size(), 2u);
        EXPECT_EQ(stage->tab_targetShakeNodes.at(1)->fruittype, 2);
        EXPECT_EQ(stage->tab_targetShakeNodes.at(2)->fruittype, 4);
        // The animated icon stands exactly where the layout's sp_itemTarget1 is, under the same
        // parent; otherwise it would drift from its label when the panel moves.
        EXPECT_EQ(stage->tab_targetShakeNodes.at(1)->layer->getPosition(), stage->sp_itemTarget1->getPosition());
        EXPECT_EQ(stage->tab_targetShakeNodes.at(1)->layer->getParent(), stage->sp_itemTarget1->getParent());

        std::vector<int> types;
        for (const auto& p : stage->tab_itemPosList) types.push_back(p.type);
        const bool boss = id == kBossStage;
        // The position list holds the target kinds in slot order, and a boss stage appends one
        // more entry, type 801, for the boar. Its place at the end keeps the target entries at the
        // same indices in both modes.
        EXPECT_EQ(types, boss ? std::vector<int>({2, 4, 801}) : std::vector<int>({2, 4}));
        // These positions are stored in world space, not in the panel's own, so they have to be
        // compared with the converted position of the slot.
        EXPECT_EQ(stage->tab_itemPosList[0].pos, worldOf(*stage->sp_itemTarget1));
        EXPECT_EQ(stage->tab_itemPosList[1].pos, worldOf(*stage->sp_itemTarget2));
        if (boss) {
            EXPECT_EQ(stage->tab_itemPosList[2].pos, worldOf(*stage->sp_boss));
        }
    }
}

TEST_F(TestStageTest, StartPropsAreTakenAtSetUp) {
    StageRecord r = stageOfTable(kPlainStage);
    // A fixed move count makes the effect of the five-steps prop readable: 18 without it, 18 + 5 =
    // 23 with it.
    r.level.numberOfTurns = 18;
    replaceStage(r);
    start();
    struct Case {
        int bombs, fives, moves;
        bool bomb;
    };
    // Covers both props together, neither, and each alone, so one prop cannot be mistaken for the
    // other. The charges are set again in each round because opening the stage uses them up.
    for (const Case c : {Case{1, 1, 23, true}, Case{0, 0, 18, false}, Case{1, 0, 18, true}, Case{0, 1, 23, false}}) {
        SCOPED_TRACE(testing::Message() << "bombs " << c.bombs << " fives " << c.fives);
        setCharges(Constants::PropsNameBomb, c.bombs);
        setCharges(Constants::PropsNameFiveSteps, c.fives);
        auto stage = open(kPlainStage);
        EXPECT_EQ(stage->numberOfTurns, c.moves);
        EXPECT_EQ(stage->numOfTurnsLabel->getString(), std::to_string(c.moves));
        // The board keeps its own copy of the move count and of the bomb flag. Both copies have to
        // agree with the stage's, or the HUD and the board would play by different numbers.
        EXPECT_EQ(stage->fruitChessBox->cb_remainNumberOfTurns, c.moves);
        EXPECT_EQ(stage->IsUsedBomb, c.bomb);
        EXPECT_EQ(stage->fruitChessBox->cb_IsUsedBomb, c.bomb);
        auto& items = *m_app->registry().itemsManager;
        // A single charge is used up by opening the stage, and a count that was already 0 stays at
        // 0 rather than going negative.
        EXPECT_EQ(items.getItemByType(Constants::PropsNameBomb)->getCount().count, 0);
        EXPECT_EQ(items.getItemByType(Constants::PropsNameFiveSteps)->getCount().count, 0);
    }
}

TEST_F(TestStageTest, BossAndClassicStagesShowTheirOwnHud) {
    start();
    auto boss = open(kBossStage);
    EXPECT_EQ(boss->gameMode, Constants::FarmBossMode);
    // bossBloodLabel serves both modes: here it starts at 100 and falls as health is lost, while
    // on the classic stage below it starts at 0 and rises with the percent collected.
    EXPECT_EQ(boss->bossBloodLabel->getString(), "100");
    ASSERT_TRUE(boss->bossBloodBar);
    EXPECT_FLOAT_EQ(boss->bossBloodBar->getPercentage(), 100.f);
    EXPECT_FALSE(boss->missionBar);
    for (const auto& label : boss->tab_itemTargetLabelList) EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(boss->tab_targetShakeNodes.size(), 4u) << "the icons stay";
    for (const auto& outline : {boss->sp_bgStar1, boss->sp_bgStar2, boss->sp_bgStar3}) EXPECT_FALSE(outline->isVisible());
    // The boar is added next to the sp_boss placeholder, under the same parent, and is found by
    // its tag. The same lookup on the classic stage further down must find nothing.
    const auto boar = boss->sp_boss->getParent()->getChildByTag(TestStage::kBoarTag);
    ASSERT_TRUE(boar);
    EXPECT_EQ(boar, boss->wildBoar.pigNode);
    EXPECT_EQ(boar->getPosition(), boss->sp_boss->getPosition());
    ASSERT_TRUE(boss->wildBoarHitStatus.hitNode);
    // The hit effect hangs inside the boar's own ly_boss layer, so it moves with the boar. Its x
    // is shifted left by half the width of node_boss.
    EXPECT_EQ(boss->wildBoarHitStatus.hitNode->getParent(), boss->wildBoar.pigObj->ly_boss.get());
    EXPECT_FLOAT_EQ(boss->wildBoarHitStatus.hitNode->getPositionX(),
                    -boss->wildBoar.pigObj->node_boss->getContentSize().width / 2);
    EXPECT_EQ(audio->currentMusic(), "bgm_boss.mp3");

    // Opened in the same run, right after the boss stage, so this also checks that neither the
    // boar nor the boss music carries over.
    auto classic = open(kPlainStage);
    EXPECT_EQ(classic->gameMode, Constants::FarmClassicMode);
    EXPECT_EQ(classic->bossBloodLabel->getString(), "0");
    ASSERT_TRUE(classic->missionBar);
    EXPECT_FLOAT_EQ(classic->missionBar->getPercentage(), 0.f);
    // The star outlines show from the start, while the filled stars stay hidden until their
    // thresholds are reached.
    for (const auto& outline : classic->tab_bgStarList) EXPECT_TRUE(outline->isVisible());
    for (const auto& star : classic->tab_StarList) EXPECT_FALSE(star->isVisible());
    EXPECT_FALSE(classic->sp_boss->getParent()->getChildByTag(TestStage::kBoarTag));
    EXPECT_EQ(audio->currentMusic(), "bgm_game.mp3");
    EXPECT_EQ(classic->bossBloodUnitLabel->getString(), ";");
}

TEST_F(TestStageTest, ACollectionStageIsCountedAsClassic) {
    replaceStage(madeStage(kPlainStage, {{10, 1}, {10, 2}}, std::string(Constants::FarmCollectionMode)));
    start();
    auto stage = open(kPlainStage);
    EXPECT_EQ(stage->gameMode, Constants::FarmClassicMode);
    EXPECT_TRUE(stage->missionBar);
    // The animation object has a gameMode of its own, which must receive the mode after the change
    // to classic and not the one written in the record.
    EXPECT_EQ(stage->chessBoxAnimObj->gameMode, Constants::FarmClassicMode);
}

TEST_F(TestStageTest, TheFifthSlotFollowsTheGroundAndTheSpawnableKinds) {
    struct Case {
        const char* what;
        std::vector<int> spawn;
        bool dirtGround;
        int expected;
    };
    // The rules in order of weight: dirt, either as ground on the board or as spawnable kind 9,
    // gives the clean prop; failing that, a spawnable egg such as 702 gives the evolution prop;
    // failing both, the type is -1 and the slot is locked.
    const std::vector<Case> cases{
        {"dirt ground", {1, 2, 3, 4}, true, Constants::PropsNameCleanFruit},
        {"spawnable egg", {1, 3, 4, 5, 702}, false, Constants::PropsNameEvoluation},
        {"spawnable dirt beats eggs", {1, 3, 4, 702, 9}, false, Constants::PropsNameCleanFruit},
        {"plain", {1, 2, 3, 4}, false, -1},
    };
    // One stage id per case, 30 to 33, because all records must be in place before start(). The
    // second loop resets the counter and walks the cases in the same order, so the two loops have
    // to stay in step.
    int id = 30;
    for (const Case& c : cases) {
        StageRecord r = stageOfTable(id);
        r.level.spawnableItems.clear();
        // The first field is the kind that may spawn; the other numbers are the same for all
        // kinds, so just the list of kinds tells the cases apart.
        for (const int type : c.spawn) r.level.spawnableItems.push_back({type, 10, 0, 0});
        // The dirt case puts 717 into cell 40. The other cases get an empty map, which keeps the
        // table's own board from deciding the slot.
        r.level.boardState = boardOf(c.dirtGround ? std::map<int, std::vector<int>>{{40, {717}}}
                                                  : std::map<int, std::vector<int>>{});
        r.level.itemTargets = {{10, 1}};
        r.level.stealType.reset();
        replaceStage(r);
        ++id;
    }
    start();
    id = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stage = open(id++);
        EXPECT_EQ(stage->LastPropsType, c.expected);
        // propSlots counts from 0, so index 4 is the fifth slot. It is locked exactly when no prop
        // was chosen.
        EXPECT_EQ(stage->propSlots[4].locked, c.expected == -1);
    }
}

TEST_F(TestStageTest, CellsMapToColumnsAndRowsFromTheBottomLeft) {
    using XY = std::pair<int, int>;
    // Cells are numbered 1 to 64 from the top left, row by row, while rows are counted from the
    // bottom. Cell 27: 26 % 8 + 1 = column 3, and 8 - 26 / 8 = row 5.
    EXPECT_EQ(TestStage::getXYByIndex(1), XY(1, 8));
    EXPECT_EQ(TestStage::getXYByIndex(8), XY(8, 8));
    EXPECT_EQ(TestStage::getXYByIndex(9), XY(1, 7));
    EXPECT_EQ(TestStage::getXYByIndex(27), XY(3, 5));
    EXPECT_EQ(TestStage::getXYByIndex(57), XY(1, 1));
    EXPECT_EQ(TestStage::getXYByIndex(64), XY(8, 1));
    using Dirs = HeroEmptyMap::Directions;
    // The four entries stand for up, down, right and left, each holding the index step to the
    // neighbour beyond the edge (-8, 8, 1, -1) or 0 where the board goes on. Cell 1 is the top
    // left corner, so it has up and left.
    EXPECT_EQ(TestStage::getBorder(1), std::make_pair(true, Dirs{-8, 0, 0, -1}));
    // A cell away from the edge gives false and four zeros, so both parts of the result say the
    // same thing.
    EXPECT_EQ(TestStage::getBorder(27), std::make_pair(false, Dirs{0, 0, 0, 0}));
    EXPECT_EQ(TestStage::getBorder(64), std::make_pair(true, Dirs{0, 8, 1, 0}));
    EXPECT_EQ(TestStage::getBorder(8), std::make_pair(true, Dirs{-8, 0, 1, 0}));
    EXPECT_EQ(TestStage::getBorder(57), std::make_pair(true, Dirs{0, 8, 0, -1}));
    // Cell 33 is column 1, row 4: on the left edge but no corner, so just the left entry is set.
    EXPECT_EQ(TestStage::getBorder(33), std::make_pair(true, Dirs{0, 0, 0, -1}));
}

TEST_F(TestStageTest, BlocksLieOverTheBoardAndEdgesAreRecordedForTheOutline) {
    StageRecord r = stageOfTable(kPlainStage);
    // Three different cells: a block inside the board, a corner cell holding two values, and a
    // dirt cell off the edge. Cell 44 is column 4, row 3.
    r.level.boardState = boardOf({{27, {504}}, {1, {601, 711}}, {44, {717}}});
    replaceStage(r);
    start();
    auto stage = open(kPlainStage);
    // The block: the stone image at z 27, centred in column 3, row 5; no tile under it.
    engine::Node::Ptr block;
    // The block's z order equals its cell index, which is how it is told apart from the other
    // sprites here. A second sprite at z 27 would make this search ambiguous.
    for (const auto& child : stage->baseLayer->getChildren())
        if (auto s = std::dynamic_pointer_cast<engine::Sprite>(child); s && child->getLocalZOrder() == 27) block = s;
    ASSERT_TRUE(block);
    // Cells are 80 units wide, so the centre of column 3, row 5 is (2.5 x 80, 4.5 x 80) = (200,
    // 360).
    EXPECT_EQ(block->getPosition(), engine::Vec2(200, 360));
    // A blocked cell goes into the empty map and must stay out of friut; the outline treats the
    // two kinds of cell differently.
    EXPECT_EQ(stage->emptyMap.empty, (std::map<int, int>{{27, 27}}));
    EXPECT_EQ(stage->emptyMap.friut.count(27), 0u);
    // The lawn corner cell: its tile at the cell's corner, and both its outward sides.
    ASSERT_EQ(stage->emptyMap.friut.count(1), 1u);
    EXPECT_EQ(stage->emptyMap.friut.at(1), (HeroEmptyMap::Directions{-8, 0, 0, -1}));
    // 64 cells less the 6 x 6 inner ones leave 28 on the edge. The block in cell 27 lies inside,
    // so it takes nothing from this count.
    EXPECT_EQ(stage->emptyMap.friut.size(), 28u) << "every edge cell but none inside";
    int tilesAtZ0 = 0;
    bool lawnAtCorner = false, dirtAtCell44 = false;
    for (const auto& child : stage->baseLayer->getChildren()) {
        // The board layer is a child at z 0 as well, so it has to be skipped or it would be
        // counted as a tile.
        if (child->getLocalZOrder() != 0 || child == stage->fruitChessBox->getLayer()) continue;
        ++tilesAtZ0;
        // Tiles are placed by their lower left corner, unlike the block, which is placed by its
        // centre. Cell 1 is column 1, row 8: (0 x 80, 7 x 80) = (0, 560).
        lawnAtCorner |= child->getPosition() == engine::Vec2(0, 560);
        // Cell 44, column 4 and row 3, gives (3 x 80, 2 x 80) = (240, 160).
        dirtAtCell44 |= child->getPosition() == engine::Vec2(240, 160);
    }
    EXPECT_EQ(tilesAtZ0, 2);
    EXPECT_TRUE(lawnAtCorner);
    EXPECT_TRUE(dirtAtCell44);
    // The tiles went in before the board layer, so they lie under the pieces.
    const auto& children = stage->baseLayer->getChildren();
    const auto boardAt = std::find(children.begin(), children.end(), stage->fruitChessBox->getLayer());
    ASSERT_NE(boardAt, children.end());
    // The stage holds a weak handle to the board's own cell array, not a copy, so it sees the
    // board's changes but does not keep the array alive.
    EXPECT_EQ(stage->map.lock().get(), &stage->fruitChessBox->cb_cgArray);
    EXPECT_EQ(stage->chessBoxAnimObj->layer->getParent(), stage->baseanimLayer.get());
    EXPECT_EQ(stage->chessBoxAnimObj->layer->getLocalZOrder(), 2);
}

// --- target counting, stars and bars ----------------------------------------------------------------

TEST(TestStageFormulas, PercentStarsAndBarPositions) {
    const std::array<int, 3> s{100, 110, 120};
    struct Row {
        int units, percent, stars, bar;
    };
    // Percent is units / 35 x 100 cut to a whole number: 38 gives 108.57, so 108. The third star
    // needs more than its threshold: 120 still shows two stars, 122 shows three.
    for (const Row r : {Row{0, 0, 0, 0}, Row{7, 20, 0, 10}, Row{35, 100, 1, 50}, Row{38, 108, 1, 70},
                        Row{39, 111, 2, 77}, Row{42, 120, 2, 100}, Row{43, 122, 3, 100}}) {
        SCOPED_TRACE(r.units);
        const int p = TestStage::completionPercent(r.units, 35);
        EXPECT_EQ(p, r.percent);
        EXPECT_EQ(TestStage::starsForPercent(p, s), r.stars);
        // The bar has three stretches: 0 to 50 up to the first threshold, 50 to 75 up to the
        // second, 75 to 100 up to the third. At 108 it is 50 + 8 / 10 x 25 = 70; at 111 it is
        // 77.5, cut to 77.
        EXPECT_EQ(TestStage::barPosition(p, s), r.bar);
    }
    // The quotient first, then the product, in doubles: 29 / 100 x 100 is just under 29.
    EXPECT_EQ(TestStage::completionPercent(29, 100), 28);
    EXPECT_EQ(TestStage::completionPercent(5, 0), 0) << "no targets: nothing to show";
    // With all thresholds at 0 the first stretch has no length, so the result goes straight to its
    // end at 50 instead of dividing by zero.
    EXPECT_EQ(TestStage::barPosition(0, {0, 0, 0}), 50) << "a zero threshold is reached at once";
    EXPECT_EQ(TestStage::barPosition(130, {100, 100, 100}), 100);
}

TEST_F(TestStageTest, LandingsMoveTheCountsThePercentTheStarsAndTheBar) {
    // Amounts 20 and 15 again make 35, so the running sums of the steps below, 7, 35, 38, 39, 42
    // and 43, give the same percentages as the table in the formula test.
    StageRecord r = madeStage(kPlainStage, {{20, 1}, {15, 2}});
    r.level.starlevel = {100, 110, 120};
    replaceStage(r);
    start();
    auto stage = open(kPlainStage);
    struct Step {
        int kind, count, percent, stars, bar;
    };
    // Kind 2 lands 28 times although its amount is 15, and the surplus still counts: 7 + 28 = 35
    // units read as 100 percent while kind 1 is at 7 of 20.
    for (const Step s : {Step{1, 7, 20, 0, 10}, Step{2, 28, 100, 1, 50}, Step{1, 3, 108, 1, 70}, Step{2, 1, 111, 2, 77},
                         Step{1, 3, 120, 2, 100}, Step{2, 1, 122, 3, 100}}) {
        SCOPED_TRACE(s.percent);
        stage->UpdateItemTargetCount(s.kind, s.count);
        // The label and the bar are read after a little more than a second, so that they have
        // settled on their final values.
        seconds(1.05f);
        EXPECT_EQ(stage->cb_CurrMissionFinish, s.percent);
        EXPECT_EQ(stage->bossBloodLabel->getString(), std::to_string(s.percent));
        EXPECT_FLOAT_EQ(stage->missionBar->getPercentage(), static_cast<float>(s.bar));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(stage->tab_StarList[static_cast<size_t>(i)]->isVisible(), i < s.stars);
    }
    stage->UpdateItemTargetCount(Constants::GOODSTYPE_FLOWERS, 5);
    EXPECT_EQ(stage->cb_CurrMissionFinish, 122) << "a kind that is no target changes nothing";
}

TEST_F(TestStageTest, AMetTargetReadsPastItsAmountInGreen) {
    replaceStage(madeStage(kPlainStage, {{20, 1}, {10, 2}}));
    start();
    auto stage = open(kPlainStage);
    const auto& label = stage->tab_itemTargetLabelList[0];
    // 18 of 20 is still short, so the colour must not have changed yet; the next landing brings
    // the count to 18 + 5 = 23 and turns it green.
    stage->UpdateItemTargetCount(1, 18);
    EXPECT_EQ(label->getString(), "18:20");
    EXPECT_NE(label->getColor(), TestStage::kMetColor);
    stage->UpdateItemTargetCount(1, 5);
    EXPECT_EQ(label->getString(), "23:20");
    EXPECT_EQ(label->getColor(), TestStage::kMetColor);
    EXPECT_EQ(stage->tab_missionItem.at(1).currCount, 23) << "not capped";
}

TEST_F(TestStageTest, TargetCountsAreLargeEnoughToReadAndKeepToTheirSlots) {
    // A window scaled to a small laptop screen shows the design area at about 0.6: a count must stand
    // well above the 14 units that were too small to read there, and a five-glyph count such as
    // 55:55 must stay clear of its neighbour's.
    replaceStage(madeStage(kPlainStage, {{55, 1}, {55, 2}, {55, 3}, {55, 4}}));
    start();
    auto stage = open(kPlainStage);
    std::vector<engine::Rect> boxes;
    for (const auto& label : stage->tab_itemTargetLabelList) {
        // All labels get the widest text, so the neighbour check does not depend on what the
        // counts happen to be.
        label->setString("55:55");
        const engine::Size size = label->getContentSize();
        // Both corners are converted to world space, so the box includes any scaling by the label
        // or its parents. The content size alone would miss that.
        const engine::Vec2 low = label->convertToWorldSpace({0, 0});
        const engine::Vec2 high = label->convertToWorldSpace({size.width, size.height});
        boxes.push_back({low.x, low.y, high.x - low.x, high.y - low.y});
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(boxes[i].size.height, 28.f) << "units tall";
        if (i > 0) {
            // Relies on the labels being listed from left to right: the right edge of one must lie
            // before the left edge of the next.
            EXPECT_LT(boxes[i - 1].origin.x + boxes[i - 1].size.width, boxes[i].origin.x) << "overlaps its neighbour";
        }
    }
}

TEST_F(TestStageTest, ALandingShakesItsSlotIcon) {
    replaceStage(madeStage(kPlainStage, {{20, 4}, {10, 704}}));
    start();
    auto stage = open(kPlainStage);
    const auto& icon = stage->tab_targetShakeNodes.at(2);
    ASSERT_TRUE(icon->mAnimationManager);
    // Kind 704 is the second row, so the icon under key 2 has to react. The shake sequence starts
    // at once, which is why no time passes before the check.
    stage->UpdateItemTargetCount(704, 1);
    EXPECT_EQ(icon->mAnimationManager->runningSequenceName(), "hudie_move");
    EXPECT_EQ(TargetFruitNode::idleSequenceOf(2), "orange");
    EXPECT_EQ(TargetFruitNode::shakeSequenceOf(715), "caidie_move");
    EXPECT_EQ(TargetFruitNode::shakeSequenceOf(999), "");
}

// --- boss health ----------------------------------------------------------------------------------

TEST_F(TestStageTest, TheBoarLosesHealthByThePercentCollected) {
    // The amounts add up to 40, so one unit costs the boar 2.5 points of health.
    replaceStage(madeStage(kBossStage, {{20, 2}, {20, 3}}));
    start();
    auto stage = open(kBossStage);
    struct Step {
        int kind, count, health, damage;
        const char* look;
    };
    // Running sums 10, 14, 30 and 50 of 40 give 25, 35, 75 and 125 percent. Health is 100 less
    // that and stops at 0, so the fourth step deals just the 25 left and the fifth deals nothing.
    for (const Step s : {Step{2, 10, 75, 25, "boss_1"}, Step{3, 4, 65, 10, "boss_2"}, Step{2, 16, 25, 40, "boss_3"},
                         Step{3, 20, 0, 25, "boss_3"}, Step{2, 3, 0, 0, "boss_3"}}) {
        SCOPED_TRACE(s.health);
        // The returned value is the damage of this one call, not the total. The count comes first
        // and the hit animation second, since the animation shows the look that goes with the new
        // health.
        EXPECT_EQ(stage->updateItemTargetForBoss(s.kind, s.count), s.damage);
        stage->WildBoarHittedAnim();
        seconds(1.05f);
        EXPECT_EQ(stage->cb_preWildBoarBlood, s.health);
        EXPECT_EQ(stage->cb_currentBossStatus, s.look);
        EXPECT_EQ(stage->bossBloodLabel->getString(), std::to_string(s.health));
        EXPECT_FLOAT_EQ(stage->bossBloodBar->getPercentage(), static_cast<float>(s.health));
    }
    EXPECT_EQ(stage->updateItemTargetForBoss(Constants::apple, 5), 0) << "no target: no damage";
}

TEST(TestStageFormulas, TheBoarsLookFollowsItsHealth) {
    // No value means no change of look, so above 68 the boar keeps the one it has, boss_1 at the
    // start. The limits themselves, 68 and 34, already belong to the worse look.
    EXPECT_EQ(TestStage::bossLookFor(69), std::nullopt);
    EXPECT_EQ(TestStage::bossLookFor(68), "boss_2");
    EXPECT_EQ(TestStage::bossLookFor(35), "boss_2");
    EXPECT_EQ(TestStage::bossLookFor(34), "boss_3");
    EXPECT_EQ(TestStage::bossLookFor(0), "boss_3");
    // Each look has its own hurt sequence, numbered three higher: boss_1 flinches with boss_4, and
    // so on.
    EXPECT_EQ(TestStage::hurtSequenceOf("boss_1"), "boss_4");
    EXPECT_EQ(TestStage::hurtSequenceOf("boss_2"), "boss_5");
    EXPECT_EQ(TestStage::hurtSequenceOf("boss_3"), "boss_6");
}

TEST_F(TestStageTest, AHitFlashesAndHurtsTheBoarInItsNewLook) {
    replaceStage(madeStage(kBossStage, {{40, 2}}));
    start();
    auto stage = open(kBossStage);
    auto& boar = *stage->wildBoar.pigObj;
    stage->updateItemTargetForBoss(2, 14);  // health 65: the second look
    stage->WildBoarHittedAnim();
    // While the hurt sequence runs, currentStatus already names the look to go back to. Both must
    // belong to the new look, or the boar would flinch in its old one.
    EXPECT_EQ(boar.mAnimationManager->runningSequenceName(), "boss_5");
    EXPECT_EQ(boar.currentStatus, std::optional<std::string>("boss_2")) << "it returns to its look";
    const std::string flash = stage->wildBoarHitStatus.hitObj->mAnimationManager->runningSequenceName();
    // A search from position 0 that finds the text at 0 is a test for the beginning of the name;
    // which flash was chosen is left open.
    EXPECT_EQ(flash.rfind("hit_", 0), 0u) << flash;
}

TEST_F(TestStageTest, TheTurnsDamageRisesOverTheBoarAndGoes) {
    start();
    auto stage = open(kBossStage);
    auto& hit = *stage->wildBoarHitStatus.hitObj;
    ASSERT_TRUE(hit.lb_blood);
    EXPECT_FALSE(hit.lb_blood->isVisible());
    // The damage is passed as a positive number, and the label adds the minus sign itself.
    stage->WildBoarSubBloodAnim(35);
    EXPECT_TRUE(hit.lb_blood->isVisible());
    EXPECT_EQ(hit.lb_blood->getString(), "-35");
    seconds(1.3f);
    EXPECT_FALSE(hit.lb_blood->isVisible()) << "the end of \"shuzi\" hides it";
}

TEST_F(TestStageTest, ABossStageSendsItsPiecesToTheBoar) {
    start();
    auto stage = open(kBossStage);
    const auto& dest = stage->chessBoxAnimObj->destTargetPosList;
    ASSERT_EQ(dest.count(Constants::WildBoar), 1u);
    // The destination is kept in the animation layer's own space, since the flying pieces are its
    // children, so it is converted back to world space before the two are compared.
    const engine::Vec2 boarWorld = worldOf(*stage->sp_boss);
    EXPECT_EQ(stage->chessBoxAnimObj->layer->convertToWorldSpace(dest.at(Constants::WildBoar)), boarWorld);
}

// --- hero mode, props, tutorial ---------------------------------------------------------------------

TEST_F(TestStageTest, HeroModeShowsTheMovesLeftAndDrawsTheOutline) {
    start();
    auto stage = open(kPlainStage);
    stage->updateNumOfTurns(7);
    // This has to be a copy: heroModeStart adds to the live list, and the banner is found below as
    // the one child that the copy lacks.
    const auto before = stage->layer->getChildren();
    int ended = 0;
    stage->heroModeStart([&ended] { ++ended; });
    ASSERT_EQ(stage->layer->getChildrenCount(), before.size() + 1);
    engine::Node::Ptr banner;
    for (const auto& child : stage->layer->getChildren())
        if (std::find(before.begin(), before.end(), child) == before.end()) banner = child;
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->getLocalZOrder(), 2);
    ASSERT_TRUE(stage->particleBatchNode);
    EXPECT_EQ(stage->particleBatchNode->getParent(), stage->baseLayer.get());
    // At -2 the stars lie below the ground tiles at 0 and the board, so just the part beyond the
    // edge cells shows.
    EXPECT_EQ(stage->particleBatchNode->getLocalZOrder(), -2);
    // 24 edge cells with one outward side and 4 corners with two make 24 + 8 = 32.
    EXPECT_EQ(stage->particleBatchNode->getChildrenCount(), 32u) << "no blocks: eight stars a side";
    seconds(1.7f);
    // The callback runs once, and by then the banner has taken itself off the layer again.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(stage->layer->getChildrenCount(), before.size());
}

TEST_F(TestStageTest, ThePropBarLeavesIntoTheConfirmCallbackAndComesBack) {
    start();
    auto stage = open(kPlainStage);
    ASSERT_TRUE(stage->mAnimationManager);
    ASSERT_TRUE(stage->mAnimationManager->runSequence("goumai_zou"));
    seconds(0.2f);
    EXPECT_GT(stage->ly_property->getPositionY(), -200.f) << "still on its way";
    seconds(0.15f);
    EXPECT_LT(stage->ly_property->getPositionY(), -100.f);
    // StagePropControllerLeave ran at the end: with no prop pressed it opens no bar.
    EXPECT_FALSE(stage->confirmBar());
    EXPECT_FALSE(stage->ly_backgroundbottom->getChildByTag(TestStage::kConfirmBarTag));
    // Cleared here so that the check at the end sees just what the way back logs, not what the
    // leave callback wrote.
    log.clear();
    ASSERT_TRUE(stage->mAnimationManager->runSequence("goumai_lai"));
    seconds(0.4f);
    EXPECT_EQ(stage->ly_property->getPosition(), engine::Vec2(0, 0));
    EXPECT_TRUE(log.lines().empty()) << "the way back calls nothing";
}

TEST_F(TestStageTest, PropSlotsOpenByTheFrontierOrTheirTutorialStage) {
    start();
    struct Case {
        int stageId;
        std::array<bool, 4> open;
    };
    // The frontier is 1: only each prop's own tutorial stage opens it.
    for (const Case c : {Case{1, {false, false, false, false}}, Case{2, {true, false, false, false}},
                         Case{4, {false, false, true, false}}}) {
        SCOPED_TRACE(c.stageId);
        auto stage = open(c.stageId);
        // Covers the first four slots alone; the fifth opens by the rule of ground and spawnable
        // kinds tested above.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(!stage->propSlots[i].locked, c.open[i]) << i;
            EXPECT_EQ(stage->propSlots[i].icon->isFrameDisplayed("dj_suo.png"), !c.open[i]) << i;
        }
        // Switching the props on must not open a locked slot: its button stays disabled. Switching
        // them off disables all buttons, locked or not.
        stage->SetPropsController(true);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(stage->propSlots[i].button->isEnabled(), c.open[i]) << i;
        stage->SetPropsController(false);
        for (const auto& slot : stage->propSlots) EXPECT_FALSE(slot.button->isEnabled());
    }
    auto stage = open(2);
    EXPECT_EQ(engine::labelText(stage->propSlots[0].countLabel.get()), "3") << "the shovel's three charges";
}

TEST_F(TestStageTest, AQuitTutorialDoesNotFollowIntoTheNextStage) {
    start();
    // Read the checks with care: IsTeachModelFinish gives true while a tutorial is on and false
    // when there is none. The player object belongs to the app, so its state outlives a single
    // stage and has to be reset by the next one.
    TeachDataPlayer& teach = *m_app->teachDataPlayer();
    // Stage 1's tutorial starts, and the player quits the stage before it ends.
    open(1);
    EXPECT_TRUE(teach.IsTeachModelFinish());
    // The next stage teaches nothing: it plays, and ends, as a stage without a tutorial.
    auto next = open(kPlainStage);
    EXPECT_FALSE(teach.IsTeachModelFinish());
    EXPECT_FALSE(next->fruitChessBox->isTutorialPending(kPlainStage));
    // A stage whose tutorial is due turns it on again.
    open(1);
    EXPECT_TRUE(teach.IsTeachModelFinish());
}

TEST_F(TestStageTest, ADueTutorialShowsItsOverlayOnTheStageWhenTheIntroBannerEnds) {
    // An overlay as the tutorial classes are: a screen with a layout of its own.
    class ScreenOverlay : public ScreenLayer, public TeachOverlay {
    public:
        std::string layoutName() const override { return "tishi"; }
        std::optional<int> addCurTeachStep() override { return std::nullopt; }
        void playKong() override {}
        bool isMove() const override { return false; }
        std::optional<std::array<int, 2>> getSDIndex() const override { return std::nullopt; }
    };
    // Shared with the factory below, which records what it makes, so the test can reach overlays
    // that the stage asked for.
    auto made = std::make_shared<std::vector<std::shared_ptr<ScreenOverlay>>>();
    start(42, [made](const std::string&, const TeachOverlayConfig&) {
        made->push_back(std::make_shared<ScreenOverlay>());
        return made->back();
    });
    auto stage = open(1);
    ASSERT_FALSE(made->empty());
    // A reference into the vector, valid until the clear() below; it must not be used after that.
    const auto& overlay = made->front();
    // The intro banner plays first; its end starts the tutorial.
    EXPECT_FALSE(overlay->layer) << "the tutorial shows before the intro banner has played";
    // Long enough for the intro banner to end. The overlay object was made when the stage opened,
    // but its layer is built just now.
    seconds(3.f);
    ASSERT_TRUE(overlay->layer);
    EXPECT_EQ(overlay->layer->getParent(), stage->layer.get());

    // A stage that teaches nothing shows no overlay.
    made->clear();
    auto plain = open(kPlainStage);
    EXPECT_TRUE(made->empty());
}

// --- starting a stage ------------------------------------------------------------------------------

TEST_F(TestStageTest, StartingAStageReplacesTheRootAndTakesAHeartAbove20) {
    start();
    PlayerData& player = *m_app->registry().playerData;
    // Kept as a plain number, so the later comparisons are made against the count before any stage
    // was opened.
    const int hearts = player.getHearts().hearts;
    auto low = open(20);
    ASSERT_TRUE(low);
    EXPECT_EQ(player.getHearts().hearts, hearts) << "stage 20 is free";
    EXPECT_EQ(G_testStage(), low);
    EXPECT_TRUE(G_friuteEliminate());
    auto high = open(21);
    EXPECT_EQ(player.getHearts().hearts, hearts - 1);
    // The new stage replaces what was on the root rather than being stacked on it, so exactly one
    // child is left.
    ASSERT_EQ(mainLayer()->getChildrenCount(), 1u);
    EXPECT_EQ(mainLayer()->getChildren()[0], high->layer);
    EXPECT_EQ(G_testStage(), high);

    // Uses up all remaining hearts. Stage 22 would cost one, but the count stays at 0, and the
    // shortage is logged instead of stopping the start.
    player.subHearts(player.getHearts().hearts);
    log.clear();
    auto noHeart = open(22);
    ASSERT_TRUE(noHeart) << "the stage starts anyway";
    EXPECT_EQ(player.getHearts().hearts, 0);
    EXPECT_TRUE(log.contains("no heart left for stage 22"));
}

// A stand-in for the world map: the one screen kept for the whole run.
class KeptScreen : public ScreenLayer {
public:
    std::string layoutName() const override { return "ui_level_tanchu"; }
    // This answer is what makes the launcher take the screen off the root without cleaning it up;
    // a screen that is not kept is torn down.
    bool keptForRun() const override { return true; }
};

TEST_F(TestStageTest, StartingAStageTakesTheKeptMapOffIntactAndCleansUpTheRest) {
    start();
    auto map = std::make_shared<KeptScreen>();
    ASSERT_TRUE(map->createLayer());
    mainLayer()->addChild(map->layer);
    // An endless action serves as a probe: a cleanup would stop it and lower the count taken on
    // the next line, while a plain removal leaves it in place.
    map->layer->runAction(engine::RepeatForever::create(engine::DelayTime::create(1.f)));
    const size_t mapActions = map->layer->getNumberOfRunningActions();
    auto before = open(kPlainStage);
    mainLayer()->addChild(map->layer);  // back from the stage, as giving up does
    // The test has to give up its own strong reference, or the stage could not expire however well
    // the launcher cleaned up.
    std::weak_ptr<TestStage> left = before;
    before.reset();

    auto stage = open(kPlainStage);
    ASSERT_EQ(mainLayer()->getChildrenCount(), 1u);
    EXPECT_EQ(mainLayer()->getChildren()[0], stage->layer);
    EXPECT_EQ(map->layer->getParent(), nullptr);
    EXPECT_EQ(map->layer->getNumberOfRunningActions(), mapActions) << "the map keeps its actions";
    // The link from the layer back to its screen has to survive too, so that the map can be put
    // back on the root later.
    EXPECT_EQ(ScreenLayer::ofLayer(*map->layer), map);
    EXPECT_TRUE(left.expired()) << "the stage left behind was cleaned up and let go";
}

TEST_F(TestStageTest, AStageWithoutDefinitionIsNotStarted) {
    start();
    auto first = open(3);
    log.clear();
    // 161 is one past the last stage accepted. The check comes before anything is torn down, so
    // the running stage, the global and the root are left as they were.
    EXPECT_FALSE(StageLauncher::startStage(161));
    EXPECT_TRUE(log.contains("stage 161 has no definition"));
    EXPECT_EQ(G_testStage(), first) << "nothing changed";
    EXPECT_EQ(mainLayer()->getChildrenCount(), 1u);
}

TEST_F(TestStageTest, ABossBonusOnAPlainStageIsDropped) {
    start();
    // The same bonus goes to both modes: the boss stage keeps the 2, the plain stage ends up with
    // 0.
    EXPECT_EQ(open(kBossStage, 2)->getBonusCount(), 2);
    EXPECT_EQ(open(kPlainStage, 2)->getBonusCount(), 0);
}

TEST_F(TestStageTest, LeavingTheStageGoesBackToTheMenuMusic) {
    start();
    auto stage = open(kPlainStage);
    // A changed speed left behind would make the menus run three times too fast, so leaving must
    // set the scale back to 1.
    m_app->director().scheduler().setTimeScale(3.f);
    // The test still holds the stage, so the reset must come from its layer leaving the root, not
    // from the stage being destroyed.
    mainLayer()->removeAllChildren(true);
    EXPECT_EQ(audio->currentMusic(), "bg_menu.mp3");
    EXPECT_FLOAT_EQ(m_app->director().scheduler().getTimeScale(), 1.f);
}

TEST_F(TestStageTest, LeavingAStageLeavesAnEmptyRootWithOneLine) {
    start();
    open(kPlainStage);
    // Clears the lines from opening the stage, so that the one counted below comes from leaving
    // it.
    log.clear();
    SettlementNavigation::leaveToMap();
    EXPECT_EQ(mainLayer()->getChildrenCount(), 0u);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("empty root layer"));
    EXPECT_EQ(audio->currentMusic(), "bg_menu.mp3");

    auto again = open(kPlainStage);
    log.clear();
    SettlementNavigation::retry(again->layer, kPlainStage);
    EXPECT_EQ(mainLayer()->getChildrenCount(), 0u) << "retry has no popup to open yet";
    EXPECT_TRUE(log.contains("empty root layer"));
}

TEST_F(TestStageTest, TheNextStageDropsThePreviousBoardFromTheGlobal) {
    start();
    // The temporary stage pointer ends with this statement. The board is then held by the running
    // scene and the global, which the next check confirms by finding it alive.
    std::weak_ptr<FruitChessBox> first = open(kPlainStage)->fruitChessBox;
    ASSERT_FALSE(first.expired());
    auto second = open(kPlainStage);
    EXPECT_TRUE(first.expired()) << "nothing keeps the old board calling a scene that is gone";
    // The global points at the eliminate object inside the new board, so it must be replaced with
    // each stage; an old value would keep the old board reachable.
    EXPECT_EQ(G_friuteEliminate().get(), &second->fruitChessBox->eliminate());
}

TEST(GameOptionsTest, StageAndBonusAreTakenAndTheRestLeft) {
    // Both spellings are mixed on purpose, a value after a space and one after an equals sign.
    // Arguments that are not taken come back in their old order for the next parser.
    const auto ok = takeGameOptions({"--headless", "--stage", "12", "--seed=3", "--bonus=2"});
    EXPECT_TRUE(ok.error.empty()) << ok.error;
    EXPECT_EQ(ok.options.stage, 12);
    EXPECT_EQ(ok.options.bonus, 2);
    EXPECT_EQ(ok.rest, (std::vector<std::string>{"--headless", "--seed=3"}));
    // 160 is the highest stage accepted; 161 is among the bad cases below.
    EXPECT_EQ(takeGameOptions({"--stage=160"}).options.stage, 160);
    // Without the option the stage is an empty optional, not 0, so the caller can tell that
    // nothing was asked for.
    EXPECT_FALSE(takeGameOptions({}).options.stage);

    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    // Covers a missing value, values just outside the range (stage 0 and 161, bonus -1 and 3),
    // text that is no number, a bonus without a stage, and repeats, which count as errors rather
    // than the last one winning.
    for (const Bad& b : std::vector<Bad>{{{"--stage"}, "--stage needs"},
                                         {{"--stage", "0"}, "--stage needs"},
                                         {{"--stage", "161"}, "--stage needs"},
                                         {{"--stage", "x1"}, "--stage needs"},
                                         {{"--stage", "4", "--bonus", "3"}, "--bonus needs a boss bonus"},
                                         {{"--stage", "4", "--bonus=-1"}, "--bonus needs a boss bonus"},
                                         {{"--bonus", "1"}, "--bonus needs --stage"},
                                         {{"--stage", "4", "--stage=5"}, "--stage is given twice"},
                                         {{"--stage", "4", "--bonus", "1", "--bonus", "2"}, "--bonus is given twice"}}) {
        const auto parsed = takeGameOptions(b.args);
        // Just a part of the message is compared, so its wording may be extended as long as the
        // quoted piece stays.
        EXPECT_NE(parsed.error.find(b.message), std::string::npos) << parsed.error;
    }
}

}  // namespace
