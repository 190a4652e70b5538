// The layout runner: track interpolation and easing, exact switching of frames and visibility,
// callback keys firing once per run, replacement dropping pending callbacks, chaining, the root's
// lifecycle stopping or pausing a sequence, separate copies, and determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TestDesign.h"
#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/LayoutRunner.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {
namespace {

constexpr float kFrame = 1.f / 60.f;

// Starts from the shared test design and turns drawing off, which is enough for values and
// callbacks. The tests that read the director's pacing build a drawing director of their own
// instead.
DirectorConfig logicOnly() {
    DirectorConfig c = engine_test::inDesign();
    c.headless = true;
    c.render = false;
    return c;
}

class LayoutRunnerTest : public ::testing::Test {
protected:
    // Search roots and the layout cache are static, so they outlive a single test. Clearing the
    // cache here lets the test that expects exactly one cached file count just its own loads. The
    // members are already built when this body runs, so the director and the scene can be used.
    LayoutRunnerTest() {
        assets::setSearchRoots({PLOVENDA_TEST_DATA, assets::cookedDir(), assets::sourceDir()});
        LayoutLoader::clearCache();
        director.runWithScene(scene);
    }
    // Puts the static state back, so that neither cached layouts nor the test search roots reach
    // the next test. The body runs before the members are destroyed.
    ~LayoutRunnerTest() override {
        LayoutLoader::clearCache();
        assets::setSearchRoots({});
    }

    // Uses EXPECT and not ASSERT, because gtest's fatal assertions can only return from a void
    // function. A failed load is therefore reported and still handed back, and a caller that needs
    // the root has to check ok() itself.
    LayoutLoadResult loadText(const std::string& text, bool autoPlay = true) {
        LayoutLoadOptions o;
        o.autoPlay = autoPlay;
        auto r = LayoutLoader::loadFromString(text, "test.json", o);
        EXPECT_TRUE(r.ok()) << r.error;
        return r;
    }
    // Loads and puts the root on the running scene.
    LayoutLoadResult show(const std::string& text, bool autoPlay = true) {
        // Auto-play is passed through. Most callers turn it off, so that they can install their
        // callback actions before anything starts. A failed load adds nothing to the scene.
        auto r = loadText(text, autoPlay);
        if (r.ok()) scene->addChild(r.root);
        return r;
    }
    // Records each callback string the runner reaches, tagged with `who`.
    void record(LayoutRunner& runner, const std::string& who) {
        // The string and the tag are captured by value because the actions outlive this loop and
        // the caller's arguments. The lambda holds the fixture but not the runner, so recording
        // does not keep a runner alive. The tag goes straight in front of the string: "first " and
        // "2:flashCallBack" give "first 2:flashCallBack".
        for (const auto& c : runner.timelineCallbacks())
            runner.setCallbackAction(c, [this, who, c] { fired.push_back(who + c); });
    }
    // Takes n separate director steps, not one step of n * dt. The difference matters for keys:
    // frames(1, 5.f) makes a single step cross several of them at once.
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i)
            director.stepFrame(dt);
    }

    // Declaration order is construction order: the director exists before the scene is created,
    // and both exist before the constructor body joins them.
    Director director{logicOnly()};
    std::shared_ptr<Scene> scene = Scene::create();
    // Holds the callbacks in firing order. Tests compare the whole vector, so a missing, extra,
    // repeated or misplaced callback fails them.
    std::vector<std::string> fired;
};

// One node "n" and one sequence "s" of the given duration holding `tracks` and `callbacks`.
std::string oneNode(const std::string& tracks, double duration = 1.0, const std::string& callbacks = "[]",
                    const std::string& nodeKind = "sprite\", \"frame\": \"sparkle_white.png") {
    // nodeKind is pasted inside an open JSON string, which is why the default closes the quote
    // itself and leaves its last one open. It yields {"kind": "sprite", "frame":
    // "sparkle_white.png", "id": "n"}. A plain kind such as "node" fits the same slot. The tracks
    // and callbacks are inserted as they are and must be complete JSON arrays.
    return R"({"root": {"kind": "node", "children": [{"kind": ")" + nodeKind +
           R"(", "id": "n"}]}, "sequences": [{"name": "s", "duration": )" + std::to_string(duration) +
           R"(, "tracks": )" + tracks + R"(, "callbacks": )" + callbacks + "}]}";
}

// --- interpolation ---------------------------------------------------------------------------

struct TrackCase {
    const char* label;
    // A JSON array for oneNode. The same text also tells readProperty which property to read back.
    const char* tracks;
    // Seconds into the sequence, reached in a single update.
    float time;
    std::vector<float> expected;  // position x,y / scale x,y / rotation / opacity / colour r,g,b
};

