// The tutorial overlay on running stages: what passes through its area and what it swallows, its
// steps advanced by the board and by the forwarders the prop buttons and the confirm bar call, its
// end (stored, and never shown again), and the two faults mended: a taught step the board can no
// longer do ends the tutorial instead of refusing every touch, and no overlay outlives its stage.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FolderSaveStore.h"
#include "FruitChessBox.h"
#include "FruitGameGotLayer.h"
#include "OutOfMovesLayer.h"
#include "BoardCode.h"
#include "CommonUtils.h"
#include "SettlementWorld.h"
#include "StageScriptSupport.h"
#include "TeachBase.h"
#include "TeachDataPlayer.h"
#include "engine/NumberPulseLabel.h"

namespace {

constexpr uint64_t kSeed = 3;

class TeachOverlayTest : public stagescript::ScriptedStageTest {
protected:
    void open(int stageId) {
        startAsTheBinary(stageId, 0, kSeed);
        ASSERT_TRUE(settle());
    }
    TeachDataPlayer& record() { return *m_app->teachDataPlayer(); }
    /// The overlay the record holds now (null: none).
    std::shared_ptr<TeachBase> overlay() { return std::dynamic_pointer_cast<TeachBase>(record().teachObj()); }
    /// The overlay's layer stands on the stage.
    bool overlayShown(const std::shared_ptr<TeachBase>& o) const {
        return o && o->layer && o->layer->getParent() == m_stage->layer.get() && o->layer->isRunning();
    }
    FruitChessBox& board() { return *m_stage->fruitChessBox; }
    /// The middle of the overlay's pass-through node for the current step.
    engine::Vec2 areaMiddle(const std::shared_ptr<TeachBase>& o) {
        const TeachStep& step = o->inf.at(static_cast<size_t>(o->curStep - 1));
        EXPECT_TRUE(step.boundBox);
        const engine::Node::Ptr area = step.boundBox ? o->outlet(*step.boundBox) : nullptr;
        EXPECT_TRUE(area);
        return area ? middleOf(*area) : engine::Vec2{};
    }
    /// The finished set as a later start reads it from the save.
    std::set<int> storedFinished() {
        TeachDataPlayer later(std::make_shared<FolderSaveStore>(m_app->docPath()), clock);
        return later.teachData();
    }
    /// Sets the piece of a cell to a plain value (its picture follows).
    void setPiece(int cell, int value) { board().cb_cgArray[cell].item->setValue(value); }
};

// --- the area -------------------------------------------------------------------------------------

TEST_F(TeachOverlayTest, Stage1Step1ATouchInsideTheAreaReachesTheBoardWhichTakesOnlyTheTaughtCells) {
    open(1);
    const auto o = overlay();
    ASSERT_TRUE(overlayShown(o));
    EXPECT_EQ(o->layer->getLocalZOrder(), TestStage::kTeachDepth);
    EXPECT_EQ(o->getCurTeachStep(), 1);
    EXPECT_TRUE(o->isMove());
    EXPECT_EQ(o->getSDIndex(), (std::array<int, 2>{52, 51}));
    EXPECT_EQ(engine::labelText(o->outlet("lb_teach1").get()).value_or(""),
              CommonUtils::localizableString("TeachStage_1_1"));
    EXPECT_EQ(engine::labelText(o->outlet("lb_teach2").get()).value_or(""),
              CommonUtils::localizableString("TeachStage_1_2"));

    // Inside the area: the board selects the taught cell.
    tap(cellPoint(51));
    EXPECT_EQ(board().cb_currentSelectitemIndex, 51);
    // Outside: swallowed, whatever lies below (a cell, the pause button).
    board().cb_currentSelectitemIndex = -1;
    const size_t screens = m_stage->layer->getChildrenCount();
    for (const engine::Vec2 at : {cellPoint(1), cellPoint(53), middleOf(*m_stage->btn_pause)}) {
        tap(at);
        EXPECT_EQ(board().cb_currentSelectitemIndex, -1);
        EXPECT_EQ(m_stage->layer->getChildrenCount(), screens) << "the pause dialog did not open";
    }
    // The board itself takes nothing but the step's two cells.
    const auto touchCell = [&](int cell) {
        const GoodsPosition p = board().getXYWithIndex(cell);
        return board().onTouchBegan(std::ceil(p.x), std::ceil(p.y));
    };
    EXPECT_FALSE(touchCell(53));
    EXPECT_TRUE(touchCell(52));
}

TEST_F(TeachOverlayTest, Stage1IsTaughtByItsTwoSwapsStoredAndNeverShownAgain) {
    open(1);
    const auto o = overlay();
    drag(52, 51);
    ASSERT_TRUE(settle());
    EXPECT_EQ(o->getCurTeachStep(), 2);
    EXPECT_EQ(o->mAnimationManager->lastSequenceName().rfind("2", 0), 0u) << "step 2's sequence plays";
    EXPECT_TRUE(overlayShown(o));
    drag(46, 47);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(overlayShown(o));
    EXPECT_EQ(record().teachObj(), nullptr);
    EXPECT_TRUE(record().isFinished(1));
    EXPECT_EQ(storedFinished(), std::set<int>({1}));
    // A further advance through the record changes nothing.
    EXPECT_EQ(record().addCurTeachStep(), std::nullopt);
    EXPECT_EQ(record().teachData(), std::set<int>({1}));
    // The board is free: any cell takes a touch.
    tap(cellPoint(1));
    EXPECT_EQ(board().cb_currentSelectitemIndex, 1);
    // The next play shows no tutorial.
    playAgain(1);
    EXPECT_EQ(record().teachObj(), nullptr);
    EXPECT_FALSE(record().IsTeachModelFinish());
}

TEST_F(TeachOverlayTest, Stage32TheFirstTouchAnywhereEndsItAndMovesNothing) {
    open(32);
    const auto o = overlay();
    ASSERT_TRUE(overlayShown(o));
    const int moves = board().cb_remainNumberOfTurns;
    // A drag that would swap two cells: the overlay claims it, so nothing moves.
    drag(20, 21);
    stepSeconds(1);
    EXPECT_FALSE(overlayShown(o));
    EXPECT_EQ(storedFinished(), std::set<int>({32}));
    EXPECT_EQ(board().cb_remainNumberOfTurns, moves);
    EXPECT_EQ(board().cb_currentSelectitemIndex, -1);
    EXPECT_FALSE(board().getLockScreen());
}

// --- the forwarders: the prop buttons' and the confirm bar's steps ---------------------------------

TEST_F(TeachOverlayTest, Stage2StepsFollowThePropButtonTheTapAndTheConfirmBarThenAnyTouchEndsIt) {
    open(2);
    const auto o = overlay();
    ASSERT_TRUE(overlayShown(o));
    EXPECT_EQ(o->getSDIndex(), std::nullopt) << "step 1 points at the shovel";
    // The shovel's press advances (as the prop button does).
    EXPECT_EQ(record().addCurTeachStep(), 2);
    EXPECT_EQ(o->mAnimationManager->lastSequenceName().rfind("2_2", 0), 0u);
    EXPECT_FALSE(record().isMove());
    EXPECT_EQ(record().getSDIndex(), (std::array<int, 2>{36, 36}));
    // The tap on the taught cell, in the shovel's mode: the board advances and starts nothing.
    board().setChessModeStatus(std::string(Constants::ChessStageEradicatePropertyMode));
    tap(cellPoint(36));
    EXPECT_EQ(o->getCurTeachStep(), 3);
    EXPECT_FALSE(board().getLockScreen());
    // The confirm bar's OK blanks the hint; the end of the shovel's cascade advances.
    record().playKong();
    EXPECT_EQ(o->mAnimationManager->lastSequenceName(), "kong");
    EXPECT_EQ(record().addCurTeachStep(), 4);
    // Step 4 has no area: the next touch anywhere ends the tutorial.
    board().setChessModeStatus(std::string(Constants::ChessNormalMode));
    const int selected = board().cb_currentSelectitemIndex;
    tap(cellPoint(1));
    EXPECT_FALSE(overlayShown(o));
    EXPECT_EQ(storedFinished(), std::set<int>({2}));
    EXPECT_EQ(board().cb_currentSelectitemIndex, selected) << "that touch did nothing else";
}

TEST_F(TeachOverlayTest, ForwardersReachNothingOnceTheTutorialEndedOrItsStageWasLeft) {
    open(4);
    const auto first = overlay();
    ASSERT_TRUE(first);
    // The stage is left mid-tutorial: the overlay goes with it and the next play starts at step 1.
    record().addCurTeachStep();
    playAgain(7);
    EXPECT_FALSE(overlayShown(first));
    EXPECT_EQ(record().teachObj(), nullptr);
    record().playKong();
    EXPECT_EQ(record().addCurTeachStep(), std::nullopt);
    EXPECT_FALSE(record().isFinished(4));
    playAgain(4);
    const auto again = overlay();
    ASSERT_TRUE(overlayShown(again));
    EXPECT_NE(again, first);
    EXPECT_EQ(again->getCurTeachStep(), 1);
}

// --- faults mended -----------------------------------------------------------------------------------

TEST_F(TeachOverlayTest, ATaughtSwapThatMakesNoLineAnyMoreEndsTheTutorialAtTheNextTouch) {
    open(1);
    // Something changed the board: the orange of cell 43 is gone, so 52 <-> 51 makes no line.
    setPiece(43, 4);
    ASSERT_FALSE(board().taughtStepPlayable({52, 51}, true));
    tap(cellPoint(52));
    EXPECT_EQ(record().teachObj(), nullptr);
    EXPECT_TRUE(record().isFinished(1));
    EXPECT_EQ(board().cb_currentSelectitemIndex, 52) << "the touch is served as on an untaught board";
    tap(cellPoint(1));
    EXPECT_EQ(board().cb_currentSelectitemIndex, 1);
}

TEST_F(TeachOverlayTest, ATaughtSwapBrokenByTheTurnBeforeItEndsTheTutorialWhenTheTurnEnds) {
    open(1);
    const auto o = overlay();
    // Step 2's four (cells 30, 38, 46 and 54 after 46 <-> 47) loses its middle.
    setPiece(38, 5);
    ASSERT_FALSE(board().taughtStepPlayable({46, 47}, true));
    drag(52, 51);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(overlayShown(o));
    EXPECT_EQ(record().teachObj(), nullptr);
    EXPECT_TRUE(record().isFinished(1));
    EXPECT_TRUE(log.contains("can no longer be made"));
}

TEST_F(TeachOverlayTest, AShuffleThatBreaksTheTaughtSwapEndsTheTutorialWhenItEnds) {
    open(12);
    const auto o = overlay();
    ASSERT_TRUE(overlayShown(o));
    // The shuffle moves its pieces; whatever it makes, the board is then given a pattern in which no
    // swap makes a line (rows cycle three kinds, neighbouring rows use the other three).
    board().RefreshChessBox();
    for (int cell = 1; cell <= 64; ++cell) {
        const int r = (cell - 1) / 8, c = (cell - 1) % 8;
        if (BoardCode::isPlainFruit(board().cb_cgArray[cell].item->getValue())) setPiece(cell, (r + c) % 3 + 3 * (r % 2) + 1);
    }
    ASSERT_FALSE(board().taughtStepPlayable({39, 38}, true));
    stepSeconds(3);
    EXPECT_FALSE(overlayShown(o));
    EXPECT_EQ(record().teachObj(), nullptr);
}

TEST_F(TeachOverlayTest, ALossMidTutorialLeavesNoOverlayAndTheContinueGivesEveryCellBack) {
    open(1);
    const auto o = overlay();
    board().cb_remainNumberOfTurns = 1;
    drag(52, 51);
    stepSeconds(4);
    ASSERT_TRUE(board().isSettled());
    EXPECT_FALSE(overlayShown(o)) << "no overlay over the continue screen";
    EXPECT_EQ(record().teachObj(), nullptr);
    EXPECT_FALSE(record().isFinished(1)) << "the tutorial stays due";
    // The continue is bought on its screen: every cell takes a touch again.
    std::shared_ptr<OutOfMovesLayer> lost;
    for (const auto& child : m_stage->layer->getChildren())
        if (auto s = std::dynamic_pointer_cast<OutOfMovesLayer>(ScreenLayer::ofLayer(*child))) lost = s;
    ASSERT_TRUE(lost) << "the continue screen came";
    stepSeconds(2);
    tap(middleOf(*lost->btn_continue));
    ASSERT_EQ(board().cb_remainNumberOfTurns, 5);
    ASSERT_TRUE(settle());
    tap(cellPoint(1));
    EXPECT_EQ(board().cb_currentSelectitemIndex, 1);
    EXPECT_EQ(record().teachObj(), nullptr) << "the board asks in vain for the rest of this play";
}

TEST_F(TeachOverlayTest, AWinMidTutorialLeavesNoOverlayOverTheWinScreen) {
    StageRecord quick = stageOfTable(1);
    quick.level.itemTargets = {{3, 2}};  // the taught swap's three oranges win the stage
    replaceStage(quick);
    open(1);
    const auto o = overlay();
    drag(52, 51);
    stepSeconds(6);
    ASSERT_TRUE(board().isSettled());
    EXPECT_FALSE(overlayShown(o));
    EXPECT_FALSE(record().isFinished(1));
    // Nothing swallows the win screen's touches: its close button leaves the stage.
    std::shared_ptr<FruitGameGotLayer> win;
    for (int i = 0; i < 600 && !win; ++i) {
        step();
        for (const auto& child : m_stage->layer->getChildren())
            if (auto s = std::dynamic_pointer_cast<FruitGameGotLayer>(ScreenLayer::ofLayer(*child))) win = s;
    }
    ASSERT_TRUE(win) << "the win screen came";
    stepSeconds(3);
    ASSERT_TRUE(win->btn_close);
    tap(middleOf(*win->btn_close));
    EXPECT_NE(m_stage->layer->getParent(), m_app->mainLayer().get()) << "the close button was reached";
}

}  // namespace
