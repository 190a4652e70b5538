// Hero mode's presentation: the flyer's heading and flight, the burst's two moments, the banner's
// end, the contracts of their layouts, and the outline stars (which cell edges get one, where it
// sits, which particle file it plays, and how the stars land in the board layer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BoardCell.h"
#include "GameScreen.h"
#include "HeroFly.h"
#include "HeroModeBoom.h"
#include "HeroModeStars.h"
#include "HeroShowLayer.h"
#include "LayoutBinding.h"
#include "LogCapture.h"
#include "Localization.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/LayoutRunner.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteFrameCache.h"

namespace {

// All frame counts below are worked out from this step: 30 frames make 0.5 s, 85 make 1.417 s.
// Changing it moves each checkpoint relative to the times in the layouts.
constexpr float kFrame = 1.f / 60.f;

// A running headless scene stepped frame by frame, on the game's own layouts.
class HeroSceneTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so the director and the scene already exist
    // when the scene is started. The loader's cache and the controller list outlive a single test,
    // so both are emptied first and no layout or controller left by an earlier test is reused.
    HeroSceneTest() {
        engine::LayoutLoader::clearCache();
        layoutControllers().clear();
        director.runWithScene(scene);
    }
    // This body runs before the members are destroyed, so the shared state is emptied while the
    // director and scene are still alive. Members of derived fixtures are already gone by then.
    ~HeroSceneTest() override {
        engine::LayoutLoader::clearCache();
        layoutControllers().clear();
    }
    // Test time moves only through these steps, never by the wall clock, so a checkpoint such as
    // frames(15) falls at 0.25 s on a slow machine too.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            director.stepFrame(kFrame);
    }

    // Declared first, so it is built before the director and the scene and destroyed after them,
    // and can catch what they log while starting and closing.
    test_support::LogCapture log;
    engine::Director director{GameScreen::logicOnly()};
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
};

// --- the flyer ------------------------------------------------------------------------------------

struct HeadingCase {
    // Names the generated test, so it has to be unique within the table and made of characters a
    // test name accepts.
    const char* name;
    // The target; the flight starts at (0, 0) in each case, so these are also the differences in x
    // and y.
    float x1, y1;
    // Clockwise from straight up: up is 0, right 90, down 180. The value is compared as it stands,
    // without wrapping, so 225 and -135 would not match although they look the same on screen.
    float degrees;
};

class FlyerHeading : public HeroSceneTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(FlyerHeading, TurnsTheFlyerTowardItsTarget) {
    const HeadingCase& c = GetParam();
    auto [layer, flight] = HeroFly::create(0.f, 0.f, c.x1, c.y1, nullptr);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(flight, nullptr);
    EXPECT_NEAR(layer->getRotation(), c.degrees, 1e-3f);
    // The layer stands at its start as soon as it is created, before the flight action has run.
    EXPECT_EQ(layer->getPosition(), engine::Vec2(0.f, 0.f));
}

// The four diagonals and four axes cover each sign of the two differences. The angles run from -90
// (left) up to 225 (down-left), so the jump of a full turn lies between those two directions. A
// target equal to the start has no direction of its own and is pinned to the same 180 as straight
// down.
INSTANTIATE_TEST_SUITE_P(Targets, FlyerHeading,
                         ::testing::Values(HeadingCase{"UpRight", 10, 10, 45}, HeadingCase{"DownRight", 10, -10, 135},
                                           HeadingCase{"DownLeft", -10, -10, 225}, HeadingCase{"UpLeft", -10, 10, -45},
                                           HeadingCase{"StraightUp", 0, 10, 0}, HeadingCase{"Right", 10, 0, 90},
                                           HeadingCase{"StraightDown", 0, -10, 180}, HeadingCase{"Left", -10, 0, -90},
                                           HeadingCase{"SamePoint", 0, 0, 180}),
                         [](const ::testing::TestParamInfo<HeadingCase>& tp) { return std::string(tp.param.name); });