// Picks the getter by looking for the quoted property name in the track text, so a case should
// animate one property only: with two, the first match in this order wins. Anything unmatched is
// read as colour. The quotes keep a longer word that contains the name from matching.
std::vector<float> readProperty(const Node& n, const std::string& tracks) {
    if (tracks.find("\"position\"") != std::string::npos) return {n.getPositionX(), n.getPositionY()};
    if (tracks.find("\"scale\"") != std::string::npos) return {n.getScaleX(), n.getScaleY()};
    if (tracks.find("\"rotation\"") != std::string::npos) return {n.getRotation()};
    if (tracks.find("\"opacity\"") != std::string::npos) return {static_cast<float>(n.getOpacity())};
    const Color3B c = n.getColor();
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}

TEST_F(LayoutRunnerTest, TracksInterpolateWithTheirKeysEasing) {
    // The expected values follow from the eased fraction f of the segment, as from + (to - from) *
    // f. At t = 0.5, easeIn with rate 2 gives f = 0.5^2 = 0.25, so scale 1 to 3 reads 1.5. easeOut
    // with rate 3 gives 1 - 0.5^3 = 0.875, so 1 to 2 reads 1.875. easeInOut at 0.25 gives 2 *
    // 0.25^2 = 0.125, so 90 degrees reads 11.25. In the two-segment case 0.75 lies halfway between
    // the keys at 0.5 and 1, which gives 10 + 10 * 0.25 = 12.5.
    const TrackCase cases[] = {
        {"position linear, middle",
         R"([{"node": "n", "property": "position", "keys": [{"t": 0, "value": [0, 0]}, {"t": 1, "value": [100, -50]}]}])",
         0.5f,
         {50.f, -25.f}},
        {"position linear, end exact",
         R"([{"node": "n", "property": "position", "keys": [{"t": 0, "value": [0, 0]}, {"t": 1, "value": [100, -50]}]}])",
         1.f,
         {100.f, -50.f}},
        {"position instant holds until the next key",
         R"([{"node": "n", "property": "position", "keys": [{"t": 0, "value": [0, 0], "ease": "instant"}, {"t": 1, "value": [100, 0]}]}])",
         0.99f,
         {0.f, 0.f}},
        {"before the first key the first value holds",
         R"([{"node": "n", "property": "position", "keys": [{"t": 0.5, "value": [10, 10]}, {"t": 1, "value": [20, 20]}]}])",
         0.25f,
         {10.f, 10.f}},
        {"scale number sets x and y, easeIn rate 2",
         R"([{"node": "n", "property": "scale", "keys": [{"t": 0, "value": 1, "ease": "easeIn", "rate": 2}, {"t": 1, "value": 3}]}])",
         0.5f,
         {1.5f, 1.5f}},
        {"scale x/y, easeOut rate 3",
         R"([{"node": "n", "property": "scale", "keys": [{"t": 0, "value": [1, 2], "ease": "easeOut", "rate": 3}, {"t": 1, "value": [2, 4]}]}])",
         0.5f,
         {1.875f, 3.75f}},
        {"rotation easeInOut, first half",
         R"([{"node": "n", "property": "rotation", "keys": [{"t": 0, "value": 0, "ease": "easeInOut"}, {"t": 1, "value": 90}]}])",
         0.25f,
         {11.25f}},
        {"rotation easeInOut, second half",
         R"([{"node": "n", "property": "rotation", "keys": [{"t": 0, "value": 0, "ease": "easeInOut"}, {"t": 1, "value": 90}]}])",
         0.75f,
         {78.75f}},
        {"rotation goes past 360 without wrapping",
         R"([{"node": "n", "property": "rotation", "keys": [{"t": 0, "value": 0}, {"t": 1, "value": 720}]}])",
         0.75f,
         {540.f}},
        {"opacity rounds to the nearest step",
         R"([{"node": "n", "property": "opacity", "keys": [{"t": 0, "value": 0}, {"t": 1, "value": 255}]}])",
         0.5f,
         {128.f}},
        {"colour per channel",
         R"([{"node": "n", "property": "color", "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [255, 100, 50]}]}])",
         0.5f,
         {128.f, 50.f, 25.f}},
        {"the second segment uses the second key's easing",
         R"([{"node": "n", "property": "rotation", "keys": [{"t": 0, "value": 0}, {"t": 0.5, "value": 10, "ease": "easeIn", "rate": 2}, {"t": 1, "value": 20}]}])",
         0.75f,
         {12.5f}},
        {"sineInOut middle",
         R"([{"node": "n", "property": "rotation", "keys": [{"t": 0, "value": 0, "ease": "sineInOut"}, {"t": 1, "value": 100}]}])",
         0.5f,
         {50.f}},
        {"backOut overshoots before settling",
         R"([{"node": "n", "property": "rotation", "keys": [{"t": 0, "value": 0, "ease": "backOut"}, {"t": 1, "value": 100}]}])",
         0.7f,
         {108.02f}},
        {"after the last key the last value holds",
         R"([{"node": "n", "property": "opacity", "keys": [{"t": 0, "value": 255}, {"t": 0.5, "value": 40}]}])",
         0.8f,
         {40.f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The layout stays off the scene and does not auto-play, so the director never advances it
        // and the update below is the only time it sees.
        auto r = loadText(oneNode(c.tracks), false);
        ASSERT_TRUE(r.ok());
        auto runner = r.rootRunner();
        ASSERT_TRUE(runner->runSequence("s"));
        // One jump to the wanted time, without steps in between: a value has to depend on the time
        // reached and not on how many updates led there.
        runner->update(c.time);
        const auto got = readProperty(*runner->node("n"), c.tracks);
        // Fatal on purpose, because the loop below indexes both vectors by the size of the first.
        ASSERT_EQ(got.size(), c.expected.size());
        // The tolerance covers expected values written with two decimals, such as backOut's
        // 108.02, yet is far too small to hide a wrong opacity or colour step, which would be off
        // by a whole unit.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 0.02f) << "component " << i;
    }
}

