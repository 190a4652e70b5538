// Scheduler: firing order and frame, delays, repeating timers, owners, pause, time scale, and
// staying consistent when callbacks unschedule things or throw.
#include "engine/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"

// Counts heap allocations so the steady-state frame can be checked to allocate nothing. Sanitizer
// builds keep their own allocator (it checks new/delete pairing for every test in this program),
// and the check is skipped there.
#if defined(__SANITIZE_ADDRESS__)
#define PLOVENDA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature. The nested #if keeps a preprocessor that
// lacks __has_feature from having to parse the call.
#define PLOVENDA_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef PLOVENDA_COUNT_ALLOCATIONS
#define PLOVENDA_COUNT_ALLOCATIONS 1
#endif

namespace {
// Stays outside the #if because SteadyFramesAllocateNothing names it in both kinds of build, even
// where it skips at run time. It is atomic since operator new may run on any thread, and
// constant-initialised, so allocations made during static initialisation are counted correctly.
std::atomic<long> g_allocations{0};
}

#if PLOVENDA_COUNT_ALLOCATIONS
namespace {
// Shared by the four replaced forms of operator new. It reports failure as null and leaves it to
// the caller to throw or to pass the null on. Relaxed order is enough, because the counter does
// not publish any other data.
void* countedAlloc(std::size_t n) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the callers would take for running out of memory, so a
    // request for zero bytes asks for one.
    return std::malloc(n ? n : 1);
}
}  // namespace

