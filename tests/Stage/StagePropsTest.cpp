// The props of a stage played through their buttons, the confirm bar and taps on the board, on a
// stepped clock: what each confirmation does to the board, the charges and the slots' recovery
// timers, the refusal, a double OK, the tutorial rules, and the cases where nothing can be aimed at.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CheckEliminable.h"
#include "Constants.h"
#include "FarmGameMessageLayer.h"
#include "FriuteEliminate.h"
#include "FruitChessBox.h"
#include "ItemsManager.h"
#include "ShareKitManger.h"
#include "StageSceneSupport.h"
#include "TeachOverlay.h"
#include "engine/NumberPulseLabel.h"
#include "engine/ProgressTimer.h"
#include "engine/TouchDispatcher.h"

namespace {

using stagescene::StageSceneTest;
using Cells = std::map<int, std::vector<int>>;

// Each test lays out a board whose only motion comes from the prop under test, then drives a real
// stage with touches. The usual order is makeStage for the boards, startAt to run the game and
// raise the frontier, play to open a stage, then press, an optional tapCell, choose and settle
// before anything is read. Every play replaces m_stage, while the charges, the frontier and the
// bridge's event log belong to the running app and carry over between the stages of one test. The
// constants here index the stage's propSlots, and the fifth slot's prop type depends on the stage.
constexpr int kShovel = 0, kCart = 1, kPlusOne = 2, kWand = 3, kFifth = 4;
// The cell the shovel cases dig: the quiet board holds an apple (a target) there.
constexpr int appleCell = 31;

// Seconds the intro banner stands over a new stage.
constexpr float kIntroBanner = 2.8f;

// A board with no line and one possible move (the bottom row's 59 and 60), every cell spelled out:
// the pattern (column + 2 row) mod 6 + 1 never repeats a kind next to itself or two cells on, so
// a shovelled column or a cleared row refills without a new line. The top row spawns.
std::vector<std::vector<int>> quietBoard(const Cells& over = {}) {
    std::vector<std::vector<int>> board(64);
    for (int cell = 1; cell <= 64; ++cell) {
        // Cells count from 1 along the rows, so cell 31 is row 3, column 6 from zero: (6 + 2 * 3)
        // mod 6 + 1 = 1, an apple.
        const int r = (cell - 1) / 8, c = (cell - 1) % 8;
        const int v = (c + 2 * r) % 6 + 1;
        board[static_cast<size_t>(cell - 1)] = r == 0 ? std::vector<int>{Constants::TERRAIN_EXIT, v} : std::vector<int>{v};
    }
    board[57] = {3};  // cells 58 and 60: 3 3 5 3, so swapping 59 and 60 makes a line
    board[59] = {3};
    // Overrides go in last and replace a cell's whole code list, so one on the top row also drops
    // its TERRAIN_EXIT, and one on 58 or 60 takes away the built-in move.
    for (const auto& [cell, codes] : over) board[static_cast<size_t>(cell - 1)] = codes;
    return board;
}

// Repeats the formula of quietBoard, so the two must change together. It knows nothing of the
// replaced cells: quietValue(60) is 6 although the board holds a 3 there.
int quietValue(int cell) {
    const int r = (cell - 1) / 8, c = (cell - 1) % 8;
    return (c + 2 * r) % 6 + 1;
}

// A tutorial overlay that counts its steps and lets no board cell through.
class CountingOverlay : public ScreenLayer, public TeachOverlay {
public:
    // The counter belongs to the test and is only borrowed, so it has to outlive each overlay;
    // overlays built on the same counter add to one total.
    explicit CountingOverlay(int* steps) : m_steps(steps) {}
    // Shown as the tutorial classes are, on a layout of its own (it takes no touches).
    std::string layoutName() const override { return "tishi"; }
    // Returns the new count rather than an empty optional.
    std::optional<int> addCurTeachStep() override { return ++*m_steps; }
    void playKong() override {}
    bool isMove() const override { return false; }
    std::optional<std::array<int, 2>> getSDIndex() const override { return std::nullopt; }

private:
    int* m_steps;
};

// Fixture that turns a test's steps into touches and frames. Its void helpers may use ASSERT, but
// a failed one leaves only the helper, and the test itself runs on.
class StagePropsTest : public StageSceneTest {
public:  // the case tables' checks reach in through a reference
    using StageSceneTest::setCharges;

    /// A classic stage `id` (no tutorial) on `board`, with targets and spawns.
    void makeStage(int id, std::vector<std::vector<int>> board, std::vector<ItemTarget> targets = {{20, 1}, {20, 2}},
                   std::vector<SpawnableItem> spawn = {}) {
        // Starts from a real record of the table, so whatever isn't overwritten below keeps the
        // values of stage `id`. A target is written amount first: {20, 1} asks for twenty of type
        // 1.
        StageRecord r = stageOfTable(id);
        r.level.gameMode = std::string(Constants::FarmClassicMode);
        r.level.numberOfTurns = 20;
        r.level.boardState = std::move(board);
        r.level.itemTargets = std::move(targets);
        // An empty list stands for the six plain fruits at equal shares; a case that needs eggs to
        // spawn has to pass its full list.
        if (spawn.empty())
            for (int t = 1; t <= 6; ++t) spawn.push_back(SpawnableItem{t, 10, 0, 0});
        r.level.spawnableItems = std::move(spawn);
        replaceStage(r);
    }

