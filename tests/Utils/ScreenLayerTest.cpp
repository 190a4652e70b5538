// The screen base class: the order of createLayer's hooks, enter and exit hooks per notification,
// who keeps a screen alive, touches by priority (modal dialogs, pass-through, stacked dialogs),
// the hit test, and the screen's own timers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "BindingTestSupport.h"
#include "ScreenLayer.h"
#include "engine/Label.h"
#include "engine/LayoutRunner.h"
#include "engine/PushButton.h"

namespace {

using binding_test::layoutFile;
using Trace = std::vector<std::string>;

// Overrides every hook and writes what it saw into the trace.
class HookScreen : public ScreenLayer {
public:
    // The layout can be swapped so that a test can name one that doesn't exist and watch where
    // createLayer stops.
    explicit HookScreen(Trace* trace, std::string layout = "bind_screen")
        : m_trace(trace), m_layout(std::move(layout)) {}
    std::string layoutName() const override { return layoutFile(m_layout); }

    // Stays null until the layout has loaded and its node of this name is bound to the field;
    // stateOf uses that to tell the time before the load from the time after it.
    engine::Label::Ptr lb_title;
    engine::Node::Ptr panel;
    const LayoutOwnerInfo& layoutOwnerInfo() const override {
        // A function-local static is built on the first call and then shared by every HookScreen,
        // which works because it holds member pointers and not the fields of one object.
        static const LayoutOwnerInfo info = LayoutOwnerInfo::make<HookScreen>({
            {"lb_title", &HookScreen::lb_title},
            {"panel", &HookScreen::panel},
        });
        return info;
    }

    // The hooks that createLayer runs also record the state of the screen, because what is ready
    // at that moment matters as much as their order.
    void initVarsPre() override { note("initVarsPre"); }
    void preloadResources() override { note("preloadResources"); }
    void initBeforeCreateLayer() override { note("initBeforeCreateLayer"); }
    void initUI() override { note("initUI"); }
    void initAfterCreateLayer() override { note("initAfterCreateLayer"); }
    // The notification hooks record only their names: the tests on them compare how often and in
    // which order they run.
    void onEnter() override { m_trace->push_back("onEnter"); }
    void deleteResources() override { m_trace->push_back("deleteResources"); }
    void onExit() override { m_trace->push_back("onExit"); }
    // None of the expected traces holds this name, so a call to it while a layer is created,
    // entered or left would fail those tests as a surplus entry.
    void initVars() override { m_trace->push_back("initVars"); }

private:
    void note(const std::string& hook) { m_trace->push_back(hook + " " + stateOf(*this)); }

public:
    /// What createLayer has done so far, as the hooks see it.
    template <class S>
    static std::string stateOf(const S& s) {
        std::string out = s.layer ? "layer" : "no layer";
        out += s.lb_title ? ", title \"" + s.lb_title->getString() + "\"" : ", no title";
        // The manager is tested before use because the hooks that run ahead of the load call this
        // too.
        if (s.mAnimationManager && s.mAnimationManager->isRunning())
            out += ", playing " + s.mAnimationManager->runningSequenceName();
        // Counts ids left in the list, which is how a leftover from an earlier use of the screen
        // would become visible.
        out += ", timers " + std::to_string(s.scheduleIdList.size());
        return out;
    }

private:
    // Not owned. The exit hooks write through it as late as the layer's clean-up, so the trace
    // must outlive the screen.
    Trace* m_trace;
    std::string m_layout;
};

// Overrides initUI alone.
class InitOnlyScreen : public ScreenLayer {
public:
    // With a single hook overridden, its trace shows that the base class's own versions of the
    // others are enough for createLayer to succeed.
    explicit InitOnlyScreen(Trace* trace) : m_trace(trace) {}
    std::string layoutName() const override { return layoutFile("bind_screen"); }
    engine::Label::Ptr lb_title;
    const LayoutOwnerInfo& layoutOwnerInfo() const override {
        static const LayoutOwnerInfo info =
            LayoutOwnerInfo::make<InitOnlyScreen>({{"lb_title", &InitOnlyScreen::lb_title}});
        return info;
    }
    // Borrows the description from HookScreen so that both screens can be held against the same
    // expected text.
    void initUI() override { m_trace->push_back("initUI " + HookScreen::stateOf(*this)); }

private:
    Trace* m_trace;
};

// Adds nothing to the scene fixture but a suite name of its own; the parameterised suites below
// build on it.
class ScreenLayerTest : public binding_test::SceneTest {};

// --- createLayer ---------------------------------------------------------------------------------

struct HookCase {
    // Becomes part of the test's name, so it has to consist of letters and digits and be unique
    // within its suite.
    const char* name;
    // A factory and not a finished screen, because the trace belongs to the fixture and exists
    // only once the test runs.
    std::function<std::shared_ptr<ScreenLayer>(Trace*)> make;
    Trace expected;
};

// GoogleTest finds this overload by the argument's type and prints the name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class CreateLayerHooks : public ScreenLayerTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(CreateLayerHooks, RunInTheirOrderAroundTheLoad) {
    auto screen = GetParam().make(&trace);
    // The list must be emptied before the first hook: initVarsPre would otherwise report "timers
    // 2" where "timers 0" is expected.
    screen->scheduleIdList = {7, 8};  // stale ids: createLayer starts a fresh list
    auto layer = screen->createLayer();
    ASSERT_NE(layer, nullptr);
    // The screen keeps the returned layer as its own, so the caller and the screen speak of the
    // same node.
    EXPECT_EQ(layer, screen->layer);
    EXPECT_EQ(layer->getParent(), nullptr);  // the caller places it
    EXPECT_EQ(trace, GetParam().expected);
}