TEST_F(HeroSceneTest, FlightArrivesAtTheTargetCallsOnceAndGoesSoonAfter) {
    int calls = 0;
    engine::Vec2 atArrival;
    // Declared ahead of the create call because the arrival function reads it by reference; a
    // structured binding could not be used inside its own initialiser, hence std::tie below.
    engine::Node::Ptr layer;
    engine::ActionPtr flight;
    std::tie(layer, flight) = HeroFly::create(-80.f, 160.f, 120.f, 520.f, [&] {
        ++calls;
        // The position is taken inside the call, so the later checks judge where the flyer was at
        // the moment of arrival and not where it stood some frames afterwards.
        atArrival = layer->getPosition();
    });
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getPosition(), engine::Vec2(-80.f, 160.f));
    scene->addChild(layer, 2);
    layer->runAction(flight);
    flight.reset();  // the caller lets go; the running action keeps the flyer

    frames(15);  // 0.25 s: eased in, so well short of half way
    EXPECT_EQ(calls, 0);
    // Half way in x is 20, the middle of -80 and 120. At even speed the flyer would be there after
    // these 0.25 s of a 0.5 s flight, so a smaller x shows the slow start.
    EXPECT_LT(layer->getPositionX(), 20.f);
    frames(14);  // 0.483 s
    // 29 frames have run, one short of the arrival, which pins the call to the 30th frame.
    EXPECT_EQ(calls, 0);
    frames(1);  // 0.5 s
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(atArrival.x, 120.f, 1e-3f);
    EXPECT_NEAR(atArrival.y, 520.f, 1e-3f);
    EXPECT_NE(layer->getParent(), nullptr);  // stays a moment after landing

    // 33 frames in total, or 0.55 s. The layer had to be present at frame 30 and has to be gone
    // here.
    frames(3);  // 0.05 s past the arrival
    EXPECT_EQ(layer->getParent(), nullptr);
    // Another half second shows that nothing left running after the removal calls the function
    // again.
    frames(30);
    EXPECT_EQ(calls, 1);
}

// The landing must not depend on a function being given: the flyer goes within the same 33 frames
// as in the test above.
TEST_F(HeroSceneTest, FlightWithoutFunctionStillLandsAndGoes) {
    auto [layer, flight] = HeroFly::create(720.f, 0.f, 200.f, 280.f, nullptr);
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer);
    layer->runAction(flight);
    frames(33);
    EXPECT_EQ(layer->getParent(), nullptr);
}

TEST_F(HeroSceneTest, FlyerTakenAwayMidFlightNeverReportsArrival) {
    int calls = 0;
    auto [layer, flight] = HeroFly::create(720.f, 0.f, 200.f, 280.f, [&] { ++calls; });
    scene->addChild(layer);
    layer->runAction(flight);
    // 10 frames are 0.167 s, well before the arrival at 0.5 s.
    frames(10);
    layer->removeFromParent(true);
    // 50 frames in total, or 0.833 s, so the arrival time has passed with the layer already taken
    // out of the scene.
    frames(40);
    EXPECT_EQ(calls, 0);
}

// --- the burst ------------------------------------------------------------------------------------

TEST_F(HeroSceneTest, BurstRunsItsFunctionAtTheBurstThenRemovesItself) {
    std::vector<std::string> trace;
    // The burst's function captures this by reference before it is filled. It stays null until
    // createLayer returns, which is why the function tests the pointer before asking for the
    // parent.
    engine::Node::Ptr layer;
    auto boom = std::make_shared<HeroModeBoom>([&] {
        trace.push_back(layer && layer->getParent() ? "burst, shown" : "burst, gone");
    });
    layer = boom->createLayer();
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer, 1);
    boom.reset();  // the scene keeps the burst while its layer is shown

    // The function is due at 0.15 s, so the two checks bracket it: 8 frames fall just before and
    // 10 just after.
    frames(8);  // 0.133 s
    EXPECT_TRUE(trace.empty());
    frames(2);  // 0.167 s
    EXPECT_EQ(trace, (std::vector<std::string>{"burst, shown"}));
    EXPECT_NE(layer->getParent(), nullptr);
    // 24 frames in total reach 0.4 s, the end of the sequence, where the burst takes its layer
    // away. Running the function and leaving the scene are thus two separate moments.
    frames(14);  // 0.4 s
    EXPECT_EQ(layer->getParent(), nullptr);
    frames(30);
    EXPECT_EQ(trace.size(), 1u);
}