    /// Starts the run with the frontier at `frontier` (every fixed slot opens from 6 on).
    void startAt(int frontier = 10, TeachOverlayFactory overlays = {}) {
        start(42, std::move(overlays));
        // The loop only raises the frontier, one stage per call, so a frontier already past the
        // wanted one stays where it is.
        StageDataPlayer& progress = *m_app->registry().stageDataPlayer;
        while (progress.getCurentStageId() < frontier) progress.setCurentStageId();
    }

    /// Opens a stage and lets its intro banner (which takes every touch while it plays) go by.
    std::shared_ptr<TestStage> play(int id) {
        // Replaces the stage of an earlier play, so pieces, buttons and observers fetched before
        // this call belong to the old one. The check is an EXPECT because ASSERT can't be used in
        // a function that returns a value.
        m_stage = open(id);
        EXPECT_TRUE(m_stage && m_stage->fruitChessBox);
        seconds(kIntroBanner);
        return m_stage;
    }

    FruitChessBox& board() { return *m_stage->fruitChessBox; }
    CustomGoodsSprite& piece(int cell) { return *board().cb_cgArray[cell].item; }
    int value(int cell) { return piece(cell).getValue(); }
    ItemsBase& item(int type) { return *m_app->registry().itemsManager->getItemByType(type); }

    // Press and release fall on the same point with no frame between them, so the board can't read
    // the touch as a drag; the one frame after lets the result show.
    void tapAt(engine::Vec2 p) {
        engine::TouchDispatcher& touches = director.touchDispatcher();
        touches.touchBegan(engine::Touch{0, p, p, p});
        touches.touchEnded(engine::Touch{0, p, p, p});
        frames(1);
    }
    void tapButton(const engine::PushButton::Ptr& button) {
        ASSERT_TRUE(button);
        // The centre is taken in the button's own space and converted, so the tap still lands when
        // the bar or its parents have moved.
        const engine::Size s = button->getContentSize();
        tapAt(button->convertToWorldSpace({s.width / 2.f, s.height / 2.f}));
    }
    void tapCell(int cell) {
        // The board gives a cell's place in the space of baseLayer, while touches are in world
        // space.
        const GoodsPosition at = board().getXYWithIndex(cell);
        tapAt(m_stage->baseLayer->convertToWorldSpace({at.x, at.y}));
    }
    /// Presses a slot and waits for the bar to stand.
    void press(int slot) {
        tapButton(m_stage->propSlots[static_cast<size_t>(slot)].button);
        seconds(0.7f);
    }
    /// OK or No on the open bar, then the bar's way out.
    void choose(bool ok) {
        // The bar is fetched anew and must be open. Tests that need to look at the frames right
        // after OK tap the button themselves, since the wait below would skip them.
        const auto bar = m_stage->confirmBar();
        ASSERT_TRUE(bar);
        tapButton(ok ? bar->btn_ok : bar->btn_no);
        seconds(0.35f);
    }
    /// Steps until the board waits for the player again (false after a minute).
    bool settle() {
        // One idle frame isn't enough, because the board may pause between two steps of a cascade.
        // It has to be idle and unlocked again 20 frames later; otherwise the search goes on.
        for (int i = 0; i < 3600; ++i) {
            frames(1);
            if (board().isIdle() && !board().getLockScreen()) {
                frames(20);
                if (board().isIdle() && !board().getLockScreen()) return true;
            }
        }
        return false;
    }
    size_t events(std::string_view name) const {
        size_t n = 0;
        // The name is matched with its quotes, so a longer name that starts the same isn't
        // counted. The log spans the whole run, so the count includes uses on stages opened
        // earlier in the same test.
        for (const std::string& line : m_app->bridge()->lines())
            if (line.find("\"" + std::string(name) + "\"") != std::string::npos) ++n;
        return n;
    }
    std::string label(int slot) {
        return engine::labelText(m_stage->propSlots[static_cast<size_t>(slot)].countLabel.get()).value_or("<none>");
    }
    engine::ProgressTimer* timer(int slot) {
        // Null when the slot has no recovery timer, which the tests use as the sign that it was
        // dropped. The pointer owns nothing, so it is fetched again after every step instead of
        // being kept.
        return dynamic_cast<engine::ProgressTimer*>(m_stage->recoveryTimerOf(m_stage->propSlots[static_cast<size_t>(slot)]).get());
    }
    bool buttonsEnabled() {
        // Locked slots are passed over, as they stay disabled anyway. A false result says that at
        // least one open slot is disabled, not that all of them are.
        for (const auto& slot : m_stage->propSlots)
            if (!slot.locked && !slot.button->isEnabled()) return false;
        return true;
    }
    /// The removal the first match check after now finds in the board's lists.
    void watchNextRemoval() {
        // Clearing first arms the observer, and only the first check fills the value, so the
        // checks of the refill can't overwrite the prop's own removal. It watches the board of the
        // current stage, so call it after play.
        m_removal.reset();
        board().setMatchCheckObserver([this](FruitChessBox& b, bool) {
            if (!m_removal) m_removal = b.tmpArray.removeListIndex;
        });
    }

