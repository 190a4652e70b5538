/*
 * Drives real Director objects with hand-fed time steps and checks their logs, counters, return
 * values and pixels. Most tests follow one path: build a config, give the director a scene, attach
 * timers, actions or touch listeners, step a known number of frames, then compare. Two starting
 * points recur: a config without a renderer for order, scene and time rules, and one that draws
 * for pixel and frame counts. The window fixture adds SDL's offscreen driver, which has to be
 * chosen before the director is built. The current director and the environment variables are
 * shared by the whole process, so tests that touch them depend on what ran earlier and what is
 * left behind.
 */
#include "TestDesign.h"
#include "engine/Director.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ActionManager.h"
#include "engine/Actions.h"
#include "engine/LayerColor.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/RunOptions.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"
#include "engine/TouchScript.h"
#include "OffscreenWindow.h"

namespace engine {
namespace {

// The expected values below are frame counts of this step: 15 steps are a quarter of a second, 30
// are half, and an action of 0.05 s takes three.
constexpr float kDt = 1.f / 60.f;

// With render off, renderer() is null: frames are stepped and timers and actions run, but nothing
// is drawn. Tests that read pixels or expect drawn frames start from inDesign() instead.
DirectorConfig logicOnly() {
    DirectorConfig c = engine_test::inDesign();
    c.render = false;
    return c;
}

// A scene that writes its lifecycle into a shared log.
class RecordingScene : public Scene {
public:
    // The log is held by reference and is written to as late as the director's destructor, so it
    // has to be declared before the director and outlive it.
    RecordingScene(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void onEnter() override {
        // The base class goes first, so an entry in the log means that the engine's own part of
        // this step has already finished.
        Scene::onEnter();
        m_log.push_back(m_name + " enter");
    }
    void onExit() override {
        Scene::onExit();
        m_log.push_back(m_name + " exit");
    }
    void cleanup() override {
        Scene::cleanup();
        m_log.push_back(m_name + " cleanup");
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// --- the frame ---------------------------------------------------------------------------------

TEST(DirectorFrame, RunsInputHookThenSchedulerThenActionsThenAfterHook) {
    Director d(logicOnly());
    auto scene = Scene::create();
    d.runWithScene(scene);
    std::vector<std::string> log;
    // An interval of 0 makes the timer fire on every frame, which gives one entry per step to
    // compare.
    d.scheduler().schedule([&](float) { log.push_back("timer"); }, 0.f);
    // Ten seconds is far longer than the two frames stepped, so the action cannot finish and drop
    // out of the second round.
    scene->runAction(ProgressFunc::create(10.f, [&](float) { log.push_back("action"); }));
    d.setFrameHooks([&](float) { log.push_back("before"); }, [&] { log.push_back("after"); });

    d.stepFrame(kDt);
    d.stepFrame(kDt);
    const std::vector<std::string> expected = {"before", "timer", "action", "after",
                                               "before", "timer", "action", "after"};
    EXPECT_EQ(log, expected);
}

// Scaling belongs to the scheduler: timers and actions see the stretched step, while elapsed()
// keeps adding up the step passed to stepFrame().
TEST(DirectorFrame, TimeScaleReachesTimersAndActionsButNotRawTime) {
    Director d(logicOnly());
    auto scene = Scene::create();
    d.runWithScene(scene);
    d.scheduler().setTimeScale(2.f);
    auto mover = Node::create();
    scene->addChild(mover);
    mover->runAction(MoveTo::create(1.f, Vec2{100.f, 0.f}));
    float timerDt = 0.f;
    d.scheduler().schedule([&](float dt) { timerDt = dt; }, 0.f);

    for (int i = 0; i < 15; ++i)
        d.stepFrame(kDt);
    EXPECT_NEAR(mover->getPositionX(), 50.f, 0.01f);  // a quarter of a raw second, doubled
    EXPECT_NEAR(timerDt, 2 * kDt, 1e-6);
    for (int i = 0; i < 15; ++i)
        d.stepFrame(kDt);
    // Thirty frames are 0.5 s raw and 1 s scaled, the whole length of the move, so the node must
    // stand on its target and not merely near it.
    EXPECT_FLOAT_EQ(mover->getPositionX(), 100.f);
    EXPECT_NEAR(d.elapsed(), 0.5, 1e-5);
    EXPECT_EQ(d.stats().framesStepped, 30u);
}

// Splitting a span over several calls must not lose or gain a frame. Ten calls of 0.1 show why
// that is delicate: added up as doubles they give slightly less than 1.0, and cutting that total
// times 60 down to a whole number would yield 59 instead of 60.
TEST(DirectorFrame, StepSecondsHitsTheFrameCountWithoutDrift) {
    struct Case {
        std::vector<double> calls;
        uint64_t frames;
    };
    const Case cases[] = {
        {{1.0}, 60},
        {{0.25, 0.25, 0.25, 0.25}, 60},
        {{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 60},
        {{1.0 / 60.0}, 1},
        {{0.001}, 0},  // less than half a frame: nothing yet
        {{5.0}, 300},
    };
    for (const auto& c : cases) {
        Director d(logicOnly());
        for (double s : c.calls)
            d.stepSeconds(s);
        EXPECT_EQ(d.stats().framesStepped, c.frames) << c.calls.size() << " calls";
    }
}

TEST(DirectorFrame, EndStopsStepSeconds) {
    Director d(logicOnly());
    d.runWithScene(Scene::create());
    // The timer comes due on frame 30 (30 / 60 = 0.5 s). The ten seconds asked for would be 600
    // frames, so a count of 30 shows that the loop inside stepSeconds() looks at the ending flag
    // after each frame.
    d.scheduler().scheduleOnce([&] { d.end(); }, 0.5f);
    d.stepSeconds(10.0);
    EXPECT_TRUE(d.isEnding());
    EXPECT_EQ(d.stats().framesStepped, 30u);
}

// --- scenes ------------------------------------------------------------------------------------

TEST(DirectorScene, ReplacingExitsAndCleansTheOldSceneThenEntersTheNew) {
    // Declared outside the block because the director's destructor, at the block's closing brace,
    // still makes scene B write its exit and cleanup here.
    std::vector<std::string> log;
    {
        Director d(logicOnly());
        auto a = std::make_shared<RecordingScene>(log, "A");
        auto b = std::make_shared<RecordingScene>(log, "B");
        d.runWithScene(a);
        EXPECT_EQ(d.getRunningScene(), a.get());
        EXPECT_TRUE(a->isRunning());
        auto mover = Node::create();
        a->addChild(mover);
        mover->runAction(MoveBy::create(1.f, Vec2{10.f, 0.f}));
        int timerCalls = 0;
        // This timer is scheduled through the scene, not directly on the scheduler, so cleaning up
        // the scene has to take it away too. The count staying at 1 after the next frame proves
        // that.
        a->schedule([&](float) { ++timerCalls; }, 0.f);
        d.stepFrame(kDt);
        ASSERT_EQ(timerCalls, 1);

        d.replaceScene(b);
        // Outside a frame the replacement is complete when replaceScene() returns; no step is
        // needed before the new scene is the running one.
        EXPECT_EQ(d.getRunningScene(), b.get());
        EXPECT_FALSE(a->isRunning());
        EXPECT_EQ(mover->getNumberOfRunningActions(), 0u);  // cleaned up, not just paused
        d.stepFrame(kDt);
        EXPECT_EQ(timerCalls, 1);
        // Marks the last moment before the locals are destroyed. Entries after it can come only
        // from tearing the director down, which ends the scene still running.
        log.push_back("director gone");
    }
    const std::vector<std::string> expected = {"A enter",       "A exit", "A cleanup", "B enter",
                                               "director gone", "B exit", "B cleanup"};
    EXPECT_EQ(log, expected);
}

TEST(DirectorScene, ReplacingCancelsAClaimedTouch) {
    Director d(logicOnly());
    auto a = Scene::create();
    d.runWithScene(a);
    int cancelled = 0, ended = 0;
    auto listener = std::make_shared<TouchListener>();
    // Returning true claims the touch. That claim is what obliges the dispatcher to tell this
    // listener how the touch finishes, by an end or a cancel.
    listener->onBegan = [](const Touch&) { return true; };
    listener->onEnded = [&](const Touch&) { ++ended; };
    listener->onCancelled = [&](const Touch&) { ++cancelled; };
    d.touchDispatcher().addListener(listener, a, 0);
    d.touchDispatcher().touchBegan(Touch{0, {10, 10}, {10, 10}, {10, 10}});

    d.runWithScene(Scene::create());
    EXPECT_EQ(cancelled, 1);
    // The finger lifts after its scene is gone. The id is still 0, the same touch, but the claim
    // ended with the cancel, so the old listener must not hear of it a second time.
    d.touchDispatcher().touchEnded(Touch{0, {10, 10}, {10, 10}, {10, 10}});
    EXPECT_EQ(ended, 0);
}

// The hard case of replacing: the callback that asks for it belongs to the scene being removed.
// With no other owner left, the scene could be destroyed while its own timer is still on the call
// stack, so its lifetime has to reach past the callback.
TEST(DirectorScene, ASceneMayReplaceItselfFromItsOwnTimer) {
    std::vector<std::string> log;
    Director d(logicOnly());
    auto a = std::make_shared<RecordingScene>(log, "A");
    auto b = std::make_shared<RecordingScene>(log, "B");
    d.runWithScene(a);
    a->scheduleOnce([&] { d.replaceScene(b); }, 0.f);
    a.reset();  // only the director holds A now
    d.stepFrame(kDt);
    // A second frame runs with B in place, which would expose anything of A still queued. The log
    // must show A leaving once, not twice.
    d.stepFrame(kDt);
    EXPECT_EQ(d.getRunningScene(), b.get());
    const std::vector<std::string> expected = {"A enter", "A exit", "A cleanup", "B enter"};
    EXPECT_EQ(log, expected);
}

// --- directors come and go ---------------------------------------------------------------------

TEST(DirectorCurrent, NestedDirectorsRestoreThePreviousOne) {
    // Holds only if no earlier test left a director alive, since the current one is shared by the
    // process.
    EXPECT_EQ(Director::current(), nullptr);
    {
        Director outer(logicOnly());
        EXPECT_EQ(Director::current(), &outer);
        {
            Director inner(logicOnly());
            EXPECT_EQ(Director::current(), &inner);
        }
        EXPECT_EQ(Director::current(), &outer);
    }
    EXPECT_EQ(Director::current(), nullptr);
}

// Directors need not go in the reverse order they came (a unique_ptr given a new director, an App
// replaced in a test): one destroyed early never comes back as current.
TEST(DirectorCurrent, ADirectorDestroyedOutOfOrderNeverComesBack) {
    struct Case {
        const char* name;
        std::vector<int> destroyOrder;  // indices of three directors made 0, 1, 2
        // Takes the newest director still alive. For "middle first", destroying 1 leaves 2
        // current; destroying 2 then has to pass over the dead 1 and land on 0; destroying 0
        // leaves none.
        std::vector<int> currentAfter;  // index of the current director after each step, -1 none
    };
    const Case cases[] = {
        {"newest first", {2, 1, 0}, {1, 0, -1}},
        {"oldest first", {0, 1, 2}, {2, 2, -1}},
        {"middle first", {1, 2, 0}, {2, 0, -1}},
        {"middle last", {0, 2, 1}, {2, 1, -1}},
    };
    for (const auto& c : cases) {
        // Every row destroys all three of its directors, so the next row starts from none again.
        // An assert stops here, because a leftover would spoil the later expectations.
        ASSERT_EQ(Director::current(), nullptr) << c.name;
        std::unique_ptr<Director> d[3];
        for (auto& one : d) one = std::make_unique<Director>(logicOnly());
        EXPECT_EQ(Director::current(), d[2].get()) << c.name;
        for (size_t step = 0; step < c.destroyOrder.size(); ++step) {
            Director* expected = c.currentAfter[step] < 0 ? nullptr : d[c.currentAfter[step]].get();
            d[c.destroyOrder[step]].reset();
            EXPECT_EQ(Director::current(), expected) << c.name << ", step " << step;
        }
    }
}

TEST(DirectorCurrent, AWindowWithoutADisplayThrowsAClearError) {
    // SDL reads this variable when its video part starts, so it has to be set before the director
    // is constructed.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    DirectorConfig c = engine_test::inDesign();
    c.headless = false;
    try {
        Director d(c);
        FAIL() << "a window on the dummy driver should count as no display";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no display"), std::string::npos) << e.what();
    }
    // An object whose constructor throws gets no destructor call, so the failed director must not
    // stay registered as current: the pointer would dangle.
    EXPECT_EQ(Director::current(), nullptr);
}

TEST(DirectorDesign, TheOffscreenSurfaceIsTheDesignAreaUnlessItsPixelsAreSet) {
    DirectorConfig c;
    c.designSize = {120.f, 80.f};
    {
        // With no pixel size set, one design unit is one pixel. The second half of the test sets
        // 60 by 40 for the same 120 by 80 design: half the pixels each way, the layout unchanged.
        Director d(c);
        ASSERT_NE(d.renderer(), nullptr);
        const Image img = d.renderer()->readPixels();
        EXPECT_EQ(img.width, 120);
        EXPECT_EQ(img.height, 80);
        EXPECT_EQ(d.renderer()->designSize(), (Size{120.f, 80.f}));
    }
    c.pixelWidth = 60;
    c.pixelHeight = 40;
    Director d(c);
    EXPECT_EQ(d.renderer()->readPixels().width, 60);
    EXPECT_EQ(d.getVisibleSize(), (Size{120.f, 80.f})) << "the scene is still laid out in the design area";
}

// --- idle --------------------------------------------------------------------------------------

TEST(DirectorIdle, IdleOnlyWhenNothingMovesNothingIsDueAndNoRedrawIsAsked) {
    Director d(logicOnly());
    auto scene = Scene::create();
    d.runWithScene(scene);
    EXPECT_FALSE(d.isIdle()) << "a new scene has to be drawn once";
    d.drawFrame();  // no renderer: nothing drawn, so the redraw stays wanted
    d.stepFrame(kDt);
    // Headless frames are not drawn, so the wish to redraw is still open.
    EXPECT_FALSE(d.isIdle());

    DirectorConfig drawn = engine_test::inDesign();
    // Makes stepFrame() draw even without a window. A drawn frame is what settles the wish to
    // redraw, which the logic-only director above can never do.
    drawn.drawEveryFrame = true;
    Director w(drawn);
    auto s = Scene::create();
    w.runWithScene(s);
    w.stepFrame(kDt);
    EXPECT_TRUE(w.isIdle()) << "drawn once, nothing running";

    auto node = Node::create();
    s->addChild(node);
    node->runAction(MoveBy::create(0.1f, Vec2{1.f, 0.f}));
    EXPECT_FALSE(w.isIdle()) << "an action runs";
    // The action lasts 0.1 s, six frames; ten leave room for rounding at its end.
    for (int i = 0; i < 10; ++i)
        w.stepFrame(kDt);
    EXPECT_TRUE(w.isIdle()) << "the action finished";

    TimerId far = w.scheduler().scheduleOnce([] {}, 2.f);
    EXPECT_TRUE(w.isIdle()) << "a timer two seconds away leaves this frame idle";
    // Removed so that the checks that follow depend on the new timer alone.
    w.scheduler().unschedule(far);
    w.scheduler().scheduleOnce([] {}, 0.f);
    EXPECT_FALSE(w.isIdle()) << "a timer due next frame";
    w.stepFrame(kDt);
    EXPECT_TRUE(w.isIdle());

    // A redraw can be wanted while nothing moves and no timer is due. One drawn frame satisfies
    // it.
    w.requestRedraw();
    EXPECT_FALSE(w.isIdle());
    w.stepFrame(kDt);
    EXPECT_TRUE(w.isIdle());
}

// Decorations (looping motion nothing waits for) ask for frames at the decoration rate only;
// anything else that moves asks for the next display frame.
TEST(DirectorIdle, DecorationsWaitForTheirOwnRateAndAnythingElseComesFirst) {
    DirectorConfig c = engine_test::inDesign();
    c.drawEveryFrame = true;
    c.decorationFps = 20.f;
    Director d(c);
    auto scene = Scene::create();
    d.runWithScene(scene);
    d.stepFrame(kDt);
    // The result has three meanings: negative is no frame wanted until input comes, 0 is the next
    // display frame, and a positive number is the seconds that may be waited.
    EXPECT_LT(d.secondsUntilNextFrame(), 0.0) << "still: only input can change anything";

    auto bob = Node::create();
    scene->addChild(bob);
    // An endless repeat counts as a decoration without being told so, which is why the wait
    // becomes 1 / 20 = 0.05 s and not 0.
    bob->runAction(RepeatForever::create(MoveBy::create(1.f, Vec2{10.f, 0.f})));
    EXPECT_NEAR(d.secondsUntilNextFrame(), 1.0 / 20.0, 1e-9);
    EXPECT_TRUE(d.isIdle()) << "nothing needs the next display frame";

    auto slide = Node::create();
    scene->addChild(slide);
    // A move that ends is no decoration. It pulls the answer to 0 although the bobbing node would
    // be content with 0.05 s: the most urgent request wins.
    slide->runAction(MoveBy::create(0.5f, Vec2{10.f, 0.f}));
    EXPECT_EQ(d.secondsUntilNextFrame(), 0.0);
    slide->stopAllActions();

    auto pulse = RepeatForever::create(ScaleTo::create(0.2f, 1.2f));
    pulse->setDecoration(false);  // a loop the player is watching closely
    slide->runAction(pulse);
    EXPECT_EQ(d.secondsUntilNextFrame(), 0.0);
    slide->stopAllActions();

    // A timer with interval 0 would normally want the next display frame. Marked as a decoration,
    // it falls back to the decoration rate.
    const TimerId sparkle = d.scheduler().schedule([](float) {}, 0.f);
    d.scheduler().setDecoration(sparkle, true);
    EXPECT_NEAR(d.secondsUntilNextFrame(), 1.0 / 20.0, 1e-9) << "a decoration's timer waits with it";
    // Chosen to lie below the decoration wait: 0.03 s comes before 0.05 s, so the one-shot timer
    // sets the answer.
    const TimerId soon = d.scheduler().scheduleOnce([] {}, 0.03f);
    EXPECT_NEAR(d.secondsUntilNextFrame(), 0.03, 1e-6) << "a timer of the game comes when it is due";
    d.scheduler().unschedule(soon);
    d.scheduler().unschedule(sparkle);
    bob->stopAllActions();
    EXPECT_LT(d.secondsUntilNextFrame(), 0.0);
}

TEST(DirectorIdle, AWakeUpTimeBringsTheNextFrameWhenNothingElseDoes) {
    DirectorConfig c = engine_test::inDesign();
    c.drawEveryFrame = true;
    Director d(c);
    d.runWithScene(Scene::create());
    d.stepFrame(kDt);
    // The wake-up is a point on the elapsed() clock, not a delay, hence the addition.
    d.wakeAt(d.elapsed() + 2.0);
    EXPECT_NEAR(d.secondsUntilNextFrame(), 2.0, 1e-6);
    d.scheduler().scheduleOnce([] {}, 0.5f);
    EXPECT_NEAR(d.secondsUntilNextFrame(), 0.5, 1e-6) << "whichever comes first";
    d.scheduler().setTimeScale(2.f);
    // The timer still has 0.5 s of scaled time to go, which at double speed passes in 0.25 s. The
    // wake-up stays about 2 s away and loses.
    EXPECT_NEAR(d.secondsUntilNextFrame(), 0.25, 1e-6) << "timers count in scaled time, wake-ups in raw time";
    d.wakeAt(d.elapsed() / 2);
    EXPECT_EQ(d.secondsUntilNextFrame(), 0.0) << "a wake-up time that has passed";
    // A negative time withdraws the wake-up. The timer's 0.25 s shows through again, since no
    // frame was stepped in between.
    d.wakeAt(-1.0);
    EXPECT_NEAR(d.secondsUntilNextFrame(), 0.25, 1e-6);
}

// --- the window (on SDL's offscreen driver, which shows nothing but behaves like a window) -----

class DirectorWindow : public ::testing::Test {
protected:
    // Software drawing into the driver's own framebuffer: otherwise the offscreen driver draws
    // through a GL emulation that is slow and, under the sanitizers, can deadlock in its JIT.
    void SetUp() override {
        SKIP_WINDOW_TEST_UNDER_ASAN();
        test_support::useOffscreenWindow();
    }
    void TearDown() override {
        // GoogleTest calls TearDown() even when SetUp() skipped the test, so this can run without
        // a useOffscreenWindow() before it.
        test_support::leaveOffscreenWindow();
    }
    static DirectorConfig windowed() {
        DirectorConfig c = engine_test::inDesign();
        c.headless = false;
        // The offscreen driver shows nothing to a player, so the config has to say that such a
        // window is acceptable. The dummy driver test above leaves this setting alone and expects
        // an exception.
        c.allowHiddenWindow = true;
        return c;
    }
};

TEST_F(DirectorWindow, AStillSceneIsDrawnOnceThenOnlyWhileSomethingMoves) {
    Director d(windowed());
    ASSERT_NE(d.renderer(), nullptr);
    auto scene = Scene::create();
    d.runWithScene(scene);
    for (int i = 0; i < 5; ++i)
        d.stepFrame(kDt);
    // Kept as a baseline, because one or two frames are both allowed here; the later checks count
    // from it.
    const uint64_t still = d.stats().framesDrawn;
    EXPECT_GE(still, 1u);
    EXPECT_LE(still, 2u) << "window events may ask for one more, no more";
    for (int i = 0; i < 5; ++i)
        d.stepFrame(kDt);
    EXPECT_EQ(d.stats().framesDrawn, still) << "nothing changed: nothing drawn";
    EXPECT_TRUE(d.isIdle());

    auto node = Node::create();
    scene->addChild(node);
    node->runAction(MoveBy::create(0.05f, Vec2{5.f, 0.f}));  // three frames of motion
    for (int i = 0; i < 10; ++i)
        d.stepFrame(kDt);
    EXPECT_EQ(d.stats().framesDrawn, still + 3) << "drawn while the action ran, including its last step";

    // Due on the third of the ten frames. The frame it fires in is drawn once although the
    // callback does nothing, as the director cannot know what a callback changed.
    d.scheduler().scheduleOnce([] {}, 0.05f);
    for (int i = 0; i < 10; ++i)
        d.stepFrame(kDt);
    EXPECT_EQ(d.stats().framesDrawn, still + 4) << "the frame a timer fired in is drawn";
    // 5 + 5 + 10 + 10 frames were stepped and at most six drawn: skipping a drawing never skips
    // the logic.
    EXPECT_EQ(d.stats().framesStepped, 30u);
}

TEST_F(DirectorWindow, TheWindowAppearsWithItsFirstFrame) {
    Director d(windowed());
    d.runWithScene(Scene::create());
    EXPECT_FALSE(d.isWindowShown()) << "nothing drawn yet: nothing to show";
    d.stepFrame(kDt);
    EXPECT_TRUE(d.isWindowShown());
    EXPECT_EQ(d.stats().framesDrawn, 1u) << "the software window shows the frame it drew, not a second one";
}

// Opening the display skips X's compose table (no text input here), and leaves the process's
// environment as it found it: a compose file the player set stays set, none is left behind.
TEST_F(DirectorWindow, OpeningTheDisplayLeavesTheComposeFileSettingAsItWas) {
    unsetenv("XCOMPOSEFILE");
    {
        Director d(windowed());
        // Checked while the director is alive, so the variable must be put back by the time the
        // constructor returns, not at destruction.
        EXPECT_EQ(std::getenv("XCOMPOSEFILE"), nullptr);
    }
    setenv("XCOMPOSEFILE", "/home/player/.XCompose", 1);
    {
        Director d(windowed());
        ASSERT_NE(std::getenv("XCOMPOSEFILE"), nullptr);
        EXPECT_STREQ(std::getenv("XCOMPOSEFILE"), "/home/player/.XCompose");
    }
    // The environment outlives the test, so the made-up path is taken out again for those that
    // follow.
    unsetenv("XCOMPOSEFILE");
}

TEST_F(DirectorWindow, WhileOnlyDecorationsMoveTheLoopDrawsAtTheirRate) {
    DirectorConfig c = windowed();
    c.decorationFps = 20.f;
    Director d(c);
    auto scene = Scene::create();
    d.runWithScene(scene);
    auto bob = Node::create();
    scene->addChild(bob);
    bob->runAction(RepeatForever::create(MoveBy::create(1.f, Vec2{50.f, 0.f})));
    // This one-shot timer is no decoration, so it still ends the loop on time while the drawing is
    // slowed down.
    d.scheduler().scheduleOnce([&d] { d.end(); }, 0.5f);
    d.mainLoop();
    // Half a second at 20 frames a second, where the display's rate would give 30: fewer on a
    // busy machine, never more. The bobbing node still moved with the time that passed.
    EXPECT_LE(d.stats().framesDrawn, 14u);
    EXPECT_GE(d.stats().framesDrawn, 2u);
    // Half a second at 50 units a second is about 25. Had each of at most 14 drawn frames moved
    // the node by just 1/60 s, it would have stopped below 12, so passing 15 shows that the long
    // waits are counted in full.
    EXPECT_GT(bob->getPosition().x, 15.f);
}

// A touch a script hands out (as a scripted windowed run does, from the frame's first hook) may
// change the picture without starting anything that moves (a pressed button's darker look): the
// window shows it at once, not the frame before it.
TEST_F(DirectorWindow, AScriptedTouchIsDrawnEvenWhenNothingStartsMoving) {
    Director d(windowed());
    auto scene = Scene::create();
    const Color4B red{200, 0, 0, 255}, blue{0, 0, 200, 255};
    auto layer = LayerColor::create(red);
    scene->addChild(layer);
    auto listener = std::make_shared<TouchListener>();
    // A plain pointer is enough for the listener: the local variable and the scene both keep the
    // layer alive for as long as touches are fed.
    LayerColor* raw = layer.get();
    listener->onBegan = [raw, blue](const Touch&) {
        raw->setColor4B(blue);
        return true;
    };
    d.touchDispatcher().addListener(listener, layer, 0);
    d.runWithScene(scene);
    std::string error;
    auto script = TouchScript::parse(R"({"events":[{"t":0.1,"type":"tap","x":320,"y":568}]})", error);
    ASSERT_TRUE(script) << error;
    // The script is fed the time this frame reaches, so an event falls into the first frame whose
    // end is at or past its own time.
    d.setFrameHooks([&](float dt) { script->feed(d.elapsed() + dt, d.touchDispatcher()); }, {});
    // Five frames reach 0.083 s, short of the tap at 0.1 s, so the count taken next does not yet
    // include the touch.
    for (int i = 0; i < 5; ++i)
        d.stepFrame(kDt);
    const uint64_t before = d.stats().framesDrawn;
    for (int i = 0; i < 10; ++i)
        d.stepFrame(kDt);
    // The hook refers to the script by reference, and the script is destroyed before the director.
    // Clearing the hooks ends that link first.
    d.setFrameHooks({}, {});
    EXPECT_TRUE(script->finished());
    EXPECT_EQ(raw->getColor(), (Color3B{0, 0, 200}));
    EXPECT_GE(d.stats().framesDrawn, before + 1) << "the touch's frame is drawn";
    EXPECT_LE(d.stats().framesDrawn, before + 2) << "its press and its release, nothing more";
    EXPECT_EQ(d.renderer()->readPixels().atDesign(320, 568, engine_test::kDesignSize), blue)
        << "the window still shows the frame before the touch";
}

TEST_F(DirectorWindow, MainLoopRunsUntilEndIsCalled) {
    Director d(windowed());
    d.runWithScene(Scene::create());
    int frames = 0;
    d.scheduler().schedule(
        [&](float) {
            // Ending from inside a frame lets that frame finish: the third one is still drawn, and
            // no fourth call of the timer follows.
            if (++frames == 3) d.end();
        },
        0.f);
    d.mainLoop();
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(d.isEnding());
    EXPECT_GE(d.stats().framesDrawn, 3u);
}

// --- drawing -----------------------------------------------------------------------------------

class DirectorDrawing : public ::testing::Test {
protected:
    // Takes design coordinates, whatever the pixel size, and reads what the surface holds now. It
    // does not ask for a drawing, so a test has to draw or take a screenshot first.
    static Color4B pixel(Director& d, float x, float y) {
        return d.renderer()->readPixels().atDesign(x, y, engine_test::kDesignSize);
    }
    // The directory is kept between runs, and an old file of the same name may still be there. A
    // test that checks whether a file exists has to remove it beforehand.
    std::filesystem::path tempPng(const std::string& name) {
        auto dir = std::filesystem::temp_directory_path() / "plovenda-director-test";
        std::filesystem::create_directories(dir);
        return dir / name;
    }
};

TEST_F(DirectorDrawing, HeadlessDrawsOnlyWhenAskedOrConfigured) {
    {
        Director d{engine_test::inDesign()};
        d.runWithScene(Scene::create());
        d.stepSeconds(1.0);
        EXPECT_EQ(d.stats().framesDrawn, 0u);
        // Negative stands for not measured yet: startup counts as over with the first drawn frame,
        // not with the first stepped one.
        EXPECT_LT(d.stats().startupMs, 0.0);
        d.drawFrame();
        EXPECT_EQ(d.stats().framesDrawn, 1u);
        EXPECT_GE(d.stats().startupMs, 0.0);
        EXPECT_EQ(d.stats().frameMs.size(), 1u);
    }
    {
        DirectorConfig c = engine_test::inDesign();
        c.drawEveryFrame = true;
        Director d(c);
        d.runWithScene(Scene::create());
        d.stepSeconds(0.5);
        EXPECT_EQ(d.stats().framesDrawn, 30u);
        EXPECT_EQ(d.stats().frameMs.size(), 30u);
    }
}

TEST_F(DirectorDrawing, AScreenshotShowsTheStateAtItsTime) {
    Director d{engine_test::inDesign()};
    auto scene = Scene::create();
    auto layer = LayerColor::create(Color4B{200, 0, 0, 255});
    scene->addChild(layer);
    d.runWithScene(scene);
    layer->scheduleOnce([&] { layer->setColor4B(Color4B{0, 0, 200, 255}); }, 0.5f);

    // Stops at frame 24, six short of the colour change. The later 0.1 s lands exactly on frame
    // 30, where the timer fires, so the second picture must already be blue.
    d.stepSeconds(0.4);
    const auto early = tempPng("early.png");
    ASSERT_TRUE(d.saveScreenshot(early.string()));
    EXPECT_EQ(pixel(d, 320, 568), (Color4B{200, 0, 0, 255}));
    d.stepSeconds(0.1);
    const auto late = tempPng("late.png");
    ASSERT_TRUE(d.saveScreenshot(late.string()));
    EXPECT_EQ(pixel(d, 320, 568), (Color4B{0, 0, 200, 255}));
    EXPECT_GT(std::filesystem::file_size(early), 0u);
    EXPECT_GT(std::filesystem::file_size(late), 0u);
    // A path that cannot be written is reported by the return value, not by an exception.
    EXPECT_FALSE(d.saveScreenshot("/nonexistent-dir/x.png"));
}

TEST_F(DirectorDrawing, WithoutARendererScreenshotsFailCleanly) {
    Director d(logicOnly());
    EXPECT_EQ(d.renderer(), nullptr);
    EXPECT_FALSE(d.saveScreenshot(tempPng("none.png").string()));
}

// The whole headless run of a binary: the screenshot at game time T sees what happened by T.
TEST_F(DirectorDrawing, RunAppTakesEachScreenshotAtTheFirstFrameAtOrAfterItsTime) {
    struct Case {
        std::vector<std::string> args;
        Color4B expected;  // colour in the last screenshot
    };
    const std::string png = tempPng("run.png").string();
    const Color4B red{200, 0, 0, 255}, blue{0, 0, 200, 255};
    // Screenshot times are game time. At speed 3 a frame carries 0.05 s, so 0.44 is met by frame 9
    // at 0.45 s, before the change at 0.5 s: red. Taken as raw seconds, 0.44 would mean 1.32 s of
    // game time and a blue picture.
    const Case cases[] = {
        {{"--screenshot", "0.48:" + png}, red},  // frame 29 ends at 0.483 s
        {{"--screenshot", "0.5:" + png}, blue},
        {{"--screenshot", "0.5:" + png, "--speed", "2"}, blue},
        {{"--screenshot", "0.44:" + png, "--speed", "3"}, red},
        {{"--screenshot", "2:" + png, "--quit-after", "1"}, red},  // never reached: nothing drawn
    };
    for (const auto& c : cases) {
        // All rows write to the same path, so a file left by the row before would satisfy the
        // existence check and break the one for the row that must not write any.
        std::filesystem::remove(png);
        std::vector<std::string> argStore = {"test", "--headless"};
        argStore.insert(argStore.end(), c.args.begin(), c.args.end());
        // Holds pointers into the strings of argStore, which therefore must not grow or change
        // from here on.
        std::vector<char*> argv;
        for (auto& a : argStore)
            argv.push_back(a.data());
        bool drew = false;
        Color4B seen{};
        AppSpec spec;
        spec.program = "test";
        spec.makeScene = [&](const RunOptions&) {
            auto scene = Scene::create();
            auto layer = LayerColor::create(red);
            scene->addChild(layer);
            // The layer is captured by value, because the local variable is gone long before the
            // timer fires.
            layer->scheduleOnce([layer, blue] { layer->setColor4B(blue); }, 0.5f);
            return scene;
        };
        // The director lives inside runApp(), so its counters and pixels have to be copied out
        // here, before it is destroyed.
        spec.atExit = [&](const RunOptions&, Director& d) {
            drew = d.stats().framesDrawn > 0;
            if (drew) seen = d.renderer()->readPixels().atDesign(320, 568, engine_test::kDesignSize);
        };
        ASSERT_EQ(runApp(static_cast<int>(argv.size()), argv.data(), spec), 0) << c.args[1];
        // The screenshot at 2 s lies beyond the end at 1 s. The run still returns 0, but it must
        // neither draw nor leave a file.
        if (c.args.size() > 2 && c.args[2] == "--quit-after") {
            EXPECT_FALSE(drew);
            EXPECT_FALSE(std::filesystem::exists(png));
            continue;
        }
        ASSERT_TRUE(drew);
        EXPECT_TRUE(std::filesystem::exists(png)) << c.args[1];
        EXPECT_EQ(seen, c.expected) << c.args[1] << " " << (c.args.size() > 3 ? c.args[3] : "");
    }
}

// --- stats -------------------------------------------------------------------------------------

TEST(DirectorStats, PercentilesUseTheNearestRank) {
    // The rank is p times the count, rounded up and at least 1, in the sorted values. Of ten
    // values, 0.9 gives rank 9, while 0.91 gives 9.1 and so rank 10. Four unsorted values at 0.5
    // give rank 2, the value 2, with no averaging. An empty list yields 0.
    struct Case {
        std::vector<float> values;
        double p;
        float expected;
    };
    const Case cases[] = {
        {{}, 0.5, 0.f},
        {{7.f}, 0.5, 7.f},
        {{7.f}, 0.99, 7.f},
        {{4.f, 1.f, 3.f, 2.f}, 0.5, 2.f},
        {{4.f, 1.f, 3.f, 2.f}, 0.75, 3.f},
        {{4.f, 1.f, 3.f, 2.f}, 1.0, 4.f},
        {{4.f, 1.f, 3.f, 2.f}, 0.0, 1.f},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.9, 9.f},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.91, 10.f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(Director::percentile(c.values, c.p), c.expected) << c.values.size() << " @" << c.p;
    }
}

TEST(DirectorStats, ReportNamesFramesPercentilesAndStartup) {
    DirectorConfig c = engine_test::inDesign();
    c.drawEveryFrame = true;
    Director d(c);
    d.runWithScene(Scene::create());
    d.stepSeconds(0.1);
    const std::string report = d.statsReport();
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix. The measured times after it differ from run to run, which is why the rest is checked
    // by its labels alone.
    EXPECT_EQ(report.rfind("frames stepped 6, drawn 6; frame ms p50 ", 0), 0u) << report;
    for (const char* part : {" p90 ", " p99 ", " max ", "; startup ms "}) {
        EXPECT_NE(report.find(part), std::string::npos) << report;
    }
    // Without any drawn frame there is nothing to take percentiles of, and the report says so in
    // words instead of printing zeros.
    Director quiet(logicOnly());
    EXPECT_NE(quiet.statsReport().find("frames stepped 0, drawn 0; no frame times"), std::string::npos);
}

}  // namespace
}  // namespace engine