TEST_F(HeroSceneTest, BurstWithoutFunctionOnlyRemovesItself) {
    auto boom = std::make_shared<HeroModeBoom>();
    engine::Node::Ptr layer = boom->createLayer();
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer);
    // 25 frames are 0.417 s, one frame past the end of the sequence. The test still holds the
    // burst object here, so the removal comes from the burst itself and not from its destruction.
    frames(25);
    EXPECT_EQ(layer->getParent(), nullptr);
}

// --- the banner -----------------------------------------------------------------------------------

class HeroBannerTest : public HeroSceneTest {
protected:
    // The text table is shared by the whole program, so a copy is taken in the initialiser list,
    // before the body replaces the table with one holding just the description.
    HeroBannerTest() : m_saved(Localizable.texts()) {
        Localizable.replace({{HeroShowLayer::kDescriptionKey, "moves left: Hero Time!"}});
    }
    // Puts the whole saved table back, so tests that run later find the texts they would have had
    // without this fixture, even when a test replaced the table again.
    ~HeroBannerTest() override { Localizable.replace(m_saved); }

private:
    std::map<std::string, std::string, std::less<>> m_saved;
};

TEST_F(HeroBannerTest, ShowsTheMovesLeftAndTheDescription) {
    auto banner = std::make_shared<HeroShowLayer>(HeroShowLayer::Args{7, nullptr});
    ASSERT_NE(banner->createLayer(), nullptr);
    ASSERT_NE(banner->lb_leftStep, nullptr);
    ASSERT_NE(banner->lb_descrip, nullptr);
    EXPECT_EQ(banner->lb_leftStep->getString(), "7");
    EXPECT_EQ(banner->lb_descrip->getString(), "moves left: Hero Time!");
}

// The replacement made here needs no undoing of its own, since the fixture's destructor restores
// the full table.
TEST_F(HeroBannerTest, LongDescriptionShrinksToStayOnTheRibbon) {
    Localizable.replace({{HeroShowLayer::kDescriptionKey,
                          "a very long translation that would take many more lines than the ribbon can hold"}});
    auto banner = std::make_shared<HeroShowLayer>(HeroShowLayer::Args{4, nullptr});
    ASSERT_NE(banner->createLayer(), nullptr);
    ASSERT_NE(banner->lb_descrip, nullptr);
    // This height is taken before scaling, so the height on screen is this value times the label's
    // scale, as the last check computes it.
    const float height = banner->lb_descrip->getTextSize().height;
    // Without a font the text measures 0 high and would satisfy any height limit, so the test is
    // skipped instead of passing without proof.
    if (height == 0.f) GTEST_SKIP() << "no font on this machine";
    // The first check proves that the text was shrunk at all, the second that it was shrunk
    // enough. The 0.01 leaves room for float rounding.
    EXPECT_LT(banner->lb_descrip->getScale(), 1.f);
    EXPECT_LE(height * banner->lb_descrip->getScale(), HeroShowLayer::kDescriptionMaxHeight + 0.01f);
}

// The order matters to the caller: the banner has already left the scene when the function runs.
// The burst does the reverse and calls its function while it is still shown.
TEST_F(HeroBannerTest, EndRemovesTheBannerThenCallsFuncOnce) {
    std::vector<std::string> trace;
    engine::Node::Ptr layer;
    auto banner = std::make_shared<HeroShowLayer>(HeroShowLayer::Args{3, [&] {
        trace.push_back(layer->getParent() ? "func, banner shown" : "func, banner gone");
    }});
    layer = banner->createLayer();
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer, 2);
    banner.reset();

    // 85 frames stop 5 short of the banner's 1.5 s end, where neither the removal nor the call may
    // have happened yet.
    frames(85);  // 1.417 s
    EXPECT_TRUE(trace.empty());
    EXPECT_NE(layer->getParent(), nullptr);
    frames(5);  // 1.5 s
    EXPECT_EQ(trace, (std::vector<std::string>{"func, banner gone"}));
    // Two more seconds would reveal a sequence that repeats or a second call.
    frames(120);
    EXPECT_EQ(trace.size(), 1u);
}

TEST_F(HeroBannerTest, EndWithoutFuncOnlyRemovesTheBanner) {
    auto banner = std::make_shared<HeroShowLayer>(HeroShowLayer::Args{1, nullptr});
    engine::Node::Ptr layer = banner->createLayer();
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer);
    // 95 frames are 1.583 s, five frames past the end.
    frames(95);
    EXPECT_EQ(layer->getParent(), nullptr);
}