    std::shared_ptr<TestStage> m_stage;
    // Empty until a check has run, which differs from a check that found nothing: that leaves an
    // empty list here.
    std::optional<std::vector<int>> m_removal;
};

// --- the board's effect of every confirmation ------------------------------------------------------

TEST_F(StagePropsTest, EachPropDoesItsPartToTheBoard) {
    // One row of the table. Each row has a stage id of its own, because all the stages are written
    // before the run starts, and `before` runs on the open stage after the charges are filled.
    struct Case {
        const char* name;
        int stageId;
        Cells cells;
        std::vector<ItemTarget> targets;
        std::vector<SpawnableItem> spawn;
        int slot;
        int aim;  // the cell tapped on the bar, 0 for none
        std::function<void(StagePropsTest&)> before;
        std::function<void(StagePropsTest&)> check;
    };
    // The shovel rows count on an apple here for the mission count, so a changed pattern stops the
    // test at once instead of failing in odd places.
    ASSERT_EQ(quietValue(appleCell), 1);
    const int dirtyApple = BoardCode::dirtyForm(1);
    const std::vector<Case> cases{
        {"shovel on a fruit: collected, its column refills", 80, {}, {{20, 1}, {20, 2}}, {}, kShovel, appleCell,
         [](StagePropsTest& t) { t.setCharges(Constants::PropsNameEradicate, 1); },
         [](StagePropsTest& t) {
             // Type 1 is a target of this stage, so the dug apple counts just as one taken by a
             // line would.
             EXPECT_EQ(t.m_stage->tab_missionItem.at(1).currCount, 1);
             // Worked out for cell 31: it now holds the 5 that stood at 23, and 23 holds the 3
             // that stood at 15.
             EXPECT_EQ(t.value(appleCell), quietValue(appleCell - 8)) << "the piece above fell in";
             EXPECT_EQ(t.value(appleCell - 8), quietValue(appleCell - 16));
             EXPECT_EQ(t.label(kShovel), ":");
             ASSERT_TRUE(t.timer(kShovel));
             // The shovel takes six hours to recover, so 0.1 % is about 21 seconds, ample for the
             // frames that settle steps after the charge is spent.
             EXPECT_NEAR(t.timer(kShovel)->getPercentage(), 0.f, 0.1f) << "a timer from 0 %";
             EXPECT_FALSE(t.m_stage->propSlots[kShovel].icon->isVisible());
             EXPECT_EQ(t.item(Constants::PropsNameEradicate).getCount().count, 0);
             // Only the first shovel row counts this event; the rows after it add to the same log.
             EXPECT_EQ(t.events("use_eradicate"), 1u);
         }},
        {"shovel on a bud flower: one stage, nothing moves", 81, {{appleCell, {Constants::GOODSTYPE_FLOWERS}}},
         {{20, 1}, {20, 2}}, {}, kShovel, appleCell, {},
         [](StagePropsTest& t) {
             EXPECT_EQ(t.piece(appleCell).getGoodsAnimStatus(), SEMI_BUD_STATUS);
             // The piece above is still in place, so the flower kept its cell and the column
             // didn't fall.
             EXPECT_EQ(t.value(appleCell - 8), quietValue(appleCell - 8));
             EXPECT_EQ(t.label(kShovel), "2");
         }},
        {"shovel on a filling pail: one stage, no water", 82, {{appleCell, {Constants::GOODSTYPE_PAIL}}},
         {{20, 1}, {20, 2}}, {}, kShovel, appleCell, {},
         [](StagePropsTest& t) {
             EXPECT_EQ(t.piece(appleCell).getGoodsAnimStatus(), MIDDLEWATER_STATUS);
             EXPECT_TRUE(t.board().cb_destinationWater.empty());
             EXPECT_EQ(t.value(appleCell - 8), quietValue(appleCell - 8));
         }},
        {"shovel on an iced fruit: the ice breaks, the fruit stays", 83,
         {{appleCell, {Constants::TERRAIN_ICE, 1}}}, {{20, 1}, {20, 2}}, {}, kShovel, appleCell, {},
         [](StagePropsTest& t) {
             // The ice takes the whole blow: the apple beneath stays and, as the next lines check,
             // isn't counted as collected.
             EXPECT_FALSE(t.board().cb_cgArray[appleCell].isIced());
             EXPECT_EQ(t.value(appleCell), 1);
             EXPECT_EQ(t.m_stage->tab_missionItem.at(1).currCount, 0);
         }},
        {"cart on row 3 with a block, ice and an egg", 84,
         {{18, {Constants::TERRAIN_BLOCK}}, {21, {Constants::TERRAIN_ICE, quietValue(21)}}, {23, {Constants::chickenEgg}}},
         {{20, 1}, {20, 2}}, {}, kCart, 20, [](StagePropsTest& t) { t.watchNextRemoval(); },
         [](StagePropsTest& t) {
             ASSERT_TRUE(t.m_removal);
             // Cell 20 only picks the row, cells 17 to 24. Out of these fall 18 (a block), 21
             // (iced) and 23 (an egg). Unlike the shovel, the cart leaves the ice unbroken.
             EXPECT_EQ(*t.m_removal, (std::vector<int>{17, 19, 20, 22, 24}));
             EXPECT_TRUE(t.board().cb_cgArray[21].isIced());
             EXPECT_EQ(t.value(21), quietValue(21));
             EXPECT_EQ(t.value(23), Constants::chickenEgg);
             EXPECT_EQ(t.events("use_cart"), 1u);
         }},
        {"wand on a dirty apple: every dirty apple outside ice goes, clean apples stay", 85,
         {{19, {dirtyApple}}, {43, {dirtyApple}}, {37, {Constants::TERRAIN_ICE, dirtyApple}}},
         {{20, 1}, {20, 2}}, {}, kWand, 19, [](StagePropsTest& t) { t.watchNextRemoval(); },
         [](StagePropsTest& t) {
             ASSERT_TRUE(t.m_removal);
             // The order is compared too, not only the members: 43 comes before 19 in the board's
             // list.
             EXPECT_EQ(*t.m_removal, (std::vector<int>{43, 19}));
             EXPECT_EQ(t.value(37), BoardCode::dirtyForm(1));
             // Cell 25 lies in the first column while the removed cells lie in the third, so
             // nothing falls there and its value can be checked in place.
             EXPECT_EQ(t.value(25), 1) << "a clean apple stays";
             EXPECT_EQ(t.m_stage->tab_missionItem.at(1).currCount, 0) << "dirty apples count for nothing";
             EXPECT_EQ(t.events("use_magic"), 1u);
         }},
        {"+1 on target counts 1, 3 and 10 and a target flower", 86, {{30, {Constants::GOODSTYPE_FLOWERS}}},
         {{20, 1}, {20, Constants::GOODSTYPE_FLOWERS}}, {}, kPlusOne, 0,
         [](StagePropsTest& t) {
             // Cells 7 and 13 hold apples by the pattern and cell 2 an orange. Their counts are
             // raised on the live pieces, since the board codes here only set kinds.
             t.piece(7).setGoodsCount(3);  // apples
             t.piece(13).setGoodsCount(10);
             t.piece(2).setGoodsCount(3);  // an orange: no target here
         },
         [](StagePropsTest& t) {
             // Across the checks an apple goes from 1 to 2 and from 3 to 4, but one at 10 stays at
             // 10. The orange keeps its 3, and the flower keeps its 1 although it is a target.
             EXPECT_EQ(t.piece(1).getGoodsCount(), 2);
             EXPECT_EQ(t.piece(7).getGoodsCount(), 4);
             EXPECT_EQ(t.piece(13).getGoodsCount(), 10);
             EXPECT_EQ(t.piece(2).getGoodsCount(), 3);
             EXPECT_EQ(t.piece(30).getGoodsCount(), 1);
             EXPECT_FALSE(t.board().getLockScreen());
             EXPECT_EQ(t.events("use_fruitaddition"), 1u);
         }},
        {"clean fruit: on dirt ground and under ice they stay dirty", 87,
         {{20, {Constants::TERRAIN_DIRT, quietValue(20)}}, {22, {Constants::TERRAIN_ICE, quietValue(22) + 6}},
          {35, {quietValue(35) + 6}}, {44, {quietValue(44) + 6}}},
         {{20, 1}, {20, 2}}, {}, kFifth, 0,
         [](StagePropsTest& t) { EXPECT_EQ(t.m_stage->LastPropsType, Constants::PropsNameCleanFruit); },
         [](StagePropsTest& t) {
             // The cell was written with a clean 2, yet it reads 8: fruit on dirt ground takes the
             // dirty form, six higher, and the prop doesn't change that.
             EXPECT_EQ(t.value(20), quietValue(20) + 6);
             EXPECT_EQ(t.value(22), quietValue(22) + 6);
             // Written as 11 (5 + 6), the fruit comes back as a clean 5.
             EXPECT_EQ(t.value(35), quietValue(35));
             EXPECT_EQ(t.value(44), quietValue(44));
             // The fruit is hidden while its cleaning plays, so it must be shown again at the end.
             EXPECT_TRUE(t.piece(35).getCustomGoodsVisible());
             EXPECT_EQ(t.events("use_cleanfruit"), 1u);
         }},
        {"evolution: iced and second-stage eggs stay", 88,
         {{19, {Constants::chickenEgg}}, {30, {Constants::dinosaurGrassEgg}}, {37, {Constants::TERRAIN_ICE, Constants::chickenEgg}},
          {44, {Constants::chickenBrokenEgg}}, {51, {Constants::dinosaurEgg}}},
         {{20, 1}, {20, 2}},
         {{1, 10, 0, 0}, {2, 10, 0, 0}, {3, 10, 0, 0}, {4, 10, 0, 0}, {5, 10, 0, 0}, {Constants::chickenEgg, 1, 0, 1}},
         kFifth, 0, [](StagePropsTest& t) { EXPECT_EQ(t.m_stage->LastPropsType, Constants::PropsNameEvoluation); },
         [](StagePropsTest& t) {
             // An egg moves on by exactly one stage, chicken and dinosaur alike. The iced egg at
             // 37 and those already in their second stage at 44 and 51 keep their values.
             EXPECT_EQ(t.value(19), Constants::chickenBrokenEgg);
             EXPECT_EQ(t.value(30), Constants::dinosaurEgg);
             EXPECT_EQ(t.value(37), Constants::chickenEgg);
             EXPECT_EQ(t.value(44), Constants::chickenBrokenEgg);
             EXPECT_EQ(t.value(51), Constants::dinosaurEgg);
             EXPECT_TRUE(t.piece(19).getCustomGoodsVisible());
             EXPECT_EQ(t.events("use_evolution"), 1u);
         }},
    };
    // All the stages are replaced before startAt, and the loop then opens them one by one in a
    // single run.
    for (const Case& c : cases) makeStage(c.stageId, quietBoard(c.cells), c.targets, c.spawn);
    startAt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(c.stageId);
        {
            FriuteEliminate finder;
            // A line present at the start would set off a removal of its own and spoil both the
            // captured list and the mission counts.
            ASSERT_FALSE(finder.check(board().cb_cgArray).first) << "the board starts without a line";
        }
        // Refills what earlier rows spent, since charges outlive a stage. It has to come before
        // `before`, which lowers the shovel to its last charge in the first row.
        for (int t : {Constants::PropsNameEradicate, Constants::PropsNameClearRow, Constants::PropsNameFruitAddition,
                      Constants::PropsNameClearMagic, Constants::PropsNameCleanFruit, Constants::PropsNameEvoluation})
            setCharges(t, item(t).getMaxCount());
        if (c.before) c.before(*this);
        // The type is read from the open stage because the fifth slot holds the fruit cleaner on
        // one stage and the evolution on another.
        const int type = m_stage->propSlots[static_cast<size_t>(c.slot)].type;
        const int charges = item(type).getCount().count;
        press(c.slot);
        ASSERT_TRUE(m_stage->confirmBar()) << "the bar is open";
        EXPECT_FALSE(buttonsEnabled());
        // Zero marks a prop that works on the whole board and needs no target cell.
        if (c.aim) {
            tapCell(c.aim);
            EXPECT_EQ(m_stage->CurrentFocusIndex, c.aim);
        }
        choose(true);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(buttonsEnabled());
        EXPECT_EQ(board().getChessModeStatus(), Constants::ChessNormalMode);
        EXPECT_EQ(item(type).getCount().count, charges - 1) << "one charge";
        c.check(*this);
    }
}

