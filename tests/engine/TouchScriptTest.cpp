/*
 * Turns JSON touch scripts into event lists and feeds them to a touch dispatcher, checking both
 * halves. The parse tests compare whole event lists, or look for a fragment of the error text,
 * without a running engine. The feed tests run a scene with rendering off, attach a listener that
 * writes down what reaches it, and call feed with made-up frame times. Because each record ends in
 * the frame number, one comparison of strings proves content, order and timing together.
 */
#include "TestDesign.h"
#include "engine/TouchScript.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/Director.h"
#include "engine/Node.h"

namespace engine {
namespace {

using Type = TouchScriptEvent::Type;

// Events may share a time and keep their order in the text. In the second case the tap at 1.1 is
// legal only because the up at 1.1 is listed before it.
TEST(TouchScriptParse, GoodScriptsGiveTheirEvents) {
    struct Case {
        const char* json;
        // The fourth value is given for wheel events alone; the others leave it at its default.
        std::vector<TouchScriptEvent> events;
    };
    const Case cases[] = {
        {R"({"events":[]})", {}},
        {R"({"events":[{"t":2,"type":"tap","x":10,"y":20}]})", {{2.0, Type::Tap, {10, 20}}}},
        {R"({"events":[{"t":1.0,"type":"down","x":320,"y":500},{"t":1.1,"type":"move","x":330.5,"y":501},
                       {"t":1.1,"type":"up","x":330,"y":502},{"t":1.1,"type":"tap","x":1,"y":2}]})",
         {{1.0, Type::Down, {320, 500}},
          {1.1, Type::Move, {330.5f, 501}},
          {1.1, Type::Up, {330, 502}},
          {1.1, Type::Tap, {1, 2}}}},
        // A wheel turn needs no finger and may come while one is down.
        {R"({"events":[{"t":1,"type":"wheel","x":5,"y":6,"dy":-2},{"t":1,"type":"down","x":1,"y":1},
                       {"t":1.5,"type":"wheel","x":5,"y":6,"dy":1.5},{"t":2,"type":"up","x":1,"y":1}]})",
         {{1.0, Type::Wheel, {5, 6}, -2.f},
          {1.0, Type::Down, {1, 1}},
          {1.5, Type::Wheel, {5, 6}, 1.5f},
          {2.0, Type::Up, {1, 1}}}},
        // Unknown keys are notes for people and are ignored.
        {R"({"comment":"x","events":[{"t":0,"type":"tap","x":0,"y":0,"why":"start"}]})", {{0.0, Type::Tap, {0, 0}}}},
    };
    for (const auto& c : cases) {
        std::string error;
        auto script = TouchScript::parse(c.json, error);
        // An assertion that stops the test, because the next line dereferences the optional.
        ASSERT_TRUE(script.has_value()) << c.json << ": " << error;
        EXPECT_EQ(script->events(), c.events) << c.json;
    }
}

// Each case pairs a script with a fragment its error must contain, so the rest of the wording may
// change freely. Events are numbered from 0: when the second one goes back in time, the message
// says "event 1".
TEST(TouchScriptParse, BadScriptsGiveAClearError) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "JSON"},
        {R"({"events":[)", "JSON"},
        {"[]", "\"events\""},
        {R"({"events":{}})", "\"events\""},
        {R"({"events":[3]})", "event 0: not an object"},
        {R"({"events":[{"t":1,"x":1,"y":1}]})", "event 0: missing \"type\""},
        {R"({"events":[{"t":1,"type":"press","x":1,"y":1}]})", "unknown type \"press\""},
        {R"({"events":[{"type":"tap","x":1,"y":1}]})", "missing \"t\""},
        {R"({"events":[{"t":1,"type":"tap","y":1}]})", "missing \"x\""},
        {R"({"events":[{"t":1,"type":"tap","x":1}]})", "missing \"y\""},
        {R"({"events":[{"t":"1","type":"tap","x":1,"y":1}]})", "\"t\" must be a number"},
        {R"({"events":[{"t":-1,"type":"tap","x":1,"y":1}]})", "negative time"},
        {R"({"events":[{"t":2,"type":"tap","x":1,"y":1},{"t":1,"type":"tap","x":1,"y":1}]})",
         "event 1: time 1 comes before"},
        {R"({"events":[{"t":1,"type":"move","x":1,"y":1}]})", "without a touch down"},
        {R"({"events":[{"t":1,"type":"up","x":1,"y":1}]})", "without a touch down"},
        {R"({"events":[{"t":1,"type":"down","x":1,"y":1},{"t":2,"type":"down","x":1,"y":1}]})",
         "before the last one is up"},
        {R"({"events":[{"t":1,"type":"down","x":1,"y":1},{"t":2,"type":"tap","x":1,"y":1}]})",
         "before the last one is up"},
        {R"({"events":[{"t":1,"type":"wheel","x":1,"y":1}]})", "missing \"dy\""},
        {R"({"events":[{"t":1,"type":"wheel","x":1,"y":1,"dy":"up"}]})", "\"dy\" must be a number"},
    };
    for (const auto& [json, mention] : cases) {
        std::string error;
        EXPECT_FALSE(TouchScript::parse(json, error).has_value()) << json;
        EXPECT_NE(error.find(mention), std::string::npos) << json << " → " << error;
    }
}