TEST_F(LayoutRunnerTest, StartingJumpsToTheFirstKeysAtOnce) {
    auto r = loadText(
        oneNode(
            R"([{"node": "n", "property": "position", "keys": [{"t": 0, "value": [7, 9]}, {"t": 1, "value": [0, 0]}]},
            {"node": "n", "property": "visible", "keys": [{"t": 0, "value": false}]}])"),
        false);
    auto n = r.rootRunner()->node("n");
    // No update follows: the keys at t = 0 must already be applied when runSequence returns,
    // otherwise a node could be drawn once with its old values.
    r.rootRunner()->runSequence("s", 0.f);
    EXPECT_EQ(n->getPosition(), (Vec2{7.f, 9.f}));
    EXPECT_FALSE(n->isVisible());
}

TEST_F(LayoutRunnerTest, TweenMovesFromTheCurrentValuesToTheFirstKeysFirst) {
    auto r = loadText(
        oneNode(
            R"([{"node": "n", "property": "position", "keys": [{"t": 0, "value": [0, 0]}, {"t": 1, "value": [100, 0]}]}])",
            1.0, R"([{"t": 0, "value": "2:start"}])"),
        false);
    auto runner = r.rootRunner();
    record(*runner, "");
    auto n = runner->node("n");
    // Must come before runSequence, since the tween starts from the values the node has at that
    // moment.
    n->setPosition(40.f, 20.f);
    runner->runSequence("s", 0.2f);
    EXPECT_EQ(n->getPosition(), (Vec2{40.f, 20.f}));  // nothing jumps
    // Halfway through the 0.2 s tween, so (40, 20) on its way to (0, 0) stands at (20, 10).
    runner->update(0.1f);
    EXPECT_NEAR(n->getPositionX(), 20.f, 1e-3f);
    EXPECT_NEAR(n->getPositionY(), 10.f, 1e-3f);
    EXPECT_TRUE(fired.empty());  // the sequence proper has not begun
    // Tween time is not sequence time: the sequence's clock stays at zero until the tween is over.
    EXPECT_DOUBLE_EQ(runner->elapsed(), 0.0);
    // Completes the tween. The sequence begins in this same update, which fires its key at t = 0.
    runner->update(0.1f);
    EXPECT_NEAR(n->getPositionX(), 0.f, 1e-3f);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:start"}));
    // Half a second of the sequence proper. The 0.2 s of tween are not counted, or x would read
    // 70.
    runner->update(0.5f);
    EXPECT_NEAR(n->getPositionX(), 50.f, 1e-3f);
}

TEST_F(LayoutRunnerTest, FrameAndVisibilityKeysSwitchExactlyAtTheirTimes) {
    auto r = show(oneNode(R"([
        {"node": "n", "property": "frame", "keys": [{"t": 0, "value": "sparkle_white.png"}, {"t": 0.5, "value": "sparkle_gold.png"}]},
        {"node": "n", "property": "visible", "keys": [{"t": 0, "value": true}, {"t": 0.25, "value": false}, {"t": 0.75, "value": true}]}])"),
                  false);
    auto runner = r.rootRunner();
    // The frame check below exists on Sprite, while the runner hands out plain nodes.
    auto sprite = std::dynamic_pointer_cast<Sprite>(runner->node("n"));
    ASSERT_TRUE(sprite);
    runner->runSequence("s");
    // Frame k of 1/60 s after the start reaches k/60 s of the sequence.
    frames(14);
    EXPECT_TRUE(sprite->isVisible());
    frames(1);  // 15/60 = 0.25
    EXPECT_FALSE(sprite->isVisible());
    frames(14);
    // Frame 29, at about 0.483 s, is the last one before the switch. The sprite is hidden from
    // 0.25 to 0.75 s, so this also shows that frame keys apply to an invisible node.
    EXPECT_TRUE(sprite->isFrameDisplayed("sparkle_white.png"));
    frames(1);  // 30/60 = 0.5
    EXPECT_TRUE(sprite->isFrameDisplayed("sparkle_gold.png"));
    frames(14);
    EXPECT_FALSE(sprite->isVisible());
    frames(1);  // 45/60 = 0.75
    EXPECT_TRUE(sprite->isVisible());
}

// --- callbacks -------------------------------------------------------------------------------

