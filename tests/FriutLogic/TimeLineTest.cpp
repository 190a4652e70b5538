// The effect timeline: automatic and waiting steps, the hand-over to the board, re-entrant
// hand-over, delayed entries on a stepped clock, a new board forgetting the last one's pass, and the
// run owning its timeline.
#include "AnimationManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "GameScreen.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"

namespace {

using Record = std::vector<std::string>;

// Notes each hand-over and then runs an optional hook from inside it, which lets a test start a
// new pass while the old one is still on the call stack.
class RecordingBoard final : public TimeLineBoard {
public:
    explicit RecordingBoard(Record& record) : m_record(record) {}
    void GainFruitAnimation() override {
        m_record.push_back("hand-over");
        // The hook is empty in most tests, and calling an empty std::function throws.
        if (onHandOver) onHandOver();
    }
    std::function<void()> onHandOver;

private:
    Record& m_record;
};

// Notes "name:sequence" and never reports an end, so a waiting step that holds one stays put until
// the test calls callBacFunc.
class RecordingEffect final : public TimeLineEffect {
public:
    RecordingEffect(Record& record, std::string name) : m_record(record), m_name(std::move(name)) {}
    std::shared_ptr<engine::Node> node() override { return nullptr; }
    void runSequence(const std::string& name) override { m_record.push_back(m_name + ":" + name); }

private:
    Record& m_record;
    std::string m_name;
};

// Gives each test a timeline that is built but has no steps, a recording board and a clock that
// moves only through step(). The helpers add steps whose entries write to the shared record, so
// the tests read the start order from it.
class TimeLineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture holds the owning pointer; the timeline does not keep the board alive, which
        // the test with a gone board relies on.
        board = std::make_shared<RecordingBoard>(record);
        timeline->setSchedulers(Schedulers(&clock));
        // init alone leaves no timeline, so initTimeLine must follow before steps are added.
        timeline->init(board);
        timeline->initTimeLine();
    }
    // An entry that notes its name when it starts.
    TimeLineEntry note(const std::string& name, TimeLineArgs args = {}) {
        return AnimationManager::getTimeNode(
            std::shared_ptr<engine::Node>(),
            TimeLineFunc([this, name](const std::shared_ptr<engine::Node>&, int count) {
                // A count of 0 gives the bare name, any other is appended: "badge" with count 4
                // becomes "badge#4".
                record.push_back(count ? name + "#" + std::to_string(count) : name);
            }),
            args);
    }
    // An entry that notes its name and moves the timeline on, as an advancing effect's end does.
    TimeLineEntry advance(const std::string& name) {
        return AnimationManager::getTimeNode(std::shared_ptr<engine::Node>(),
                                             TimeLineFunc([this, name](const std::shared_ptr<engine::Node>&, int) {
                                                 record.push_back(name);
                                                 // Called while this entry is still running, so the
                                                 // next step starts before the rest of this one.
                                                 timeline->callBacFunc();
                                             }));
    }
    // The new step already holds its default callback entry, so the noting entry comes second.
    // That is why later steps show up in the record before this name.
    void automatic(const std::string& name) { timeline->addActionToTimeNode(note(name), timeline->addTimeNodeToTimeLine()); }
    // Without the default entry, nothing in this step moves the timeline on; a test has to call
    // callBacFunc.
    void waiting(const std::string& name) {
        timeline->addActionToTimeNode(note(name), timeline->addTimeNodeToTimeLineWithNoCallBack());
    }
    // Ticks at 60 per second, and float rounding can add one tick: 0.25 seconds may take 15 or 16.
    // Checks on delays therefore need a margin of more than a tick.
    void step(float seconds) {
        for (float t = 0; t < seconds; t += 1.f / 60.f) clock.update(1.f / 60.f);
    }

    // The record and the clock stand before the timeline and the board, so they outlive both,
    // which refer to them.
    Record record;
    engine::Scheduler clock;
    std::shared_ptr<AnimationManager> timeline = std::make_shared<AnimationManager>();
    std::shared_ptr<RecordingBoard> board;
};

// curLen is the position of the current step, not the number of steps: it goes from 0 to 1 with
// the first step and stays 1 when the second is added, while len() gives 2.
TEST_F(TimeLineFixture, StepsBuildAsTheirKindSays) {
    EXPECT_EQ(timeline->curLen(), 0u);
    TimeLineStepPtr a = timeline->addTimeNodeToTimeLine();
    EXPECT_EQ(timeline->curLen(), 1u);
    ASSERT_EQ(a->entries.size(), 1u);
    EXPECT_EQ(a->entries[0].aType, CALLBACK) << "an automatic step starts with its default entry";
    TimeLineStepPtr w = timeline->addTimeNodeToTimeLineWithNoCallBack();
    EXPECT_TRUE(w->entries.empty());
    EXPECT_EQ(timeline->curLen(), 1u);
    timeline->addActionToTimeNode(note("x"));
    EXPECT_EQ(w->entries.size(), 1u) << "no step given: the last step";
    ASSERT_TRUE(timeline->timeLine().has_value());
    EXPECT_EQ(timeline->timeLine()->len(), 2u);
}