// The path has to appear in the message, since the caller gets no other hint about which file
// failed.
TEST(TouchScriptLoad, AMissingFileIsAnErrorNamingIt) {
    std::string error;
    EXPECT_FALSE(TouchScript::load("/nonexistent/touches.json", error).has_value());
    EXPECT_NE(error.find("/nonexistent/touches.json"), std::string::npos) << error;
}

// Feeding: a recording listener on a running scene sees what the script presses, frame by frame.
class TouchScriptFeed : public ::testing::Test {
protected:
    void SetUp() override {
        DirectorConfig config = engine_test::inDesign();
        config.render = false;
        m_director = std::make_unique<Director>(config);
        m_scene = Scene::create();
        m_director->runWithScene(m_scene);
        auto listener = std::make_shared<TouchListener>();
        // Returning true claims the touch, so that its moves and its end come to this listener
        // too.
        listener->onBegan = [this](const Touch& t) {
            record("began", t);
            return true;
        };
        listener->onMoved = [this](const Touch& t) { record("moved", t); };
        listener->onEnded = [this](const Touch& t) { record("ended", t); };
        listener->onWheel = [this](Vec2 p, float notches) {
            m_seen.push_back("wheel " + std::to_string(static_cast<int>(p.x)) + "," +
                             std::to_string(static_cast<int>(p.y)) + " by " +
                             std::to_string(static_cast<int>(notches)) + " @" + std::to_string(m_frame));
            return true;
        };
        // The fixture holds its own reference, so the listener lives as long as the test whatever
        // the dispatcher keeps.
        m_listener = listener;
        m_director->touchDispatcher().addListener(listener, m_scene, 0);
    }
    // Gives for example "moved 15,25 from 10,20 @3": the present place, where the finger went
    // down, and the frame. The casts cut off fractions, so scripts fed here use whole coordinates.
    void record(const char* what, const Touch& t) {
        m_seen.push_back(std::string(what) + " " + std::to_string(static_cast<int>(t.location.x)) + "," +
                         std::to_string(static_cast<int>(t.location.y)) + " from " +
                         std::to_string(static_cast<int>(t.start.x)) + "," +
                         std::to_string(static_cast<int>(t.start.y)) + " @" + std::to_string(m_frame));
    }
    // Frame 1 is at dt, not at 0, and each time is a product rather than a running sum, so
    // rounding errors do not pile up. A second call starts again from frame 1, which sets the
    // script's clock back.
    void feedFrames(TouchScript& script, int frames, double dt) {
        for (int i = 0; i < frames; ++i) {
            m_frame = i + 1;
            script.feed(m_frame * dt, m_director->touchDispatcher());
        }
    }

    // Declared first and so destroyed last, after the scene and listener references below have
    // been let go.
    std::unique_ptr<Director> m_director;
    std::shared_ptr<Scene> m_scene;
    TouchListenerPtr m_listener;
    std::vector<std::string> m_seen;
    // Counts from 1 while feedFrames runs; a direct call to feed leaves it unchanged.
    int m_frame = 0;
};