TEST_F(StagePropsTest, NoSpendsNothingAndGivesTheBoardBack) {
    makeStage(80, quietBoard());
    startAt();
    play(80);
    press(kShovel);
    ASSERT_TRUE(m_stage->chessBoxAnimObj->layer->getChildByTag(ChessBoxAnimLayer::kFocusTipsTag)) << "the marker shows";
    // No cell was tapped, so this is the focus that the press itself chose.
    const int focus = m_stage->CurrentFocusIndex;
    EXPECT_TRUE(BoardCode::isFruit(value(focus)));
    choose(false);
    // The bar is gone after choose, but the prop bar needs this extra time to slide back to its
    // place.
    seconds(0.35f);
    EXPECT_EQ(item(Constants::PropsNameEradicate).getCount().count, 3);
    EXPECT_EQ(label(kShovel), "3");
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_EQ(board().getChessModeStatus(), Constants::ChessNormalMode);
    EXPECT_FALSE(board().getLockScreen());
    EXPECT_FALSE(m_stage->chessBoxAnimObj->layer->getChildByTag(ChessBoxAnimLayer::kFocusTipsTag));
    EXPECT_FALSE(m_stage->confirmBar());
    EXPECT_EQ(m_stage->ly_property->getPosition(), engine::Vec2(0, 0)) << "the prop bar is back";
    EXPECT_EQ(events("use_eradicate"), 0u);
    EXPECT_EQ(m_stage->CurrentFocusIndex, focus) << "the focus keeps its value";
}