// --- the layouts' contracts -----------------------------------------------------------------------

struct CallbackAt {
    // A target number, a colon and the method name, as in "2:callBack".
    std::string value;
    // Seconds from the start of the sequence.
    double t;
    // Layout times are read as floats.
    bool operator==(const CallbackAt& o) const { return value == o.value && std::abs(t - o.t) < 1e-5; }
};
// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as the
// type. Without it a failed comparison would print raw bytes instead of names and times.
void PrintTo(const CallbackAt& c, std::ostream* os) { *os << c.value << " at " << c.t; }

struct LayoutContract {
    const char* file;
    double duration;  // of the auto-play sequence
    bool loops;
    // Compared element by element with what the layout holds, so both the order and the number of
    // entries count.
    std::vector<CallbackAt> callbacks;
};
void PrintTo(const LayoutContract& c, std::ostream* os) { *os << c.file; }

class HeroLayouts : public HeroSceneTest, public ::testing::WithParamInterface<LayoutContract> {};

TEST_P(HeroLayouts, PlayByThemselvesWithTheirCallbacksInPlace) {
    const LayoutContract& c = GetParam();
    // Loaded without starting it: the test reads the timeline as data, and no callback should run
    // while it does.
    const engine::LayoutLoadResult result = engine::LayoutLoader::load(c.file, {.autoPlay = false});
    ASSERT_TRUE(result.ok()) << result.error;
    const engine::LayoutTimeline& timeline = result.rootRunner()->timeline();
    // The sequence is looked up through the timeline's own auto-play id, so a layout that has
    // sequences but starts none of them fails at the next line.
    const engine::LayoutSequence* play = timeline.find(timeline.autoPlaySequenceId);
    ASSERT_NE(play, nullptr) << c.file << " plays nothing by itself";
    EXPECT_NEAR(play->duration, c.duration, 1e-5);
    // A sequence loops when the one to follow it is itself. The flyer's does; the banner and the
    // burst play once.
    EXPECT_EQ(play->next == play->name, c.loops);
    std::vector<CallbackAt> seen;
    for (const auto& key : play->callbacks)
        seen.push_back({key.value, key.time});
    EXPECT_EQ(seen, c.callbacks);
    // Several flyers and bursts play at once: each must call its own owner, never the
    // document controller registered last.
    for (const auto& value : timeline.timelineCallbacks)
        EXPECT_EQ(value.rfind("2:", 0), 0u) << value;
    // callBack1 is counted under both targets and must occur once in the burst's layout and
    // nowhere in the others. Since the loop above demands the "2:" prefix, that one can only be
    // "2:callBack1". The name is wrapped in std::string because comparing two char pointers would
    // compare addresses.
    EXPECT_EQ(std::count(timeline.timelineCallbacks.begin(), timeline.timelineCallbacks.end(), "2:callBack1") +
                  std::count(timeline.timelineCallbacks.begin(), timeline.timelineCallbacks.end(), "1:callBack1"),
              std::string(c.file) == "jia" ? 1 : 0);
}

// These times are what the frame counts in the tests above rest on: the burst's 0.15 and 0.4 s and
// the banner's 1.5 s. When a layout is retimed, both this table and those counts have to follow.
INSTANTIATE_TEST_SUITE_P(
    Files, HeroLayouts,
    ::testing::Values(LayoutContract{"HeroShowLayer", 1.5, false, {{"2:callBack", 1.5}}},
                      LayoutContract{"herofly", 0.24, true, {{"2:callBack", 0.24}}},
                      LayoutContract{"jia", 0.4, false, {{"2:callBack1", 0.15}, {"2:callBack", 0.4}}}),
    [](const ::testing::TestParamInfo<LayoutContract>& tp) { return std::string(tp.param.file); });

TEST_F(HeroSceneTest, LayoutsAskForFramesThatExist) {
    for (const char* frame : {"hero_banner.png", "hero_fly.png", "hero_boom.png", "particle_star.png"})
        EXPECT_FALSE(engine::SpriteFrameCache::instance().getFrame(frame)->placeholder) << frame;
}

// --- the outline: geometry ------------------------------------------------------------------------

