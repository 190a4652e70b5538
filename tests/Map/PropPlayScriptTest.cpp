// The props played through real touches on the running game, the way the binary runs with
// `--stage N --seed S` (the title left for the map, then the stage): the prop buttons, the confirm
// bar, taps on the board, and a used-up prop bought in its purchase dialog. The stage is the first
// of the game's table that has dirt ground (so there are dirty fruits for the wand), and the cells
// are chosen on the live board, so the run follows the table as it is today.
//
// With PLOVENDA_STAGE_SCRIPT_DIR set, the run also writes its touches (<dir>/props.json), its end
// time and options, and the saved data it starts from (<dir>/props.data), so the end-to-end test
// replays the very run on the binary (tests/e2e/props_play.sh).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "BoardCode.h"
#include "FarmGameMessageLayer.h"
#include "FruitChessBox.h"
#include "ItemsManager.h"
#include "../Stage/StageScriptSupport.h"
#include "MapStartup.h"
#include "PurchasePropsItemLayer.h"
#include "PurchasePropsItemSuccessLayer.h"
#include "SettlementWorld.h"
#include "StageTable.h"
#include "TeachInfo.h"
#include "engine/NumberPulseLabel.h"
#include "engine/ProgressTimer.h"

namespace {

constexpr int kShovel = 0, kCart = 1, kPlusOne = 2, kWand = 3;

constexpr uint64_t kSeed = 3;

class PropPlayScriptTest : public stagescript::ScriptedStageTest {
protected:
    /// The first classic stage of the table past the tutorials of the props that has dirt ground.
    static int dirtStage() {
        StageTable table;
        EXPECT_TRUE(table.loadDefault());
        for (const StageRecord& r : table.records()) {
            if (r.id <= 6 || TeachInfo().count(r.id) || r.level.gameMode != Constants::FarmClassicMode) continue;
            for (const auto& codes : r.level.boardState)
                for (const int code : codes)
                    if (code == Constants::TERRAIN_DIRT) return r.id;
        }
        ADD_FAILURE() << "no stage of the table has dirt ground";
        return 7;
    }

    FruitChessBox& board() { return *m_stage->fruitChessBox; }
    int charges(int type) { return m_app->registry().itemsManager->getItemByType(type)->getCount().count; }
    std::string label(int slot) {
        return engine::labelText(m_stage->propSlots[static_cast<size_t>(slot)].countLabel.get()).value_or("<none>");
    }

    /// The first cell (from the bottom up) that holds a fruit outside ice matching `wanted`.
    std::optional<int> findCell(const std::function<bool(int value)>& wanted) {
        for (int cell = 64; cell >= 1; --cell) {
            const BoardCell& c = board().cb_cgArray[cell];
            if (c.isBlock() || c.isIced() || c.item->getGoodsMoveStatus() == CLEAR_STATUS) continue;
            if (wanted(c.item->getValue())) return cell;
        }
        return std::nullopt;
    }