// Replaces the global operator for the whole test program, not just for the tests in this file.
void* operator new(std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
// The nothrow forms hand a null straight back, as their callers expect, where the plain forms turn
// it into bad_alloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
// g++ inlines these into new-expressions all over this file and then sees malloc'd memory going
// to free(): tests/CMakeLists.txt turns that warning off for this file.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The size is not needed, since free() finds the block by its pointer. The sized and nothrow forms
// are replaced as well so that whichever delete the compiler picks matches the malloc in
// countedAlloc.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif

namespace engine {
namespace {

// A stepped clock over one scheduler: frame k is the k-th update (frames count from 1).
class SchedulerClock : public ::testing::Test {
protected:
    // `frame` goes up before the update, so a callback that reads it sees the number of the update
    // it runs in. Tests that call s.update directly and care about frame numbers must raise
    // `frame` themselves.
    void step(float fps, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++frame;
            s.update(1.f / fps);
        }
    }
    /// Records "name@frame" when called.
    std::function<void()> mark(const std::string& name) {
        // The name is copied into the callback, but the frame is read when it is called, so the
        // entry tells when the timer fired and not when it was made.
        return [this, name] { fired.push_back(name + "@" + std::to_string(frame)); };
    }

    Scheduler s;
    // Number of the current or latest update, 0 before the first. It is a plain counter and does
    // not follow the scheduler's clock, so it also rises while the time scale is 0.
    int frame = 0;
    std::vector<std::string> fired;
};

// --- ordering -------------------------------------------------------------------------------

struct Shot {
    std::string name;
    float delay;
    int madeAfterFrame;      // made between updates: after this frame (0: before the first)
    std::string madeInside;  // or made inside this one-shot's callback
};

struct OrderingCase {
    std::string label;
    float fps;
    std::vector<Shot> shots;
    std::vector<std::string> expected;  // "name@frame" in firing order
};

class SchedulerOrdering : public SchedulerClock, public ::testing::WithParamInterface<OrderingCase> {};

// Each shot becomes a one-shot timer. Shots with an empty madeInside are made by the loop between
// updates, the others by their parent's callback. Because creation order breaks ties in due time,
// the order of the rows in a table matters.
TEST_P(SchedulerOrdering, FiresByDueTimeThenCreationOrderInTheExpectedFrame) {
    const OrderingCase& c = GetParam();
    // A std::function, so that the callback can call `make` again for its children. The callbacks
    // hold it, and the case, by reference, which works because both outlive the updates below.
    std::function<void(const Shot&)> make = [&](const Shot& shot) {
        s.scheduleOnce(
            [&, shot] {
                // Logs the parent before its children are made, with the frame in which the parent
                // fired.
                mark(shot.name)();
                for (const Shot& child : c.shots)
                    if (child.madeInside == shot.name) make(child);
            },
            shot.delay);
    };
    // Makes the shots of frame f and then runs update f + 1, so a shot made after frame 2 can fire
    // in frame 3 at the earliest. The loop runs 11 updates; a shot with madeAfterFrame above 10
    // would never be made.
    for (int f = 0; f <= 10; ++f) {
        for (const Shot& shot : c.shots)
            if (shot.madeInside.empty() && shot.madeAfterFrame == f) make(shot);
        step(c.fps);
    }
    EXPECT_EQ(fired, c.expected);
    // One-shots must be gone once they have fired; a leftover here also reveals a shot that was
    // due too late for the 11 updates.
    EXPECT_EQ(s.timerCount(), 0u);
}

// Frame k of fps F is at k / F seconds; the comments give each shot's due time.
INSTANTIATE_TEST_SUITE_P(
    Table, SchedulerOrdering,
    ::testing::Values(OrderingCase{"at30fps",
                                   30.f,
                                   {
                                       {"a", 0.01f, 0, ""},   // due .010  -> frame 1 (.033)
                                       {"f", 0.005f, 0, ""},  // due .005, made after a: fires before it
                                       {"x", 0.05f, 0, ""},   // due .050  -> frame 2 (.067)
                                       {"b", 0.01f, 0, "a"},  // made in frame 1: due .043 -> frame 2
                                       {"c", 0.01f, 1, ""},   // made after frame 1: due .043, after b
                                       {"d", 0.f, 0, "b"},    // delay 0 in frame 2 -> frame 3, due .067
                                       {"e", 0.01f, 0, "x"},  // made in frame 2: due .077 -> frame 3
                                   },
                                   {"f@1", "a@1", "b@2", "c@2", "x@2", "d@3", "e@3"}},
                      OrderingCase{"at60fps",
                                   60.f,
                                   {
                                       {"a", 0.01f, 0, ""},   // due .010  -> frame 1 (.017)
                                       {"f", 0.005f, 0, ""},  // due .005
                                       {"x", 0.05f, 0, ""},   // due .050  -> frame 3 (.050)
                                       {"b", 0.01f, 0, "a"},  // made in frame 1: due .027 -> frame 2
                                       {"c", 0.01f, 1, ""},   // made after frame 1: due .027, after b
                                       {"d", 0.f, 0, "b"},    // made in frame 2: due .033 -> frame 3, before x
                                       {"e", 0.01f, 0, "x"},  // made in frame 3: due .060 -> frame 4
                                   },
                                   {"f@1", "a@1", "b@2", "c@2", "d@3", "x@3", "e@4"}},
                      OrderingCase{"sameFrameSameDelayKeepsCreationOrder",
                                   60.f,
                                   {
                                       {"p", 0.01f, 2, ""},
                                       {"q", 0.01f, 2, ""},
                                       {"r", 0.01f, 2, ""},
                                       {"q1", 0.01f, 0, "q"},  // children made in one frame keep their order too
                                       {"p1", 0.01f, 0, "p"},
                                   },
                                   {"p@3", "q@3", "r@3", "p1@4", "q1@4"}},
                      OrderingCase{"chainOfZeroDelaysOnePerFrame",
                                   30.f,
                                   {
                                       {"z0", 0.f, 0, ""},
                                       {"z1", 0.f, 0, "z0"},
                                       {"z2", 0.f, 0, "z1"},
                                       {"z3", 0.f, 0, "z2"},
                                   },
                                   {"z0@1", "z1@2", "z2@3", "z3@4"}}),
    [](const auto& tp) { return tp.param.label; });

// The count must rise by exactly one per update: a second call would mean the timer was picked up
// by the update that made it, and a missing one that a zero delay costs an extra frame.
TEST_F(SchedulerClock, ZeroDelayNeverFiresInsideTheUpdateThatMadeIt) {
    // A one-shot that keeps rescheduling itself with delay 0 would loop forever if re-entrant.
    int calls = 0;
    std::function<void()> again = [&] {
        ++calls;
        s.scheduleOnce(again, 0.f);
    };
    s.scheduleOnce(again, 0.f);
    EXPECT_EQ(calls, 0);  // not even when made outside an update
    for (int i = 1; i <= 5; ++i) {
        step(60.f);
        EXPECT_EQ(calls, i);
    }
}

TEST_F(SchedulerClock, TimerMadeInsideACallbackWaitsForTheNextUpdateEvenWhenDue) {
    std::vector<float> dts;
    // The one-shot fires in frame 1 and makes a repeating timer with interval 0, which is due at
    // once. It still has to wait for frame 2.
    s.scheduleOnce([&] { s.schedule([&](float dt) { dts.push_back(dt); }, 0.f); }, 0.f);
    step(60.f);
    EXPECT_TRUE(dts.empty());
    step(60.f, 2);
    ASSERT_EQ(dts.size(), 2u);
    // The first step handed over is counted from the update that made the timer, so it is one
    // frame and not the two that have passed since the clock started.
    EXPECT_NEAR(dts[0], 1.f / 60.f, 1e-6f);
    EXPECT_NEAR(dts[1], 1.f / 60.f, 1e-6f);
}

TEST_F(SchedulerClock, DelayOfWholeFramesFiresOnThatFrameWhateverTheClockReads) {
    // Float steps summed into the clock drift; a delay of exactly N frames must still take N.
    for (float fps : {10.f, 30.f, 50.f, 60.f}) {
        // The starting frame shifts the clock reading at which the delay begins, and with it the
        // rounding error in the sum. Each combination gets a fresh scheduler so that errors do not
        // carry over from the one before.
        for (int start = 0; start < 40; ++start) {
            for (int n = 1; n <= 8; ++n) {
                Scheduler local;
                for (int i = 0; i < start; ++i)
                    local.update(1.f / fps);
                int frames = 0;
                bool done = false;
                local.scheduleOnce([&] { done = true; }, static_cast<float>(n) / fps);
                // The limit lets a late timer run up to two frames over, so a failure reports a
                // number instead of hanging. For n = 3, an early timer stops the loop below 3, a
                // punctual one at 3, and one that does not fire at 5.
                while (!done && frames < n + 2) {
                    ++frames;
                    local.update(1.f / fps);
                }
                EXPECT_EQ(frames, n) << "fps " << fps << " start " << start << " delay frames " << n;
            }
        }
    }
}

// --- repeating timers -----------------------------------------------------------------------

struct RepeatCase {
    std::string label;
    float interval;
    float fps;
    int frames;
    // Frames in which the callback is expected, counted from 1; a frame appears once even when
    // several intervals fit into it.
    std::vector<int> firingFrames;
};

class SchedulerRepeat : public SchedulerClock, public ::testing::WithParamInterface<RepeatCase> {};

// Due times stay on the grid of the interval and do not restart from the frame that fired. With
// .02 at 60 fps the first call comes at .033, yet the next is due at .040 and fires in frame 3;
// counting from the call would give .053 and frame 4.
TEST_P(SchedulerRepeat, FiresAtMostOncePerFrameWithoutCatchUpBursts) {
    const RepeatCase& c = GetParam();
    std::vector<int> frames;
    s.schedule([&](float) { frames.push_back(frame); }, c.interval);
    step(c.fps, c.frames);
    EXPECT_EQ(frames, c.firingFrames);
}

// For longerAt30 the frames end at .033, .067, .100, .133, .167, .200, .233 and .267. The due
// times .05, .10, .15, .20 and .25 are first reached in frames 2, 3, 5, 6 and 8, which leaves 1, 4
// and 7 empty.
INSTANTIATE_TEST_SUITE_P(Table, SchedulerRepeat,
                         ::testing::Values(RepeatCase{"everyFrame", 0.f, 60.f, 5, {1, 2, 3, 4, 5}},
                                           RepeatCase{"shorterThanTheFrame", 0.005f, 60.f, 6, {1, 2, 3, 4, 5, 6}},
                                           RepeatCase{"shorterThanTheFrameAt30", 0.01f, 30.f, 4, {1, 2, 3, 4}},
                                           // Due .02 .04 .06 .08 .10 .12: frame 7 (.117) has nothing due.
                                           RepeatCase{"slightlyLongerThanTheFrame", 0.02f, 60.f, 8, {2, 3, 4, 5, 6, 8}},
                                           // Due .05 .10 .15 .20 .25 at 30 fps.
                                           RepeatCase{"longerAt30", 0.05f, 30.f, 8, {2, 3, 5, 6, 8}},
                                           RepeatCase{"exactlyTwoFrames", 2.f / 60.f, 60.f, 8, {2, 4, 6, 8}}),
                         [](const auto& tp) { return tp.param.label; });

TEST_F(SchedulerClock, LongFrameFiresOnceAndMovesTheNextDuePastNow) {
    int calls = 0;
    s.schedule([&](float) { ++calls; }, 0.1f);
    s.update(1.0f);  // ten intervals in one frame: one call, not ten
    EXPECT_EQ(calls, 1);
    // The clock reads 1.0 and the next due time is 1.1: the missed intervals are dropped, not
    // queued. The step to 1.05 therefore stays silent and the step to 1.10 fires.
    EXPECT_NEAR(s.secondsUntilNextDue(), 0.1, 1e-6);
    s.update(0.05f);
    EXPECT_EQ(calls, 1);
    s.update(0.05f);
    EXPECT_EQ(calls, 2);
}

TEST_F(SchedulerClock, RepeatingCallbackGetsScaledTimeSinceItsPreviousCall) {
    std::vector<float> dts;
    // Due at .02, .04, .06 and .08, while the frames end at .017, .033, .050 and .067. That gives
    // no call in frame 1 and one in each of the next three.
    s.schedule([&](float dt) { dts.push_back(dt); }, 0.02f);
    step(60.f, 4);  // fires in frames 2, 3, 4
    // The scale applies to the step of the clock: 1/60 becomes 1/30, which takes the clock from
    // .067 to .100. The callback is given that scaled difference.
    s.setTimeScale(2.f);
    step(60.f);  // scaled: now +1/30
    ASSERT_EQ(dts.size(), 4u);
    EXPECT_NEAR(dts[0], 2.f / 60.f, 1e-5f);  // since it was scheduled
    EXPECT_NEAR(dts[1], 1.f / 60.f, 1e-5f);
    EXPECT_NEAR(dts[2], 1.f / 60.f, 1e-5f);
    EXPECT_NEAR(dts[3], 2.f / 60.f, 1e-5f);
}

// --- cancelling -----------------------------------------------------------------------------

struct CancelCase {
    std::string label;
    // Gets everything a variant might need; each row uses the argument that fits its way of
    // cancelling and ignores the rest.
    std::function<void(Scheduler&, const std::vector<TimerId>& victims, const void* owner)> cancel;
    // False for the row that clears the whole scheduler, since the bystander is then cancelled
    // along with the victims.
    bool bystanderSurvives;
};

class SchedulerCancel : public SchedulerClock, public ::testing::WithParamInterface<CancelCase> {};

// Frame 1 ends at .017, so the killer (.001), both victims (.002) and the bystander (.003) are due
// in the same update. The scheduler has to notice the cancellation between two callbacks, after it
// has already found the victims due.
TEST_P(SchedulerCancel, CancelledTimerNeverFiresEvenLaterInTheSameUpdate) {
    // Held until the end of the test, so that the victims' silence comes from the cancelling and
    // not from a dead owner.
    auto owner = std::make_shared<int>(0);
    int victimCalls = 0;
    // Captured by reference, because the killer is made before the victims have ids; the list is
    // filled by the time the first update runs.
    std::vector<TimerId> victims;
    // The killer is due first in the frame, the victims right after it.
    s.scheduleOnce([&] { GetParam().cancel(s, victims, owner.get()); }, 0.001f);
    victims.push_back(s.scheduleOnce([&] { ++victimCalls; }, 0.002f, owner));
    victims.push_back(s.schedule([&](float) { ++victimCalls; }, 0.002f, false, owner));
    s.scheduleOnce(mark("bystander"), 0.003f);
    step(60.f, 5);
    EXPECT_EQ(victimCalls, 0);
    for (TimerId v : victims)
        EXPECT_FALSE(s.isScheduled(v));
    // Covers the repeating victim as well, which would stay counted if its calls were merely
    // suppressed.
    EXPECT_EQ(s.timerCount(), 0u);
    EXPECT_EQ(fired,
              GetParam().bystanderSurvives ? std::vector<std::string>{"bystander@1"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SchedulerCancel,
    ::testing::Values(
        CancelCase{"byIdsInsideACallback",
                   [](Scheduler& s, const std::vector<TimerId>& victims, const void*) {
                       for (TimerId v : victims)
                           s.unschedule(v);
                   },
                   true},
        CancelCase{"byOwnerInsideACallback",
                   [](Scheduler& s, const std::vector<TimerId>&, const void* owner) { s.unscheduleAllForOwner(owner); },
                   true},
        CancelCase{"allInsideACallback",
                   [](Scheduler& s, const std::vector<TimerId>&, const void*) { s.unscheduleAll(); }, false}),
    [](const auto& tp) { return tp.param.label; });

// The three timers share one due time, so `theirs` being the sole entry shows that neither the
// cancelling by id nor the cancelling by owner reached further than it should.
TEST_F(SchedulerClock, CancelBeforeItsFrameAndOwnersReachOnlyTheirTimers) {
    auto mine = std::make_shared<int>(1);
    auto theirs = std::make_shared<int>(2);
    const TimerId early = s.scheduleOnce(mark("early"), 0.01f);
    s.scheduleOnce(mark("mine"), 0.01f, mine);
    s.scheduleOnce(mark("theirs"), 0.01f, theirs);
    s.unschedule(early);
    s.unschedule(early);       // twice: ignored
    s.unschedule(kNoTimer);    // none: ignored
    s.unschedule(early + 99);  // unknown: ignored
    s.unscheduleAllForOwner(mine.get());
    step(60.f, 2);
    EXPECT_EQ(fired, (std::vector<std::string>{"theirs@1"}));
}

TEST_F(SchedulerClock, RepeatingTimerUnschedulingItselfStopsForGood) {
    int calls = 0;
    // Declared before the call, because the callback needs the id that schedule returns. It is
    // captured by reference and has its value by the first update.
    TimerId id = kNoTimer;
    id = s.schedule(
        [&](float) {
            ++calls;
            s.unschedule(id);
        },
        0.f);
    step(60.f, 4);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.isScheduled(id));
}

// Cancelling each one-shot before the next is made gives the scheduler the chance to hand out a
// freed id again, which it must not do: a stale id could then cancel somebody else's timer.
TEST_F(SchedulerClock, IdsAreNeverReusedAndZeroMeansNone) {
    std::vector<TimerId> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(s.scheduleOnce([] {}, 0.f));
        s.unschedule(ids.back());
    }
    ids.push_back(s.schedule([](float) {}, 0.f));
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_NE(ids[i], kNoTimer);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
    EXPECT_FALSE(s.isScheduled(kNoTimer));
    EXPECT_TRUE(s.isScheduled(ids.back()));
    EXPECT_EQ(s.timerCount(), 1u);
}

TEST_F(SchedulerClock, OneShotIsNoLongerScheduledOnceItFired) {
    bool seenInside = true;
    TimerId id = kNoTimer;
    // The timer must already count as gone while its own callback runs, not only after the
    // callback returns.
    id = s.scheduleOnce([&] { seenInside = s.isScheduled(id); }, 0.f);
    EXPECT_TRUE(s.isScheduled(id));
    step(60.f);
    EXPECT_FALSE(seenInside);
    EXPECT_FALSE(s.isScheduled(id));
}

// --- owners ---------------------------------------------------------------------------------

TEST_F(SchedulerClock, TimersOfADestroyedOwnerStaySilentAndGoAway) {
    auto owner = std::make_shared<int>(0);
    int calls = 0;
    // Due at .020, after frame 1 ends at .017, so this one is still waiting when the owner goes
    // away.
    const TimerId once = s.scheduleOnce([&] { ++calls; }, 0.02f, owner);
    const TimerId rep = s.schedule([&](float) { ++calls; }, 0.f, false, owner);
    step(60.f);
    EXPECT_EQ(calls, 1);  // the repeating one, while the owner lived
    owner.reset();
    // Checked before another update runs: the queries themselves have to see that the owner is
    // gone and cannot rely on a later update to clear the timers out.
    EXPECT_FALSE(s.isScheduled(once));
    EXPECT_FALSE(s.isScheduled(rep));
    EXPECT_EQ(s.timerCount(), 0u);
    // A negative result means that nothing is waiting to fire.
    EXPECT_LT(s.secondsUntilNextDue(), 0.0);
    step(60.f, 5);
    EXPECT_EQ(calls, 1);
}

// Both timers are due in frame 1, so the owner dies after its timer has come due and before its
// turn. The owner's life must be checked right before the call.
TEST_F(SchedulerClock, OwnerDestroyedByAnEarlierTimerInTheSameFrameSilencesItsTimers) {
    auto owner = std::make_shared<int>(0);
    int calls = 0;
    s.scheduleOnce([&] { owner.reset(); }, 0.001f);
    // Passing the owner does not keep it alive: the reset in the earlier callback has to drop the
    // last strong reference.
    s.scheduleOnce([&] { ++calls; }, 0.002f, owner);
    step(60.f, 3);
    EXPECT_EQ(calls, 0);
}

TEST_F(SchedulerClock, SchedulingForAnOwnerAlreadyGoneMakesNothing) {
    std::weak_ptr<int> gone;
    {
        auto tmp = std::make_shared<int>(0);
        gone = tmp;
    }
    // An expired owner is not the same as no owner. Calls without an owner make a timer, while
    // these return kNoTimer and leave the count at 0.
    EXPECT_EQ(s.scheduleOnce([] {}, 0.f, gone), kNoTimer);
    EXPECT_EQ(s.schedule([](float) {}, 0.f, false, gone), kNoTimer);
    EXPECT_EQ(s.timerCount(), 0u);
}

// --- pause ----------------------------------------------------------------------------------

TEST_F(SchedulerClock, PausedTimeDoesNotCountTowardsTheDelay) {
    const TimerId id = s.scheduleOnce(mark("t"), 0.04f);  // due .040
    step(60.f);                                           // now .017: .023 left
    s.pause(id);
    step(60.f, 10);  // now .183
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(s.isScheduled(id));
    s.resume(id);  // due .207: frame 12 (.200) is too early, frame 13 (.217) fires
    step(60.f, 3);
    EXPECT_EQ(fired, (std::vector<std::string>{"t@13"}));
}

// Timer `a` runs in frames 1 and 5, timer `b` in all five. Pauses are not counted, so one
// resumeOwner undoes two calls of pauseOwner.
TEST_F(SchedulerClock, PauseOwnerAndResumeOwnerReachOnlyThatOwner) {
    auto a = std::make_shared<int>(0);
    auto b = std::make_shared<int>(0);
    std::vector<float> aDts;
    int bCalls = 0;
    s.schedule([&](float dt) { aDts.push_back(dt); }, 0.f, false, a);
    s.schedule([&](float) { ++bCalls; }, 0.f, false, b);
    step(60.f);
    s.pauseOwner(a.get());
    s.pauseOwner(a.get());  // twice: still one pause
    step(60.f, 3);
    s.resumeOwner(a.get());
    step(60.f);
    EXPECT_EQ(bCalls, 5);
    ASSERT_EQ(aDts.size(), 2u);
    // The time since the previous call is four frames, but three of them were paused, which leaves
    // 1/60.
    EXPECT_NEAR(aDts[1], 1.f / 60.f, 1e-5f);  // the paused frames are not handed over
}

TEST_F(SchedulerClock, StartedPausedTimerWaitsForResumeThenAFullInterval) {
    std::vector<int> frames;
    const TimerId id = s.schedule([&](float) { frames.push_back(frame); }, 0.05f, true);
    step(30.f, 5);
    EXPECT_TRUE(frames.empty());
    EXPECT_LT(s.secondsUntilNextDue(), 0.0);  // paused timers do not wake the director
    s.resume(id);                             // after frame 5: due at frame 7 (.05 later)
    step(30.f, 3);
    // Resumed at .167, the timer is due at .217 and fires in frame 7 (.233). The next due time,
    // .267, falls on the end of frame 8.
    EXPECT_EQ(frames, (std::vector<int>{7, 8}));
}

// Both timers are due in frame 1, and the pause comes from the first while the second awaits its
// turn. Its delay has run out by then, so after the resume it fires in the very next update, frame
// 4.
TEST_F(SchedulerClock, TimerPausedByAnEarlierCallbackInTheSameFrameDoesNotFire) {
    TimerId later = kNoTimer;
    s.scheduleOnce([&] { s.pause(later); }, 0.001f);
    later = s.scheduleOnce(mark("later"), 0.002f);
    step(60.f, 3);
    EXPECT_TRUE(fired.empty());
    s.resume(later);
    step(60.f);
    EXPECT_EQ(fired, (std::vector<std::string>{"later@4"}));
}

// --- time scale -----------------------------------------------------------------------------

struct ScaleCase {
    std::string label;
    float scale;
    float fps;
    float delay;
    // Follows from delay * fps / scale: .1 at 60 fps takes 6 frames at scale 1, 3 at scale 2 and
    // 12 at scale 0.5.
    int expectedFrame;  // -1: not within 100 frames
};

class SchedulerScale : public SchedulerClock, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(SchedulerScale, TimeScaleChangesTheFramesNeeded) {
    const ScaleCase& c = GetParam();
    s.setTimeScale(c.scale);
    int firedAt = -1;
    s.scheduleOnce([&] { firedAt = frame; }, c.delay);
    // Stops at the firing frame, so the clock check below uses that frame count. The limit of 100
    // ends the frozen cases, whose timers do not come due.
    for (int i = 0; i < 100 && firedAt < 0; ++i)
        step(c.fps);
    EXPECT_EQ(firedAt, c.expectedFrame);
    // A negative scale counts as 0 here, so in the frozen cases the clock must still read 0 after
    // 100 updates.
    EXPECT_NEAR(s.now(), std::max(0.f, c.scale) * frame / c.fps, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SchedulerScale,
    ::testing::Values(ScaleCase{"normal60", 1.f, 60.f, 0.1f, 6}, ScaleCase{"double60", 2.f, 60.f, 0.1f, 3},
                      ScaleCase{"half60", 0.5f, 60.f, 0.1f, 12}, ScaleCase{"normal30", 1.f, 30.f, 0.2f, 6},
                      ScaleCase{"double30", 2.f, 30.f, 0.2f, 3}, ScaleCase{"frozen", 0.f, 60.f, 0.1f, -1},
                      ScaleCase{"negativeIsFrozen", -1.f, 60.f, 0.1f, -1}),
    [](const auto& tp) { return tp.param.label; });

// The comparison with 0.0 is exact, because a rejected step must add nothing. A NaN or an infinity
// that got into the clock would stay there and spoil later due times.
TEST_F(SchedulerClock, NegativeOrBrokenStepsDoNotMoveTheClock) {
    s.update(-1.f);
    s.update(std::numeric_limits<float>::quiet_NaN());
    s.update(std::numeric_limits<float>::infinity());
    EXPECT_EQ(s.now(), 0.0);
    EXPECT_EQ(s.getTimeScale(), 1.f);
    s.setTimeScale(-3.f);
    // A negative scale is stored as 0, so reading it back does not return the value that was set.
    EXPECT_EQ(s.getTimeScale(), 0.f);
}

// --- next due, for the idle director ----------------------------------------------------------

TEST_F(SchedulerClock, SecondsUntilNextDue) {
    EXPECT_LT(s.secondsUntilNextDue(), 0.0);
    const TimerId later = s.scheduleOnce([] {}, 0.5f);
    s.update(0.2f);
    EXPECT_NEAR(s.secondsUntilNextDue(), 0.3, 1e-6);
    s.schedule([](float) {}, 0.25f);
    EXPECT_NEAR(s.secondsUntilNextDue(), 0.25, 1e-6);
    const TimerId everyFrame = s.schedule([](float) {}, 0.f);
    EXPECT_EQ(s.secondsUntilNextDue(), 0.0);
    s.pause(everyFrame);
    EXPECT_NEAR(s.secondsUntilNextDue(), 0.25, 1e-6);
    s.unscheduleAll();
    EXPECT_LT(s.secondsUntilNextDue(), 0.0);
    EXPECT_FALSE(s.isScheduled(later));
}

// --- robustness ---------------------------------------------------------------------------------

TEST_F(SchedulerClock, ThrowingCallbackPropagatesAndLeavesTheSchedulerUsable) {
    std::vector<std::string> log;
    const TimerId bad = s.scheduleOnce([] { throw std::runtime_error("boom"); }, 0.001f);
    s.scheduleOnce([&] { log.push_back("after@" + std::to_string(frame)); }, 0.002f);
    int reps = 0;
    s.schedule([&](float) { ++reps; }, 0.f);  // due before the bad one: fires in frame 1
    // Raised by hand, since the update is called directly inside EXPECT_THROW.
    ++frame;
    EXPECT_THROW(s.update(1.f / 60.f), std::runtime_error);
    // The one-shot is removed although its callback threw. If it stayed, it would throw again in
    // the next update.
    EXPECT_FALSE(s.isScheduled(bad));
    EXPECT_EQ(reps, 1);
    step(60.f);
    // What the throw cut off fires on the next update; the bad one is gone.
    EXPECT_EQ(log, (std::vector<std::string>{"after@2"}));
    // One call per update: the update after the throw does not repeat what had already run before
    // it in frame 1.
    EXPECT_EQ(reps, 2);
    EXPECT_EQ(s.timerCount(), 1u);
}

// The due times .02, .04, .06 and .08 give the same frames as for a callback that returns
// normally, so the next due time has to move on even when the callback throws.
TEST_F(SchedulerClock, ThrowingRepeatingTimerKeepsItsSchedule) {
    std::vector<int> frames;
    s.schedule(
        [&](float) {
            frames.push_back(frame);
            throw std::runtime_error("again");
        },
        0.02f);
    for (int i = 0; i < 5; ++i) {
        ++frame;
        try {
            s.update(1.f / 60.f);
        } catch (const std::runtime_error&) {
        }
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(SchedulerClock, UpdateCalledFromACallbackIsIgnoredWithAWarning) {
    std::vector<std::string> warnings;
    setLogSink([&](LogLevel level, const std::string& text) {
        if (level == LogLevel::Warning) warnings.push_back(text);
    });
    int calls = 0;
    s.schedule(
        [&](float) {
            ++calls;
            // A nested update that was carried out would push the clock forward by a whole second,
            // which the check of now() against two frames would show.
            s.update(1.f);
        },
        0.f);
    step(60.f, 2);
    // The sink refers to the local `warnings`, so it has to be removed before that vector goes out
    // of scope.
    setLogSink(nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(s.now(), 2.0 / 60.0, 1e-6);
    EXPECT_EQ(warnings.size(), 2u);
}

// A callback's captures may hold the last reference to something whose destructor calls back in.
struct UnschedulesOnDestroy {
    Scheduler& s;
    TimerId other;
    ~UnschedulesOnDestroy() { s.unschedule(other); }
};

TEST_F(SchedulerClock, CaptureDestructorsMayCallBackIn) {
    const TimerId other = s.scheduleOnce(mark("other"), 0.05f);
    auto guard = std::make_shared<UnschedulesOnDestroy>(UnschedulesOnDestroy{s, other});
    s.scheduleOnce([guard] {}, 0.f);
    guard.reset();
    step(60.f, 5);  // the one-shot fires in frame 1 and is dropped, taking `other` with it
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(s.timerCount(), 0u);

    // The same while the scheduler itself is destroyed.
    auto inner = std::make_unique<Scheduler>();
    const TimerId victim = inner->schedule([](float) {}, 0.f);
    auto g2 = std::make_shared<UnschedulesOnDestroy>(UnschedulesOnDestroy{*inner, victim});
    inner->scheduleOnce([g2] {}, 1.f);
    g2.reset();
    inner.reset();
}

TEST_F(SchedulerClock, SteadyFramesAllocateNothing) {
    // GTEST_SKIP returns from the test, but the code below is compiled in either case.
    if (!PLOVENDA_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under sanitizers";
    int sum = 0;
    for (int i = 0; i < 40; ++i)
        s.schedule([&sum](float) { ++sum; }, i % 2 ? 0.f : 0.03f);
    step(60.f, 10);  // warm up: the due list reaches its size
    // Read after the warm-up, so that growth during the first frames is not held against the 100
    // frames measured next. The difference is taken before the check itself can allocate.
    const long before = g_allocations.load();
    step(60.f, 100);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_GT(sum, 0);
}

}  // namespace
}  // namespace engine