TEST_F(StagePropsTest, OkTwiceConfirmsOnce) {
    makeStage(80, quietBoard());
    startAt();
    play(80);
    press(kCart);
    // Held by the test, so that it can still be called once the stage has let go of it.
    const auto bar = m_stage->confirmBar();
    ASSERT_TRUE(bar);
    tapButton(bar->btn_ok);
    tapButton(bar->btn_ok);
    // These calls go past the button, so the bar's own state has to refuse them. The No after the
    // OK must not undo the choice either, which the status of 1 shows.
    bar->onOkClick();
    bar->onNoClick();
    EXPECT_EQ(bar->selectStatus, 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(item(Constants::PropsNameClearRow).getCount().count, 0);
    EXPECT_EQ(events("use_cart"), 1u);
    bar->leaveAnimCallback();  // a late second end changes nothing
    EXPECT_EQ(events("use_cart"), 1u);
}

TEST_F(StagePropsTest, ATapMovesTheCartsMarkerAndTheCartClearsThatRow) {
    makeStage(80, quietBoard());
    startAt();
    play(80);
    press(kCart);
    tapCell(44);
    EXPECT_EQ(m_stage->CurrentFocusIndex, 44);
    const auto marker = m_stage->chessBoxAnimObj->layer->getChildByTag(ChessBoxAnimLayer::kFocusTipsTag);
    ASSERT_TRUE(marker);
    // Only the height is compared, because the cart acts on a whole row whichever of its cells was
    // tapped.
    EXPECT_EQ(marker->getPosition().y, board().getXYWithIndex(44).y);
    watchNextRemoval();
    choose(true);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(m_removal);
    // Cell 44 lies in the sixth row, which runs from 41 to 48; with no block, ice or egg in it,
    // all eight go.
    EXPECT_EQ(*m_removal, (std::vector<int>{41, 42, 43, 44, 45, 46, 47, 48}));
}

// --- the faults the flows must not have --------------------------------------------------------------

TEST_F(StagePropsTest, WithNothingToAimAtTheBarOpensWithoutAFocusAndOkActsAsNo) {
    // Every cell iced fruit, but for a row of eggs that still has a move.
    Cells cells;
    for (int cell = 1; cell <= 64; ++cell) cells[cell] = {Constants::TERRAIN_ICE, quietValue(cell)};
    // Swapping 59 and 60 would put three chicken eggs on 57 to 59, so a move exists, while no
    // fruit stands outside ice for the shovel, cart or wand to aim at.
    for (int cell : {57, 58, 60}) cells[cell] = {Constants::chickenEgg};
    cells[59] = {Constants::dinosaurGrassEgg};
    makeStage(80, quietBoard(cells));
    startAt();
    play(80);
    for (int slot : {kShovel, kCart, kWand}) {
        SCOPED_TRACE(slot);
        const int type = m_stage->propSlots[static_cast<size_t>(slot)].type;
        const int charges = item(type).getCount().count;
        press(slot);
        ASSERT_TRUE(m_stage->confirmBar());
        // -1 stands for no focus. OK must then leave the charge, the lock and the buttons as they
        // were, or the next prop in the loop couldn't be pressed.
        EXPECT_EQ(m_stage->CurrentFocusIndex, -1);
        EXPECT_FALSE(m_stage->chessBoxAnimObj->layer->getChildByTag(ChessBoxAnimLayer::kFocusTipsTag));
        choose(true);
        frames(5);
        EXPECT_EQ(item(type).getCount().count, charges) << "nothing spent";
        EXPECT_FALSE(board().getLockScreen());
        EXPECT_TRUE(buttonsEnabled());
        EXPECT_EQ(board().getChessModeStatus(), Constants::ChessNormalMode);
    }
}

TEST_F(StagePropsTest, AWandWhoseCellHoldsNoFruitOutsideIceSpendsNothing) {
    makeStage(80, quietBoard({{30, {Constants::TERRAIN_ICE, 2}}, {31, {Constants::GOODSTYPE_FLOWERS}}}));
    startAt();
    play(80);
    for (int cell : {30, 31}) {
        SCOPED_TRACE(cell);
        press(kWand);
        m_stage->CurrentFocusIndex = cell;  // taps refuse such cells; the flow must not trust that
        choose(true);
        frames(5);
        // The same single charge serves both passes, so a first pass that spent it would also
        // break the second.
        EXPECT_EQ(item(Constants::PropsNameClearMagic).getCount().count, 1);
        EXPECT_FALSE(board().getLockScreen());
        EXPECT_TRUE(buttonsEnabled());
        EXPECT_EQ(events("use_magic"), 0u);
    }
}

TEST_F(StagePropsTest, EvolutionGivesTheButtonsBackOnlyWhenItsCascadeEnds) {
    makeStage(88, quietBoard({{19, {Constants::chickenEgg}}}), {{20, 1}, {20, 2}},
              {{1, 10, 0, 0}, {2, 10, 0, 0}, {3, 10, 0, 0}, {Constants::chickenEgg, 1, 0, 1}});
    startAt();
    play(88);
    press(kFifth);
    const auto bar = m_stage->confirmBar();
    // Tapped directly instead of through choose, so that every frame from the OK on is looked at.
    tapButton(bar->btn_ok);
    bool sawBusy = false;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        if (board().getLockScreen()) {
            sawBusy = true;
            EXPECT_FALSE(buttonsEnabled()) << "frame " << i << ": a second prop could join the cascade";
        }
    }
    // Without this the loop could pass by never finding the board locked.
    EXPECT_TRUE(sawBusy);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(StagePropsTest, WhileFruitsAreCleanedTheBoardTakesNoSwap) {
    makeStage(87, quietBoard({{20, {Constants::TERRAIN_DIRT, 3}}, {59, {quietValue(59) + 6}}}));
    startAt();
    play(87);
    press(kFifth);
    const auto bar = m_stage->confirmBar();
    tapButton(bar->btn_ok);
    // Run to the confirmation, then drag the fruit being cleaned onto its neighbour.
    for (int i = 0; i < 60 && piece(59).getCustomGoodsVisible(); ++i) frames(1);
    ASSERT_FALSE(piece(59).getCustomGoodsVisible()) << "the cleaning plays";
    EXPECT_TRUE(board().getLockScreen());
    EXPECT_FALSE(buttonsEnabled());
    const GoodsPosition a = board().getXYWithIndex(59), b = board().getXYWithIndex(60);
    const engine::Vec2 pa = m_stage->baseLayer->convertToWorldSpace({a.x, a.y});
    const engine::Vec2 pb = m_stage->baseLayer->convertToWorldSpace({b.x, b.y});
    // Press, move and release come with no frame between them, so the whole drag falls while the
    // board is locked. The last field keeps the starting point all through.
    director.touchDispatcher().touchBegan(engine::Touch{0, pa, pa, pa});
    director.touchDispatcher().touchMoved(engine::Touch{0, pb, pa, pa});
    director.touchDispatcher().touchEnded(engine::Touch{0, pb, pb, pa});
    const int moves = board().cb_remainNumberOfTurns;
    seconds(0.5f);
    EXPECT_EQ(board().cb_remainNumberOfTurns, moves) << "no swap was made";
    // This drag is the board's one line-making move, so it would be accepted on a free board: the
    // 3 from cell 60 would land on 59. A clean 5 here shows that nothing was exchanged.
    EXPECT_EQ(value(59), quietValue(59));
    EXPECT_TRUE(piece(59).getCustomGoodsVisible());
    EXPECT_FALSE(board().getLockScreen()) << "free again once the last one ended";
    EXPECT_TRUE(buttonsEnabled());
}

// --- slots, charges and recovery -----------------------------------------------------------------------

TEST_F(StagePropsTest, ASlotLocksByTheFrontierAndItsTutorialStage) {
    // Covers the four fixed slots in their order. The fifth is left out, since its state depends
    // on what the stage holds.
    struct Case {
        int frontier, stageId;
        std::array<bool, 4> open;
    };
    startAt(1);
    StageDataPlayer& progress = *m_app->registry().stageDataPlayer;
    // The frontier only grows: the cases go up it.
    for (const Case c : {Case{1, 1, {false, false, false, false}}, Case{2, 2, {true, false, false, false}},
                         Case{3, 1, {true, false, false, false}}, Case{5, 9, {true, true, true, false}},
                         Case{6, 9, {true, true, true, true}}}) {
        SCOPED_TRACE(testing::Message() << "frontier " << c.frontier << " stage " << c.stageId);
        while (progress.getCurentStageId() < c.frontier) progress.setCurentStageId();
        auto stage = open(c.stageId);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(!stage->propSlots[i].locked, c.open[i]) << i;
            EXPECT_EQ(stage->propSlots[i].icon->isFrameDisplayed("dj_suo.png"), !c.open[i]) << i;
            EXPECT_EQ(stage->propSlots[i].countLabel->isVisible(), c.open[i]) << i;
        }
        // Turning all the props on must not wake a locked slot, so each button has to match the
        // same table as the icons.
        stage->SetPropsController(true);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(stage->propSlots[i].button->isEnabled(), c.open[i]) << i;
    }
}