// What a hook sees once the load is done: fields are bound and the intro sequence is already
// playing before initUI is called, so initUI may use its nodes at once.
const std::string kBound = "layer, title \"Screen\", playing intro, timers 0";
INSTANTIATE_TEST_SUITE_P(Screens, CreateLayerHooks,
                         ::testing::Values(HookCase{"EveryHookOverridden",
                                                    [](Trace* out) { return std::make_shared<HookScreen>(out); },
                                                    {"initVarsPre no layer, no title, timers 0",
                                                     "preloadResources no layer, no title, timers 0",
                                                     "initBeforeCreateLayer no layer, no title, timers 0",
                                                     "initUI " + kBound, "initAfterCreateLayer " + kBound}},
                                           HookCase{"OnlyInitUIOverridden",
                                                    [](Trace* out) { return std::make_shared<InitOnlyScreen>(out); },
                                                    {"initUI " + kBound}}),
                         [](const ::testing::TestParamInfo<HookCase>& tp) { return std::string(tp.param.name); });

TEST_F(ScreenLayerTest, LayoutThatDoesNotLoadStopsBeforeInitUI) {
    // The three hooks that come before the load have run by the time the failure is known; initUI
    // and initAfterCreateLayer must not, since their fields would still be null.
    auto screen = std::make_shared<HookScreen>(&trace, "no_such_layout");
    EXPECT_EQ(screen->createLayer(), nullptr);
    EXPECT_EQ(trace, (Trace{"initVarsPre no layer, no title, timers 0", "preloadResources no layer, no title, timers 0",
                            "initBeforeCreateLayer no layer, no title, timers 0"}));
    EXPECT_TRUE(log.contains("did not load"));
}

TEST_F(ScreenLayerTest, ScreenNotHeldBySharedPtrBuildsNothing) {
    // An object on the stack has no shared_ptr owner, so it can't hand out a shared_ptr to itself.
    // createLayer must notice this before its first hook, hence the empty trace.
    HookScreen screen(&trace);
    EXPECT_EQ(screen.createLayer(), nullptr);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(log.contains("std::make_shared"));
}

