// The map's board as its layout lays it out: 160 buttons up a winding road, stage 1 at the bottom,
// no two touch areas overlapping, every button reachable by scrolling; and the screens of the
// stage-start family that no flow opens still build.
#include "MapTestSupport.h"

#include "StageExtraScreens.h"

namespace {

using maptest::MapTest;

class MapLayoutTest : public MapTest {};

TEST_F(MapLayoutTest, OneHundredSixtyButtonsClimbTheMapWithoutOverlapAndEachCanBeScrolledIntoView) {
    startOnMap();
    const float contentHeight = board().layer->getContentSize().height;
    EXPECT_EQ(contentHeight, MapScrollLayer::kContentHeight);
    const engine::Size view = map().scrollView->getViewSize();
    constexpr float kTopBar = 90.f;  // the balances' planks cover the window's top
    std::vector<engine::Rect> boxes;
    for (int id = 1; id <= 160; ++id) {
        const auto b = board().button(id);
        ASSERT_TRUE(b) << id;
        const engine::Rect box = b->getBoundingBox();
        EXPECT_GE(box.minX(), 0.f) << id;
        EXPECT_LE(box.maxX(), view.width) << id;
        // Scrolled as far as it goes, the button stands wholly in the window below the top bar.
        EXPECT_GE(box.minY(), 0.f) << id;
        EXPECT_LE(box.maxY(), contentHeight - kTopBar) << id;
        for (size_t other = 0; other < boxes.size(); ++other)
            EXPECT_FALSE(box.intersects(boxes[other])) << id << " overlaps " << other + 1;
        boxes.push_back(box);
    }
    for (int id = 2; id <= 160; ++id)
        EXPECT_LT(board().button(1)->getPositionY(), board().button(id)->getPositionY()) << "stage 1 is the lowest";
    // The road winds: the buttons do not stand in one column.
    float left = 640.f, right = 0.f;
    for (const auto& box : boxes) {
        const float mid = (box.minX() + box.maxX()) / 2.f;
        left = std::min(left, mid);
        right = std::max(right, mid);
    }
    EXPECT_GT(right - left, 200.f);
    // Each stage is reached in turn: the next button is never far along the road.
    for (int id = 2; id <= 160; ++id) {
        const engine::Vec2 a = board().button(id - 1)->getPosition(), b = board().button(id)->getPosition();
        EXPECT_LT(std::hypot(b.x - a.x, b.y - a.y), 200.f) << id;
        EXPECT_GT(b.y, a.y - 1.f) << id << " goes up the map";
    }
}

TEST_F(MapLayoutTest, ScrollingToTheTopShowsStage160AndTheMapsBottomShowsStage1) {
    startOnMap();
    scrollTo(160);
    const engine::Vec2 top = buttonPoint(160);
    EXPECT_GT(top.y, 0.f);
    EXPECT_LT(top.y, 1136.f - 90.f);
    scrollTo(1);
    const engine::Vec2 bottom = buttonPoint(1);
    EXPECT_GT(bottom.y, 0.f);
    EXPECT_LT(bottom.y, 568.f);
}

TEST_F(MapLayoutTest, TheScreensNoFlowOpensBuildAndBehaveAsDescribed) {
    startOnMap([](App& app) { app.registry().taskDataPlayer->getLoginReward(); });
    auto list = std::make_shared<MissionFrituList>(7);
    ASSERT_TRUE(ScreenFlow::addDialog(*m_app->mainLayer(), list->createLayer()));
    ASSERT_TRUE(list->missionspLayer);
    EXPECT_EQ(list->missionspLayer->getChildrenCount(), progress().getMissionFriutByStageId(7).size());
    seconds(2.f);
    EXPECT_FALSE(list->layer->getParent()) << "gone when its animation ends";

    auto club = std::make_shared<ClubShowLayer>(4);
    ASSERT_TRUE(ScreenFlow::addDialog(*m_app->mainLayer(), club->createLayer()));
    ASSERT_TRUE(club->titleLabel);
    EXPECT_EQ(club->titleLabel->getString(), "04");
    club->onPlayClick();
    frames(1);
    const auto opened = screensOn<MissionStartLayer>(*m_app->mainLayer());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->stageId, 4);
    EXPECT_FALSE(club->layer->getParent());

    auto collection = std::make_shared<CollectionStageLayer>();
    EXPECT_TRUE(collection->createLayer());
}

}  // namespace