CellArray boardWithBlocks(std::initializer_list<int> blocks) {
    // Cells are numbered from 1 to 64, row by row from the top left, and a block number is used
    // directly as the index. A block is marked in landtype[2].
    CellArray cells;
    for (int b : blocks)
        cells[b].landtype[2] = Constants::TERRAIN_BLOCK;
    return cells;
}

using Spots = std::vector<HeroStarSpot>;
using CellSides = std::map<int, std::set<int>>;  // cell -> directions of its stars

// The set drops duplicates, so this view cannot reveal two stars on one side; the block tests
// check that on the list itself. A cell without stars gets no entry, so looking it up with at()
// would throw.
CellSides sidesOf(const Spots& spots) {
    CellSides out;
    for (const auto& s : spots)
        out[s.cell].insert(s.direction);
    return out;
}

// Each spot is counted here, duplicates included, unlike in the sets above.
std::map<int, int> countByDirection(const Spots& spots) {
    std::map<int, int> out;
    for (const auto& s : spots)
        ++out[s.direction];
    return out;
}

Spots spotsFor(const CellArray& cells) { return HeroModeStars::starSpots(HeroModeStars::buildEmptyMap(cells), &cells); }

// Columns count from the left and rows from the bottom, so cell 1 at the top left is (1, 8). Cell
// 28: 27 % 8 = 3 gives column 4, and 27 / 8 = 3 rows down from 8 gives row 5.
TEST(HeroOutline, ColumnAndRowOfCells) {
    const std::vector<std::pair<int, std::pair<int, int>>> cases = {
        {1, {1, 8}}, {8, {8, 8}}, {9, {1, 7}}, {28, {4, 5}}, {57, {1, 1}}, {64, {8, 1}}};
    for (const auto& [cell, xy] : cases)
        EXPECT_EQ(HeroModeStars::getXYByIndex(cell), xy) << "cell " << cell;
}

TEST(HeroOutline, BorderDirectionsSitInTheirFixedPlaces) {
    using D = HeroEmptyMap::Directions;
    // The four places hold top (-8), bottom (8), right (1) and left (-1), each being the step to
    // the neighbouring cell's number, or 0 where the board goes on. The flag tells whether any
    // side lies on the border: cell 24 ends the third row, so only its right side is set.
    const std::vector<std::pair<int, std::pair<bool, D>>> cases = {
        {1, {true, D{-8, 0, 0, -1}}},  {4, {true, D{-8, 0, 0, 0}}},  {8, {true, D{-8, 0, 1, 0}}},
        {17, {true, D{0, 0, 0, -1}}},  {24, {true, D{0, 0, 1, 0}}},  {27, {false, D{0, 0, 0, 0}}},
        {57, {true, D{0, 8, 0, -1}}},  {60, {true, D{0, 8, 0, 0}}},  {64, {true, D{0, 8, 1, 0}}}};
    for (const auto& [cell, expected] : cases)
        EXPECT_EQ(HeroModeStars::getBorder(cell), expected) << "cell " << cell;
}

TEST(HeroOutline, PlainBoardHasTwentyEightEdgeCellsAndNoBlocks) {
    const HeroEmptyMap map = HeroModeStars::buildEmptyMap(CellArray{});
    EXPECT_TRUE(map.empty.empty());
    // 64 cells less the 6 by 6 inner ones leave 28.
    EXPECT_EQ(map.friut.size(), 28u);
    EXPECT_EQ(map.friut.at(1), (HeroEmptyMap::Directions{-8, 0, 0, -1}));
    EXPECT_EQ(map.friut.at(64), (HeroEmptyMap::Directions{0, 8, 1, 0}));
    EXPECT_EQ(map.friut.count(27), 0u);
}

TEST(HeroOutline, BlockCellsMapToThemselvesAndLeaveTheEdgeList) {
    const HeroEmptyMap map = HeroModeStars::buildEmptyMap(boardWithBlocks({1, 28, 64}));
    EXPECT_EQ(map.empty, (std::map<int, int>{{1, 1}, {28, 28}, {64, 64}}));
    // Cells 1 and 64 leave the 28 edge cells; 28 was an inner cell and never among them.
    EXPECT_EQ(map.friut.size(), 26u);
    EXPECT_EQ(map.friut.count(1), 0u);
    EXPECT_EQ(map.friut.count(64), 0u);
    // Cell 2 now has a block on its left, yet its entry still names the top side alone. Sides
    // facing a block are not stored here; starSpots finds them.
    EXPECT_EQ(map.friut.at(2), (HeroEmptyMap::Directions{-8, 0, 0, 0}));
}