// --- enter and exit hooks --------------------------------------------------------------------------

struct NoticeCase {
    const char* name;
    // Moves the finished layer around in the scene; a test passes in its own scene and a fresh
    // layer that has no parent yet.
    std::function<void(engine::Scene&, const engine::Node::Ptr& layer)> act;
    // Only what the action itself causes, because the trace is cleared after createLayer.
    Trace expected;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class NotificationHooks : public ScreenLayerTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NotificationHooks, EnterRunsOnEnterEveryOtherRunsTheExitHooks) {
    // Held for the whole test, so that the cases differ in what happens to the layer and not in
    // who keeps the screen.
    auto screen = std::make_shared<HookScreen>(&trace);
    auto layer = screen->createLayer();
    trace.clear();
    GetParam().act(*scene, layer);
    EXPECT_EQ(trace, GetParam().expected);
    // A layer taken off without clean-up still holds its screen: let it go, as its owner would.
    if (!layer->isRunning()) layer->cleanup();
}

INSTANTIATE_TEST_SUITE_P(
    Notices, NotificationHooks,
    ::testing::Values(NoticeCase{"AddedToRunningScene",
                                 [](engine::Scene& s, const engine::Node::Ptr& l) { s.addChild(l); },
                                 {"onEnter"}},
                      NoticeCase{"RemovedWithCleanupRunsThemForExitAndForCleanup",
                                 [](engine::Scene& s, const engine::Node::Ptr& l) {
                                     s.addChild(l);
                                     // Removal with clean-up sends two notifications, the exit and
                                     // the clean-up, and each runs deleteResources and then
                                     // onExit. Both hooks must therefore stand being run twice.
                                     l->removeFromParent(true);
                                 },
                                 {"onEnter", "deleteResources", "onExit", "deleteResources", "onExit"}},
                      NoticeCase{"RemovedWithoutCleanupRunsThemOnce",
                                 [](engine::Scene& s, const engine::Node::Ptr& l) {
                                     s.addChild(l);
                                     // Without clean-up only the exit is sent, so the pair runs
                                     // once.
                                     l->removeFromParent(false);
                                 },
                                 {"onEnter", "deleteResources", "onExit"}},
                      NoticeCase{"AddedAgainEntersAgain",
                                 [](engine::Scene& s, const engine::Node::Ptr& l) {
                                     s.addChild(l);
                                     l->removeFromParent(false);
                                     // A layer taken off without clean-up can be shown again, and
                                     // onEnter runs anew; setup done there is repeated on each
                                     // showing.
                                     s.addChild(l);
                                 },
                                 {"onEnter", "deleteResources", "onExit", "onEnter"}},
                      NoticeCase{"ParentOffSceneEntersWithItsParent",
                                 [](engine::Scene& s, const engine::Node::Ptr& l) {
                                     auto parent = engine::Layer::create();
                                     // The parent isn't on the scene yet, so this step alone must
                                     // not trigger onEnter; it comes once, when the parent is
                                     // added.
                                     parent->addChild(l);
                                     s.addChild(parent);
                                 },
                                 {"onEnter"}},
                      NoticeCase{"ParentClearedWithCleanup",
                                 [](engine::Scene& s, const engine::Node::Ptr& l) {
                                     auto mainLayer = engine::Layer::create();
                                     s.addChild(mainLayer);
                                     mainLayer->addChild(l);
                                     // The mirror case of removing the layer itself: clearing its
                                     // parent sends the same two notifications.
                                     mainLayer->removeAllChildren(true);
                                 },
                                 {"onEnter", "deleteResources", "onExit", "deleteResources", "onExit"}},
                      NoticeCase{"CleanupOffSceneRunsThemOnce",
                                 [](engine::Scene&, const engine::Node::Ptr& l) {
                                     auto parent = engine::Layer::create();
                                     parent->addChild(l);
                                     // The layer was never on a running scene, so there is no exit
                                     // to announce and the clean-up alone runs the pair.
                                     parent->removeAllChildren(true);
                                 },
                                 {"deleteResources", "onExit"}}),
    [](const ::testing::TestParamInfo<NoticeCase>& tp) { return std::string(tp.param.name); });

