// The callback-error hook: with a handler installed, an exception thrown by a timer, an action or a
// touch handler reaches it and the loop goes on (the same frame's other callbacks, then the next
// frame); with none, the exception goes on to the loop's caller as before.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestDesign.h"
#include "engine/ActionManager.h"
#include "engine/Actions.h"
#include "engine/CallbackGuard.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"
#include "OffscreenWindow.h"

namespace engine {
namespace {

// Drives guardCallback first by direct calls, then through a Director that does not render, and
// last through one with an offscreen window. RecordingHandler turns what reaches the hook into
// "where: message" strings, while LoopFixture supplies a running scene and a log of the callbacks
// that ran. The parameterised test joins the two, and each ThrowingCase arms one kind of throwing
// callback. The installed handler outlives a single call and is shared by the tests, so a test
// that sets one must take it out again before it ends.
constexpr float kDt = 1.f / 60.f;

// Installs a handler that records what reached it, and removes it afterwards.
class RecordingHandler {
public:
    RecordingHandler() {
        m_previous = setCallbackErrorHandler([this](std::exception_ptr error, std::string_view where) {
            // Stays "?" when the thrown object is no std::exception: a thrown int from a timer is
            // recorded as "timer: ?".
            std::string message = "?";
            try {
                // An exception_ptr cannot be read directly, so it is thrown again here to get at
                // its message. The catch-all keeps that second throw inside the handler.
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                message = e.what();
            } catch (...) {
            }
            reports.push_back(std::string(where) + ": " + message);
        });
    }
    // The installed lambda holds this object's address, so it has to be replaced before the object
    // is gone.
    ~RecordingHandler() { setCallbackErrorHandler(std::move(m_previous)); }
    // A copy would not be the object the lambda writes to, and its destructor would set the
    // handler a second time.
    RecordingHandler(const RecordingHandler&) = delete;
    RecordingHandler& operator=(const RecordingHandler&) = delete;