const char* kTwoSequences = R"({
  "root": {"kind": "node", "id": "n"},
  "sequences": [
    {"name": "long", "id": 3, "duration": 1.0,
     "callbacks": [{"t": 0.0, "value": "2:longStart"}, {"t": 0.6, "value": "2:longMid"}, {"t": 1.0, "value": "2:longEnd"}]},
    {"name": "short", "id": 4, "duration": 0.5,
     "callbacks": [{"t": 0.25, "value": "2:shortMid"}, {"t": 0.5, "value": "1:shortEnd"}]}
  ]})";

TEST_F(LayoutRunnerTest, MidAndEndCallbacksFireOncePerRun) {
    auto r = show(kTwoSequences, false);
    auto runner = r.rootRunner();
    record(*runner, "");
    runner->runSequence("short");
    // Two seconds for a sequence of half a second, so a callback that fired again after the end
    // would show up.
    frames(120);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:shortMid", "1:shortEnd"}));
    EXPECT_FALSE(runner->isRunning());
    // A new run starts with all its keys pending again, so the same two callbacks are added once
    // more.
    runner->runSequence("short");
    frames(120);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:shortMid", "1:shortEnd", "2:shortMid", "1:shortEnd"}));
}

TEST_F(LayoutRunnerTest, AKeyAtTheVeryEndFiresEvenWhenOneLongStepOvershoots) {
    auto r = show(kTwoSequences, false);
    auto runner = r.rootRunner();
    record(*runner, "");
    runner->runSequence("long");
    frames(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:longStart"}));
    // One step crosses both 0.6 and 1.0 and goes far beyond the end. Both keys fire in time order
    // before the run ends, none is skipped.
    frames(1, 5.f);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:longStart", "2:longMid", "2:longEnd"}));
    EXPECT_FALSE(runner->isRunning());
}

TEST_F(LayoutRunnerTest, KeysDueInOneStepFireByTimeThenInFileOrder) {
    auto r = show(R"({"root": {"kind": "node"}, "sequences": [{"name": "s", "duration": 1, "callbacks": [
        {"t": 0.4, "value": "2:late"}, {"t": 0.2, "value": "2:tieA"}, {"t": 0.2, "value": "2:tieB"}, {"t": 0.1, "value": "2:early"}]}]})",
                  false);
    auto runner = r.rootRunner();
    record(*runner, "");
    runner->runSequence("s");
    frames(1);
    // The first frame reaches about 0.017 s, before any key. This step crosses all four at once,
    // so their order comes from the runner: sorted by time, with the two keys at 0.2 left in file
    // order.
    frames(1, 0.5f);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:early", "2:tieA", "2:tieB", "2:late"}));
}

TEST_F(LayoutRunnerTest, ReplacingARunningSequenceDropsItsPendingCallbacks) {
    auto r = show(kTwoSequences, false);
    auto runner = r.rootRunner();
    record(*runner, "");
    runner->runSequence("long");
    frames(30);  // 0.5 s: longMid (0.6) and longEnd are pending
    // The overload taking an id: 4 is "short", as the name check below confirms.
    EXPECT_TRUE(runner->runSequence(4));
    EXPECT_EQ(runner->runningSequenceName(), "short");
    EXPECT_EQ(runner->runningSequenceId(), 4);
    // Three seconds are well past the times at which "longMid" and "longEnd" would have fired, so
    // their absence means they were dropped and not just delayed.
    frames(180);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:longStart", "2:shortMid", "1:shortEnd"}));
}

TEST_F(LayoutRunnerTest, ACallbackThatStartsAnotherSequenceEndsTheOldOneThere) {
    auto r = show(R"({"root": {"kind": "node"}, "sequences": [
        {"name": "a", "duration": 0.5, "callbacks": [{"t": 0.25, "value": "2:switch"}, {"t": 0.25, "value": "2:aAfter"}, {"t": 0.5, "value": "2:aEnd"}]},
        {"name": "b", "duration": 0.25, "callbacks": [{"t": 0.25, "value": "2:bEnd"}]}]})",
                  false);
    auto runner = r.rootRunner();
    record(*runner, "");
    // Has to follow record, because it replaces the recording action for this one string, and so
    // it pushes the string itself. The runner is captured by reference: a copied shared pointer
    // stored in the runner's own action would make the runner own itself.
    runner->setCallbackAction("2:switch", [&] {
        fired.push_back("2:switch");
        runner->runSequence("b");
    });
    runner->runSequence("a");
    frames(120);
    // "2:aAfter" is due at the same time as "2:switch" and in the same step, yet it must not fire.
    // Once an action has started another sequence, the rest of the old one's due keys are gone
    // too.
    EXPECT_EQ(fired, (std::vector<std::string>{"2:switch", "2:bEnd"}));
}