// --- touches -----------------------------------------------------------------------------------------

// A dialog in the house style: touch layer at its priority, its tBtn_ buttons one step below.
class DialogScreen : public ScreenLayer {
public:
    // The id goes in front of each trace entry, which tells two dialogs apart when both are open;
    // the priority lets the same class play either of them.
    DialogScreen(std::string id, int priority, Trace* trace)
        : m_id(std::move(id)), m_priority(priority), m_trace(trace) {}
    std::string layoutName() const override { return layoutFile("bind_dialog"); }

    // The field name decides: the two with the tBtn_ prefix are raised by
    // setTouchPriorityOfFields, while btn_help keeps its default priority and ends up beneath the
    // dialog's own claim.
    engine::PushButton::Ptr tBtn_ok, tBtn_close, btn_help;
    engine::Node::Ptr panel;
    void onOk() { note("onOk"); }
    void onClose() { note("onClose"); }
    void onHelp() { note("onHelp"); }
    // Nodes and click handlers are bound through the same list, each by the name the layout uses.
    const LayoutOwnerInfo& layoutOwnerInfo() const override {
        static const LayoutOwnerInfo info = LayoutOwnerInfo::make<DialogScreen>({
            {"tBtn_ok", &DialogScreen::tBtn_ok},
            {"tBtn_close", &DialogScreen::tBtn_close},
            {"btn_help", &DialogScreen::btn_help},
            {"panel", &DialogScreen::panel},
            {"onOk", &DialogScreen::onOk},
            {"onClose", &DialogScreen::onClose},
            {"onHelp", &DialogScreen::onHelp},
        });
        return info;
    }
    void initUI() override {
        // Claims touches for the whole dialog. The buttons then need a lower number than this one,
        // as lower numbers are served first; without the next line the dialog would swallow the
        // taps meant for them.
        registTouch(m_priority);
        m_buttonsSet = setTouchPriorityOfFields(TouchPriority::buttonsOf(m_priority));
    }
    // No onTouchBegan: the dialog claims every touch. The end shows who claimed it.
    void onTouchEnded(float, float) override { note("touch"); }

    // How many buttons were raised, kept for the test to compare.
    int m_buttonsSet = 0;

private:
    void note(const std::string& what) { m_trace->push_back(m_id + ":" + what); }
    std::string m_id;
    int m_priority;
    Trace* m_trace;
};

// The screen underneath: takes touches at 0 and has a button of its own.
class MapScreen : public ScreenLayer {
public:
    explicit MapScreen(Trace* trace) : m_trace(trace) {}
    std::string layoutName() const override { return layoutFile("bind_map"); }
    // Reached through the layout's button, so this entry means that the button took the touch,
    // while "map:began" means that it went past the button to the screen.
    void onStage() { m_trace->push_back("map:onStage"); }
    const LayoutOwnerInfo& layoutOwnerInfo() const override {
        static const LayoutOwnerInfo info = LayoutOwnerInfo::make<MapScreen>({{"onStage", &MapScreen::onStage}});
        return info;
    }
    // Priority 0 lies behind the dialogs and the overlay used here, so the map sees only what they
    // let through.
    void initUI() override { registTouch(0); }
    bool onTouchBegan(float, float) override {
        m_trace->push_back("map:began");
        return true;
    }

private:
    Trace* m_trace;
};

