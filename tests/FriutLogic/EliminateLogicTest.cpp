// Match resolution: removal lists, task counts, anchors, count growth, soiling and count badges.
#include "BoardTestSupport.h"

#include "EliminateLogic.h"

using namespace boardtest;

namespace {

const std::string E = ". . . . . . . .";

class FakeHost final : public EliminateHost {
public:
    int getBonusCount() override { return bonus; }
    void addFruitNum(const std::map<int, int>& m) override { tasks.push_back(m); }
    bool DropCallbackFunctionByEliminate(bool found, const EliminateLists* lists) override {
        calls.emplace_back(found, lists != nullptr);
        if (lists) last = *lists;
        return found;
    }
    void initTimeLine() override { ++timelines; }
    int bonus = 0;
    std::vector<std::map<int, int>> tasks;
    std::vector<std::pair<bool, bool>> calls;
    EliminateLists last;
    int timelines = 0;
};

// A board with the given cells and target types, a resolution bound to it.
struct Pass {
    explicit Pass(const std::vector<std::string>& rows, std::vector<ItemTarget> targets = {{10, 2}}) : board(random) {
        board.setPresenter(&presenter);
        board.initData(BoardInitArgs{}, makeStage(50, {}, {SpawnableItem{1, 1, 0, 0}}, std::move(targets)));
        board.cb_cgArray = makeCells(rows);
        logic.setHost(&host);
        logic.init(board);
    }
    bool run(bool firstPass = false) { return logic.doEliminate(board.cb_cgArray, firstPass); }
    int count(int cell) const { return board.cb_cgArray[cell].item->getGoodsCount(); }
    int value(int cell) const { return board.cb_cgArray[cell].item->getValue(); }
    void setCount(int cell, int n) { board.cb_cgArray[cell].item->setGoodsCount(n); }
    FixedRandom random;
    RecordingPresenter presenter;
    BoardModel board;
    FakeHost host;
    EliminateLogic logic;
};

TEST(EliminateLogic, NoGroupReportsNotFound) {
    Pass p({"1 2 1 . . . . .", E, E, E, E, E, E, E});
    EXPECT_FALSE(p.run());
    EXPECT_EQ(p.host.calls, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_EQ(p.host.timelines, 0);
    EXPECT_TRUE(p.logic.eliminateFriute.empty());
    EXPECT_TRUE(p.logic.createAnimation().empty()) << "a following bomb or prop pass grows nothing";
}

TEST(EliminateLogic, ListsAreDescendingWithoutRepeats) {
    // A cross of apples (1, 2, 3 and 1, 9, 17) and a three of onions at the bottom.
    Pass p({"1 1 1 . . . . .", "1 . . . . . . .", "1 . . . . . . .", E, E, E, E, ". . . . . 3 3 3"});
    EXPECT_TRUE(p.run());
    EXPECT_EQ(p.host.timelines, 1);
    ASSERT_EQ(p.host.calls.size(), 1u);
    EXPECT_EQ(p.host.calls[0], std::make_pair(true, true));
    EXPECT_EQ(p.host.last.removeListIndex, (std::vector<int>{64, 63, 62, 17, 9, 3, 2, 1}));
    EXPECT_EQ(p.host.last.soundListIndex.size(), 2u);
    EXPECT_TRUE(p.host.last.eggListIndex.empty());
    EXPECT_FALSE(p.host.last.flagArgsWay.has_value());
}

TEST(EliminateLogic, CrossCentreCountsOnceTowardTheTasks) {
    Pass p({"1 1 1 . . . . .", "1 . . . . . . .", "1 . . . . . . .", E, E, E, E, E});
    p.run();
    ASSERT_EQ(p.host.tasks.size(), 1u);
    EXPECT_EQ(p.host.tasks[0], (std::map<int, int>{{1, 5}}));
}

TEST(EliminateLogic, DirtyAndIcedCellsInTheTasksAndSound) {
    // A three: iced apple at 1, dirty apple at 2, apple at 3.
    Pass p({"1i 7 1 . . . . .", E, E, E, E, E, E, E});
    p.run();
    EXPECT_EQ(p.host.tasks[0], (std::map<int, int>{{1, 2}})) << "clean fruits only, iced ones too";
    EXPECT_EQ(p.host.last.soundListIndex, std::vector<int>{2}) << "first cell that is not iced";
    EXPECT_EQ(p.host.last.removeListIndex, (std::vector<int>{3, 2, 1})) << "iced cells are removed too";
}

TEST(EliminateLogic, FlowerNextToTwoGroupsCountsTwice) {
    // Flower at 4 between a three at 1..3 and a column three at 12, 20, 28.
    Pass p({"1 1 1 F . . . .", ". . . 2 . . . .", ". . . 2 . . . .", ". . . 2 . . . .", E, E, E, E});
    p.run();
    ASSERT_EQ(p.host.last.flowerListIndex.count(4), 1u);
    EXPECT_EQ(p.host.last.flowerListIndex.at(4).count, 2);
    EXPECT_EQ(p.host.last.flowerListIndex.at(4).index, 4);
    EXPECT_EQ(p.host.last.removeListIndex, (std::vector<int>{28, 20, 12, 4, 3, 2, 1})) << "a hit flower is removed";
}

TEST(EliminateLogic, FiveGroupHitsFlowersOnlyFromItsOwnRun) {
    // Row five of apples; another apple elsewhere next to a pail (the kind-wide list reaches it).
    Pass p({"1 1 1 1 1 . . .", E, E, E, E, E, ". . . . . . P 1", E}, {{10, 3}});
    p.run();
    EXPECT_TRUE(p.host.last.flowerListIndex.empty());
    EXPECT_EQ(p.host.last.removeListIndex, (std::vector<int>{56, 5, 4, 3, 2, 1}));
}

TEST(EliminateLogic, AnchorsFromTheMovedCells) {
    // A four in row 1 (cells 1..4) and an egg three in row 3 (17..19).
    Pass p({"1 1 1 1 . . . .", E, "702 702 702 . . . . .", E, E, E, E, E});
    p.board.cb_currentSelectitemIndex = 2;
    p.board.destItemIndex = 3;
    p.run(true);
    const auto& groups = p.logic.eliminateFriute;
    ASSERT_EQ(groups.size(), 2u);
    // Row groups run bottom first: the eggs (row 3), then the apples (row 1).
    EXPECT_TRUE(groups[0].isEgg);
    EXPECT_EQ(groups[1].ftype, MATCH_FOUR);
    EXPECT_EQ(groups[1].moveTag, 3) << "the highest swapped cell of the group";
    EXPECT_EQ(p.host.last.eggListIndex, std::vector<int>{17}) << "no swapped cell in it: its first cell";
    EXPECT_EQ(p.logic.first_moveTag, (std::set<int>{2, 3}));
    EXPECT_EQ(p.host.last.soundListIndex.size(), 1u) << "egg groups play no harvest sound";

    // Later passes anchor on the cells that received a piece in the last drop.
    Pass later({"1 1 1 1 . . . .", E, E, E, E, E, E, E});
    later.board.cb_cb_moveTag = {1, 2};
    later.run(false);
    EXPECT_EQ(later.logic.eliminateFriute[0].moveTag, 2);
    EXPECT_FALSE(later.logic.first_moveTag.has_value());
}

TEST(EliminateLogic, EggCrossAnchorsOnItsCentre) {
    Pass p({"713 713 713 . . . . .", ". . 713 . . . . .", ". . 713 . . . . .", E, E, E, E, E});
    p.run();
    ASSERT_EQ(p.logic.eliminateFriute.size(), 1u);
    EXPECT_EQ(p.logic.eliminateFriute[0].moveTag, 3);
    EXPECT_EQ(p.host.last.eggListIndex, std::vector<int>{3});
}

TEST(EliminateLogic, BonusCountsPlainGroupsOnly) {
    Pass p({"1 1 1 . . . . .", E, "7 1 1 . . . . .", E, "702 702 702 . . . . .", E, E, ". . . . . 3 3 3"});
    p.host.bonus = 2;
    p.run();
    EXPECT_EQ(p.host.last.bonusCount, 2 * 2);
}

// --- growth ---------------------------------------------------------------------------------

TEST(EliminateLogic, ThreeGrowsATargetNeighbourByOne) {
    // Apples 1..3; target oranges (2) at 11 (below 3) and 4 (right of 3).
    Pass p({"1 1 1 2 . . . .", ". . 2 . . . . .", E, E, E, E, E, E});
    p.run();
    const auto& fx = p.logic.createAnimation();
    EXPECT_EQ(p.count(4), 2);
    EXPECT_EQ(p.count(11), 2);
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(fx[0].around.size(), 2u);
    for (const CountGrowth& g : fx[0].around)
        EXPECT_EQ(g.newCount, 2);
    EXPECT_EQ(p.logic.cb_cgArray[4].item->getGoodsCount(), 2) << "the snapshot follows";
}

TEST(EliminateLogic, TwoThreesGrowASharedNeighbourTwice) {
    // Orange at 4 between apples 1..3 and onions 5..7.
    Pass p({"1 1 1 2 3 3 3 .", E, E, E, E, E, E, E});
    p.run();
    p.logic.createAnimation();
    EXPECT_EQ(p.count(4), 3);
}

TEST(EliminateLogic, GrowthIsCappedAtTen) {
    Pass p({"1 1 1 1 2 . . .", E, E, E, E, E, E, E});
    p.setCount(5, 9);
    p.run();
    const auto& fx = p.logic.createAnimation();
    EXPECT_EQ(p.count(5), 10);
    EXPECT_EQ(fx[0].around.at(0).amount, 2);
    EXPECT_EQ(fx[0].around.at(0).newCount, 10);
}

TEST(EliminateLogic, OnlyTargetFruitsGrow) {
    // Around the apples: an iced orange, a dirty orange, an onion (no target), an egg, a flower.
    Pass p({"1 1 1 2i . . . .", "8 3 702 . . . . .", ". F . . . . . .", E, E, E, E, E});
    p.run();
    p.logic.createAnimation();
    for (int cell : {4, 9, 10, 11})
        EXPECT_EQ(p.count(cell), 1) << cell;
}

TEST(EliminateLogic, CrossGrowsItsCentresWholeRowAndColumnByThree) {
    // A cross of apples centred on 29 (row 4, column 5); target fruits everywhere else on its lines.
    std::vector<std::string> rows = {". . . . 2 . . .", ". . . . 4 . . .", ". . . . 1 . . .", "2 4 1 1 1 2 4 2",
                                     ". . . . 1 . . .", ". . . . 2 . . .", ". . . . 4 . . .", ". . . . 2 . . ."};
    Pass p(rows, {{10, 2}, {10, 4}});
    p.run();
    ASSERT_EQ(p.logic.eliminateFriute.size(), 1u);
    ASSERT_EQ(p.logic.eliminateFriute[0].ftype, MATCH_CROSS);
    const auto& fx = p.logic.createAnimation();
    // Next to the cross (+1) and on its lines (+3): 26 (left of 27), 30 (right of 29), 13 (above 21), 45.
    for (int cell : {26, 30, 13, 45})
        EXPECT_EQ(p.count(cell), 5) << cell;
    for (int cell : {25, 31, 32, 5, 53, 61})
        EXPECT_EQ(p.count(cell), 4) << cell;
    EXPECT_EQ(fx[0].lineBonus.size(), 10u);
    for (const CountGrowth& g : fx[0].lineBonus)
        if (g.cell == 32) {
            EXPECT_EQ(g.distance, 3);
        }
}

TEST(EliminateLogic, DirtyGroupSoilsItsCleanPiecesAndShowsZero) {
    Pass p({"7 1 1 . . . . .", E, E, E, E, E, E, E}, {{10, 1}});
    p.run();
    const auto& fx = p.logic.createAnimation();
    EXPECT_EQ(p.value(1), 7);
    EXPECT_EQ(p.value(2), 7);
    EXPECT_EQ(p.value(3), 7);
    EXPECT_EQ(fx[0].soiled, (std::vector<int>{2, 3}));
    ASSERT_TRUE(fx[0].badge.has_value());
    EXPECT_EQ(fx[0].badge->number, 0);
}

TEST(EliminateLogic, CountBadgeShowsTheSumPlusTheBonusLevel) {
    Pass p({"1 1 1 . . . . .", E, E, ". . . . . 3 3 3", E, E, E, E});
    p.setCount(1, 2);
    p.host.bonus = 2;
    p.run();
    const auto& fx = p.logic.createAnimation();
    ASSERT_EQ(fx.size(), 2u);
    ASSERT_TRUE(fx[1].badge.has_value());  // row groups bottom first: the onions, then the apples
    EXPECT_EQ(fx[1].badge->number, 2 + 1 + 1 + 2);
    EXPECT_EQ(fx[1].badge->x, 120);  // halfway between cells 1 and 3
    EXPECT_EQ(fx[1].badge->y, 600);
    EXPECT_FALSE(fx[0].badge.has_value()) << "counts 1, 1, 1 show no badge";
}

TEST(EliminateLogic, FirstPassResetsCountsOutsideTheGroups) {
    Pass p({"1 1 1 2 2 . . .", E, E, E, E, E, E, ". . . . . . 2 2"});
    p.board.cb_cgArray[4].landtype[2] = Constants::TERRAIN_LAWN;   // lawn target, not swapped -> 3
    p.board.cb_cgArray[63].landtype[2] = Constants::TERRAIN_LAWN;  // lawn target on a swapped cell
    p.setCount(63, 7);
    p.setCount(5, 6);  // grown last turn -> back to 1
    p.setCount(2, 4);  // in a group: untouched
    p.board.cb_currentSelectitemIndex = 63;
    p.board.destItemIndex = 64;
    p.run(true);
    EXPECT_EQ(p.count(4), 3);
    EXPECT_EQ(p.presenter.badges.at(4), 3);
    EXPECT_EQ(p.count(63), 7);
    EXPECT_EQ(p.count(5), 1);
    EXPECT_EQ(p.presenter.badges.at(5), 1);
    EXPECT_EQ(p.count(2), 4);
}

TEST(EliminateLogic, NoResetInHeroModeOrOnLaterPasses) {
    for (bool hero : {true, false}) {
        Pass p({"1 1 1 . 2 . . .", E, E, E, E, E, E, E});
        p.setCount(5, 6);
        p.board.cb_isEnterHeroMode = hero;
        p.run(/*firstPass=*/hero);
        EXPECT_EQ(p.count(5), 6) << (hero ? "hero mode" : "later pass");
    }
}

TEST(EliminateLogic, AddCountBeforeInitThrows) {
    EliminateLogic logic;
    EXPECT_THROW(logic.addCountToCgArray(1, 1), std::logic_error);
}

TEST(EliminateLogic, SortTableKeepsDescendingOrder) {
    std::vector<int> list;
    for (int c : {5, 9, 1, 9, 7})
        EliminateLogic::sortTable(list, c);
    EXPECT_EQ(list, (std::vector<int>{9, 7, 5, 1}));
}

}  // namespace
