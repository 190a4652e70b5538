// Actions and the action manager: timing of the first and last step, exact end states, zero-length
// members of composites, end callbacks firing exactly once, and staying sound when callbacks
// reshape the tree or start and stop actions while actions update.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestDesign.h"
#include "engine/Action.h"
#include "engine/ActionManager.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"

namespace engine {
namespace {

// Drives actions on a headless director whose running scene holds the test nodes, with time moved
// by hand. Whole director frames also run timers, while direct manager updates step actions alone,
// which suits tests that pick large time steps. Most durations are chosen so that 60 frames make
// one second, so expected positions can be read as frame counts. Values on the way are compared
// with a tolerance, but end values mostly exactly, because an action must land on its target
// rather than near it. Many tests run extra frames after the end to show that nothing fires again.
constexpr float kFrame = 1.f / 60.f;

// Starts from the shared test design and turns off the window and drawing, so a director step does
// logic only.
DirectorConfig actionTestConfig() {
    DirectorConfig c = engine_test::inDesign();
    c.headless = true;
    c.render = false;
    return c;
}

// A running scene on a logic-only director, stepped by hand.
class ActionTest : public ::testing::Test {
public:
    // Runs after the members below are built, so both the director and the scene exist here. Nodes
    // added later enter a running scene, and their actions are live at once.
    ActionTest() { director.runWithScene(scene); }

    // The scene and the caller both own the node afterwards. Tests about destruction must
    // therefore drop the returned pointer as well as remove the node from the scene.
    Node::Ptr addNode(Vec2 pos = {}) {
        auto n = Node::create();
        n->setPosition(pos);
        scene->addChild(n);
        return n;
    }
    // Each step passes the same dt to the director, so frames(30) is half a second and frames(1,
    // 2.f) is a single long frame.
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) director.stepFrame(dt);
    }
    // Calling update on this steps the actions without a director frame around them.
    ActionManager& manager() { return director.actionManager(); }

    // Members are built in this order and destroyed in reverse, so the director exists before the
    // scene and outlives this pointer to it.
    Director director{actionTestConfig()};
    std::shared_ptr<Scene> scene = Scene::create();
};

// Captures error lines while alive.
struct LogCapture {
    LogCapture() {
        // The sink keeps a raw pointer to this object, so it must not be copied or moved while
        // capturing, and the destructor has to unhook it before the list goes away.
        setLogSink([this](LogLevel level, const std::string& text) {
            if (level == LogLevel::Error) errors.push_back(text);
        });
    }
    // Passes null instead of putting back an earlier sink, so the lifetimes of two captures should
    // not overlap.
    ~LogCapture() { setLogSink(nullptr); }
    std::vector<std::string> errors;
};

// --- timing of the first and the last step -----------------------------------------------------