// A tutorial-like overlay that lets touches through its panel.
class OverlayScreen : public ScreenLayer {
public:
    explicit OverlayScreen(Trace* trace) : m_trace(trace) {}
    std::string layoutName() const override { return layoutFile("bind_screen"); }
    engine::Node::Ptr panel;
    const LayoutOwnerInfo& layoutOwnerInfo() const override {
        static const LayoutOwnerInfo info = LayoutOwnerInfo::make<OverlayScreen>({{"panel", &OverlayScreen::panel}});
        return info;
    }
    void initUI() override { registTouch(TouchPriority::kTutorial); }
    bool onTouchBegan(float x, float y) override {
        // The sense is reversed on purpose: a touch inside the panel is refused and goes on to
        // whoever is next, and one outside it is kept.
        const bool claim = !isTouchingInNode(*panel, x, y);
        m_trace->push_back(claim ? "overlay:began" : "overlay:passes");
        return claim;
    }
    // Follows only after a touch this screen has claimed; for a touch that passed, neither this
    // nor the end is reported.
    void onTouchMoved(float, float) override { m_trace->push_back("overlay:moved"); }
    void onTouchEnded(float, float) override { m_trace->push_back("overlay:ended"); }

private:
    Trace* m_trace;
};

// Where the dialog's buttons sit on screen: the panel (400 × 300, centred at 320, 568) starts at
// (120, 418).
constexpr float kOkX = 220, kOkY = 478, kCloseX = 420, kCloseY = 478, kHelpX = 320, kHelpY = 658;
// Lies below the dialog's panel, which begins at y 418, so a tap here would reach the map if the
// dialog claimed only its own picture.
constexpr float kStageX = 320, kStageY = 200;  // the map's button

TEST_F(ScreenLayerTest, ModalDialogTakesEveryTouchWhileItsTBtnButtonsStillWork) {
    auto map = std::make_shared<MapScreen>(&trace);
    scene->addChild(map->createLayer());
    // First without a dialog: the tap on the button ends at the button and the one on an empty
    // spot reaches the screen, so the trace has one entry for each.
    tap(kStageX, kStageY);
    tap(600, 1000);
    EXPECT_EQ(trace, (Trace{"map:onStage", "map:began"}));

    trace.clear();
    auto dialog = std::make_shared<DialogScreen>("dialog", TouchPriority::kDialog, &trace);
    scene->addChild(dialog->createLayer(), 2);
    EXPECT_EQ(dialog->m_buttonsSet, 2);  // tBtn_ok and tBtn_close; btn_help is not one of them
    tap(kStageX, kStageY);               // the map's button, outside the dialog's picture
    tap(600, 1000);
    // The raised buttons come before the dialog's claim, so these two taps give onOk and onClose
    // in place of "touch".
    tap(kOkX, kOkY);
    tap(kCloseX, kCloseY);
    tap(kHelpX, kHelpY);  // a button at the default priority is below the dialog's claim
    EXPECT_EQ(trace, (Trace{"dialog:touch", "dialog:touch", "dialog:onOk", "dialog:onClose", "dialog:touch"}));

    trace.clear();
    // Taking the dialog off must also end its claim, or the map's button would stay out of reach.
    dialog->removeSelf();
    tap(kStageX, kStageY);
    EXPECT_EQ(trace, Trace{"map:onStage"});
}

TEST_F(ScreenLayerTest, TouchBeganFalseLetsTheTouchPassAndClaimedTouchesStayWithTheClaimer) {
    auto map = std::make_shared<MapScreen>(&trace);
    scene->addChild(map->createLayer());
    auto overlay = std::make_shared<OverlayScreen>(&trace);
    scene->addChild(overlay->createLayer());
    step(1.0);  // the panel's intro has settled: 200 × 100 at (320, 568)
    // Drops what was logged during setup, so that the size message checked at the end comes from
    // these touches.
    log.clear();

    tap(400, 600);  // inside the pass-through panel
    // Begins outside the panel, so the overlay claims it and must receive the move and the end
    // that follow. The map gets nothing from this touch.
    touchDown(50, 50);
    touchMove(60, 60);
    touchUp(70, 70);
    EXPECT_EQ(trace, (Trace{"overlay:passes", "map:began", "overlay:began", "overlay:moved", "overlay:ended"}));
    EXPECT_TRUE(log.contains("nodeContentSize.width200\t==nodeContentSize.height100"));
}

