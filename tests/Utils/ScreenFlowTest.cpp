// Showing screens on the root layer and dialogs over them: a per-use screen is cleaned up when it
// leaves, the screen kept for the run comes off intact, the new screen is built on the emptied
// root, and a tagged dialog exists only once under its parent.
#include <gtest/gtest.h>

#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BindingTestSupport.h"
#include "ScreenFlow.h"
#include "ScreenLayer.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/PushButton.h"

namespace {

using binding_test::layoutFile;
using Trace = std::vector<std::string>;

class NamedScreen : public ScreenLayer {
public:
    NamedScreen(Trace* trace, std::string name, bool kept = false)
        : m_trace(trace), m_name(std::move(name)), m_kept(kept) {}
    std::string layoutName() const override { return layoutFile("bind_screen"); }
    bool keptForRun() const override { return m_kept; }
    void onEnter() override { m_trace->push_back(m_name + " enters"); }
    void onExit() override { m_trace->push_back(m_name + " exits"); }

private:
    Trace* m_trace;
    std::string m_name;
    bool m_kept;
};

class ScreenFlowTest : public binding_test::SceneTest {
protected:
    ScreenFlowTest() { scene->addChild(root); }

    /// A built screen whose layer runs an endless action (to see whether clean-up reached it). A
    /// screen kept for the run is held here, as the registry holds the world map.
    engine::Node::Ptr shown(const std::string& name, bool kept = false) {
        auto screen = std::make_shared<NamedScreen>(&trace, name, kept);
        if (kept) owned.push_back(screen);
        auto layer = screen->createLayer();
        layer->runAction(engine::RepeatForever::create(engine::DelayTime::create(1.f)));
        root->addChild(layer);
        actionsOf[layer.get()] = layer->getNumberOfRunningActions();
        trace.clear();
        return layer;
    }

    /// Whether the actions a layer ran when it was shown still run.
    bool stillRunning(const engine::Node::Ptr& layer) {
        return layer->getNumberOfRunningActions() == actionsOf[layer.get()];
    }

    engine::Node::Ptr root = engine::Layer::create();
    std::map<const engine::Node*, size_t> actionsOf;
    std::vector<std::shared_ptr<ScreenLayer>> owned;
};

TEST_F(ScreenFlowTest, APerUseScreenIsCleanedUpAndLetGo) {
    auto layer = shown("result");
    std::weak_ptr<ScreenLayer> screen = ScreenLayer::ofLayer(*layer);
    ASSERT_FALSE(screen.expired()) << "the layer on the scene holds its screen";
    ScreenFlow::clearScreens(*root);
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0u) << "clean-up stops the screen's actions";
    EXPECT_TRUE(screen.expired()) << "a cleaned-up layer no longer keeps its screen";
    // Leaving and clean-up are two notifications: the exit hooks run for each.
    EXPECT_EQ(trace, (Trace{"result exits", "result exits"}));
}

TEST_F(ScreenFlowTest, TheScreenKeptForTheRunComesOffIntactAndEntersAgain) {
    auto layer = shown("map", true);
    ScreenFlow::clearScreens(*root);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_TRUE(stillRunning(layer)) << "no clean-up: its actions survive the visit";
    std::weak_ptr<ScreenLayer> screen = ScreenLayer::ofLayer(*layer);
    ASSERT_FALSE(screen.expired());
    EXPECT_TRUE(ScreenFlow::replaceScreen(*root, layer));
    EXPECT_EQ(layer->getParent(), root.get());
    EXPECT_EQ(trace, (Trace{"map exits", "map enters"}));
    // Its owner holds it, never its layer: the two cannot keep each other.
    owned.clear();
    EXPECT_TRUE(screen.expired());
}

