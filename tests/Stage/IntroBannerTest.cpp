// The intro banner that opens every stage: its targets, its block on every touch while it plays,
// and its end, which starts a due tutorial once.
#include "StageSceneSupport.h"

#include "FruitChessBox.h"
#include "Localization.h"
#include "engine/DigitLabel.h"
#include "engine/NumberPulseLabel.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"

namespace {

using stagescene::StageSceneTest;

// A classic stage of the table without a tutorial.
constexpr int kPlainStage = 7;

// Apart from the layout test, which only calls a static function, the tests start the app, open a
// stage and look the banner up before any time is stepped, because the banner is gone once its
// animation has played.
class IntroBannerTest : public StageSceneTest {
protected:
    // Asks for the screen behind each child layer of the stage and returns the first that is a
    // banner. Null means none stands there, which is also how the touch test sees that the banner
    // has ended.
    std::shared_ptr<MissionStartShowLayer> bannerOf(const TestStage& stage) {
        for (const auto& child : stage.layer->getChildren())
            if (auto b = std::dynamic_pointer_cast<MissionStartShowLayer>(ScreenLayer::ofLayer(*child))) return b;
        return nullptr;
    }
};

// With four icons the gap is (500 - 80) / 5 = 84, so the centres lie 164 apart: 4, 168, 332 and
// 496. First and last add up to the box's width, which proves the row centred even though it is
// 572 units wide.
TEST_F(IntroBannerTest, IconsStandEvenlyWithGapsOfTheBoxLessOneIconOverOneMoreThanTheirNumber) {
    // Two icons in 500 units: gap (500 - 80) / 3 = 140; first centre 40 + (500 - 160 - 140) / 2.
    EXPECT_EQ(MissionStartShowLayer::iconCentres(2, 500.f), std::vector<float>({140.f, 360.f}));
    const auto one = MissionStartShowLayer::iconCentres(1, 500.f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0], 250.f);
    const auto four = MissionStartShowLayer::iconCentres(4, 500.f);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_FLOAT_EQ(four[1] - four[0], 80.f + (500.f - 80.f) / 5.f);
    EXPECT_FLOAT_EQ(four[0] + four[3], 500.f) << "centred";
}