    /// Presses a slot, aims at `cell` (0: no aim) and answers OK or No, then waits for the board.
    void useProp(int slot, int cell, bool ok) {
        tap(middleOf(*m_stage->propSlots[static_cast<size_t>(slot)].button));
        stepSeconds(0.7f);
        const auto bar = m_stage->confirmBar();
        ASSERT_TRUE(bar) << "the confirm bar is open";
        if (cell) {
            tap(cellPoint(cell));
            EXPECT_EQ(m_stage->CurrentFocusIndex, cell);
        }
        tap(middleOf(*(ok ? bar->btn_ok : bar->btn_no)));
        stepSeconds(0.7f);
        ASSERT_TRUE(settle()) << logTail();
    }
};

TEST_F(PropPlayScriptTest, ShovelCartAndWandAreUsedNoSpendsNothingAndAUsedUpPropIsBought) {
    const int stageId = dirtStage();
    startAsTheBinary(kSeed);
    // The world map's part of start-up, as the binary has it.
    StartupParts mapParts;
    addMapParts(mapParts);
    {
        // Every slot open, and the shovel at its last charge: the saves the binary starts from.
        StageDataPlayer& progress = *m_app->registry().stageDataPlayer;
        while (progress.getCurentStageId() < 10) progress.setCurentStageId();
        setCharges(Constants::PropsNameEradicate, 1);
        writeDataFolder("props");
    }
    m_args = "--stage " + std::to_string(stageId) + " --bonus 0 --seed " + std::to_string(kSeed);
    m_app->director().scheduler().scheduleOnce([stageId] { startStageFromTitle(stageId, 0); }, 0.f,
                                               std::weak_ptr<const void>(m_app));
    step();
    m_stage = G_testStage();
    ASSERT_TRUE(m_stage && m_stage->fruitChessBox);
    ASSERT_TRUE(settle());
    stepSeconds(2.8f);  // the intro banner takes every touch while it plays
    for (size_t slot = 0; slot < 4; ++slot) ASSERT_FALSE(m_stage->propSlots[slot].locked) << slot;

    // The shovel on a fruit: it is collected, its column refills, the slot shows ':' and a timer
    // from 0 %.
    const auto target = findCell([this](int v) { return BoardCode::isPlainFruit(v) && m_stage->tab_missionItem.count(v) > 0; });
    const auto fruit = target ? target : findCell([](int v) { return BoardCode::isPlainFruit(v); });
    ASSERT_TRUE(fruit);
    const int kind = board().cb_cgArray[*fruit].item->getValue();
    const int collected = m_stage->tab_missionItem.count(kind) ? m_stage->tab_missionItem.at(kind).currCount : 0;
    useProp(kShovel, *fruit, true);
    EXPECT_EQ(charges(Constants::PropsNameEradicate), 0);
    EXPECT_EQ(label(kShovel), ":");
    const auto timer = std::dynamic_pointer_cast<engine::ProgressTimer>(m_stage->recoveryTimerOf(m_stage->propSlots[kShovel]));
    ASSERT_TRUE(timer);
    EXPECT_LT(timer->getPercentage(), 0.1f);
    if (target) {
        EXPECT_GT(m_stage->tab_missionItem.at(kind).currCount, collected);
    }

    // The cart on a row in the middle of the board.
    int rowCell = 0;
    for (int cell = 33; cell <= 40 && !rowCell; ++cell)
        if (!board().cb_cgArray[cell].isBlock()) rowCell = cell;
    ASSERT_NE(rowCell, 0);
    useProp(kCart, rowCell, true);
    EXPECT_EQ(charges(Constants::PropsNameClearRow), 0);

    // The wand on a dirty fruit.
    const auto dirty = findCell([](int v) { return BoardCode::isDirtyFruit(v); });
    ASSERT_TRUE(dirty) << "dirt ground keeps dirty fruits on the board";
    useProp(kWand, *dirty, true);
    EXPECT_EQ(charges(Constants::PropsNameClearMagic), 0);

    // No on the bar: nothing spent.
    useProp(kPlusOne, 0, false);
    EXPECT_EQ(charges(Constants::PropsNameFruitAddition), 1);
    EXPECT_EQ(label(kPlusOne), "1");

    // A press on the recovering cart opens its purchase dialog; buying shows the bought count.
    tap(middleOf(*m_stage->propSlots[kCart].button));
    engine::Node* stageRoot = m_stage->baseLayer->getParent();
    const engine::Node::Ptr dialogLayer = stageRoot->getChildByTag(TestStage::kPurchaseDialogTag);
    ASSERT_TRUE(dialogLayer) << logTail();
    const auto dialog = std::dynamic_pointer_cast<PurchasePropsItemLayer>(ScreenLayer::ofLayer(*dialogLayer));
    ASSERT_TRUE(dialog);
    stepSeconds(0.6f);  // it pops up
    tap(middleOf(*dialog->tBtn_buy));
    stepSeconds(0.6f);
    EXPECT_EQ(charges(Constants::PropsNameClearRow), 1);
    EXPECT_EQ(m_app->registry().playerData->getGolds(), 50 - 12);
    EXPECT_EQ(label(kCart), "1");
    EXPECT_FALSE(m_stage->recoveryTimerOf(m_stage->propSlots[kCart]));
    std::shared_ptr<PurchasePropsItemSuccessLayer> done;
    for (const auto& child : stageRoot->getChildren())
        if (!done) done = std::dynamic_pointer_cast<PurchasePropsItemSuccessLayer>(ScreenLayer::ofLayer(*child));
    ASSERT_TRUE(done) << "the confirmation stands over the stage";
    tap(middleOf(*done->tBtn_contiue));
    stepSeconds(0.5f);
    writeScript("props", m_frame);
    SettlementWorld::install(nullptr);
}

}  // namespace