TEST_F(StagePropsTest, TheFifthSlotShowsTheEvolutionIconsOrIsLocked) {
    // The board itself has no egg; the grass egg among the spawns is enough to give the slot its
    // prop.
    makeStage(88, quietBoard(), {{20, 1}}, {{1, 10, 0, 0}, {2, 10, 0, 0}, {3, 10, 0, 0}, {Constants::dinosaurGrassEgg, 1, 0, 1}});
    makeStage(89, quietBoard());
    startAt();
    auto eggs = open(88);
    EXPECT_EQ(eggs->LastPropsType, Constants::PropsNameEvoluation);
    EXPECT_TRUE(eggs->propSlots[kFifth].icon->isFrameDisplayed("dj_jian.png"));
    EXPECT_TRUE(eggs->propSlots[kFifth].darkIcon->isFrameDisplayed("dj_jian_hei.png"));
    auto plain = open(89);
    // -1 means that the stage has no fifth prop, neither dirt to clean nor eggs to evolve.
    EXPECT_EQ(plain->LastPropsType, -1);
    EXPECT_TRUE(plain->propSlots[kFifth].locked);
    EXPECT_TRUE(plain->propSlots[kFifth].icon->isFrameDisplayed("dj_suo.png"));
}

TEST_F(StagePropsTest, ShovelChargesCountDownToTheNoneLeftMark) {
    makeStage(80, quietBoard());
    startAt();
    play(80);
    EXPECT_EQ(label(kShovel), "3");
    for (const char* expected : {"2", "1", ":"}) {
        press(kShovel);
        choose(true);
        ASSERT_TRUE(settle());
        EXPECT_EQ(label(kShovel), expected);
    }
    ASSERT_TRUE(timer(kShovel));
    EXPECT_NEAR(timer(kShovel)->getPercentage(), 0.f, 0.1f);
    seconds(0.f);
    // Half the shovel's six hours later the sweep is half round.
    for (int i = 0; i < 18; ++i) director.stepFrame(600.f);
    EXPECT_NEAR(timer(kShovel)->getPercentage(), 50.f, 1.f);
}

