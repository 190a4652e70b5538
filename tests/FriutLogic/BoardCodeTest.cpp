// Codes, the piece record and the board geometry.
#include "BoardTestSupport.h"

#include "BoardCode.h"
#include "CustomGoodsSprite.h"

using namespace boardtest;

namespace {

// Checks how piece codes split into ranges, how one piece record reacts to its setters, and how
// cells 1 to 64 map to layer coordinates. The record tests run initData with a queued random
// source and, where the picture matters, a recording presenter; the sprite it creates is then read
// next to the record, so value, previous value and frame can be told apart. CodeCase rows drive
// the range test: one code with the class, kind and dirty or clean form expected of it.
struct CodeCase {
    int value;
    bool fruit, plain, dirty, egg;
    int kind, dirtyForm, cleanForm;
};

TEST(BoardCode, CodesClassifyByTheirRanges) {
    // Plain fruits are 1 to 6 and dirty ones 7 to 12, so both edges of the two ranges are listed,
    // with 0 and 13 just outside. Code 11 is dirty kind 5: its dirty form is 11 itself and its
    // clean form 5.
    const CodeCase cases[] = {
        {1, true, true, false, false, 1, 7, 1},     {2, true, true, false, false, 2, 8, 2},
        {6, true, true, false, false, 6, 12, 6},    {7, true, false, true, false, 1, 7, 1},
        {11, true, false, true, false, 5, 11, 5},   {12, true, false, true, false, 6, 12, 6},
        {702, false, false, false, true, 0, 0, 0},  {704, false, false, false, true, 0, 0, 0},
        {712, false, false, false, true, 0, 0, 0},  {715, false, false, false, true, 0, 0, 0},
        {701, false, false, false, false, 0, 0, 0}, {710, false, false, false, false, 0, 0, 0},
        {999, false, false, false, false, 0, 0, 0}, {0, false, false, false, false, 0, 0, 0},
        {13, false, false, false, false, 0, 0, 0},  {705, false, false, false, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BoardCode::isFruit(c.value), c.fruit);
        EXPECT_EQ(BoardCode::isPlainFruit(c.value), c.plain);
        EXPECT_EQ(BoardCode::isDirtyFruit(c.value), c.dirty);
        EXPECT_EQ(BoardCode::isEggPiece(c.value), c.egg);
        // The zeros in the rows that are no fruit are fillers: kind and forms are compared for
        // fruits alone.
        if (c.fruit) {
            EXPECT_EQ(BoardCode::kindOf(c.value), c.kind);
            EXPECT_EQ(BoardCode::dirtyForm(c.value), c.dirtyForm);
            EXPECT_EQ(BoardCode::cleanForm(c.value), c.cleanForm);
        }
    }
}

TEST(BoardCode, DirtyCodeIsCleanPlusSix) {
    EXPECT_EQ(Constants::dirty_apple, Constants::apple + 6);
    EXPECT_EQ(Constants::dirty_water, Constants::water + 6);
    EXPECT_EQ(BoardCode::frameName(3), "fruit_type_3.png");
    EXPECT_EQ(BoardCode::frameName(3 + 24), "fruit_type_27.png");
}

TEST(BoardCode, StartEggsAreTheUnhatchedCodes) {
    // Being an egg piece is not enough to be a start egg: 704 and 715 pass isEggPiece in the table
    // above and must still fail here.
    for (int v : {702, 703, 712, 713, 714})
        EXPECT_TRUE(BoardCode::isStartEgg(v)) << v;
    for (int v : {704, 715, 701, 999, 1})
        EXPECT_FALSE(BoardCode::isStartEgg(v)) << v;
}

// --- the piece record -----------------------------------------------------------------------

TEST(CustomGoodsSprite, NewRecordReadsTheDefaults) {
    CustomGoodsSprite p;
    EXPECT_EQ(p.getValue(), 0);
    EXPECT_EQ(p.getGoodsCount(), 1);
    EXPECT_EQ(p.getGoodsMoveStatus(), WAIT_STATUS);
    EXPECT_EQ(p.getGoodsAnimStatus(), 0);
    EXPECT_EQ(p.getGoodsAnimPreStatus(), 0);
    EXPECT_EQ(p.getPosition().x, 0);
    EXPECT_TRUE(p.getMovePath().empty());
    EXPECT_EQ(p.cg_Sprite, nullptr);
}

TEST(CustomGoodsSprite, SetOnlyValueKeepsThePictureAndRemembersThePreviousValue) {
    RecordingPresenter presenter;
    FixedRandom random;
    CustomGoodsSprite p;
    p.initData(3, 10, 20, WAIT_STATUS, 0, random, &presenter);
    auto& sprite = *presenter.created.at(0);
    // Going from 3 to 9 stores 3 as the previous value but leaves the frame, so value and picture
    // disagree until the next setValue.
    p.setOnlyValue(9);
    EXPECT_EQ(p.getValue(), 9);
    EXPECT_EQ(p.getPreValue(), 3);
    EXPECT_EQ(sprite.frame, "fruit_type_3.png");
    // The previous value would read 9 after this if setValue stored it as setOnlyValue does.
    p.setValue(5);
    EXPECT_EQ(p.getPreValue(), 3) << "setValue leaves cg_prevalue";
    EXPECT_EQ(sprite.frame, "fruit_type_5.png");
}

TEST(CustomGoodsSprite, InitDataWithZeroDrawsAPlainFruit) {
    // One queued draw: value 0 asks for a drawn plain fruit, and the 4 must end up as both value
    // and previous value.
    FixedRandom random{4};
    CustomGoodsSprite p;
    p.initData(0, 0, 0, WAIT_STATUS, 0, random);
    EXPECT_EQ(p.getValue(), 4);
    EXPECT_EQ(p.getPreValue(), 4);
    ASSERT_EQ(random.asked().size(), 1u);
    EXPECT_EQ(random.asked()[0], std::make_pair(1, 6));
}

TEST(CustomGoodsSprite, InitDataSetsAnimationStatusesByValue) {
    FixedRandom random;
    const std::pair<int, int> cases[] = {{701, BUD_STATUS}, {710, EMPTY_STATUS}, {3, 1234}, {702, 1234}, {999, 1234}};
    for (auto [value, status] : cases) {
        CustomGoodsSprite p;
        p.initData(value, 0, 0, WAIT_STATUS, 0, random);
        EXPECT_EQ(p.getGoodsAnimStatus(), status) << value;
        // A new record has status 0, so a single setGoodsAnimStatus would leave 0 as the previous
        // one; initData has to make both equal.
        EXPECT_EQ(p.getGoodsAnimPreStatus(), status) << value;
    }
}

TEST(CustomGoodsSprite, InitDataResetsCountPathAndPlacesTheSprite) {
    RecordingPresenter presenter;
    FixedRandom random;
    CustomGoodsSprite p;
    p.initData(2, 40, 600, WAIT_STATUS, 711, random, &presenter);
    // Count 4 and a leftover path point give the second initData something to reset.
    p.setGoodsCount(4);
    p.addMovePath({1, 2, true});
    p.initData(5, 120, 520, FREEZE_STATUS, 717, random, &presenter);
    ASSERT_EQ(presenter.created.size(), 1u) << "an existing sprite is re-skinned, not replaced";
    auto& sprite = *presenter.created[0];
    EXPECT_EQ(sprite.frame, "fruit_type_5.png");
    EXPECT_EQ(sprite.removedTags, std::vector<int>{COUNT_BADGE_TAG}) << "the count badge goes";
    EXPECT_EQ(sprite.x, 120);
    EXPECT_EQ(sprite.y, 520);
    EXPECT_EQ(p.getGoodsCount(), 1);
    EXPECT_TRUE(p.getMovePath().empty());
    EXPECT_EQ(p.getGoodsMoveStatus(), FREEZE_STATUS);
    EXPECT_EQ(p.getPreCustomForLand(), 717);
    EXPECT_EQ(p.getPosition().x, 120);
}

TEST(CustomGoodsSprite, SetColorfulValueRemovesEveryChild) {
    RecordingPresenter presenter;
    FixedRandom random;
    CustomGoodsSprite p;
    p.initData(2, 0, 0, WAIT_STATUS, 0, random, &presenter);
    p.setColorfulValue(999);
    EXPECT_EQ(p.getValue(), 999);
    EXPECT_EQ(presenter.created[0]->removeAllCount, 1);
    EXPECT_EQ(presenter.created[0]->frame, "fruit_type_999.png");
}

TEST(CustomGoodsSprite, SetFruitUIChangesOnlyThePicture) {
    RecordingPresenter presenter;
    FixedRandom random;
    CustomGoodsSprite p;
    p.initData(2, 0, 0, WAIT_STATUS, 0, random, &presenter);
    p.setFruitUI(2 + 24);
    EXPECT_EQ(p.getValue(), 2);
    EXPECT_EQ(presenter.created[0]->frame, "fruit_type_26.png");
    // The status setter draws the frame from the value again, so a picture set through setFruitUI
    // does not outlast it.
    p.setGoodsMoveStatus(FREEZE_STATUS);
    EXPECT_EQ(presenter.created[0]->frame, "fruit_type_2.png") << "a status change re-skins to the value";
}

TEST(CustomGoodsSprite, CleanMovePathMovesToTheLastPoint) {
    CustomGoodsSprite p;
    p.setPosition(5, 6);
    p.cleanMovePath();
    EXPECT_EQ(p.getPosition().x, 5) << "an empty path keeps the position";
    EXPECT_EQ(p.getPosition().y, 6);
    // Two points show that the position jumps straight to the last one, 30, 40, and that the path
    // is emptied with it.
    p.addMovePath({10, 20});
    p.addMovePath({30, 40, true});
    EXPECT_FALSE(p.getMovePath()[0].isInflection);
    EXPECT_TRUE(p.getMovePath()[1].isInflection);
    p.cleanMovePath();
    EXPECT_EQ(p.getPosition().x, 30);
    EXPECT_EQ(p.getPosition().y, 40);
    EXPECT_TRUE(p.getMovePath().empty());
}

TEST(CustomGoodsSprite, AnimStatusKeepsThePreviousOne) {
    CustomGoodsSprite p;
    // Two calls are needed: the first shifts the initial 0 into the previous status, the second
    // shifts BUD_STATUS there.
    p.setGoodsAnimStatus(BUD_STATUS);
    p.setGoodsAnimStatus(SEMI_BUD_STATUS);
    EXPECT_EQ(p.getGoodsAnimStatus(), SEMI_BUD_STATUS);
    EXPECT_EQ(p.getGoodsAnimPreStatus(), BUD_STATUS);
}

TEST(CustomGoodsSprite, VisibilityWorksWithAndWithoutASprite) {
    CustomGoodsSprite bare;
    // With no sprite yet the flag lives in the record alone, and initData has to carry it over to
    // the sprite created later.
    bare.setCustomGoodsVisible(false);
    EXPECT_FALSE(bare.getCustomGoodsVisible());
    RecordingPresenter presenter;
    FixedRandom random;
    bare.initData(1, 0, 0, WAIT_STATUS, 0, random, &presenter);
    EXPECT_FALSE(presenter.created[0]->visible) << "a sprite made later starts as the record says";
    bare.setCustomGoodsVisible(true);
    EXPECT_TRUE(bare.getCustomGoodsVisible());
}

TEST(CustomGoodsSprite, AnimatedClassByValue) {
    using K = FruitAnimationKind;
    LogCapture log;
    // 9 is the dirty form of 3 and 12 of 6, so they share the clean fruit's class; 0 and 701 are
    // no fruit and fall to IceBang, 701 with a log entry.
    const std::pair<int, K> cases[] = {{1, K::FriuteApple},      {2, K::FriuteOrange},     {3, K::FriuteGrape},
                                       {9, K::FriuteGrape},      {4, K::FriuteStrawberry}, {5, K::FriuteLemon},
                                       {12, K::FriuteBlueberry}, {0, K::IceBang},          {701, K::IceBang}};
    for (auto [value, kind] : cases)
        EXPECT_EQ(fruitAnimationKindForValue(value), kind) << value;
    EXPECT_TRUE(log.has(BoardLog::Level::Info, "701"));
}

// --- geometry -------------------------------------------------------------------------------

TEST(BoardGeometry, CellCentresAndBack) {
    FixedRandom random;
    BoardModel board(random);
    struct Case {
        int cell;
        float x, y;
    };
    // Cells are 80 wide and counted row by row from the top left, while y grows upwards: x = 40 +
    // 80 * column, y = 600 - 80 * row, both zero-based. Cell 36 is row 4, column 3, hence 280,
    // 280.
    const Case cases[] = {{1, 40, 600}, {8, 600, 600}, {57, 40, 40}, {64, 600, 40}, {10, 120, 520}, {36, 280, 280}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        GoodsPosition p = board.getXYWithIndex(c.cell);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(board.getIndexWithXY(c.x, c.y), c.cell);
    }
    // Corners of the layer's range.
    EXPECT_EQ(board.getIndexWithXY(0, 640), 1);
    // Half a unit inside the far corner: 639.5 is still in the eighth column and 0.5 in the bottom
    // row.
    EXPECT_EQ(board.getIndexWithXY(639.5f, 0.5f), 64);
    EXPECT_EQ(board.getIndexWithXY(80, 560), 10) << "a cell's left and top edges belong to it";
}

TEST(BoardGeometry, LockAndModeStartIdle) {
    FixedRandom random;
    BoardModel board(random);
    EXPECT_FALSE(board.getLockScreen());
    EXPECT_EQ(board.getChessModeStatus(), "chessbox_normal");
    board.lockScreen(true);
    board.setChessModeStatus(std::string(Constants::ChessRefreshMode));
    EXPECT_TRUE(board.getLockScreen());
    EXPECT_EQ(board.getChessModeStatus(), "chessbox_refresh");
}

}  // namespace
