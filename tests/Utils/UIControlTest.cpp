// Retry through the stage-start popup and give up to the world map.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ShareKitManger.h"
#include "UIControl.h"
#include "UtilsTestSupport.h"
#include "engine/Node.h"

namespace {

// Runs the retry and give-up paths of UIControl on a small layer tree and checks which layers hang
// where afterwards. The fixture builds a root holding a stage layer, which holds a result layer
// with two children. The fake screens keep the stage id, the close callback and the layers they
// hand out, so a test can compare pointers. Retry leads to the popup, and running the stored
// callback by hand leads on to the map.
class FakeScreens : public NavigationScreens {
public:
    engine::Node::Ptr createMissionStartLayer(int stageId, std::function<void()> onClose) override {
        popupStage = stageId;
        close = std::move(onClose);
        popup = engine::Layer::create();
        return popup;
    }
    engine::Node::Ptr mapLayer() override {
        ++mapAsked;
        // Made once and kept, so repeated asks return the same pointer while mapAsked still counts
        // each of them.
        if (!map) map = engine::Layer::create();
        return map;
    }
    int popupStage = 0;
    std::function<void()> close;
    engine::Node::Ptr popup;
    engine::Node::Ptr map;
    int mapAsked = 0;
};

class UIControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_result = engine::Layer::create();
        m_result->addChild(engine::Node::create());
        m_result->addChild(engine::Node::create());
        m_main->addChild(m_stage);
        m_stage->addChild(m_result, 2);
    }
    engine::Node::Ptr m_main = engine::Layer::create();
    engine::Node::Ptr m_stage = engine::Layer::create();
    engine::Node::Ptr m_result;
    std::shared_ptr<FakeScreens> m_screens = std::make_shared<FakeScreens>();
    std::shared_ptr<ShareKitManger> m_bridge = std::make_shared<ShareKitManger>("");
    // Declared last because members are built in declaration order and the control takes the three
    // above it.
    UIControl m_control{m_main, m_screens, m_bridge};
};

TEST_F(UIControlTest, RetryEmptiesTheScreenAndShowsThePopupAboveIt) {
    m_control.retry(m_result, 37);
    // The whole list is compared, so a second line sent over the bridge would also fail the test.
    EXPECT_EQ(m_bridge->lines(), std::vector<std::string>{R"({"call":"AnalysisUMData","event":"retry_stage"})"});
    EXPECT_TRUE(m_result->getChildren().empty()) << "the result screen's pictures are gone at once";
    EXPECT_EQ(m_result->getParent(), m_stage.get()) << "the emptied layer stays where it is";
    EXPECT_EQ(m_screens->popupStage, 37);
    ASSERT_TRUE(m_screens->popup);
    EXPECT_EQ(m_screens->popup->getParent(), m_stage.get());
    EXPECT_EQ(m_screens->popup->getLocalZOrder(), UIControl::kPopupDepth);
}

TEST_F(UIControlTest, ClosingThePopupShowsTheMapAloneOnTheRoot) {
    m_control.retry(m_result, 5);
    ASSERT_TRUE(m_screens->close);
    m_screens->close();
    ASSERT_EQ(m_main->getChildren().size(), 1u);
    EXPECT_EQ(m_main->getChildren().front(), m_screens->map);
}

TEST_F(UIControlTest, GiveupReusesTheCachedMap) {
    m_control.giveup();
    auto map = m_screens->map;
    // The extra layer gives the second giveup something to clear beside the map that is already
    // shown.
    m_main->addChild(engine::Layer::create());
    m_control.giveup();
    EXPECT_EQ(m_screens->mapAsked, 2);
    ASSERT_EQ(m_main->getChildren().size(), 1u);
    EXPECT_EQ(m_main->getChildren().front(), map);
}

TEST_F(UIControlTest, BrokenSetUpsAreLoggedNotFatal) {
    utils_test::LogCapture log;
    m_control.retry(nullptr, 3);
    UIControl noScreens(m_main, nullptr, m_bridge);
    noScreens.retry(m_result, 3);
    noScreens.giveup();
    // SetUp put the stage layer on the root, so an empty root means that giveup cleared it even
    // with no map to put there.
    EXPECT_TRUE(m_main->getChildren().empty());
    UIControl noRoot(std::weak_ptr<engine::Node>(), m_screens, nullptr);
    noRoot.giveup();
    // Four calls went wrong above, two retries and two giveups, so at least four lines are due.
    EXPECT_GE(log.lines().size(), 4u);
}

TEST_F(UIControlTest, PopupOfAnOrphanScreenGoesOnTheRoot) {
    utils_test::LogCapture log;
    auto orphan = engine::Layer::create();
    m_control.retry(orphan, 9);
    EXPECT_EQ(m_screens->popup->getParent(), m_main.get());
    EXPECT_TRUE(log.contains("no parent"));
}

}  // namespace