TEST_F(StagePropsTest, ARecoveringSlotStartsWhereTheClockStandsAndGivesTheChargeBack) {
    makeStage(80, quietBoard());
    startAt();
    // The cart ran empty nine of its twelve hours ago.
    setCharges(Constants::PropsNameClearRow, 0);
    // Only the clock moves, and before the stage opens, so the timer must take its start from the
    // stored time: 9 of 12 hours is 75 %.
    clock->advance(9 * 3600.0);
    play(80);
    EXPECT_EQ(label(kCart), ":");
    EXPECT_FALSE(m_stage->propSlots[kCart].icon->isVisible());
    ASSERT_TRUE(timer(kCart));
    EXPECT_NEAR(timer(kCart)->getPercentage(), 75.f, 0.1f);
    EXPECT_TRUE(m_stage->propSlots[kCart].button->isEnabled()) << "a recovering slot sells";
    for (int i = 0; i < 17; ++i) director.stepFrame(600.f);  // 2 h 50 min
    // The last quarter takes 180 minutes and 170 have gone, so the sweep stands at about 98.6 %.
    EXPECT_NEAR(timer(kCart)->getPercentage(), 75.f + 25.f * 170.f / 180.f, 1.f);
    EXPECT_EQ(label(kCart), ":");
    // Brings the stepped time to 10801 seconds, one more than the three hours left, so rounding
    // can't hold the charge back.
    director.stepFrame(601.f);
    EXPECT_FALSE(timer(kCart));
    EXPECT_EQ(label(kCart), "1");
    EXPECT_TRUE(m_stage->propSlots[kCart].icon->isVisible());
    EXPECT_EQ(item(Constants::PropsNameClearRow).getCount(), (ItemCount{1, 0}));
}