TEST_F(LayoutRunnerTest, AnUnknownSequenceLeavesTheRunningOneAlone) {
    auto r = show(kTwoSequences, false);
    auto runner = r.rootRunner();
    runner->runSequence("long");
    // Both lookups, by name and by id, report failure and must do so before touching the running
    // sequence.
    EXPECT_FALSE(runner->runSequence("nope"));
    EXPECT_FALSE(runner->runSequence(99));
    EXPECT_EQ(runner->runningSequenceName(), "long");
    EXPECT_EQ(runner->runningSequenceId(), 3);
}

TEST_F(LayoutRunnerTest, AStringWithoutAnActionIsSilentUntilGivenOne) {
    auto r = show(kTwoSequences, false);
    auto runner = r.rootRunner();
    runner->runSequence("short");
    frames(60);  // no actions at all: nothing happens, nothing breaks
    EXPECT_FALSE(runner->isRunning());
    int ends = 0;
    // Actions belong to the runner and not to a run, so one installed between two runs is found by
    // the next.
    runner->setCallbackAction("1:shortEnd", [&] { ++ends; });
    EXPECT_TRUE(runner->hasCallbackAction("1:shortEnd"));
    runner->runSequence("short");
    frames(60);
    EXPECT_EQ(ends, 1);
}

TEST_F(LayoutRunnerTest, QueriesFollowTheRunningSequence) {
    auto r = show(kTwoSequences, false);
    auto runner = r.rootRunner();
    EXPECT_FALSE(runner->isRunning());
    // An idle runner answers with an empty name and -1, the same number that sequenceDuration
    // gives for an unknown name.
    EXPECT_EQ(runner->runningSequenceName(), "");
    EXPECT_EQ(runner->runningSequenceId(), -1);
    runner->runSequence("short");
    EXPECT_TRUE(runner->isRunning());
    EXPECT_DOUBLE_EQ(runner->sequenceDuration("short"), 0.5);
    EXPECT_DOUBLE_EQ(runner->sequenceDuration("nope"), -1.0);
    frames(60);
    EXPECT_FALSE(runner->isRunning());
    // Outlives the run, unlike runningSequenceName, so the last sequence can still be asked for
    // after its end.
    EXPECT_EQ(runner->lastSequenceName(), "short");
    // Its clock is gone too: a still layout keeps no action running.
    EXPECT_EQ(r.root->getNumberOfRunningActions(), 0u);
}

TEST_F(LayoutRunnerTest, StopDropsPendingCallbacksAndKeepsTheValues) {
    auto r = show(
        oneNode(R"([{"node": "n", "property": "rotation", "keys": [{"t": 0, "value": 0}, {"t": 1, "value": 60}]}])",
                1.0, R"([{"t": 1, "value": "2:end"}])"),
        false);
    auto runner = r.rootRunner();
    record(*runner, "");
    runner->runSequence("s");
    frames(31);
    runner->stop();
    const float rotation = runner->node("n")->getRotation();
    // Long enough to pass the key at t = 1 and the rest of the rotation, had the stop merely
    // paused them.
    frames(120);
    EXPECT_TRUE(fired.empty());
    EXPECT_FLOAT_EQ(runner->node("n")->getRotation(), rotation);
    EXPECT_NEAR(rotation, 31.f, 0.01f);  // 31 frames of 60 degrees per second
}

// --- chaining --------------------------------------------------------------------------------

TEST_F(LayoutRunnerTest, ASequenceThatNamesANextOneChainsIntoIt) {
    auto r = show(R"({"root": {"kind": "node", "id": "n"}, "sequences": [
        {"name": "intro", "duration": 0.25, "next": "outro", "callbacks": [{"t": 0.25, "value": "2:introEnd"}]},
        {"name": "outro", "duration": 0.5,
         "tracks": [{"node": "n", "property": "opacity", "keys": [{"t": 0, "value": 10}, {"t": 0.5, "value": 200}]}],
         "callbacks": [{"t": 0, "value": "2:outroStart"}, {"t": 0.5, "value": "2:outroEnd"}]}]})",
                  false);
    auto runner = r.rootRunner();
    record(*runner, "");
    runner->runSequence("intro");
    frames(15);  // 15 frames reach 0.25: the next one starts in the same frame
    EXPECT_EQ(runner->runningSequenceName(), "outro");
    EXPECT_EQ(r.root->getOpacity(), 10);  // jumped to the next one's first keys
    frames(60);
    // The ending sequence's last key fires before the next one's key at t = 0, although both
    // happen in the same frame.
    EXPECT_EQ(fired, (std::vector<std::string>{"2:introEnd", "2:outroStart", "2:outroEnd"}));
    EXPECT_FALSE(runner->isRunning());
    EXPECT_EQ(r.root->getOpacity(), 200);
}