TEST_F(ActionTest, OneSecondMoveArrivesExactlyAfterOneSecondOfSteppedTime) {
    auto n = addNode({0.f, 0.f});
    n->runAction(MoveTo::create(1.f, {60.f, -30.f}));
    frames(1);
    // The first frame already moves it by that frame's dt.
    EXPECT_NEAR(n->getPositionX(), 1.f, 1e-4f);
    // After 59 frames x is about 59 and the action still counts as running. The 60th frame sets
    // the exact target and removes the action in that same frame.
    frames(58);
    EXPECT_LT(n->getPositionX(), 60.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    frames(1);
    EXPECT_EQ(n->getPosition(), (Vec2{60.f, -30.f}));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, LongFrameDoesNotOvershoot) {
    auto n = addNode({10.f, 0.f});
    n->runAction(MoveBy::create(0.5f, {100.f, 0.f}));
    // The frame is four times the duration. Progress has to be capped at 1, giving 10 + 100 = 110;
    // without the cap x would be 410.
    frames(1, 2.f);
    EXPECT_EQ(n->getPosition(), (Vec2{110.f, 0.f}));
}

// Wherever in frame N an action is started, frame N leaves it alone and frame N+1 steps it by
// that frame's dt.
TEST_F(ActionTest, ActionStartedDuringAFrameIsFirstSteppedOnTheNextFrame) {
    struct Case {
        const char* where;
        // Gets the node and a start callback, and arranges for that callback to run somewhere
        // inside the next frame.
        std::function<void(ActionTest&, const Node::Ptr&, std::function<void()>)> arrange;
    };
    const std::vector<Case> cases = {
        {"from an action callback",
         [](ActionTest&, const Node::Ptr& n, std::function<void()> start) { n->runAction(CallFunc::create(start)); }},
        {"from a timer of the node",
         [](ActionTest&, const Node::Ptr& n, std::function<void()> start) { n->scheduleOnce(start, 0.f); }},
        {"from a scheduler timer",
         [](ActionTest& t, const Node::Ptr&, std::function<void()> start) {
             // A delay of zero makes the timer due on the next frame.
             t.director.scheduler().scheduleOnce(start, 0.f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        auto n = addNode({0.f, 0.f});
        c.arrange(*this, n, [n] { n->runAction(MoveBy::create(1.f, {60.f, 0.f})); });
        frames(1);  // the callback runs and starts the move
        // The move is registered but has not been stepped. The count is 1 in the first case too,
        // because the instant call has already finished and gone.
        EXPECT_EQ(n->getPositionX(), 0.f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        frames(1);
        EXPECT_NEAR(n->getPositionX(), 1.f, 1e-4f);
        // One step plus 59 makes the full 60 frames, counted from the frame after the start.
        frames(59);
        EXPECT_EQ(n->getPositionX(), 60.f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        // Takes the node off the scene so the next case begins without it.
        n->removeFromParent();
    }
}

TEST_F(ActionTest, FrameTimesThatAddUpToTheDurationFinishOnTheLastOfThem) {
    // Summed float frame times can fall a hair short of the float duration: still done on time.
    struct Case {
        float duration, dt;
        int frames;
    };
    for (const Case& c : std::vector<Case>{{0.3f, 0.1f, 3}, {0.05f, 0.01f, 5}, {3.5f, 0.7f, 5}, {1.f, kFrame, 60}}) {
        SCOPED_TRACE(c.duration);
        auto n = addNode({0.f, 0.f});
        n->runAction(MoveTo::create(c.duration, {5.f, 0.f}));
        // All frames but one must leave the move unfinished, so an end tolerance that is too
        // generous fails here. One that is too tight fails after the last frame, for example when
        // three steps of 0.1 are to fill 0.3.
        frames(c.frames - 1, c.dt);
        EXPECT_LT(n->getPositionX(), 5.f);
        frames(1, c.dt);
        EXPECT_EQ(n->getPositionX(), 5.f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, ActionStartedInsideAManagerUpdateWaitsForTheNextOne) {
    auto n = addNode({0.f, 0.f});
    // The callback runs inside the first update and adds the move to the list being walked. That
    // update must not step it, or x would already be 5.
    n->runAction(CallFunc::create([&n] { n->runAction(MoveBy::create(1.f, {10.f, 0.f})); }));
    manager().update(0.5f);
    EXPECT_EQ(n->getPositionX(), 0.f);
    // The one entry left is the new move; the call that started it is done.
    EXPECT_EQ(manager().size(), 1u);
    manager().update(0.5f);
    EXPECT_EQ(n->getPositionX(), 5.f);
}

TEST_F(ActionTest, DirectManagerUpdatesStepActionsStartedBeforeThem) {
    auto n = addNode();
    // Started outside an update, the move takes the next one in full: half of its second gives
    // half of 10. Compare the test above, where the start happens during the update.
    n->runAction(MoveBy::create(1.f, {10.f, 0.f}));
    manager().update(0.5f);
    EXPECT_EQ(n->getPositionX(), 5.f);
}

// --- end states ---------------------------------------------------------------------------------

struct EndState {
    const char* name;
    // A factory rather than an action, because the table is run once per frame length and each run
    // needs an action with no state from another.
    std::function<ActionPtr()> make;
    std::function<void(Node&)> check;
    // Optional extra setup, applied after the common start values. It defaults to null so that
    // entries which do not need it can leave it out.
    std::function<void(Node&)> arrange = nullptr;
};

// The expected values depend on the start state set in the test below: position (10, 20), scale
// (2, 0.5), rotation 350, opacity 100. BezierBy, for instance, ends at (10 + 3, 20 + 4), and three
// repeats of a move by 2 end at x = 16. Change the start state and these must change too.
std::vector<EndState> endStates() {
    return {
        {"MoveTo", [] { return MoveTo::create(0.4f, {-7.f, 33.f}); },
         [](Node& n) { EXPECT_EQ(n.getPosition(), (Vec2{-7.f, 33.f})); }},
        {"MoveBy", [] { return MoveBy::create(0.4f, {0.1f, -0.3f}); },
         [](Node& n) { EXPECT_EQ(n.getPosition(), (Vec2{10.f + 0.1f, 20.f - 0.3f})); }},
        {"BezierTo", [] { return BezierTo::create(0.4f, {500.f, 0.f}, {0.f, 500.f}, {3.f, 4.f}); },
         [](Node& n) { EXPECT_EQ(n.getPosition(), (Vec2{3.f, 4.f})); }},
        {"BezierBy", [] { return BezierBy::create(0.4f, {500.f, 0.f}, {0.f, 500.f}, {3.f, 4.f}); },
         [](Node& n) { EXPECT_EQ(n.getPosition(), (Vec2{13.f, 24.f})); }},
        {"ScaleTo uniform", [] { return ScaleTo::create(0.4f, 0.3f); },
         [](Node& n) {
             // One factor sets both axes, although they start at different scales.
             EXPECT_EQ(n.getScaleX(), 0.3f);
             EXPECT_EQ(n.getScaleY(), 0.3f);
         }},
        {"ScaleTo x/y", [] { return ScaleTo::create(0.4f, 0.7f, 1.1f); },
         [](Node& n) {
             EXPECT_EQ(n.getScaleX(), 0.7f);
             EXPECT_EQ(n.getScaleY(), 1.1f);
         }},
        {"ScaleBy uniform", [] { return ScaleBy::create(0.4f, 1.5f); },
         [](Node& n) {
             // The factor multiplies the start scale on each axis: 2 * 1.5 = 3 and 0.5 * 1.5 =
             // 0.75.
             EXPECT_EQ(n.getScaleX(), 3.f);
             EXPECT_EQ(n.getScaleY(), 0.75f);
         }},
        {"ScaleBy x/y", [] { return ScaleBy::create(0.4f, 0.5f, 4.f); },
         [](Node& n) {
             // Separate factors per axis: 2 * 0.5 = 1 and 0.5 * 4 = 2.
             EXPECT_EQ(n.getScaleX(), 1.f);
             EXPECT_EQ(n.getScaleY(), 2.f);
         }},
        {"RotateTo the short way", [] { return RotateTo::create(0.4f, 10.f); },
         [](Node& n) { EXPECT_EQ(n.getRotation(), 10.f); }},
        {"RotateBy", [] { return RotateBy::create(0.4f, -725.f); },
         [](Node& n) { EXPECT_EQ(n.getRotation(), 350.f - 725.f); }},
        {"FadeTo", [] { return FadeTo::create(0.4f, 7); }, [](Node& n) { EXPECT_EQ(n.getOpacity(), 7); }},
        {"FadeIn", [] { return FadeIn::create(0.4f); }, [](Node& n) { EXPECT_EQ(n.getOpacity(), 255); }},
        {"FadeOut", [] { return FadeOut::create(0.4f); }, [](Node& n) { EXPECT_EQ(n.getOpacity(), 0); }},
        {"TintTo", [] { return TintTo::create(0.4f, Color3B{200, 0, 77}); },
         [](Node& n) { EXPECT_EQ(n.getColor(), (Color3B{200, 0, 77})); }},
        {"Show", [] { return Show::create(); }, [](Node& n) { EXPECT_TRUE(n.isVisible()); },
         [](Node& n) { n.setVisible(false); }},
        {"Hide", [] { return Hide::create(); }, [](Node& n) { EXPECT_FALSE(n.isVisible()); }},
        {"DelayTime changes nothing", [] { return DelayTime::create(0.4f); },
         [](Node& n) {
             // These are the start values of the test below, untouched.
             EXPECT_EQ(n.getPosition(), (Vec2{10.f, 20.f}));
             EXPECT_EQ(n.getOpacity(), 100);
         }},
        {"EaseIn", [] { return EaseIn::create(MoveTo::create(0.4f, {1.f, 2.f}), 3.f); },
         [](Node& n) { EXPECT_EQ(n.getPosition(), (Vec2{1.f, 2.f})); }},
        {"EaseOut", [] { return EaseOut::create(MoveTo::create(0.4f, {1.f, 2.f}), 3.f); },
         [](Node& n) { EXPECT_EQ(n.getPosition(), (Vec2{1.f, 2.f})); }},
        {"EaseInOut", [] { return EaseInOut::create(ScaleTo::create(0.4f, 0.9f), 2.5f); },
         [](Node& n) { EXPECT_EQ(n.getScaleX(), 0.9f); }},
        {"Sequence of moves", [] { return Sequence::create(MoveBy::create(0.2f, {5.f, 0.f}), MoveTo::create(0.3f, {0.f, 9.f})); },
         [](Node& n) { EXPECT_EQ(n.getPosition(), (Vec2{0.f, 9.f})); }},
        {"Spawn", [] { return Spawn::create(MoveTo::create(0.2f, {1.f, 1.f}), FadeTo::create(0.5f, 9)); },
         [](Node& n) {
             // The move ends at 0.2 s and the fade at 0.5 s, so the shorter member has to hold its
             // target while the longer one goes on.
             EXPECT_EQ(n.getPosition(), (Vec2{1.f, 1.f}));
             EXPECT_EQ(n.getOpacity(), 9);
         }},
        {"Repeat restarts from the target's state", [] { return Repeat::create(MoveBy::create(0.1f, {2.f, 0.f}), 3); },
         [](Node& n) { EXPECT_EQ(n.getPosition(), (Vec2{16.f, 20.f})); }},
        {"eased sequence", [] {
             // The ease drives the whole sequence by one reshaped progress value, so both members
             // must still reach their exact ends, even when a long frame skips from one into the
             // other.
             return EaseInOut::create(Sequence::create(MoveTo::create(0.2f, {0.f, 0.f}), RotateTo::create(0.2f, 90.f)), 2.f);
         },
         [](Node& n) {
             EXPECT_EQ(n.getPosition(), (Vec2{0.f, 0.f}));
             EXPECT_EQ(n.getRotation(), 90.f);
         }},
    };
}

TEST_F(ActionTest, EveryKindEndsExactlyOnItsTargetValue) {
    // Frame lengths that do and do not divide the durations, and one frame longer than all of them.
    for (float dt : {kFrame, 0.07f, 0.3f, 5.f}) {
        for (const auto& c : endStates()) {
            SCOPED_TRACE(std::string(c.name) + " dt " + std::to_string(dt));
            // A fresh node for each run, since the relative actions would otherwise start from
            // where the last one ended.
            auto n = addNode({10.f, 20.f});
            n->setScale(2.f, 0.5f);
            n->setRotation(350.f);
            n->setOpacity(100);
            n->setColor({10, 20, 30});
            // Comes after the common values, so it can override them: Show needs a node that is
            // hidden first.
            if (c.arrange) c.arrange(*n);
            n->runAction(c.make());
            // The cap turns an action that never ends into a failed check instead of a hang. The
            // longest entry lasts 0.5 s, about 30 of the shortest frames.
            for (int i = 0; i < 1000 && n->getNumberOfRunningActions() > 0; ++i) frames(1, dt);
            EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
            c.check(*n);
            n->removeFromParent();
        }
    }
}

TEST_F(ActionTest, RotateToTurnsTheShortWayRound) {
    struct Case {
        float from, to, halfway;
    };
    // The difference is brought into half a turn either way. From 350 to 10 is -340, taken as +20,
    // so halfway is 360; from -170 to 170 is +340, taken as -20, so halfway is -180. From 720 to 0
    // is a whole number of turns, so nothing moves on the way.
    for (const Case& c : std::vector<Case>{{350.f, 10.f, 360.f}, {10.f, 350.f, 0.f}, {0.f, 90.f, 45.f},
                                           {-170.f, 170.f, -180.f}, {720.f, 0.f, 720.f}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        auto n = addNode();
        n->setRotation(c.from);
        n->runAction(RotateTo::create(1.f, c.to));
        manager().update(0.5f);
        EXPECT_NEAR(n->getRotation(), c.halfway, 1e-3f);
        manager().update(0.5f);
        // The final angle is the one asked for, not an equal one: the turn from 350 heads for 370
        // but ends on 10, and 720 becomes 0.
        EXPECT_EQ(n->getRotation(), c.to);
    }
}

TEST_F(ActionTest, BezierFollowsTheCubicCurve) {
    auto n = addNode({0.f, 0.f});
    n->runAction(BezierTo::create(1.f, {0.f, 100.f}, {100.f, 100.f}, {100.f, 0.f}));
    manager().update(0.5f);
    // B(0.5) = (P0 + 3 P1 + 3 P2 + P3) / 8
    EXPECT_NEAR(n->getPositionX(), 50.f, 1e-4f);
    // With these points x is (0 + 0 + 300 + 100) / 8 = 50 and y is (0 + 300 + 300 + 0) / 8 = 75.
    EXPECT_NEAR(n->getPositionY(), 75.f, 1e-4f);

    auto m = addNode({10.f, 10.f});
    // The same curve, but its points are offsets from the start at (10, 10), so halfway is (10 +
    // 50, 10 + 75).
    m->runAction(BezierBy::create(1.f, {0.f, 100.f}, {100.f, 100.f}, {100.f, 0.f}));
    manager().update(0.5f);
    EXPECT_NEAR(m->getPositionX(), 60.f, 1e-4f);
    EXPECT_NEAR(m->getPositionY(), 85.f, 1e-4f);
}

TEST(EaseCurves, PowerCurvesAtKnownPoints) {
    // Gives each ease its own inner action. The move never runs, since the test asks the curve
    // directly, so no node or director is needed.
    auto move = [] { return MoveBy::create(1.f, {1.f, 0.f}); };
    struct Case {
        const char* name;
        std::shared_ptr<ActionEase> ease;
        float t, expected;
    };
    // Ease in is t^r and ease out is 1 - (1 - t)^r: rate 3 at 0.25 gives 1 - 0.75^3 = 1 -
    // 0.421875. In-out joins two half-size curves at the middle, so rate 3 gives 0.5^3 / 2 =
    // 0.0625 at 0.25 and its mirror 0.9375 at 0.75.
    const std::vector<Case> cases = {
        {"in 2 at 0.5", EaseIn::create(move(), 2.f), 0.5f, 0.25f},
        {"in 3 at 0.5", EaseIn::create(move(), 3.f), 0.5f, 0.125f},
        {"out 2 at 0.5", EaseOut::create(move(), 2.f), 0.5f, 0.75f},
        {"out 3 at 0.25", EaseOut::create(move(), 3.f), 0.25f, 1.f - 0.421875f},
        {"in-out 3 at 0.25", EaseInOut::create(move(), 3.f), 0.25f, 0.0625f},
        {"in-out 3 at 0.5", EaseInOut::create(move(), 3.f), 0.5f, 0.5f},
        {"in-out 3 at 0.75", EaseInOut::create(move(), 3.f), 0.75f, 0.9375f},
        {"in-out 2 at 0", EaseInOut::create(move(), 2.f), 0.f, 0.f},
        {"out 3 at 1", EaseOut::create(move(), 3.f), 1.f, 1.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.ease->ease(c.t), c.expected, 1e-6f);
    }
}

TEST_F(ActionTest, EaseReshapesTheStepsOfItsInnerAction) {
    std::vector<float> seen;
    auto n = addNode();
    n->runAction(EaseIn::create(ProgressFunc::create(1.f, [&](float t) { seen.push_back(t); }), 2.f));
    // Four quarter steps reach the inner action squared: 0.25 becomes 0.0625, 0.5 becomes 0.25 and
    // 0.75 becomes 0.5625. The last must be exactly 1, because inner actions take their end state
    // from it.
    for (int i = 0; i < 4; ++i) manager().update(0.25f);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NEAR(seen[0], 0.0625f, 1e-6f);
    EXPECT_NEAR(seen[1], 0.25f, 1e-6f);
    EXPECT_NEAR(seen[2], 0.5625f, 1e-6f);
    EXPECT_EQ(seen[3], 1.f);
}

TEST_F(ActionTest, ProgressFuncEndsOnOneAndSpawnLastsAsLongAsItsLongestMember) {
    std::vector<float> seen;
    auto n = addNode();
    auto spawn = Spawn::create(ProgressFunc::create(0.5f, [&](float t) { seen.push_back(t); }), DelayTime::create(2.f));
    EXPECT_EQ(spawn->getDuration(), 2.f);
    n->runAction(spawn);
    // These updates cover 0.75 s. The progress member ends at 0.5 s, so it reports 0.5 and 1, and
    // the third update must not call it again.
    for (int i = 0; i < 3; ++i) manager().update(0.25f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.f}));  // nothing after its own end
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // 0.75 + 1.25 makes the full 2 seconds of the delay, which is what keeps the spawn running.
    manager().update(1.25f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// --- zero-duration members and carried time ------------------------------------------------------

TEST_F(ActionTest, ZeroDurationIntervalCompletesOnItsFirstStep) {
    // Elapsed time over a duration of zero gives no usable progress, so the action must count as
    // complete on its first step, even when that step has no time in it.
    for (float dt : {0.f, kFrame}) {
        auto n = addNode();
        n->runAction(MoveTo::create(0.f, {5.f, 6.f}));
        manager().update(dt);
        EXPECT_EQ(n->getPosition(), (Vec2{5.f, 6.f}));
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, SequenceRunsDueZeroDurationMembersInOneStepInOrder) {
    std::vector<std::string> log;
    // Copies the letter into the callback, since the parameter is gone by the time the action
    // runs.
    auto call = [&](std::string s) { return CallFunc::create([&log, s] { log.push_back(s); }); };
    auto n = addNode();
    n->runAction(Sequence::create(call("a"), DelayTime::create(0.f), call("b"), MoveTo::create(0.f, {3.f, 3.f}),
                                  call("c"), DelayTime::create(0.5f), call("d"), call("e")));
    // One frame runs through everything that is due and stops in the 0.5 s delay.
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(n->getPosition(), (Vec2{3.f, 3.f}));
    // The first frame already counts toward the delay, so 1 + 29 frames make 0.5 s, and both calls
    // behind it run in that one step.
    frames(29);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    frames(10);
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(ActionTest, SequenceCarriesLeftoverTimeIntoTheNextMember) {
    struct Case {
        float dt;
        std::vector<float> xs;  // x after each frame
    };
    // A step that ends the first move hands its unused time to the second. With 0.7, the first
    // move takes 0.5 and the remaining 0.2 covers 20 of the next 50, so x is 70. With 0.4, the
    // second step spends 0.1 on the first move and 0.3 on the second, giving 80.
    const std::vector<Case> cases = {
        {0.7f, {70.f, 100.f}},
        {0.25f, {25.f, 50.f, 75.f, 100.f}},
        {0.4f, {40.f, 80.f, 100.f}},
        {3.f, {100.f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        auto n = addNode({0.f, 0.f});
        n->runAction(Sequence::create(MoveBy::create(0.5f, {50.f, 0.f}), MoveBy::create(0.5f, {50.f, 0.f})));
        for (float x : c.xs) {
            manager().update(c.dt);
            EXPECT_NEAR(n->getPositionX(), x, 1e-4f);
        }
        // The steps on the way are compared with a tolerance, but the end has to be exact.
        EXPECT_EQ(n->getPositionX(), 100.f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, CompositesWithZeroDurationMembersFireEachMemberOncePerRun) {
    struct Case {
        const char* name;
        // Wraps the given callback in the composite under test, so one counter serves for all the
        // shapes.
        std::function<FiniteTimeActionPtr(std::function<void()>)> make;
        int calls;      // over the whole run
        int firstStep;  // already in the first step
    };
    const std::vector<Case> cases = {
        {"spawn of a call and a move",
         [](std::function<void()> f) { return Spawn::create(CallFunc::create(f), MoveBy::create(0.5f, {1.f, 0.f})); }, 1,
         1},
        {"repeat of a call", [](std::function<void()> f) { return Repeat::create(CallFunc::create(f), 3); }, 3, 3},
        {"repeat of delay then call",
         [](std::function<void()> f) {
             // With the delay in front, the first step fires nothing; the first call is due after
             // 0.1 s.
             return Repeat::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create(f)), 4);
         },
         4, 0},
        {"repeat of call then delay",
         [](std::function<void()> f) {
             // With the call in front, it fires at once, and the delay behind it holds back the
             // next repetition.
             return Repeat::create(Sequence::create(CallFunc::create(f), DelayTime::create(0.1f)), 4);
         },
         4, 1},
        {"repeat of zero delay and call",
         [](std::function<void()> f) {
             // Repetitions without length do not wait for a new frame: both run in the first step.
             return Repeat::create(Sequence::create(DelayTime::create(0.f), CallFunc::create(f)), 2);
         },
         2, 2},
        {"sequence of spawns",
         [](std::function<void()> f) {
             // Two calls in the first spawn and one in the second make three, all due in the first
             // step.
             return Sequence::create(Spawn::create(CallFunc::create(f), CallFunc::create(f)),
                                     Spawn::create(CallFunc::create(f)));
         },
         3, 3},
        {"repeat zero times", [](std::function<void()> f) { return Repeat::create(CallFunc::create(f), 0); }, 0, 0},
        {"empty sequence then call",
         [](std::function<void()> f) {
             // A sequence with no members takes no time and must still let the following member
             // run.
             return Sequence::create(Sequence::create(std::vector<FiniteTimeActionPtr>{}), CallFunc::create(f));
         },
         1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        auto n = addNode();
        n->runAction(c.make([&] { ++calls; }));
        frames(1);
        EXPECT_EQ(calls, c.firstStep);
        // Two more seconds, well past the longest case of 4 * 0.1 s, so a repeated or late call
        // would show up in the count.
        frames(120);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        n->removeFromParent();
    }
}

TEST_F(ActionTest, RepeatFiresItsCallbackOncePerRepetitionAtTheRightFrame) {
    std::vector<int> at;
    int frame = 0;
    auto n = addNode();
    n->runAction(Repeat::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { at.push_back(frame); })), 3));
    // The loop counts with the outer variable because the callback reads it by reference when it
    // fires. A delay of 0.1 s is six frames, hence 6, 12 and 18, with no frame lost between
    // repetitions.
    for (frame = 1; frame <= 40; ++frame) frames(1);
    EXPECT_EQ(at, (std::vector<int>{6, 12, 18}));
}

TEST_F(ActionTest, RepeatForeverKeepsTimeAcrossRepetitions) {
    int calls = 0;
    auto n = addNode();
    n->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; }))));
    frames(60);
    EXPECT_EQ(calls, 10);
    // 0.35 s completes three repetitions and leaves 0.05 s. The next frame adds another 0.05 s and
    // completes the fourteenth.
    frames(1, 0.35f);  // a long frame completes several repetitions, carrying what is left over
    EXPECT_EQ(calls, 13);
    frames(1, 0.05f);
    EXPECT_EQ(calls, 14);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->stopAllActions();
    frames(10);
    EXPECT_EQ(calls, 14);
}

TEST_F(ActionTest, RepeatForeverOfAnInstantRunsOncePerStep) {
    int calls = 0;
    auto n = addNode();
    // The inner action uses up no time, so repeating until the step is spent would never return.
    // It has to be one run per step.
    n->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    frames(5);
    EXPECT_EQ(calls, 5);
}

// --- end callbacks and removal -----------------------------------------------------------------

TEST_F(ActionTest, EndCallbackFiresOnceAndTheActionGoes) {
    int calls = 0;
    auto n = addNode();
    n->runAction(Sequence::create(MoveBy::create(0.2f, {1.f, 0.f}), CallFunc::create([&] { ++calls; })));
    // The move takes 12 frames; the rest show that the callback does not fire again.
    frames(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager().size(), 0u);
}

TEST_F(ActionTest, NodeRemovedWithCleanupMidActionFiresNothingFurther) {
    int calls = 0;
    auto n = addNode({0.f, 0.f});
    n->runAction(Sequence::create(MoveBy::create(1.f, {60.f, 0.f}), CallFunc::create([&] { ++calls; })));
    frames(30);
    // Halfway through the move. Removal with cleanup drops the action, so x must stay here and the
    // callback must never run.
    const float x = n->getPositionX();
    n->removeFromParent(true);
    frames(120);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(n->getPositionX(), x);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    // Coming back to the scene does not revive actions that were cleaned up.
    scene->addChild(n);
    frames(120);
    EXPECT_EQ(calls, 0);
    // Still usable: a new action runs.
    n->runAction(MoveTo::create(0.1f, {1.f, 1.f}));
    frames(6);
    EXPECT_EQ(n->getPosition(), (Vec2{1.f, 1.f}));
}

TEST_F(ActionTest, NodeRemovedWithoutCleanupPausesAndResumesWhenAddedBack) {
    int calls = 0;
    auto n = addNode({0.f, 0.f});
    n->runAction(Sequence::create(MoveBy::create(1.f, {60.f, 0.f}), CallFunc::create([&] { ++calls; })));
    frames(30);
    n->removeFromParent(false);
    const float x = n->getPositionX();
    // The action is held, not dropped: it still counts for the node but no longer among the active
    // ones.
    EXPECT_EQ(manager().activeCount(), 0u);
    frames(120);
    EXPECT_EQ(n->getPositionX(), x);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);

    // Added below a parent that is not running: still held.
    auto holder = Node::create();
    holder->addChild(n);
    frames(60);
    EXPECT_EQ(n->getPositionX(), x);

    // Again without cleanup, or the held action would be lost before the node returns to the
    // scene.
    holder->removeChild(n.get(), false);
    scene->addChild(n);
    // 30 frames before the pause plus 29 make 59, one short of the end. The time off the scene
    // adds nothing.
    frames(29);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n->getPositionX(), 60.f);
    frames(60);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, ActionOnANodeOffTheSceneWaitsUntilItEnters) {
    auto n = Node::create();
    n->runAction(MoveBy::create(0.5f, {30.f, 0.f}));
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // The manager already holds the action but does not step it, since the node is not running.
    EXPECT_EQ(manager().activeCount(), 0u);
    frames(60);
    EXPECT_EQ(n->getPositionX(), 0.f);
    scene->addChild(n);
    EXPECT_EQ(manager().activeCount(), 1u);
    // The full 30 frames are needed from here on, because the 60 spent off the scene did not
    // count.
    frames(30);
    EXPECT_EQ(n->getPositionX(), 30.f);
}

TEST_F(ActionTest, DestroyedNodeTakesItsActionsAlong) {
    auto token = std::make_shared<int>(0);
    auto n = Node::create();  // off the scene: its action waits
    n->runAction(Sequence::create(DelayTime::create(1.f), CallFunc::create([token] { ++*token; })));
    EXPECT_EQ(manager().size(), 1u);
    // One owner is this test, the other the callback. The count thus shows whether the action
    // still exists.
    EXPECT_EQ(token.use_count(), 2);
    // This drops the last owner, so the waiting action in the manager must not keep its node
    // alive.
    n.reset();
    EXPECT_EQ(manager().size(), 0u);
    EXPECT_EQ(token.use_count(), 1);  // the callback and what it held are gone
    frames(120);
    EXPECT_EQ(*token, 0);
}

TEST_F(ActionTest, NewNodeAtADeadNodesAddressSeesNoneOfItsActions) {
    // Whatever the allocator does, a fresh node never inherits actions.
    for (int i = 0; i < 20; ++i) {
        auto a = Node::create();
        a->runAction(DelayTime::create(1.f));
        // Frees the first node before the second is made, so the allocator may hand out the same
        // address. Actions looked up by a stale address would then appear on the new node.
        a.reset();
        auto b = Node::create();
        EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
    }
}

// --- callbacks that reshape things during the update -------------------------------------------------

TEST_F(ActionTest, CallbackRemovingItsOwnNodeStopsTheRestOfItsSequence) {
    std::vector<std::string> log;
    std::weak_ptr<Node> weak;
    {
        // The block ends the local ownership, leaving the scene as the node's owner.
        auto n = addNode();
        weak = n;
        // Holds the node weakly, as a strong pointer inside the node's own action would keep it
        // from being destroyed and the check below would fail.
        n->runAction(Sequence::create(CallFunc::create([&log, w = std::weak_ptr<Node>(n)] {
                                          log.push_back("remove");
                                          // Takes away the scene's ownership while the node's
                                          // action is running. The callback must still finish,
                                          // which the next entry shows, and then the sequence must
                                          // stop before its second call.
                                          w.lock()->removeFromParent(true);
                                          log.push_back("still here");
                                      }),
                                      CallFunc::create([&] { log.push_back("after"); })));
    }
    // Started later, so it comes after the removal in the same update and shows that the walk over
    // the actions goes on.
    auto other = addNode();
    other->runAction(CallFunc::create([&] { log.push_back("other"); }));
    frames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"remove", "still here", "other"}));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(manager().size(), 0u);
}

TEST_F(ActionTest, RemoveSelfTakesTheNodeAwayAndEndsItsSequence) {
    int after = 0;
    std::weak_ptr<Node> weak;
    {
        auto n = addNode();
        weak = n;
        n->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { ++after; })));
    }
    // Five frames are just under 0.1 s. The sixth ends the delay and removes the node in the same
    // step.
    frames(5);
    EXPECT_FALSE(weak.expired());
    frames(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    frames(10);
    // Removing the node also drops its actions, so the sequence does not get to its last member.
    EXPECT_EQ(after, 0);
}