TEST_F(StagePropsTest, AChargeBackWhileAwayDropsTheOldTimerBeforeTheNextOne) {
    makeStage(80, quietBoard());
    startAt();
    setCharges(Constants::PropsNameClearRow, 0);
    play(80);
    ASSERT_TRUE(timer(kCart));
    // No frame is stepped here, so the old timer is still on the slot when the press comes.
    clock->advance(13 * 3600.0);  // the game was away: the wall clock gave the charge back
    press(kCart);
    ASSERT_TRUE(m_stage->confirmBar()) << "the press uses the charge that came back";
    EXPECT_FALSE(timer(kCart)) << "the old countdown went with it";
    EXPECT_EQ(label(kCart), "1");
    choose(true);
    ASSERT_TRUE(settle());
    // Timers are counted by tag among the icon's siblings, because timer() returns a single one
    // and would not reveal an old one left beneath the new.
    size_t timers = 0;
    for (const auto& child : m_stage->propSlots[kCart].icon->getParent()->getChildren())
        if (child->getTag() == Constants::PropsBaseTag + Constants::PropsNameClearRow) ++timers;
    EXPECT_EQ(timers, 1u);
    EXPECT_NEAR(timer(kCart)->getPercentage(), 0.f, 0.1f);
}

TEST_F(StagePropsTest, APurchaseShowsTheBoughtCountAndDropsTheTimer) {
    makeStage(80, quietBoard());
    startAt();
    setCharges(Constants::PropsNameClearMagic, 0);
    play(80);
    ASSERT_TRUE(timer(kWand));
    // Called straight, without a press or a bar, so the slot's change comes from this call alone.
    m_stage->UpdatePropsItemStatus(Constants::PropsNameClearMagic, 1);
    EXPECT_FALSE(timer(kWand));
    EXPECT_TRUE(m_stage->propSlots[kWand].icon->isVisible());
    EXPECT_EQ(label(kWand), "1");
    m_stage->UpdatePropsItemStatus(Constants::PropsNameFiveSteps, 1);  // no slot: nothing
    m_stage->UpdatePropsItemStatus(Constants::PropsNameHearts, 0);
}

// --- tutorial stages -------------------------------------------------------------------------------------

TEST_F(StagePropsTest, OnAnUnfinishedTutorialThePropsAreFree) {
    int steps = 0;
    // Every overlay the factory builds shares one counter. The frontier stays at 1, where progress
    // opens no slot, so the slots pressed below are open because their stage teaches them.
    startAt(1, [&steps](const std::string&, const TeachOverlayConfig&) { return std::make_shared<CountingOverlay>(&steps); });
    // Stage 4 teaches the +1: the press and the confirmation each move the tutorial on.
    play(4);
    ASSERT_TRUE(m_stage->isStageTutorialUnfinished());
    press(kPlusOne);
    EXPECT_EQ(steps, 1) << "the press";
    choose(true);
    EXPECT_EQ(steps, 2) << "the confirmation, instead of a charge";
    EXPECT_EQ(item(Constants::PropsNameFruitAddition).getCount().count, 1);
    // Stage 2 teaches the shovel: no charge, and its confirmation takes no step of its own.
    play(2);
    // Starts the count afresh, so that the steps taken on stage 4 and on opening this one don't
    // enter the checks below.
    steps = 0;
    press(kShovel);
    EXPECT_EQ(steps, 1);
    choose(true);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(item(Constants::PropsNameEradicate).getCount().count, 3);
    ASSERT_TRUE(settle());
    EXPECT_EQ(label(kShovel), "3");
}

}  // namespace