TEST_F(LayoutRunnerTest, ASequenceChainingIntoItselfLoopsFiringOncePerLoop) {
    auto r = LayoutLoader::load("land_tile");
    ASSERT_TRUE(r.ok()) << r.error;
    auto runner = r.rootRunner();
    // Loading with default options has already chosen the auto-play sequence, but nothing has been
    // stepped yet, so no callback is missed by recording only now.
    record(*runner, "");
    scene->addChild(r.root);
    EXPECT_EQ(runner->runningSequenceName(), "grass");  // auto-play
    director.stepSeconds(2.0);
    // 0.25 s of intro, then loops of 0.5 s (each restart costs its start frame).
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired.front(), "2:introDone");
    // After the intro 1.75 s remain, which is 3.5 loops of 0.5 s. Hence a range of 3 to 4 and not
    // an exact count.
    const auto loops = std::count(fired.begin(), fired.end(), "2:lawnlandcallback");
    EXPECT_GE(loops, 3);
    EXPECT_LE(loops, 4);
    // "grass" is the intro only. The sequence that keeps repeating is "grass_1".
    EXPECT_EQ(runner->runningSequenceName(), "grass_1");
}

// A sequence that loops is motion nothing waits for: a window draws it at the decoration rate.
// The step into the loop is not: something may wait for it (the pig's eating before its sitting).
TEST_F(LayoutRunnerTest, OnlyASequenceInALoopIsADecoration) {
    // A director that draws, so that a frame drawn leaves it with nothing to redraw.
    DirectorConfig drawing = engine_test::inDesign();
    drawing.drawEveryFrame = true;
    Director d(drawing);
    auto stage = Scene::create();
    d.runWithScene(stage);
    auto r = loadText(R"({"root": {"kind": "node", "id": "n"}, "sequences": [
        {"name": "eat", "duration": 0.25, "next": "sit"},
        {"name": "sit", "duration": 0.5, "next": "blink"},
        {"name": "blink", "duration": 0.5, "next": "sit"},
        {"name": "run", "duration": 0.5}]})",
                      false);
    stage->addChild(r.root);
    auto runner = r.rootRunner();
    const double decorationFrame = 1.0 / d.config().decorationFps;
    runner->runSequence("eat");
    // "eat" leads into the loop but is not reached from it again, so it counts as ordinary motion
    // and the next frame is due at once.
    EXPECT_EQ(d.secondsUntilNextFrame(), 0.0);
    // 15 frames reach the 0.25 s end of "eat", and the sixteenth is already inside "sit".
    for (int i = 0; i < 16; ++i)
        d.stepFrame(kFrame);
    EXPECT_EQ(runner->runningSequenceName(), "sit");
    // "sit" does not name itself as next. It counts as looping because the chain through "blink"
    // comes back to it.
    EXPECT_NEAR(d.secondsUntilNextFrame(), decorationFrame, 1e-9);
    runner->runSequence("run");
    EXPECT_EQ(d.secondsUntilNextFrame(), 0.0);
    // Started directly and without a frame stepped: being part of a loop is decided by the chain,
    // not by having gone round it once.
    runner->runSequence("blink");
    EXPECT_NEAR(d.secondsUntilNextFrame(), decorationFrame, 1e-9);
    runner->stop();
    // A negative wait means that no frame is needed at all, as opposed to 0.0, which means one is
    // due now.
    EXPECT_LT(d.secondsUntilNextFrame(), 0.0);
}

// A sequence that ends but that nothing waits for to the frame (a hint's wiggle) is marked so: it
// steps at the decoration rate, still ends and fires its callbacks; the next sequence is unmarked.
TEST_F(LayoutRunnerTest, AMarkedSequenceIsADecorationUntilTheNextStarts) {
    DirectorConfig drawing = engine_test::inDesign();
    drawing.drawEveryFrame = true;
    Director d(drawing);
    auto stage = Scene::create();
    d.runWithScene(stage);
    auto r = loadText(R"({"root": {"kind": "node", "id": "n"}, "sequences": [
        {"name": "wiggle", "duration": 0.5, "callbacks": [{"t": 0.5, "value": "2:wiggled"}]},
        {"name": "run", "duration": 0.5}]})",
                      false);
    stage->addChild(r.root);
    auto runner = r.rootRunner();
    int wiggled = 0;
    runner->setCallbackAction("2:wiggled", [&wiggled] { ++wiggled; });
    // Must leave nothing behind: the run started next is expected to be unmarked, which the 0.0
    // below checks.
    runner->markDecoration();  // nothing runs: nothing to mark
    runner->runSequence("wiggle");
    d.stepFrame(kFrame);
    EXPECT_EQ(d.secondsUntilNextFrame(), 0.0);
    runner->markDecoration();
    d.stepFrame(kFrame);
    EXPECT_NEAR(d.secondsUntilNextFrame(), 1.0 / d.config().decorationFps, 1e-9);
    // The sequence has less than 0.5 s left, so 0.6 s carries it past its end, where the callback
    // is due.
    d.stepSeconds(0.6);
    EXPECT_EQ(wiggled, 1);
    EXPECT_FALSE(runner->isRunning());
    // The same sequence again, which shows that the mark belongs to the run and not to the
    // sequence's name.
    runner->runSequence("wiggle");
    d.stepFrame(kFrame);
    EXPECT_EQ(d.secondsUntilNextFrame(), 0.0) << "the mark lasts one sequence";
}