TEST_F(ScreenLayerTest, StackedDialogsServeTheLowerPriorityNumberFirst) {
    auto purchase = std::make_shared<DialogScreen>("purchase", TouchPriority::kPurchase, &trace);
    auto popup = std::make_shared<DialogScreen>("popup", TouchPriority::kDialog, &trace);
    scene->addChild(purchase->createLayer(), 2);
    scene->addChild(popup->createLayer(), 3);  // drawn on top, served second
    // Hits no button. The purchase dialog gets it although the popup is drawn above it: the
    // priority number decides, not the drawing order.
    tap(600, 1000);
    tap(kOkX, kOkY);  // the purchase dialog's own button at -21 is above the popup's at -11
    EXPECT_EQ(trace, (Trace{"purchase:touch", "purchase:onOk"}));

    trace.clear();
    // With the first dialog gone, the same two taps must reach the popup, which shows that it had
    // been waiting behind and was not disabled.
    purchase->removeSelf();
    tap(600, 1000);
    tap(kOkX, kOkY);
    EXPECT_EQ(trace, (Trace{"popup:touch", "popup:onOk"}));
}

TEST_F(ScreenLayerTest, TouchLayerIsAChildOfTheLayerWithItsSize) {
    auto dialog = std::make_shared<DialogScreen>("dialog", TouchPriority::kDialog, &trace);
    auto layer = dialog->createLayer();
    ASSERT_NE(dialog->touchLayer, nullptr);
    // As a child it leaves the scene together with the layer, and with the same size it covers the
    // whole area the dialog has to claim.
    EXPECT_EQ(dialog->touchLayer->getParent(), layer.get());
    EXPECT_EQ(dialog->touchLayer->getContentSize().width, layer->getContentSize().width);
    EXPECT_EQ(dialog->touchLayer->getContentSize().height, layer->getContentSize().height);
}

// --- lifetime ----------------------------------------------------------------------------------------

TEST_F(ScreenLayerTest, ShownScreenLivesWithItsLayerUntilCleanedUp) {
    // Weak pointers, so that the test watches both objects without keeping either of them alive.
    std::weak_ptr<ScreenLayer> weakScreen;
    std::weak_ptr<engine::Node> weakLayer;
    {
        // The only shared_ptr the test holds to the dialog ends with this block; from then on the
        // shown layer has to keep its screen.
        auto dialog = std::make_shared<DialogScreen>("dialog", TouchPriority::kDialog, &trace);
        scene->addChild(dialog->createLayer());
        weakScreen = dialog;
        weakLayer = dialog->layer;
    }
    ASSERT_FALSE(weakScreen.expired());
    tap(kOkX, kOkY);
    EXPECT_EQ(trace, Trace{"dialog:onOk"});

    // lock() gives a temporary owner that lasts until the end of this statement, so the layer
    // survives its own removal and is gone on the next line.
    weakLayer.lock()->removeFromParent(true);
    EXPECT_TRUE(weakScreen.expired());
    EXPECT_TRUE(weakLayer.expired());
}

TEST_F(ScreenLayerTest, ForgottenScreenStillRunsItsExitHooksForExitAndCleanup) {
    std::weak_ptr<ScreenLayer> weakScreen;
    engine::Node::Ptr layer;
    {
        auto screen = std::make_shared<HookScreen>(&trace);
        // Here the test keeps the layer but not the screen, the reverse of holding a screen by its
        // shared_ptr.
        layer = screen->createLayer();
        scene->addChild(layer);
        weakScreen = screen;
    }
    trace.clear();
    // The screen has to live through both notifications: if the layer let go of it at the exit,
    // the second pair of hooks would be missing from the trace.
    layer->removeFromParent(true);
    EXPECT_EQ(trace, (Trace{"deleteResources", "onExit", "deleteResources", "onExit"}));
    // The layer is still held at this point, so it is the clean-up that releases the screen and
    // not the layer's destruction.
    EXPECT_TRUE(weakScreen.expired());
}