TEST_F(ActionTest, CallbackStoppingItsOwnNodesActionsMidSpawnFiresNoOtherMember) {
    int others = 0;
    auto n = addNode();
    // The first member stops the spawn that is running it. The others are due in the same step, so
    // the spawn has to notice the stop before it goes on to them.
    n->runAction(Spawn::create(CallFunc::create([&n] { n->stopAllActions(); }), CallFunc::create([&] { ++others; }),
                               MoveBy::create(0.1f, {1.f, 0.f})));
    frames(10);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(n->getPositionX(), 0.f);
}

TEST_F(ActionTest, CallbackStartingAnActionOnItsOwnNodeGetsItSteppedFromTheNextFrame) {
    auto n = addNode({0.f, 0.f});
    n->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&n] {
                                      n->runAction(MoveBy::create(0.5f, {30.f, 0.f}));
                                  })));
    // The callback fires in frame 30, so the new move has its first step in frame 31. It covers 30
    // units in 30 frames, one per frame.
    frames(30);
    EXPECT_EQ(n->getPositionX(), 0.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    frames(1);
    EXPECT_NEAR(n->getPositionX(), 1.f, 1e-4f);
    frames(29);
    EXPECT_EQ(n->getPositionX(), 30.f);
}

TEST_F(ActionTest, CallbackStoppingOtherActionsBeforeOrAfterItInOrder) {
    auto early = addNode({0.f, 0.f});
    auto self = addNode();
    auto late = addNode({0.f, 0.f});
    // Kept as a plain pointer, used to stop the action while the manager still holds it.
    Action* earlyMove = early->runAction(MoveBy::create(1.f, {60.f, 0.f}));
    // Start order is update order, so this sequence runs between the two moves and can stop one
    // that has had its turn and one that has not.
    self->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] {
                                         early->stopAction(earlyMove);
                                         late->stopActionByTag(7);
                                     })));
    late->runAction(MoveBy::create(1.f, {60.f, 0.f}))->setTag(7);
    frames(30);
    // The early move was stepped in this frame before the callback; the late one was stopped before
    // its turn, so it never saw this frame.
    EXPECT_NEAR(early->getPositionX(), 30.f, 1e-3f);
    EXPECT_NEAR(late->getPositionX(), 29.f, 1e-3f);
    EXPECT_EQ(early->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(late->getNumberOfRunningActions(), 0u);
    frames(30);
    EXPECT_NEAR(early->getPositionX(), 30.f, 1e-3f);
    EXPECT_NEAR(late->getPositionX(), 29.f, 1e-3f);
}