// The calls nest. The default entry of s1 starts s2, whose default entry finds no further step and
// hands over; only then does s2 note its name, and s1 last as the calls return.
TEST_F(TimeLineFixture, AutomaticRunHandsOverBeforeItsOwnEntries) {
    automatic("s1");
    automatic("s2");
    timeline->playTimeLine();
    EXPECT_EQ(record, (Record{"hand-over", "s2", "s1"}));
    EXPECT_GT(timeline->curLen(), timeline->timeLine()->len()) << "past the end once played through";
}

TEST_F(TimeLineFixture, WaitingStepHoldsUntilItsEffectReports) {
    automatic("s1");
    waiting("w2");
    automatic("s3");
    timeline->playTimeLine();
    EXPECT_EQ(record, (Record{"w2", "s1"})) << "the automatic run starts with the waiting step after it";
    step(5.f);
    EXPECT_EQ(record.size(), 2u) << "nothing moves on by time alone";
    // Stands in for the effect's end. It starts s3, whose default entry hands over before s3 notes
    // itself.
    timeline->callBacFunc();
    EXPECT_EQ(record, (Record{"w2", "s1", "hand-over", "s3"}));
}

// The three entries are a plain function, an effect with a sequence and a function with a count.
// None has a delay, so all start within playTimeLine, in the order they were added.
TEST_F(TimeLineFixture, EntriesOfAStepStartInListOrder) {
    TimeLineStepPtr w = timeline->addTimeNodeToTimeLineWithNoCallBack();
    timeline->addActionToTimeNode(note("a"), w);
    timeline->addActionToTimeNode(
        AnimationManager::getTimeNode(std::make_shared<RecordingEffect>(record, "flash"), std::string("shanguang")), w);
    TimeLineArgs counted;
    counted.count = 4;
    timeline->addActionToTimeNode(note("badge", counted), w);
    timeline->playTimeLine();
    EXPECT_EQ(record, (Record{"a", "flash:shanguang", "badge#4"}));
}

// The report inside "hatch" starts "next" at once, and the first step then still finishes its
// list. No hand-over appears because "next" is a waiting step.
TEST_F(TimeLineFixture, AdvancingEntryInsideAStepMovesOnBeforeTheRest) {
    // Like an egg's hatch entry: it reports at once, in the middle of its step.
    TimeLineStepPtr w = timeline->addTimeNodeToTimeLineWithNoCallBack();
    timeline->addActionToTimeNode(advance("hatch"), w);
    timeline->addActionToTimeNode(note("after-hatch"), w);
    waiting("next");
    timeline->playTimeLine();
    EXPECT_EQ(record, (Record{"hatch", "next", "after-hatch"}));
}

// The hook replaces the timeline while the old step is still going through its entries, so that
// step must be able to finish its own list. The new pass runs new2, then new1, and "old" is noted
// once the hand-over returns.
TEST_F(TimeLineFixture, ReentrantHandOverStartsANewPassWhileTheOldStepFinishes) {
    // A headless fall ends at once: the board's hand-over runs the next pass's check, which builds
    // and plays a new timeline from inside the old step.
    automatic("old");
    int passes = 0;
    board->onHandOver = [&] {
        // Only the first hand-over builds a pass. Without this guard the later callBacFunc would
        // build another, and the record would not end with "hand-over".
        if (++passes > 1) return;
        timeline->initTimeLine();
        automatic("new1");
        waiting("new2");
        timeline->playTimeLine();
    };
    timeline->playTimeLine();
    EXPECT_EQ(record, (Record{"hand-over", "new2", "new1", "old"}));
    EXPECT_EQ(timeline->curLen(), 2u) << "the new pass waits in its second step";
    // new2 is the last step, so its report leads to the second hand-over.
    timeline->callBacFunc();
    EXPECT_EQ(record.back(), "hand-over");
    EXPECT_EQ(passes, 2);
}

// One way in which playTimeLine can meet no steps to play. A timeline never built or already
// played through hands over once, so such a pass still reaches the board; one just emptied does
// not.
struct EmptyCase {
    const char* name;
    bool build;      // initTimeLine before playing
    bool played;     // the timeline was played through before
    int handOvers;   // expected hand-overs from one playTimeLine
};

// Takes the parameter interface alone, because TimeLineFixture already brings in ::testing::Test
// and TestWithParam would add it a second time.
class EmptyTimeLine : public TimeLineFixture, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyTimeLine, HandsOverOrWaitsAsThePassFindsIt) {
    const EmptyCase c = GetParam();
    // Drops the empty timeline that SetUp built; without this the "never built" case could not
    // occur.
    timeline->init(board);  // a fresh board: no timeline yet
    if (c.played) {
        timeline->initTimeLine();
        automatic("s");
        timeline->playTimeLine();
        // The first play noted its own hand-over, which must not count towards the one checked
        // below.
        record.clear();
    }
    if (c.build) timeline->initTimeLine();
    timeline->playTimeLine();
    EXPECT_EQ(static_cast<int>(std::count(record.begin(), record.end(), "hand-over")), c.handOvers) << c.name;
}