    std::vector<std::string> reports;

private:
    // Empty when nothing was installed before, in which case putting it back leaves no handler.
    CallbackErrorHandler m_previous;
};

// --- the hook itself ---------------------------------------------------------------------------

TEST(CallbackGuard, WithoutAHandlerTheExceptionGoesOn) {
    // Stops here if an earlier test left a handler behind, since the throw expected next would
    // then be caught by it.
    ASSERT_FALSE(hasCallbackErrorHandler());
    EXPECT_THROW(guardCallback("timer", [] { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_TRUE(guardCallback("timer", [] {}));
}

TEST(CallbackGuard, WithAHandlerTheExceptionIsReportedOnceAndGoesNoFurther) {
    RecordingHandler handler;
    // Starts as true so that the false checked below can come only from guardCallback.
    bool result = true;
    EXPECT_NO_THROW(result = guardCallback("touch", [] { throw std::runtime_error("boom"); }));
    EXPECT_FALSE(result);
    EXPECT_EQ(handler.reports, (std::vector<std::string>{"touch: boom"}));
}

TEST(CallbackGuard, AFailingHandlerIsLoggedNotPassedOn) {
    test_support::LogCapture log;
    // Kept by hand because RecordingHandler never throws. The EXPECT checks do not leave the test
    // on failure, so the line that puts the previous handler back is still reached.
    auto previous = setCallbackErrorHandler([](std::exception_ptr, std::string_view) { throw std::logic_error("x"); });
    EXPECT_NO_THROW(guardCallback("action", [] { throw std::runtime_error("boom"); }));
    setCallbackErrorHandler(std::move(previous));
    // The log names the handler's own error, "x", and not the "boom" that it was called for.
    EXPECT_TRUE(log.contains("error handler failed (action callback): x"));
}

TEST(CallbackGuard, SettingAnswersThePreviousHandler) {
    auto first = [](std::exception_ptr, std::string_view) {};
    // The returned handler is tested as a bool: an empty one is false, so this also shows that
    // none was set before.
    EXPECT_FALSE(setCallbackErrorHandler(first));
    EXPECT_TRUE(hasCallbackErrorHandler());
    // Setting an empty handler uninstalls. It answers the one set above, and leaves the state as
    // the test found it.
    EXPECT_TRUE(setCallbackErrorHandler({}));
    EXPECT_FALSE(hasCallbackErrorHandler());
}

// --- every callback boundary of the loop ----------------------------------------------------------

DirectorConfig logicOnly() {
    DirectorConfig c = engine_test::inDesign();
    c.render = false;
    return c;
}

// A running scene with one node, and a log of what the callbacks did.
struct LoopFixture {
    Director director{logicOnly()};
    std::shared_ptr<Scene> scene = Scene::create();
    Node::Ptr node = Node::create();
    std::vector<std::string> ran;

    LoopFixture() {
        scene->addChild(node);
        director.runWithScene(scene);
    }
    // A healthy timer, so a test sees whether the frame's other callbacks and later frames ran.
    void addTicker() {
        // Interval 0 fires on each frame, so "tick" is counted once after the first stepFrame and
        // twice after the second.
        director.scheduler().schedule([this](float) { ran.push_back("tick"); }, 0.f);
    }
    // Calls the dispatcher directly, so all three phases are over when this returns, before any
    // stepFrame.
    void tap() {
        Touch t;
        t.id = 0;
        t.location = t.previous = t.start = Vec2{10.f, 10.f};
        director.touchDispatcher().touchBegan(t);
        director.touchDispatcher().touchMoved(t);
        director.touchDispatcher().touchEnded(t);
    }
};

struct ThrowingCase {
    // Becomes the last part of the test's name, so it must be unique and hold only characters that
    // gtest accepts there.
    const char* name;
    const char* where;
    // Sets up a callback that throws once, on the first frame or the tap.
    std::function<void(LoopFixture&)> arm;
    // How many reports one frame with a tap makes.
    size_t reports;
};

class ThrowingCallback : public ::testing::TestWithParam<ThrowingCase> {};

TEST_P(ThrowingCallback, ReachesTheHandlerAndTheLoopGoesOn) {
    // Declared before the fixture, so it is installed before any callback is armed and removed
    // only after the Director is destroyed.
    RecordingHandler handler;
    LoopFixture f;
    // Armed before the ticker is added, so with timers run in the order they were scheduled, a
    // tick shows that the loop got past the throw.
    GetParam().arm(f);
    f.addTicker();

    // The touch cases throw in here; the timer and action cases throw in the stepFrame that
    // follows.
    EXPECT_NO_THROW(f.tap());
    EXPECT_NO_THROW(f.director.stepFrame(kDt));
    ASSERT_EQ(handler.reports.size(), GetParam().reports);
    for (const std::string& r : handler.reports)
        EXPECT_EQ(r, std::string(GetParam().where) + ": boom");
    EXPECT_EQ(std::count(f.ran.begin(), f.ran.end(), "tick"), 1) << "the same frame's other timers ran";
    EXPECT_NE(std::find(f.ran.begin(), f.ran.end(), "after"), f.ran.end()) << "what followed the throw ran";

    f.director.stepFrame(kDt);
    EXPECT_EQ(std::count(f.ran.begin(), f.ran.end(), "tick"), 2) << "the next frame ran";
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ThrowingCallback,
    ::testing::Values(ThrowingCase{"oneShotTimer", "timer",
                                   [](LoopFixture& f) {
                                       f.director.scheduler().scheduleOnce([] { throw std::runtime_error("boom"); },
                                                                           0.f);
                                       f.director.scheduler().scheduleOnce([&f] { f.ran.push_back("after"); }, 0.f);
                                   },
                                   1},
                      ThrowingCase{"repeatingTimer", "timer",
                                   [](LoopFixture& f) {
                                       // Shared through a pointer because copying a std::function
                                       // copies its captures, and each copy must see the same
                                       // flag.
                                       auto fired = std::make_shared<bool>(false);
                                       f.director.scheduler().schedule(
                                           [fired](float) {
                                               // The flag is set before the throw, so the timer
                                               // throws on frame one and runs quietly on frame two.
                                               if (!*fired) {
                                                   *fired = true;
                                                   throw std::runtime_error("boom");
                                               }
                                           },
                                           0.f);
                                       f.director.scheduler().scheduleOnce([&f] { f.ran.push_back("after"); }, 0.f);
                                   },
                                   1},
                      ThrowingCase{"actionCallback", "action",
                                   [](LoopFixture& f) {
                                       f.node->runAction(CallFunc::create([] { throw std::runtime_error("boom"); }));
                                       // A second node, so that "after" comes from a different
                                       // target than the one whose action failed.
                                       auto other = Node::create();
                                       f.scene->addChild(other);
                                       other->runAction(CallFunc::create([&f] { f.ran.push_back("after"); }));
                                   },
                                   1},
                      ThrowingCase{"touchBegan", "touch",
                                   [](LoopFixture& f) {
                                       auto thrower = std::make_shared<TouchListener>();
                                       // The return type is spelled out because a body that only
                                       // throws would be deduced as void, which does not fit a
                                       // handler that must answer bool.
                                       thrower->onBegan = [](const Touch&) -> bool {
                                           throw std::runtime_error("boom");
                                       };
                                       // Without this the failed listener would still cover the
                                       // one below it, and "after" would never be logged.
                                       thrower->swallow = false;
                                       auto below = std::make_shared<TouchListener>();
                                       below->onBegan = [&f](const Touch&) {
                                           f.ran.push_back("after");
                                           return true;
                                       };
                                       // The lower number is asked first, so the thrower at -10
                                       // comes before the listener at 0.
                                       f.director.touchDispatcher().addListener(thrower, f.node, -10);
                                       f.director.touchDispatcher().addListener(below, f.node, 0);
                                   },
                                   1},
                      ThrowingCase{"touchMovedAndEnded", "touch",
                                   [](LoopFixture& f) {
                                       auto thrower = std::make_shared<TouchListener>();
                                       // Claims the touch, without which the move and the end
                                       // would not be delivered to this listener.
                                       thrower->onBegan = [](const Touch&) { return true; };
                                       thrower->onMoved = [](const Touch&) { throw std::runtime_error("boom"); };
                                       // Logs before throwing, so "after" shows that the end still
                                       // arrived although the move had thrown. One throw each for
                                       // move and end makes the two reports expected.
                                       thrower->onEnded = [&f](const Touch&) {
                                           f.ran.push_back("after");
                                           throw std::runtime_error("boom");
                                       };
                                       f.director.touchDispatcher().addListener(thrower, f.node, 0);
                                   },
                                   2}),
    [](const ::testing::TestParamInfo<ThrowingCase>& tp) { return std::string(tp.param.name); });

TEST(CallbackGuardLoop, AThrowingTouchHandlerThatSwallowsStillCoversWhatIsBelowIt) {
    RecordingHandler handler;
    LoopFixture f;
    // Leaves swallow at its default, unlike the touchBegan case above. The throw means onBegan
    // gives no answer, yet the touch must still stop here.
    auto dialog = std::make_shared<TouchListener>();
    dialog->onBegan = [](const Touch&) -> bool { throw std::runtime_error("boom"); };
    auto map = std::make_shared<TouchListener>();
    map->onBegan = [&f](const Touch&) {
        f.ran.push_back("map");
        return true;
    };
    f.director.touchDispatcher().addListener(dialog, f.node, -10);
    f.director.touchDispatcher().addListener(map, f.node, 0);
    f.tap();
    EXPECT_EQ(handler.reports.size(), 1u);
    EXPECT_TRUE(f.ran.empty()) << "a failed dialog must not let the touch through to the map";
}

TEST(CallbackGuardLoop, AThrowingActionIsStoppedAndOthersKeepStepping) {
    RecordingHandler handler;
    LoopFixture f;
    f.node->runAction(Sequence::create(CallFunc::create([] { throw std::runtime_error("boom"); }),
                                       CallFunc::create([&f] { f.ran.push_back("rest of the sequence"); })));
    // The second frame gives a sequence that was still registered the chance to throw again or to
    // go on to its second step.
    f.director.stepFrame(kDt);
    f.director.stepFrame(kDt);
    EXPECT_EQ(handler.reports.size(), 1u);
    EXPECT_TRUE(f.ran.empty()) << "a sequence cut off by an error does not go on";
    EXPECT_EQ(f.director.actionManager().numberOfRunningActionsInTarget(f.node.get()), 0u);
}

TEST(CallbackGuardLoop, WithoutAHandlerAThrowingTimerStillEndsTheFrame) {
    LoopFixture f;
    f.director.scheduler().scheduleOnce([] { throw std::runtime_error("boom"); }, 0.f);
    EXPECT_THROW(f.director.stepFrame(kDt), std::runtime_error);
    // The one-shot timer is used up even though its exception left the frame, so it does not throw
    // again.
    EXPECT_NO_THROW(f.director.stepFrame(kDt));
}

// --- keys of a window ----------------------------------------------------------------------------

// A window on SDL's offscreen driver, with key presses pushed into SDL's queue.
class WindowKeys : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WINDOW_TEST_UNDER_ASAN();
        // Has to come before the Director is made, because the Director opens its window on the
        // driver chosen here.
        test_support::useOffscreenWindow();
        DirectorConfig c = engine_test::inDesign();
        c.headless = false;
        c.allowHiddenWindow = true;
        director = std::make_unique<Director>(c);
        director->runWithScene(Scene::create());
    }
    void TearDown() override {
        // The Director and its window go before the offscreen driver does. If setup was skipped
        // the pointer is null and reset does nothing.
        director.reset();
        test_support::leaveOffscreenWindow();
    }
    // Only queues the event; the key handler sees it at the next stepFrame. A failed ASSERT leaves
    // this helper, not the test that called it.
    static void press(SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    std::unique_ptr<Director> director;
};

TEST_F(WindowKeys, PressesReachTheKeyHandlerByNameWithoutRepeats) {
    std::vector<std::string> keys;
    director->setKeyHandler([&](const std::string& key) { keys.push_back(key); });
    // All three presses wait in the queue for one frame: the repeat is dropped, and the keycode
    // for a lower-case a arrives as "A".
    press(SDLK_F9);
    press(SDLK_F9, true);
    press(SDLK_a);
    director->stepFrame(kDt);
    EXPECT_EQ(keys, (std::vector<std::string>{"F9", "A"}));
}

TEST_F(WindowKeys, AThrowingKeyHandlerIsReportedAndTheFrameGoesOn) {
    RecordingHandler handler;
    int ticks = 0;
    // Counts the frame's timers, so a value of 1 shows that the same frame went on after the key
    // handler threw.
    director->scheduler().schedule([&](float) { ++ticks; }, 0.f);
    director->setKeyHandler([](const std::string&) { throw std::runtime_error("boom"); });
    press(SDLK_F9);
    EXPECT_NO_THROW(director->stepFrame(kDt));
    EXPECT_EQ(handler.reports, (std::vector<std::string>{"key: boom"}));
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace engine