TEST_F(ActionTest, CallbackDestroyingAnotherNodeWithRunningActions) {
    auto victim = addNode();
    std::weak_ptr<Node> weakVictim = victim;
    int victimCalls = 0;
    auto killer = addNode();
    killer->runAction(CallFunc::create([&] {
        victim->removeFromParent(false);  // no cleanup: only destruction ends its actions
        victim.reset();
    }));
    // Started after the killer, so it is still due in the same update when its node dies. The
    // pointer from lock() lasts for this statement only and adds no lasting owner.
    weakVictim.lock()->runAction(Sequence::create(DelayTime::create(0.f), CallFunc::create([&] { ++victimCalls; })));
    frames(3);
    EXPECT_TRUE(weakVictim.expired());
    EXPECT_EQ(victimCalls, 0);
    EXPECT_EQ(manager().size(), 0u);
}

TEST_F(ActionTest, CallbackAddingAndRemovingNodesWhileOthersUpdate) {
    std::vector<std::string> log;
    auto spawner = addNode();
    // A child appears every sixth frame, changing the scene and the action list during the update.
    // Each waits three frames, logs and removes itself, so the one born in frame 6 is gone after
    // frame 9.
    spawner->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
        auto child = Node::create();
        scene->addChild(child);
        child->runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create([&log] { log.push_back("child"); }),
                                          RemoveSelf::create()));
    }))));
    frames(60);
    EXPECT_EQ(log.size(), 9u);  // the tenth child is still waiting
    // The spawner and the tenth child, born in frame 60.
    EXPECT_EQ(scene->getChildrenCount(), 2u);
}