TEST_F(IntroBannerTest, AClassicStagesBannerNamesItsTargetsWithTheirAmounts) {
    start();
    auto stage = open(7);
    auto banner = bannerOf(*stage);
    ASSERT_TRUE(banner);
    EXPECT_EQ(engine::labelText(banner->lb_collect.get()).value_or(""), Localizable.valueFor("CollectTitle"));
    const auto rows = m_app->registry().stageDataPlayer->getMissionFriutArrayByStageId(7);
    std::vector<std::string> amounts;
    int icons = 0;
    for (const auto& child : banner->missionspLayer->getChildren()) {
        // Digit labels are tested first, so a child counts as an amount or as an icon, never as
        // both.
        if (auto digits = std::dynamic_pointer_cast<engine::DigitLabel>(child)) {
            amounts.push_back(digits->getString());
            EXPECT_FLOAT_EQ(digits->getScale(), 0.5f);
        } else if (std::dynamic_pointer_cast<engine::Sprite>(child)) {
            ++icons;
        }
    }
    // Both counts must match before the loop below indexes the amounts by row; that loop also
    // fixes their order, which is the order of the stage's target rows.
    ASSERT_EQ(static_cast<size_t>(icons), rows.size());
    ASSERT_EQ(amounts.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(amounts[i], std::to_string(rows[i]->amount));
}

// The most targets a stage names: every icon and every amount of its banner stand on the banner's
// paper, none hangs over its edge.
TEST_F(IntroBannerTest, FourTargetsStandOnTheBannersPaper) {
    constexpr int kFourTargets = 31;
    start();
    // Guards the premise: if the table's stage changes its number of targets, the test stops here
    // instead of checking an easier row.
    ASSERT_EQ(m_app->registry().stageDataPlayer->getMissionFriutArrayByStageId(kFourTargets).size(), 4u);
    auto stage = open(kFourTargets);
    auto banner = bannerOf(*stage);
    ASSERT_TRUE(banner);
    const engine::Node* paper = nullptr;
    // The paper has no outlet used here, so it is found by type among the siblings of the target
    // layer's parent. The loop does not stop at a match: with several such sprites the last one
    // would be taken.
    for (const auto& sibling : banner->missionspLayer->getParent()->getChildren())
        if (std::dynamic_pointer_cast<engine::Scale9Sprite>(sibling)) paper = sibling.get();
    ASSERT_TRUE(paper);
    // Gives the left and right edge in world space, so nodes with different parents and scales can
    // be compared. Taking min and max keeps the edges in order even if a parent mirrors the x
    // axis.
    const auto worldBox = [](const engine::Node& n) {
        const engine::Vec2 a = n.convertToWorldSpace({0.f, 0.f});
        const engine::Vec2 b = n.convertToWorldSpace({n.getContentSize().width, n.getContentSize().height});
        return std::pair{std::min(a.x, b.x), std::max(a.x, b.x)};
    };
    const auto [left, right] = worldBox(*paper);
    int shown = 0;
    for (const auto& child : banner->missionspLayer->getChildren()) {
        const auto [l, r] = worldBox(*child);
        EXPECT_GE(l, left) << "a target hangs over the paper's left edge";
        EXPECT_LE(r, right) << "a target hangs over the paper's right edge";
        ++shown;
    }
    EXPECT_EQ(shown, 8) << "four icons and four amounts";
}

TEST_F(IntroBannerTest, ABossStagesBannerShowsTheIconsWithoutAmounts) {
    start();
    auto stage = open(10);
    auto banner = bannerOf(*stage);
    ASSERT_TRUE(banner);
    // Without this check an empty layer would pass, since the loop below would then have nothing
    // to look at.
    ASSERT_GT(banner->missionspLayer->getChildrenCount(), 0u);
    for (const auto& child : banner->missionspLayer->getChildren())
        EXPECT_FALSE(std::dynamic_pointer_cast<engine::DigitLabel>(child));
}

TEST_F(IntroBannerTest, WhileTheBannerPlaysTheBoardAndThePauseButtonTakeNoTouch) {
    start();
    auto stage = open(kPlainStage);
    ASSERT_TRUE(bannerOf(*stage));
    int pauses = 0;
    stage->btn_pause->addHandler(engine::ControlEvent::TouchUpInside, [&](engine::PushButton*, engine::ControlEvent) { ++pauses; });
    const engine::Vec2 pause = stage->btn_pause->getParent()->convertToWorldSpace(stage->btn_pause->getPosition());
    // The point is 3 * 80 + 40 = 280 on both axes of the base layer, the middle of a cell when
    // cells are 80 units wide.
    const engine::Vec2 cell = stage->baseLayer->convertToWorldSpace({3 * 80.f + 40.f, 3 * 80.f + 40.f});
    for (const engine::Vec2 p : {pause, cell}) {
        engine::Touch t{0, p, p, p};
        director.touchDispatcher().touchBegan(t);
        director.touchDispatcher().touchEnded(t);
        frames(1);
    }
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(stage->fruitChessBox->cb_remainNumberOfTurns, stage->numberOfTurns);
    seconds(3.f);
    EXPECT_FALSE(bannerOf(*stage)) << "gone when its animation has played";
    // The same tap on the same point now counts, which shows that the banner held it back before
    // and not a wrong position.
    engine::Touch t{0, pause, pause, pause};
    director.touchDispatcher().touchBegan(t);
    director.touchDispatcher().touchEnded(t);
    EXPECT_EQ(pauses, 1);
}

TEST_F(IntroBannerTest, WithoutADueTutorialTheBannerEndsWithNothingToRun) {
    start();
    auto stage = open(kPlainStage);
    auto banner = bannerOf(*stage);
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->func);
    int ran = 0;
    // A counter stands in for the tutorial. The second callBack() must find nothing left to run,
    // and the local pointer keeps the banner alive after its layer has left the stage.
    banner->func = [&] { ++ran; };
    banner->callBack();
    banner->callBack();
    EXPECT_EQ(ran, 1) << "once";
    EXPECT_FALSE(banner->layer->getParent());
}

}  // namespace