TEST_F(ScreenLayerTest, NeverShownScreenGoesWithItsMaker) {
    std::weak_ptr<ScreenLayer> weakScreen;
    std::weak_ptr<engine::Node> weakLayer;
    {
        auto dialog = std::make_shared<DialogScreen>("dialog", TouchPriority::kDialog, &trace);
        // createLayer alone doesn't make the layer hold its screen. The screen owns the layer, and
        // a hold in the other direction would form a cycle that keeps both alive for good.
        weakLayer = dialog->createLayer();
        weakScreen = dialog;
    }
    EXPECT_TRUE(weakScreen.expired());
    EXPECT_TRUE(weakLayer.expired());
}

TEST_F(ScreenLayerTest, LayerShownAfterItsScreenWasDroppedWarnsAndDoesNothing) {
    // The temporary shared_ptr dies at the end of this statement and takes the screen with it; the
    // layer lives on through the pointer that was returned.
    auto layer = std::make_shared<DialogScreen>("dialog", TouchPriority::kDialog, &trace)->createLayer();
    scene->addChild(layer);
    // The button is still on the scene, but its handler's screen is gone, so the tap must come to
    // nothing instead of calling into a destroyed object.
    tap(kOkX, kOkY);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(log.contains("after its screen was let go"));
}

TEST_F(ScreenLayerTest, AScreenHeldByItsLayerFromTheStartLivesUntilShownAndGoesWithTheCleanUp) {
    // Shown later: the layer alone keeps its screen until it is shown, then until its clean-up.
    std::weak_ptr<ScreenLayer> weakScreen;
    engine::Node::Ptr layer;
    {
        auto dialog = std::make_shared<DialogScreen>("dialog", TouchPriority::kDialog, &trace);
        // Called before createLayer. It asks the layer to hold the screen at once and not only
        // from the moment it is shown, which suits a layer that is built now and shown later.
        dialog->holdByLayerFromStart();
        layer = dialog->createLayer();
        weakScreen = dialog;
    }
    ASSERT_FALSE(weakScreen.expired());
    scene->addChild(layer);
    tap(kOkX, kOkY);
    EXPECT_EQ(trace, Trace{"dialog:onOk"});
    std::weak_ptr<engine::Node> weakLayer = layer;
    // Gives up the test's own pointer, so that the scene is the layer's last owner and the removal
    // below can destroy it.
    layer.reset();
    weakLayer.lock()->removeFromParent(true);
    EXPECT_TRUE(weakScreen.expired());
    EXPECT_TRUE(weakLayer.expired());

    // Never shown: its clean-up lets it go just the same.
    {
        auto dialog = std::make_shared<DialogScreen>("dialog", TouchPriority::kDialog, &trace);
        dialog->holdByLayerFromStart();
        layer = dialog->createLayer();
        weakScreen = dialog;
    }
    ASSERT_FALSE(weakScreen.expired());
    // Screen and layer hold each other in this mode, so a layer that is never shown needs this
    // call: the clean-up breaks the cycle, and dropping the pointers alone would not.
    layer->cleanup();
    weakLayer = layer;
    layer.reset();
    EXPECT_TRUE(weakScreen.expired());
    EXPECT_TRUE(weakLayer.expired());
}

// --- hit test ----------------------------------------------------------------------------------------

struct HitCase {
    // A point on screen, not in the node's own coordinates.
    float x, y;
    bool inside;
};