// The case names hold spaces and colons, which gtest does not accept in a test name, so the
// generator derives a plain one from the flags.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyTimeLine,
    ::testing::Values(EmptyCase{"never built: a bomb or prop pass on a new board", false, false, 1},
                      EmptyCase{"played through: a later pass without groups", false, true, 1},
                      EmptyCase{"just emptied, no step yet", true, false, 0}),
    [](const auto& tp) { return std::string(tp.param.build ? "Emptied" : tp.param.played ? "PlayedThrough" : "NeverBuilt"); });

TEST_F(TimeLineFixture, DelayedEntriesStartFromTheStepClock) {
    TimeLineStepPtr w = timeline->addTimeNodeToTimeLineWithNoCallBack();
    TimeLineArgs soon, later;
    soon.delay = 0.3f;
    later.delay = 0.6f;
    timeline->addActionToTimeNode(
        AnimationManager::getTimeNode(std::make_shared<RecordingEffect>(record, "flash"), std::string("qiu"), later), w);
    timeline->addActionToTimeNode(note("fn", soon), w);
    timeline->addActionToTimeNode(note("now"), w);
    timeline->playTimeLine();
    EXPECT_EQ(record, (Record{"now"}));
    step(0.25f);
    EXPECT_EQ(record, (Record{"now"}));
    step(0.1f);
    EXPECT_EQ(record, (Record{"now", "fn"}));
    step(0.3f);
    EXPECT_EQ(record, (Record{"now", "fn", "flash:qiu"}));
}

// Covers three leftovers of a stage left mid-pass: a delayed entry, a late report and the old
// steps. With no timeline built, callBacFunc must do nothing, while playTimeLine must hand over
// once, and to the new board.
TEST_F(TimeLineFixture, NewBoardForgetsTheLastBoardsPass) {
    TimeLineStepPtr w = timeline->addTimeNodeToTimeLineWithNoCallBack();
    TimeLineArgs args;
    args.delay = 0.5f;
    timeline->addActionToTimeNode(note("stale", args), w);
    automatic("stale-step");
    timeline->playTimeLine();

    Record second;
    auto next = std::make_shared<RecordingBoard>(second);
    timeline->init(next);  // the stage was left mid-pass
    EXPECT_FALSE(timeline->timeLine().has_value());
    // Runs well past the 0.5 second delay, so an entry that was still scheduled would show up in
    // the record.
    step(1.f);
    EXPECT_TRUE(record.empty()) << "a delayed entry of the old board never fires";
    timeline->callBacFunc();  // a late effect of the old stage
    EXPECT_TRUE(second.empty()) << "a stray step end starts no flights on the new board";
    timeline->playTimeLine();  // a bomb pass on the new board
    EXPECT_TRUE(record.empty()) << "nothing replays on the old board";
    EXPECT_EQ(second, (Record{"hand-over"}));
}

TEST_F(TimeLineFixture, GoneBoardAndBadEntriesAreSkipped) {
    std::vector<std::string> lines;
    // The sink refers to the local vector, so it has to be taken out again before the test ends.
    engine::setLogSink([&](engine::LogLevel, const std::string& text) { lines.push_back(text); });
    TimeLineStepPtr w = timeline->addTimeNodeToTimeLineWithNoCallBack();
    TimeLineEntry bad = note("never");
    // A type the timeline does not handle: the entry is skipped with a log line, and the one after
    // it still starts.
    bad.aType = 7;
    timeline->addActionToTimeNode(bad, w);
    timeline->addActionToTimeNode(note("kept"), w);
    timeline->playTimeLine();
    EXPECT_EQ(record, (Record{"kept"}));
    // Releases the only owning pointer, so the board is gone when the step's end tries to hand
    // over. That gives the second of the two expected log lines.
    board.reset();
    timeline->callBacFunc();  // no board to hand over to: logged, no crash
    engine::setLogSink(nullptr);
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace

TEST(TimeLineOwner, EachAppHoldsItsOwnTimelineAndNothingOfItOutlivesTheApp) {
    engine::Director director{GameScreen::logicOnly()};
    const std::shared_ptr<AnimationManager> withoutApp = AnimationManager::getInstance();
    EXPECT_EQ(AnimationManager::getInstance(), withoutApp) << "one stands in while no App runs";
    // A weak pointer, so that the test itself does not keep the timeline alive and expired() tells
    // whether the App was its last owner.
    std::weak_ptr<AnimationManager> first;
    {
        App app;
        first = AnimationManager::getInstance();
        EXPECT_EQ(AnimationManager::getInstance(), first.lock());
        EXPECT_EQ(app.animationManager(), first.lock());
        EXPECT_NE(first.lock(), withoutApp);
    }
    EXPECT_TRUE(first.expired()) << "the timeline went with its App";
    {
        App next;
        EXPECT_NE(AnimationManager::getInstance(), withoutApp);
        EXPECT_EQ(AnimationManager::getInstance(), next.animationManager());
    }
    EXPECT_EQ(AnimationManager::getInstance(), withoutApp);
    dropRunFallback<AnimationManager>();
}