TEST(HeroOutline, PlainBoardHasEightStarsAlongEachSideAndTwoOnEachCorner) {
    const Spots spots = spotsFor(CellArray{});
    // 24 plain edge cells with one star each and 4 corners with two each make 32, the same as 8 on
    // each of 4 sides.
    EXPECT_EQ(spots.size(), 32u);
    EXPECT_EQ(countByDirection(spots), (std::map<int, int>{{-8, 8}, {-1, 8}, {1, 8}, {8, 8}}));
    const CellSides sides = sidesOf(spots);
    EXPECT_EQ(sides.at(1), (std::set<int>{-8, -1}));
    EXPECT_EQ(sides.at(8), (std::set<int>{-8, 1}));
    EXPECT_EQ(sides.at(57), (std::set<int>{8, -1}));
    EXPECT_EQ(sides.at(64), (std::set<int>{8, 1}));
    EXPECT_EQ(sides.at(4), (std::set<int>{-8}));
    EXPECT_EQ(sides.count(28), 0u);
}

// Stars an outline adds to the plain board's 32, by cell and side.
struct BlockCase {
    const char* name;
    std::vector<int> blocks;
    // Counts the stars of the whole board, while the sides below cover chosen cells, so a stray
    // star on a cell that is not listed still shows up here.
    size_t total;
    CellSides sides;  // the stars of these cells, exactly
};

class HeroOutlineBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(HeroOutlineBlocks, StarsRunBetweenPlayableCellsAndBlocksOnly) {
    const BlockCase& c = GetParam();
    CellArray cells;
    for (int b : c.blocks)
        cells[b].landtype[2] = Constants::TERRAIN_BLOCK;
    const Spots spots = spotsFor(cells);
    EXPECT_EQ(spots.size(), c.total);
    const CellSides sides = sidesOf(spots);
    for (const auto& [cell, expected] : c.sides) {
        const auto it = sides.find(cell);
        // A cell without stars is missing from the map and is compared as an empty set, which lets
        // a case such as cell 1 of CornerBlock state that it carries none.
        EXPECT_EQ(it == sides.end() ? std::set<int>{} : it->second, expected) << "cell " << cell;
    }
    for (int b : c.blocks)
        EXPECT_EQ(sides.count(b), 0u) << "a block carries no star";
    // No two stars share a cell side.
    std::set<std::pair<int, int>> unique;
    // The insert reports false for a pair already present, so a side found both as a border and as
    // facing a block would fail here.
    for (const auto& s : spots)
        EXPECT_TRUE(unique.insert({s.cell, s.direction}).second) << s.cell << " " << s.direction;
}

// The totals start from the plain board's 32. A middle block adds its 4 neighbours' sides: 36. A
// corner block loses 2 and adds 2: 32. Two blocks side by side have 6 outer neighbours: 38. An
// edge block loses 1 and adds 3: 34. With no playable cell nothing is left.
INSTANTIATE_TEST_SUITE_P(
    Boards, HeroOutlineBlocks,
    ::testing::Values(
        // Each neighbour gets a star on its side facing the block.
        BlockCase{"MiddleBlock", {28}, 36, {{20, {8}}, {36, {-8}}, {27, {1}}, {29, {-1}}}},
        // Cell 2 faces the block on its left and the outside on top; cell 9 the block on top
        // and the outside on its left.
        BlockCase{"CornerBlock", {1}, 32, {{1, {}}, {2, {-1, -8}}, {9, {-8, -1}}}},
        // Nothing between two blocks side by side.
        BlockCase{"TwoBlocksSideBySide", {27, 28}, 38,
                  {{26, {1}}, {29, {-1}}, {19, {8}}, {20, {8}}, {35, {-8}}, {36, {-8}}}},
        // An edge block moves the board's edge in: its neighbours face it instead.
        BlockCase{"EdgeBlock", {4}, 34, {{3, {-8, 1}}, {5, {-8, -1}}, {12, {-8}}}},
        BlockCase{"WholeBoardBlocked",
                  [] {
                      std::vector<int> all;
                      for (int i = 1; i <= 64; ++i)
                          all.push_back(i);
                      return all;
                  }(),
                  0, {}}),
    [](const ::testing::TestParamInfo<BlockCase>& tp) { return std::string(tp.param.name); });