// --- order and bookkeeping ---------------------------------------------------------------------

TEST_F(ActionTest, ActionsUpdateInTheOrderTheyWereStartedAcrossNodes) {
    std::string log;
    auto a = addNode();
    auto b = addNode();
    auto rec = [&log](char c) { return ProgressFunc::create(1.f, [&log, c](float) { log += c; }); };
    // The starts alternate between the nodes, so grouping the actions by node would give 1324 and
    // not 1234.
    b->runAction(rec('1'));
    a->runAction(rec('2'));
    b->runAction(rec('3'));
    a->runAction(rec('4'));
    frames(2);
    EXPECT_EQ(log, "12341234");
}

TEST_F(ActionTest, ManagerLookupsByTagAndTarget) {
    auto n = addNode();
    auto m = addNode();
    auto tagged = DelayTime::create(1.f);
    tagged->setTag(5);
    n->runAction(tagged);
    n->runAction(DelayTime::create(1.f));
    // The same tag on another node, to show that lookups and stops by tag stay within one node.
    m->runAction(DelayTime::create(1.f))->setTag(5);
    EXPECT_EQ(n->getActionByTag(5), tagged.get());
    EXPECT_EQ(n->getActionByTag(6), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(manager().activeCount(), 3u);

    n->stopActionByTag(5);
    EXPECT_EQ(n->getActionByTag(5), nullptr);
    EXPECT_NE(m->getActionByTag(5), nullptr);
    // The test's own pointer keeps the action alive after the stop, so its cleared target can be
    // checked.
    EXPECT_EQ(tagged->getTarget(), nullptr);  // stopped

    manager().pauseTarget(m.get());
    // Of the two actions left, one on each node, pausing the second node holds its own. It stays
    // in the manager and becomes active again on resume.
    EXPECT_EQ(manager().activeCount(), 1u);
    EXPECT_EQ(manager().size(), 2u);
    manager().resumeTarget(m.get());
    EXPECT_EQ(manager().activeCount(), 2u);

    manager().removeAllActions();
    EXPECT_EQ(manager().size(), 0u);
}

TEST_F(ActionTest, PausedNodeHoldsItsActionsIncludingNewOnes) {
    auto n = addNode({0.f, 0.f});
    n->runAction(MoveBy::create(1.f, {60.f, 0.f}));
    frames(10);
    n->pause();
    // Started while the node is paused, so it has to begin held and leave the rotation at 0.
    n->runAction(RotateBy::create(1.f, 90.f));
    frames(30);
    EXPECT_NEAR(n->getPositionX(), 10.f, 1e-3f);
    EXPECT_EQ(n->getRotation(), 0.f);
    n->resume();
    // 10 frames before the pause and 50 after make the full second; the 30 in between do not
    // count.
    frames(50);
    EXPECT_EQ(n->getPositionX(), 60.f);
}

TEST_F(ActionTest, FinishedActionCanRunAgainButNotTwiceAtOnce) {
    LogCapture logs;
    auto n = addNode({0.f, 0.f});
    auto move = MoveBy::create(0.1f, {10.f, 0.f});
    EXPECT_EQ(n->runAction(move), move.get());
    // An action keeps one target and one elapsed time, so a second start while it runs is refused
    // with null and an error.
    EXPECT_EQ(n->runAction(move), nullptr);
    EXPECT_EQ(logs.errors.size(), 1u);
    frames(6);
    EXPECT_EQ(n->getPositionX(), 10.f);
    // Once finished it can be started again, and it takes the current position as its new start:
    // 10 becomes 20.
    EXPECT_EQ(n->runAction(move), move.get());
    frames(6);
    EXPECT_EQ(n->getPositionX(), 20.f);
}

TEST_F(ActionTest, StopIsCalledOnceWhenFinishedOrRemoved) {
    struct CountingStop : DelayTime {
        explicit CountingStop(float d, int& stops) : DelayTime(d), m_stops(stops) {}
        // Counts the call and then passes it on, so the action still ends as a plain delay would.
        void stop() override {
            ++m_stops;
            DelayTime::stop();
        }
        int& m_stops;
    };
    int stops = 0;
    auto n = addNode();
    n->runAction(std::make_shared<CountingStop>(0.1f, stops));
    frames(20);
    EXPECT_EQ(stops, 1);
    n->runAction(std::make_shared<CountingStop>(1.f, stops));
    frames(1);
    n->stopAllActions();
    // The action is already gone, so the second call must not stop it again. One finished and one
    // removed action make two stops.
    n->stopAllActions();
    frames(5);
    EXPECT_EQ(stops, 2);
}

TEST_F(ActionTest, ActionStoppingItselfWhileFinishingIsStoppedOnce) {
    // Counts stops on an action that clears its own node. Two paths then lead to a stop, the one
    // from the callback and the normal one on finishing, and they may add up to one.
    struct CountingCall : CallFunc {
        CountingCall(std::function<void()> fn, int& stops) : CallFunc(std::move(fn)), m_stops(stops) {}
        void stop() override {
            ++m_stops;
            CallFunc::stop();
        }
        int& m_stops;
    };
    int stops = 0;
    auto n = addNode();
    n->runAction(std::make_shared<CountingCall>([&n] { n->stopAllActions(); }, stops));
    frames(3);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(manager().size(), 0u);
}

TEST_F(ActionTest, ThrowingCallbackLeavesTheManagerUsable) {
    auto n = addNode({0.f, 0.f});
    n->runAction(CallFunc::create([] { throw std::runtime_error("boom"); }));
    n->runAction(MoveBy::create(0.5f, {30.f, 0.f}));
    // The exception passes through the director step to the caller. The thrower runs first, so the
    // move behind it misses this frame.
    EXPECT_THROW(frames(1), std::runtime_error);
    // What is left is the move; the thrower must be gone, or it would throw again on the next
    // frame.
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // These 29 steps give x = 29, which shows that the failed frame did not step the move and that
    // later frames do. The 30th finishes it.
    frames(29);
    EXPECT_NEAR(n->getPositionX(), 29.f, 1e-3f);
    frames(1);
    EXPECT_EQ(n->getPositionX(), 30.f);
}

TEST(ActionWithoutDirector, RunActionIsLoggedAndRefused) {
    LogCapture logs;
    auto n = Node::create();
    // A plain test without the fixture, so no director supplies a manager to run the action. The
    // call answers null and logs one error.
    EXPECT_EQ(n->runAction(MoveBy::create(1.f, {1.f, 1.f})), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(logs.errors.size(), 1u);
}

TEST_F(ActionTest, BadArgumentsAreLoggedAndIgnored) {
    LogCapture logs;
    auto n = addNode();
    EXPECT_EQ(n->runAction(nullptr), nullptr);
    Node onStack;  // not owned by a shared_ptr
    // Running an action needs a node with shared ownership, so one on the stack is refused.
    EXPECT_EQ(onStack.runAction(DelayTime::create(1.f)), nullptr);
    // The null member is logged and skipped, and the sequence is left with the 0.2 s delay.
    auto seq = Sequence::create(std::vector<FiniteTimeActionPtr>{nullptr, DelayTime::create(0.2f)});
    EXPECT_EQ(seq->getDuration(), 0.2f);
    // One error each for the null action, the stack node and the null member.
    EXPECT_EQ(logs.errors.size(), 3u);
    // A negative duration becomes 0, so the action would complete on its first step.
    EXPECT_EQ(DelayTime::create(-1.f)->getDuration(), 0.f);
    EXPECT_EQ(manager().size(), 0u);
}

}  // namespace
}  // namespace engine
