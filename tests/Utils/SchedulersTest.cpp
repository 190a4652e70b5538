// One-shot delays and repeating timers over a stepped engine scheduler.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Logging.h"
#include "Schedulers.h"
#include "UtilsTestSupport.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

class SchedulersTest : public ::testing::Test {
protected:
    // Engine time moves only when a test steps it, so the results do not depend on how fast the
    // machine runs.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            m_engine.update(kFrame);
    }
    engine::Scheduler m_engine;
    // Takes the address of m_engine, so it has to be declared after it: members are built in
    // declaration order and destroyed in reverse, and the engine outlives the timers that point to
    // it.
    Schedulers m_timers{&m_engine};
};

struct Recorder {
    std::vector<std::string> calls;
    void note(int argument) { calls.push_back("note " + std::to_string(argument)); }
};

TEST_F(SchedulersTest, DelayZeroFiresOnceOnAComingFrameNeverAtOnce) {
    int calls = 0;
    m_timers.performWithDelay(0.f, [&] { ++calls; });
    EXPECT_EQ(calls, 0) << "a delay of 0 must not call back inside performWithDelay";
    frames(1);
    EXPECT_EQ(calls, 1);
    frames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_engine.timerCount(), 0u) << "the one-shot stops itself";
}

TEST_F(SchedulersTest, DelayZeroMadeInsideACallbackWaitsForALaterFrame) {
    std::vector<int> order;
    // The inner delay is registered while the engine is in the middle of its update. If it could
    // run in the same pass, a callback that keeps asking for a delay of 0 would never let the
    // frame end.
    m_timers.performWithDelay(0.f, [&] {
        order.push_back(1);
        m_timers.performWithDelay(0.f, [&] { order.push_back(2); });
    });
    frames(1);
    EXPECT_EQ(order, std::vector<int>({1}));
    frames(1);
    EXPECT_EQ(order, std::vector<int>({1, 2}));
}

TEST_F(SchedulersTest, DelayFiresOnceWhenItsTimeHasCome) {
    int calls = 0;
    m_timers.performWithDelay(0.5f, [&] { ++calls; });
    // 0.45 falls short of 0.5 and the next step brings the total to 0.55. Both sums stay clear of
    // the limit, so float rounding cannot decide the result.
    m_engine.update(0.45f);
    EXPECT_EQ(calls, 0);
    m_engine.update(0.1f);
    EXPECT_EQ(calls, 1);
    m_engine.update(5.f);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulersTest, CancelledOneShotNeverFires) {
    int calls = 0;
    const auto byUnschedule = m_timers.performWithDelay(0.f, [&] { ++calls; });
    const auto byRemove = m_timers.performWithDelay(0.2f, [&] { ++calls; });
    EXPECT_NE(byUnschedule, engine::kNoTimer);
    EXPECT_NE(byUnschedule, byRemove);
    m_timers.unschedule(byUnschedule);
    m_timers.remove(byRemove);
    frames(60);
    EXPECT_EQ(calls, 0);
    m_timers.unschedule(byUnschedule);  // a second stop of a dead id is harmless
}

TEST_F(SchedulersTest, CancelInsideAnEarlierCallbackOfTheSameFrame) {
    int calls = 0;
    // Captured by reference, because the first callback is registered before the second timer has
    // an id. By the time the frame runs, it holds the real id. The test relies on the timer made
    // first being called first.
    engine::TimerId later = engine::kNoTimer;
    m_timers.performWithDelay(0.f, [&] { m_timers.unschedule(later); });
    later = m_timers.performWithDelay(0.f, [&] { ++calls; });
    frames(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(SchedulersTest, ArgumentsReachTheFunctionInTheirOrder) {
    auto recorder = std::make_shared<Recorder>();
    std::vector<std::string> plain;
    // Object and argument: a member function is called on the object with the argument.
    m_timers.performWithDelay(0.f, &Recorder::note, recorder, 7);
    // Object and argument: a free function gets the object first, the argument second.
    m_timers.performWithDelay(
        0.f, [](Recorder& r, const std::string& a) { r.calls.push_back("free " + a); }, recorder, std::string("x"));
    // No object: the function gets the argument only.
    m_timers.performWithDelay(
        0.f, [&](int a) { plain.push_back("arg " + std::to_string(a)); }, 3);
    frames(1);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"note 7", "free x"}));
    EXPECT_EQ(plain, std::vector<std::string>{"arg 3"});
}

