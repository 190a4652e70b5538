// The idle hint: which hint shows, its node tags and delays, the wiggle's sequence names, and the
// end of a hint.
#include "PlayTestSupport.h"

using namespace boardtest;

namespace {

const std::string E = ". . . . . . . .";

// `random` feeds the hint's choice (the board's look stream); the board's own stream gets no value,
// so any board draw the hint made would fail the test.
struct IdleHint : ::testing::Test {
    // The board takes its own stream at construction, so boardStream has to be declared before it.
    // The look stream, layer and hooks are handed over by address and live as long as the fixture.
    IdleHint() : board(boardStream) {
        board.setLookRandom(&random);
        board.initData(BoardInitArgs{}, plainStage());
        board.setAnimationLayer(&layer);
        board.setTurnHooks(&hooks);
        // A pair in 12 and 13 and a matching piece in 3, above 11.
        placeRows(board, {"4 4 1 4 4 4 4 4", "5 3 5 1 1 5 5 5", E, E, E, E, E, E});
    }
    // The second value is false for an ordinary hint; the bomb test builds its set by hand with
    // true.
    HintSet hint(std::initializer_list<int> cells) { return HintSet{CellList(cells), false}; }
    FixedRandom random;
    FixedRandom boardStream;
    BoardModel board;
    RecordingLayer layer;
    RecordingHooks hooks;
};

TEST_F(IdleHint, TagsGrowByEachShownCellAndWigglesWaitByCell) {
    // Listed out of order on purpose: the tags below come out in ascending cell order.
    board.cb_PreTipsList = {hint({13, 12, 3})};
    random.push(1);
    board.UpdateRandomPreTipsFruit();
    EXPECT_EQ(board.PreTipsRandom, 1);
    // Each tag adds its cell to the sum so far: 3, then 3 + 12 = 15, then 15 + 13 = 28, on top of
    // 5200. The sum keeps growing, so tags within one hint cannot collide.
    EXPECT_EQ(board.cb_PreTipsTag,
              (std::vector<HintTag>{{3, 1, 5200 + 3}, {12, 1, 5200 + 15}, {13, 1, 5200 + 28}}));
    const std::vector<float> delays = hooks.delays();
    ASSERT_EQ(delays.size(), 3u);
    // Each delay is (cell - 1) / 100 s: cell 3 waits 0.02, cell 12 waits 0.11 and cell 13 waits
    // 0.12.
    EXPECT_FLOAT_EQ(delays[0], 0.02f);
    EXPECT_FLOAT_EQ(delays[1], 0.11f);
    EXPECT_FLOAT_EQ(delays[2], 0.12f);
    hooks.runAll();
    ASSERT_EQ(layer.wiggles.size(), 3u);
    EXPECT_EQ(layer.wiggles[0].name, "apple");
    EXPECT_EQ(layer.wiggles[2].tag, 5228);
    EXPECT_FALSE(board.cb_cgArray[12].item->getCustomGoodsVisible()) << "the node stands in for the piece";
}

TEST_F(IdleHint, TheChosenHintRepeatsUntilItIsReset) {
    board.cb_PreTipsList = {hint({1, 2, 4}), hint({3, 12, 13})};
    // The choice counts from 1, so 2 takes the second hint.
    random.push(2);
    board.UpdateRandomPreTipsFruit();
    board.UpdateRandomPreTipsFruit();
    EXPECT_EQ(board.PreTipsRandom, 2);
    EXPECT_EQ(random.left(), 0u) << "the second call draws nothing";
    EXPECT_EQ(board.cb_PreTipsTag.size(), 3u) << "emptied before each showing";
    board.cb_PreTipsList = {hint({1, 2, 4})};  // rebuilt shorter after a prop
    random.push(1);
    // The kept choice is still 2 while the list now holds one hint, so using it unchecked would
    // read past the end.
    board.UpdateRandomPreTipsFruit();
    EXPECT_EQ(board.PreTipsRandom, 1) << "an index past the list draws again";
}

TEST_F(IdleHint, NoHintNoWiggleAndBombsShowNothing) {
    // With an empty list no draw may happen either, as the random stream has no value to give yet.
    board.UpdateRandomPreTipsFruit();
    EXPECT_TRUE(hooks.timers.empty());
    board.cb_cgArray[20].item->cg_value = Constants::colorfulFruit;
    board.cb_cgArray[21].item->cg_value = Constants::chicken;
    board.cb_PreTipsList = {HintSet{CellList{20}, true}, hint({21})};
    random.push(1);
    board.UpdateRandomPreTipsFruit();
    EXPECT_TRUE(board.cb_PreTipsTag.empty());
    // Setting the choice directly reaches the second hint without a draw.
    board.PreTipsRandom = 2;
    board.UpdateRandomPreTipsFruit();
    EXPECT_TRUE(board.cb_PreTipsTag.empty()) << "a hatched animal has no sequence";
    EXPECT_TRUE(hooks.timers.empty());
}

TEST_F(IdleHint, AWiggleFindingTheBoardBusyDoesNothing) {
    board.cb_PreTipsList = {hint({3, 12, 13})};
    random.push(1);
    board.UpdateRandomPreTipsFruit();
    // The board is asked when the timer fires, not when the hint is scheduled. The pieces are
    // hidden at that point too, so a cancelled wiggle leaves them visible.
    board.cb_turnOnceRound = false;  // a swap started meanwhile
    hooks.runAll();
    EXPECT_TRUE(layer.wiggles.empty());
    EXPECT_TRUE(board.cb_cgArray[3].item->getCustomGoodsVisible());
}

TEST_F(IdleHint, CleaningHandsTheTagsToTheLayerAndForgetsThem) {
    board.cb_PreTipsList = {hint({3, 12, 13})};
    random.push(1);
    board.UpdateRandomPreTipsFruit();
    board.CleanPreTipsFruit();
    ASSERT_EQ(layer.cleaned.size(), 1u);
    // The layer receives the full list before the board empties its own; the other order would
    // leave the wiggling nodes with no tags to find them by.
    EXPECT_EQ(layer.cleaned[0].size(), 3u);
    EXPECT_TRUE(board.cb_PreTipsTag.empty());
}

TEST(HintSequence, NamesByValue) {
    // The table also tries values just outside the known runs: 0 before the first, 701 and 704
    // around 702 to 703, and 715 after 714.
    const std::pair<int, const char*> names[] = {
        {1, "apple"},       {2, "orange"},           {3, "grape"},       {4, "strawberry"},     {5, "lemon"},
        {6, "blueberry"},   {7, "applezang"},        {8, "orangezang"},  {9, "grapezang"},      {10, "strawberryzang"},
        {11, "lemonzang"},  {12, "blueberryzang"},   {702, "chong"},     {703, "jian"},         {712, "jianshui"},
        {713, "chongg"},    {714, "jiang"},          {704, ""},          {715, ""},             {999, ""},
        {701, ""},          {0, ""}};
    for (auto [value, name] : names)
        EXPECT_EQ(BoardModel::hintSequenceName(value), name) << value;
}

}  // namespace