// --- the root's lifecycle ----------------------------------------------------------------------

TEST_F(LayoutRunnerTest, ARootTakenOffItsParentFiresNothingMore) {
    auto r = show(kTwoSequences, false);
    auto runner = r.rootRunner();
    record(*runner, "");
    runner->runSequence("short");
    // Ten frames are about 0.17 s, before the first key at 0.25, so both callbacks are still
    // pending at the removal.
    frames(10);
    r.root->removeFromParent();  // with cleanup, as the pools do
    frames(120);
    EXPECT_TRUE(fired.empty());
    // Removal with cleanup ends the run itself, so putting the root back has nothing to resume.
    // Compare the removal without cleanup in the next test.
    EXPECT_FALSE(runner->isRunning());
    // Added again, it plays only what is started anew.
    scene->addChild(r.root);
    frames(60);
    EXPECT_TRUE(fired.empty());
    runner->runSequence("short");
    frames(60);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:shortMid", "1:shortEnd"}));
}

TEST_F(LayoutRunnerTest, ARootOffTheSceneWithoutCleanupPausesAndResumes) {
    auto r = show(kTwoSequences, false);
    auto runner = r.rootRunner();
    record(*runner, "");
    runner->runSequence("short");
    frames(10);
    r.root->removeFromParent(false);
    // Two seconds off the scene would have finished the sequence if its clock had gone on.
    frames(120);
    EXPECT_TRUE(fired.empty());
    // Paused still counts as running. Code that waits for isRunning to turn false would wait for
    // as long as the root is off the scene.
    EXPECT_TRUE(runner->isRunning());
    scene->addChild(r.root);
    // The run goes on from about 0.17 s and not from the start, so each callback comes once.
    frames(60);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:shortMid", "1:shortEnd"}));
}

TEST_F(LayoutRunnerTest, ALayoutNotYetOnTheSceneWaitsForIt) {
    auto r = loadText(kTwoSequences, false);
    auto runner = r.rootRunner();
    record(*runner, "");
    runner->runSequence("short");
    // runSequence is accepted before the root has a scene, but the clock stands still until it
    // gets one. These frames must not use up any of the sequence.
    frames(60);
    EXPECT_TRUE(fired.empty());
    scene->addChild(r.root);
    frames(60);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:shortMid", "1:shortEnd"}));
}

TEST_F(LayoutRunnerTest, ARootDestroyedWhilePlayingTakesItsSequenceWithIt) {
    // Watches the runner without owning it, so that the end of the block below can really destroy
    // it.
    std::weak_ptr<LayoutRunner> weakRunner;
    {
        auto r = show(kTwoSequences, false);
        auto runner = r.rootRunner();
        weakRunner = runner;
        record(*runner, "");
        runner->runSequence("short");
        frames(5);
        r.root->removeFromParent(false);  // no cleanup: the node dies with its clock registered
    }
    // The director steps on after the root has died. It must neither call the dead node's clock
    // nor keep the runner alive through it.
    frames(60);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(weakRunner.expired());
}

TEST_F(LayoutRunnerTest, APlayingLayoutNobodyHoldsARunnerOfStillFinishes) {
    Node::Ptr root;
    {
        auto r = show(kTwoSequences, false);
        record(*r.rootRunner(), "");
        r.rootRunner()->runSequence("short");
        // Only the root is kept. The load result, and with it the test's hold on the runner, goes
        // at the end of the block, so the playing layout has to keep its runner alive by itself.
        root = r.root;
    }
    frames(60);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:shortMid", "1:shortEnd"}));
}

// --- copies and determinism --------------------------------------------------------------------

TEST_F(LayoutRunnerTest, TwoOwnersOfOneLayoutEachReachTheirOwnRunner) {
    auto first = LayoutLoader::load("flash");
    auto second = LayoutLoader::load("flash");
    ASSERT_TRUE(first.ok() && second.ok());
    // Loading the same file twice must give separate runners. If they were shared, the second
    // record call would overwrite the first one's actions.
    ASSERT_NE(first.rootRunner(), second.rootRunner());
    scene->addChild(first.root);
    scene->addChild(second.root);
    record(*first.rootRunner(), "first ");
    record(*second.rootRunner(), "second ");
    first.rootRunner()->runSequence("shanguang");
    frames(60);
    EXPECT_EQ(fired, (std::vector<std::string>{"first 2:midShanguangCallBack", "first 2:flashCallBack"}));
    EXPECT_FALSE(second.rootRunner()->isRunning());
    fired.clear();
    // Started in the opposite order to the one in which the roots were added. Both sequences have
    // the same length, and the expected list below has the second copy first, so here the
    // callbacks follow the start order.
    second.rootRunner()->runSequence("shizishanguang");
    first.rootRunner()->runSequence("shizishanguang");
    frames(60);
    EXPECT_EQ(fired, (std::vector<std::string>{"second 2:shizishanguangCallBack", "first 2:shizishanguangCallBack"}));
}