TEST_F(SchedulersTest, ObjectGoneBeforeTheDelayMeansNoCall) {
    auto recorder = std::make_shared<Recorder>();
    // Watches the object without keeping it alive. After the reset below no strong reference may
    // be left, so a timer that held one would show up at once.
    std::weak_ptr<Recorder> watch = recorder;
    bool called = false;
    m_timers.performWithDelay(
        0.1f, [&](Recorder&, int) { called = true; }, recorder, 1);
    recorder.reset();
    EXPECT_TRUE(watch.expired()) << "the pending call must not keep its object alive";
    // Thirty frames are half a second, well past the delay of 0.1. The timer still has to come due
    // and stop itself, or the count below would stay at 1.
    frames(30);
    EXPECT_FALSE(called);
    EXPECT_EQ(m_engine.timerCount(), 0u);
}

TEST_F(SchedulersTest, NoFunctionFiresAndStopsWithoutACall) {
    // A missing function still gets a real timer and a valid id, so a caller can store and cancel
    // it like any other.
    const auto none = m_timers.performWithDelay(0.f, nullptr);
    const auto emptyWithArgument = m_timers.performWithDelay(0.f, std::function<void(int)>(), 4);
    EXPECT_NE(none, engine::kNoTimer);
    EXPECT_NE(emptyWithArgument, engine::kNoTimer);
    EXPECT_EQ(m_engine.timerCount(), 2u);
    frames(1);
    EXPECT_EQ(m_engine.timerCount(), 0u);
    EXPECT_FALSE(m_engine.isScheduled(none));
}

TEST_F(SchedulersTest, ThrowingCallbackIsStoppedBeforeItRuns) {
    int calls = 0;
    m_timers.performWithDelay(0.f, [&] {
        ++calls;
        throw std::runtime_error("boom");
    });
    // The exception passes through the engine's update to the test. A stop placed after the call
    // would be skipped by the throw, and the timer would fire again in the five frames that
    // follow.
    EXPECT_THROW(frames(1), std::runtime_error);
    frames(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulersTest, NotANumberDelayIsReportedOnlyWhenDebuggingAndPassedOn) {
    utils_test::LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int calls = 0;
    m_timers.performWithDelay(nan, [&] { ++calls; });
    EXPECT_FALSE(log.contains("time need be number"));

    // DEBUG_MODE is shared by the whole program, so its value is saved and put back for the tests
    // that run later.
    const bool saved = DEBUG_MODE;
    DEBUG_MODE = true;
    m_timers.performWithDelay(nan, [&] { ++calls; });
    DEBUG_MODE = saved;
    EXPECT_TRUE(log.contains("time need be number"));
    EXPECT_TRUE(log.contains("time not be numer"));
    frames(1);
    EXPECT_EQ(calls, 2) << "a NaN delay still reaches the engine, which fires it on the next frame";
}

TEST_F(SchedulersTest, RepeatingTimersRunUntilUnscheduled) {
    int ticks = 0, everyFrame = 0;
    const auto id = m_timers.schedule([&](float) { ++ticks; }, 0.5f);
    const auto frame = m_timers.enterFrame([&](float) { ++everyFrame; });
    // Each step is exactly one interval of the first timer, so it ticks once per step. The second
    // ticks once per update, however long the step is.
    for (int i = 0; i < 4; ++i)
        m_engine.update(0.5f);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(everyFrame, 4);
    m_timers.unschedule(id);
    m_timers.remove(frame);
    m_engine.update(0.5f);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(everyFrame, 4);
}

TEST_F(SchedulersTest, PausedTimerWaitsForResume) {
    int ticks = 0;
    // The last argument starts the timer paused. The full second that passes meanwhile is not made
    // up later: after the resume, a step of 0.1 gives one tick, not a burst of eleven.
    const auto id = m_timers.schedule([&](float) { ++ticks; }, 0.1f, true);
    m_engine.update(1.f);
    EXPECT_EQ(ticks, 0);
    m_timers.scheduler()->resume(id);
    m_engine.update(0.1f);
    EXPECT_EQ(ticks, 1);
}

TEST(SchedulersWithoutEngine, EveryOperationIsANoOp) {
    // Built without an engine scheduler. Callers get kNoTimer instead of an id, and stopping an
    // arbitrary id has to cope with the absent scheduler too.
    Schedulers none;
    bool called = false;
    EXPECT_EQ(none.performWithDelay(0.f, [&] { called = true; }), engine::kNoTimer);
    EXPECT_EQ(none.schedule([&](float) { called = true; }, 1.f), engine::kNoTimer);
    none.unschedule(1);
    EXPECT_FALSE(called);
}

TEST(SchedulersOfTheDirector, UsesTheRunningDirectorsScheduler) {
    engine::DirectorConfig config;
    config.render = false;
    engine::Director director(config);
    // The director has to exist before this call, since schedulers() picks up the scheduler of the
    // one that is running.
    Schedulers timers = schedulers();
    EXPECT_EQ(timers.scheduler(), &director.scheduler());
    int calls = 0;
    timers.performWithDelay(0.f, [&] { ++calls; });
    director.stepFrame(kFrame);
    EXPECT_EQ(calls, 1);
}

}  // namespace