TEST_F(ScreenLayerTest, IsTouchingInNodeTestsTheNodesOwnRectangle) {
    // No layer is created: the hit test depends on the node and the point alone.
    auto screen = std::make_shared<InitOnlyScreen>(&trace);
    auto node = engine::Node::create();
    node->setContentSize({50, 40});
    node->setPosition(100, 100);
    // The scale doubles the 50 × 40 node to 100 × 80 on screen, so a test that ignored it would
    // put the far corner at (150, 140).
    node->setScale(2.f);  // on screen: x 100..200, y 100..180
    scene->addChild(node);
    // Both corners count as inside, so the edges are included. One unit past an edge is outside: y
    // 181 is (181 - 100) / 2 = 40.5 in the node, beyond its height of 40.
    const HitCase cases[] = {{150, 150, true}, {100, 100, true},  {200, 180, true},
                             {99, 150, false}, {150, 181, false}, {250, 120, false}};
    for (const auto& c : cases)
        EXPECT_EQ(screen->isTouchingInNode(*node, c.x, c.y), c.inside) << c.x << ", " << c.y;

    log.clear();
    // In the node's coordinates this is ((125 - 100) / 2, (110 - 100) / 2) = (12.5, 5), the last
    // two numbers of the message.
    screen->isTouchingInNode(*node, 125, 110);
    // Compares the complete list, so a hit test must write exactly one message, with the node's
    // unscaled size.
    EXPECT_EQ(log.texts(), std::vector<std::string>{"nodeContentSize.width50\t==nodeContentSize.height40\t12.5\t5"});
}

// --- timers ------------------------------------------------------------------------------------------

TEST_F(ScreenLayerTest, PerformWithDelayWaitsOneFrameLongerThanAsked) {
    auto screen = std::make_shared<InitOnlyScreen>(&trace);
    scene->addChild(screen->createLayer());
    int calls = 0;
    screen->performWithDelay({0.5f, [&] { ++calls; }});
    // Falls due during the first step below, so it also shows that an empty function is tolerated
    // when its time comes.
    screen->performWithDelay({0.1f, nullptr});  // only waits
    // Each delayed call puts its id on the screen's list, whether or not it has a function to run.
    EXPECT_EQ(screen->scheduleIdList.size(), 2u);
    step(0.5);
    // The time asked for has passed, but the call is still one frame away.
    EXPECT_EQ(calls, 0);
    step(0.05);
    EXPECT_EQ(calls, 1);
    // Far longer than the delay: the call must happen once and not repeat.
    step(1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(ScreenLayerTest, RemoveSelfStopsTheScreensTimersAndTakesTheLayerOff) {
    auto screen = std::make_shared<InitOnlyScreen>(&trace);
    scene->addChild(screen->createLayer());
    int ticks = 0, delayed = 0;
    screen->schedule([&](float) { ++ticks; }, 0.1f);
    screen->performWithDelay({0.5f, [&] { ++delayed; }});
    // Long enough for three ticks of 0.1 s, yet short of the 0.5 s of the delayed call, so one
    // timer has fired and the other is still pending when the screen goes.
    step(0.35);
    const int before = ticks;
    EXPECT_GE(before, 3);
    screen->removeSelf();
    // The screen is still held here and keeps its layer, which has merely lost its parent.
    EXPECT_EQ(screen->layer->getParent(), nullptr);
    // Brings the total to 1.35 s, well past the delayed call, so both timers would show if either
    // were still running.
    step(1.0);
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(delayed, 0);
}

TEST_F(ScreenLayerTest, SetInitalDataStoresTheValue) {
    auto screen = std::make_shared<InitOnlyScreen>(&trace);
    screen->setInitalData(42);
    // The value is stored as std::any, so the reader must ask for the exact type that was put in:
    // the literal 42 is an int, and any_cast to another type would throw.
    EXPECT_EQ(std::any_cast<int>(screen->initalData), 42);
}

}  // namespace