TEST_F(LayoutRunnerTest, ThirtyLiveCopiesEachPlayOnTheirOwn) {
    std::vector<LayoutLoadResult> copies;
    for (int i = 0; i < 30; ++i) {
        copies.push_back(LayoutLoader::load("flash"));
        ASSERT_TRUE(copies.back().ok());
        scene->addChild(copies.back().root);
        record(*copies.back().rootRunner(), std::to_string(i) + " ");
    }
    // Thirty loads, one cached file: the copies share the file's data but not their nodes or
    // runners.
    EXPECT_EQ(LayoutLoader::cachedFileCount(), 1u);
    // Every third copy plays; each copy's nodes move alone.
    for (int i = 0; i < 30; i += 3)
        copies[static_cast<size_t>(i)].rootRunner()->runSequence("shanguang");
    frames(6);  // 0.1 s: the spark of the playing copies is fully visible
    for (int i = 0; i < 30; ++i) {
        const auto spark = copies[static_cast<size_t>(i)].rootRunner()->node("spark");
        EXPECT_EQ(spark->getOpacity(), i % 3 == 0 ? 255 : 0) << "copy " << i;
    }
    frames(60);
    // The ten playing copies start together and move in step, so all their middle callbacks come
    // first, in copy order, and only then all their end callbacks: 0, 3, ... 27 twice, 20 entries
    // in all.
    std::vector<std::string> expected;
    for (int i = 0; i < 30; i += 3)
        expected.push_back(std::to_string(i) + " 2:midShanguangCallBack");
    for (int i = 0; i < 30; i += 3)
        expected.push_back(std::to_string(i) + " 2:flashCallBack");
    EXPECT_EQ(fired, expected);
}

TEST_F(LayoutRunnerTest, TheSameSteppingGivesTheSameValuesAndCallbacks) {
    // Loads a new copy on every call, so the second run cannot inherit values or progress from the
    // first. Playback comes from auto-play; nothing here starts a sequence.
    auto run = [&](std::vector<float>& values, std::vector<std::string>& order) {
        auto r = LayoutLoader::load("win_panel");
        EXPECT_TRUE(r.ok()) << r.error;
        scene->addChild(r.root);
        fired.clear();
        // A layout may contain more than one runner. The index as tag keeps equal strings from
        // different runners apart in the recorded order.
        for (size_t i = 0; i < r.runners.size(); ++i)
            record(*r.runners[i].runner, std::to_string(i));
        // Uneven on purpose, from 7 ms to half a second and 0.938 s in total, so that keys are
        // crossed both one at a time and several in a step.
        const float steps[] = {0.016f, 0.033f, 0.007f, 0.1f, 0.016f, 0.25f, 0.5f, 0.016f};
        for (float dt : steps) {
            director.stepFrame(dt);
            for (const auto& e : r.runners) {
                values.push_back(e.node->getScaleX());
                values.push_back(e.node->getRotation());
            }
            values.push_back(r.rootRunner()->node("shade")->getOpacity());
            values.push_back(r.rootRunner()->node("panel")->getScaleY());
        }
        // Without this the first copy would stay on the shared scene and go on firing into the
        // list during the second run.
        r.root->removeFromParent();
        order = fired;
    };
    std::vector<float> a, b;
    std::vector<std::string> orderA, orderB;
    run(a, orderA);
    run(b, orderB);
    // Compares floats exactly, with no tolerance: the same steps must give the same bits, not just
    // close values.
    EXPECT_EQ(a, b);
    EXPECT_EQ(orderA, orderB);
    // Two empty lists would be equal as well, so this makes sure that callbacks were really
    // compared.
    EXPECT_FALSE(orderA.empty());
}

// --- easing curves -----------------------------------------------------------------------------

TEST(LayoutEasingTest, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
    using T = LayoutEasing::Type;
    // Instant is left out because it has no curve between its ends. It is checked separately
    // below.
    const T all[] = {T::Linear,    T::EaseIn, T::EaseOut, T::EaseInOut, T::SineIn,    T::SineOut,
                     T::SineInOut, T::BackIn, T::BackOut, T::BackInOut, T::BounceOut, T::ElasticOut};
    for (T t : all) {
        LayoutEasing e{t, 2.f};
        EXPECT_FLOAT_EQ(e.apply(0.f), 0.f) << static_cast<int>(t);
        EXPECT_FLOAT_EQ(e.apply(1.f), 1.f) << static_cast<int>(t);
        // Only finiteness is asked for between the ends, not a range of 0 to 1: curves such as
        // BackOut go past 1 before they settle.
        EXPECT_TRUE(std::isfinite(e.apply(0.37f)));
    }
    // Holds 0 up to the very end and jumps to 1 only at 1, which is what makes an instant key keep
    // its value until the next key's time.
    LayoutEasing instant{T::Instant, 2.f};
    EXPECT_FLOAT_EQ(instant.apply(0.999f), 0.f);
    EXPECT_FLOAT_EQ(instant.apply(1.f), 1.f);
}

}  // namespace
}  // namespace engine