TEST_F(ScreenFlowTest, TheNewScreenIsBuiltOnTheEmptiedRoot) {
    auto kept = shown("map", true);
    auto perUse = shown("title");
    root->addChild(engine::Node::create(), ScreenFlow::kDialogDepth);  // a dialog over the title
    std::shared_ptr<NamedScreen> stage;
    const bool replaced = ScreenFlow::replaceScreen(*root, [&] {
        trace.push_back("build sees " + std::to_string(root->getChildrenCount()) + " children");
        stage = std::make_shared<NamedScreen>(&trace, "stage");
        return stage->createLayer();
    });
    ASSERT_TRUE(replaced);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(root->getChildren().front(), stage->layer);
    EXPECT_TRUE(stillRunning(kept));
    EXPECT_EQ(perUse->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(trace, (Trace{"map exits", "title exits", "title exits", "build sees 0 children", "stage enters"}));
}

TEST_F(ScreenFlowTest, ALayerHangingElsewhereMovesIntact) {
    auto elsewhere = engine::Layer::create();
    auto layer = engine::Layer::create();
    layer->runAction(engine::RepeatForever::create(engine::DelayTime::create(1.f)));
    elsewhere->addChild(layer);
    EXPECT_TRUE(ScreenFlow::replaceScreen(*root, layer));
    EXPECT_EQ(layer->getParent(), root.get());
    EXPECT_EQ(layer->getNumberOfRunningActions(), 1u);
}

TEST_F(ScreenFlowTest, NoNewLayerLeavesTheRootEmpty) {
    shown("title");
    EXPECT_FALSE(ScreenFlow::replaceScreen(*root, [] { return engine::Node::Ptr(); }));
    EXPECT_FALSE(ScreenFlow::replaceScreen(*root, engine::Node::Ptr()));
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_TRUE(log.contains("stays empty"));
}

TEST_F(ScreenFlowTest, ADialogGoesOverItsScreenAtItsDepth) {
    auto screen = shown("map", true);
    auto dialog = engine::Layer::create();
    dialog->setTag(55);
    EXPECT_TRUE(ScreenFlow::addDialog(*root, dialog));
    EXPECT_EQ(dialog->getParent(), root.get());
    EXPECT_EQ(dialog->getLocalZOrder(), ScreenFlow::kDialogDepth);
    EXPECT_EQ(dialog->getTag(), 55) << "an untagged move keeps the dialog's own tag";
    EXPECT_EQ(root->getChildren().back(), dialog);

    auto tip = engine::Layer::create();
    EXPECT_TRUE(ScreenFlow::addDialog(root.get(), tip, ScreenFlow::kTipDepth));
    EXPECT_EQ(tip->getLocalZOrder(), ScreenFlow::kTipDepth);
}

TEST_F(ScreenFlowTest, ATaggedDialogIsShownOnlyOnce) {
    auto stage = shown("stage");
    auto first = engine::Layer::create();
    auto second = engine::Layer::create();
    EXPECT_TRUE(ScreenFlow::addDialog(*stage, first, 5, DialogTag::kPurchaseDialog));
    EXPECT_EQ(first->getTag(), DialogTag::kPurchaseDialog);
    EXPECT_FALSE(ScreenFlow::addDialog(*stage, second, 5, DialogTag::kPurchaseDialog));
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(stage->getChildByTag(DialogTag::kPurchaseDialog), first);
    // Once the first is closed, the tag is free again.
    first->removeFromParent(true);
    EXPECT_TRUE(ScreenFlow::addDialog(*stage, second, 5, DialogTag::kPurchaseDialog));
}

TEST_F(ScreenFlowTest, ADialogWithoutLayerOrParentOrShownElsewhereIsRefused) {
    auto dialog = engine::Layer::create();
    EXPECT_FALSE(ScreenFlow::addDialog(nullptr, dialog));
    EXPECT_FALSE(ScreenFlow::addDialog(*root, nullptr));
    auto other = engine::Layer::create();
    other->addChild(dialog);
    EXPECT_FALSE(ScreenFlow::addDialog(*root, dialog));
    EXPECT_EQ(dialog->getParent(), other.get());
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_EQ(log.count(engine::LogLevel::Error), 3u);
}

TEST_F(ScreenFlowTest, OnlyAScreensLayerNamesItsScreen) {
    auto layer = shown("title");
    EXPECT_NE(ScreenLayer::ofLayer(*layer), nullptr);
    EXPECT_EQ(ScreenLayer::ofLayer(*root), nullptr);
    EXPECT_EQ(ScreenLayer::ofLayer(*layer->getChildren().front()), nullptr);
}

}  // namespace

// --- the worked example of docs/screens.md, word for word (keep the two the same) ------------------

namespace {

class NoticeLayer : public ScreenLayer {
public:
    static constexpr int kTag = 7001;  // a notice exists once under its screen

    std::string layoutName() const override { return layoutFile("doc_notice"); }

    engine::Label::Ptr lb_text;
    engine::PushButton::Ptr tBtn_ok;
    const LayoutOwnerInfo& layoutOwnerInfo() const override {
        static const LayoutOwnerInfo info = LayoutOwnerInfo::make<NoticeLayer>({
            {"lb_text", &NoticeLayer::lb_text},
            {"tBtn_ok", &NoticeLayer::tBtn_ok},
            {"onOkClick", &NoticeLayer::onOkClick},
        });
        return info;
    }

    /// What the notice says, and what it calls when it is closed.
    NoticeLayer(std::string text, std::function<void()> onClose)
        : m_text(std::move(text)), confirmDelegate(std::move(onClose)) {}

    void initUI() override {
        lb_text->setString(m_text);
        registTouch(TouchPriority::kDialog);  // modal: every touch below is refused
        setTouchPriorityOfFields(TouchPriority::buttonsOf(TouchPriority::kDialog));  // tBtn_ok is served first
    }

    void onOkClick() {
        // Removing the layer may let this object go: keep it until the delegate has run.
        const auto keep = shared_from_this();
        const auto delegate = confirmDelegate;
        removeSelf();
        if (delegate) delegate();
    }

private:
    std::string m_text;
    std::function<void()> confirmDelegate;
};

/// Opens a notice over `screen` (a screen's layer); false when one is up already.
bool openNotice(engine::Node& screen, std::string text, std::function<void()> onClose) {
    auto notice = std::make_shared<NoticeLayer>(std::move(text), std::move(onClose));
    return ScreenFlow::addDialog(screen, notice->createLayer(), ScreenFlow::kDialogDepth, NoticeLayer::kTag);
}

}  // namespace

TEST_F(ScreenFlowTest, TheWorkedExampleOpensModalAndClosesThroughItsButton) {
    auto map = shown("map", true);
    int closed = 0;
    ASSERT_TRUE(openNotice(*root, "Hello", [&closed] { ++closed; }));
    EXPECT_FALSE(openNotice(*root, "Again", [] {})) << "a notice is up already";
    const engine::Node::Ptr layer = root->getChildByTag(NoticeLayer::kTag);
    ASSERT_TRUE(layer);
    auto notice = std::dynamic_pointer_cast<NoticeLayer>(ScreenLayer::ofLayer(*layer));
    ASSERT_TRUE(notice) << "the layer on the scene keeps the notice that nobody else holds";
    EXPECT_EQ(notice->lb_text->getString(), "Hello");
    notice.reset();

    tap(100, 100);  // outside the notice: claimed by its blanket, nothing happens
    EXPECT_EQ(closed, 0);
    tap(320, 568 - 130 + 60);  // the OK button (panel centred at 320, 568, 260 high; button 60 up)
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(root->getChildByTag(NoticeLayer::kTag), nullptr);
    EXPECT_EQ(map->getParent(), root.get()) << "the screen under it stays";
}