TEST(HeroOutline, WithoutCellsBlocksAreReadFromTheOutlineData) {
    const CellArray cells = boardWithBlocks({27, 28});
    const HeroEmptyMap map = HeroModeStars::buildEmptyMap(cells);
    // The lists are compared in order, so both ways of finding the blocks must give the same stars
    // in the same sequence.
    EXPECT_EQ(HeroModeStars::starSpots(map, nullptr), HeroModeStars::starSpots(map, &cells));
}

TEST(HeroOutline, EntriesNamingNoCellAreSkipped) {
    test_support::LogCapture log;
    HeroEmptyMap map;
    // Cells run from 1 to 64, so 0 among the blocks and 65 among the edges lie just outside either
    // end.
    map.empty[0] = 0;
    map.friut[65] = {-8, 0, 0, 0};
    map.friut[1] = {-8, 0, 0, -1};
    // The two stars are the top and left of cell 1; a third would mean that the entry for 65 had
    // been used.
    EXPECT_EQ(HeroModeStars::starSpots(map, nullptr).size(), 2u);
    EXPECT_TRUE(log.contains("names no cell"));
}

TEST(HeroOutline, StarSitsAtTheMiddleOfItsCellSide) {
    struct Case {
        int direction;
        engine::Vec2 offset;
        const char* file;
    };
    // A cell is 80 wide, so its side lies 40 from the centre. Cell numbers grow downwards while y
    // grows upwards, so direction 8 has a negative y offset. Stars on left and right sides use the
    // second particle file.
    const std::vector<Case> cases = {{1, {40, 0}, "xingxingfei2.plist"},
                                     {-1, {-40, 0}, "xingxingfei2.plist"},
                                     {8, {0, -40}, "xingxingfei.plist"},
                                     {-8, {0, 40}, "xingxingfei.plist"}};
    for (const Case& c : cases) {
        EXPECT_EQ(HeroModeStars::starOffset(c.direction), c.offset) << c.direction;
        EXPECT_STREQ(HeroModeStars::particleFileFor(c.direction), c.file) << c.direction;
        // Cell 1: column 1, row 8, centre (40, 600).
        EXPECT_EQ(HeroModeStars::starPosition(1, 8, c.direction), engine::Vec2(40, 600) + c.offset) << c.direction;
        // Cell 64: column 8, row 1, centre (600, 40).
        EXPECT_EQ(HeroModeStars::starPosition(8, 1, c.direction), engine::Vec2(600, 40) + c.offset) << c.direction;
    }
    // An unknown direction gives no offset; refusing to draw such a star is left to
    // createHeroModeStar.
    EXPECT_EQ(HeroModeStars::starOffset(3), engine::Vec2(0, 0));
}

// --- the outline: drawing -------------------------------------------------------------------------

class HeroStarsDrawing : public HeroSceneTest {
protected:
    // The board layer has to hang in the running scene, or stepping frames would not reach the
    // particles under it.
    HeroStarsDrawing() { scene->addChild(baseLayer); }
    // The pointers are borrowed from the batch node and hold only while it keeps its children.
    // Before the first star there is no batch node, and the list is empty.
    std::vector<engine::ParticleSystem*> stars() const {
        std::vector<engine::ParticleSystem*> out;
        if (!stars_.particleBatchNode) return out;
        for (const auto& child : stars_.particleBatchNode->getChildren())
            if (auto* p = dynamic_cast<engine::ParticleSystem*>(child.get())) out.push_back(p);
        return out;
    }

    // The order of these members matters: the link is built from the cells and the anchor, and the
    // stars from the link and the board layer, so each has to be declared before its user.
    CellArray cells;
    std::shared_ptr<int> cellsAnchor = std::make_shared<int>(0);
    WeakLink<const CellArray> cellsLink{cells, cellsAnchor};
    engine::Node::Ptr baseLayer = engine::Node::create();
    HeroModeStars stars_{cellsLink, baseLayer};
};