// With frames 0.1 apart, the down at 0.25 waits for frame 3 at 0.3, where both moves are due as
// well. The two moves arrive separately instead of being merged, and the start stays 10,20
// throughout.
TEST_F(TouchScriptFeed, EventsArriveAtTheFirstFrameAtOrAfterTheirTime) {
    std::string error;
    auto script = TouchScript::parse(R"({"events":[{"t":0.25,"type":"down","x":10,"y":20},
        {"t":0.3,"type":"move","x":15,"y":25},{"t":0.3,"type":"move","x":16,"y":26},
        {"t":0.5,"type":"up","x":17,"y":27}]})",
                                     error);
    ASSERT_TRUE(script) << error;
    feedFrames(*script, 10, 0.1);
    const std::vector<std::string> expected = {"began 10,20 from 10,20 @3", "moved 15,25 from 10,20 @3",
                                               "moved 16,26 from 10,20 @3", "ended 17,27 from 10,20 @5"};
    EXPECT_EQ(m_seen, expected);
    EXPECT_TRUE(script->finished());
}

// The sign of dy reaches the listener unchanged, and no touch has to be down.
TEST_F(TouchScriptFeed, WheelTurnsReachTheWheelListenerAtTheirTime) {
    std::string error;
    auto script = TouchScript::parse(R"({"events":[{"t":0.2,"type":"wheel","x":7,"y":8,"dy":-3},
        {"t":0.4,"type":"wheel","x":9,"y":10,"dy":2}]})",
                                     error);
    ASSERT_TRUE(script) << error;
    feedFrames(*script, 5, 0.1);
    EXPECT_EQ(m_seen, (std::vector<std::string>{"wheel 7,8 by -3 @2", "wheel 9,10 by 2 @4"}));
    EXPECT_TRUE(script->finished());
}

TEST_F(TouchScriptFeed, TheNextEventTimeIsWhatAWindowThatWentIdleWakesFor) {
    std::string error;
    auto script = TouchScript::parse(R"({"events":[{"t":0.25,"type":"tap","x":1,"y":2},
        {"t":0.7,"type":"down","x":3,"y":4},{"t":0.9,"type":"up","x":3,"y":4}]})",
                                     error);
    ASSERT_TRUE(script) << error;
    EXPECT_DOUBLE_EQ(script->nextTime(), 0.25);
    feedFrames(*script, 3, 0.1);  // the tap goes down at 0.3
    EXPECT_DOUBLE_EQ(script->nextTime(), 0.0) << "its release is due on the very next frame";
    // Sends the held release and nothing more, as the next event is due at 0.7.
    script->feed(0.4, m_director->touchDispatcher());
    EXPECT_DOUBLE_EQ(script->nextTime(), 0.7);
    // One late feed delivers both the down of 0.7 and the up of 0.9.
    script->feed(1.0, m_director->touchDispatcher());
    EXPECT_TRUE(script->finished());
    // A negative time means that nothing is left to wait for.
    EXPECT_LT(script->nextTime(), 0.0);
}

// Both first taps are due on frame 1, but the second waits until the first is released on frame 2,
// then goes down in that same frame.
TEST_F(TouchScriptFeed, ATapReleasesOneFrameLaterAndHoldsBackWhatFollows) {
    std::string error;
    auto script = TouchScript::parse(R"({"events":[{"t":0.1,"type":"tap","x":1,"y":2},
        {"t":0.1,"type":"tap","x":3,"y":4},{"t":0.9,"type":"tap","x":5,"y":6}]})",
                                     error);
    ASSERT_TRUE(script) << error;
    feedFrames(*script, 3, 0.1);
    const std::vector<std::string> firstFrames = {"began 1,2 from 1,2 @1", "ended 1,2 from 1,2 @2",
                                                  "began 3,4 from 3,4 @2", "ended 3,4 from 3,4 @3"};
    EXPECT_EQ(m_seen, firstFrames);
    EXPECT_FALSE(script->finished());
    // The clock restarts at 0.1, so the last tap goes down on frame 9 and is released on frame 10.
    // Ten frames are just enough.
    feedFrames(*script, 10, 0.1);
    EXPECT_TRUE(script->finished());
    EXPECT_EQ(m_seen.size(), 6u);
}

}  // namespace
}  // namespace engine