TEST_F(HeroStarsDrawing, PlainBoardGetsThirtyTwoStarsInOneBatchUnderTheBoard) {
    // The outline is built from the cells first and heroModeStar then draws it; the other tests
    // that draw a whole outline keep the same two steps.
    stars_.updateEmptyMap();
    EXPECT_EQ(stars_.heroModeStar(), 32);
    ASSERT_NE(stars_.particleBatchNode, nullptr);
    EXPECT_EQ(stars_.particleBatchNode->getParent(), baseLayer.get());
    EXPECT_EQ(stars_.particleBatchNode->getLocalZOrder(), HeroModeStars::kBatchZ);
    const auto all = stars();
    ASSERT_EQ(all.size(), 32u);
    int horizontal = 0;
    for (auto* s : all) {
        EXPECT_TRUE(s->isValid()) << s->getFileName();
        // Adds 1 for a star on a top or bottom side: 8 along each, 16 in all.
        horizontal += s->getFileName() == "xingxingfei.plist";
    }
    EXPECT_EQ(horizontal, 16);
    // Room for at least 10 particles per star, 320 in all.
    EXPECT_GE(stars_.particleBatchNode->getCapacity(), 32 * 10);
    // Both files draw from one picture, so the batch draws every star.
    EXPECT_EQ(stars_.particleBatchNode->getImageKey().empty(), false);
    // A second of frames lets the stars emit. The pointers collected earlier are used afterwards,
    // so the stars must still be in the batch by then.
    frames(60);
    for (auto* s : all)
        EXPECT_GT(s->getParticleCount(), 0u);
}

TEST_F(HeroStarsDrawing, StarsArePlacedOnTheirSidesFromTheBoardsCorner) {
    // The third argument moves the board's corner up by 100, and each star with it.
    HeroModeStars shifted{cellsLink, baseLayer, {0.f, 100.f}};
    auto star = shifted.createHeroModeStar(1, 8, -8);  // top side of cell 1
    ASSERT_NE(star, nullptr);
    // Cell 1 has its centre at (40, 600); 40 up to its top side and 100 for the corner give (40,
    // 740).
    EXPECT_EQ(star->getPosition(), engine::Vec2(40, 740));
    EXPECT_EQ(star->getFileName(), "xingxingfei.plist");
    auto side = shifted.createHeroModeStar(8, 1, 1);  // right side of cell 64
    EXPECT_EQ(side->getPosition(), engine::Vec2(640, 140));
    EXPECT_EQ(side->getFileName(), "xingxingfei2.plist");
    // The two stars use different particle files yet hang under one batch node: the second call
    // reuses what the first one made.
    EXPECT_EQ(side->getParent(), shifted.particleBatchNode.get());
    EXPECT_EQ(star->getParent(), shifted.particleBatchNode.get());
}

// The batch node is made with the first star, so a board with nothing to outline leaves the board
// layer without children.
TEST_F(HeroStarsDrawing, BoardWithoutAPlayableEdgeAddsNoBatch) {
    for (int i = 1; i <= 64; ++i)
        cells[i].landtype[2] = Constants::TERRAIN_BLOCK;
    stars_.updateEmptyMap();
    EXPECT_EQ(stars_.heroModeStar(), 0);
    EXPECT_EQ(stars_.particleBatchNode, nullptr);
    EXPECT_EQ(baseLayer->getChildrenCount(), 0u);
}

// The direction is refused before a batch node is made, so a bad value leaves nothing behind.
TEST_F(HeroStarsDrawing, UnknownDirectionMakesNoStar) {
    EXPECT_EQ(stars_.createHeroModeStar(1, 1, 2), nullptr);
    EXPECT_TRUE(log.contains("direction 2"));
    EXPECT_EQ(stars_.particleBatchNode, nullptr);
}

TEST_F(HeroStarsDrawing, GoneBoardLayerDrawsNothing) {
    // An empty weak pointer can never be locked, which stands for a board layer already destroyed.
    // The cells are still there and would give 32 stars, so the 0 comes from the missing layer.
    HeroModeStars orphan{cellsLink, std::weak_ptr<engine::Node>()};
    orphan.updateEmptyMap();
    EXPECT_EQ(orphan.heroModeStar(), 0);
    EXPECT_TRUE(log.contains("board layer is gone"));
}

}  // namespace
