// Console lines, debug dumps and traces, the table helpers, the file test, the time marks and Assert.
#include "Logging.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UtilsTestSupport.h"
#include "engine/Clock.h"
#include "engine/Director.h"

namespace {

using utils_test::DataDirTest;
using utils_test::LogCapture;

// Turns DEBUG_MODE on for one test and back off afterwards.
struct DebugOn {
    // DEBUG_MODE is global. Tying it to an object's lifetime switches it off even when a failed
    // ASSERT leaves the test early.
    DebugOn() { DEBUG_MODE = true; }
    // Sets the flag to off, not back to its earlier value, so use one of these per scope.
    ~DebugOn() { DEBUG_MODE = false; }
};

TEST(LogLine, PrintsValuesTabSeparatedAndIsNoFormatter) {
    LogCapture log;
    // One value of each kind: a whole number has no decimal point, nullptr prints as nil, 1.0 / 3
    // stops at 14 digits, and the string with %s and {} is copied as it stands.
    logLine("moves", 5, 0.5, true, nullptr, std::string("100%s {}"), 1.0 / 3, -200LL, SaveValue("v"));
    // A call without values still writes a line, an empty one.
    logLine();
    ASSERT_EQ(log.texts().size(), 2u);
    EXPECT_EQ(log.texts()[0], "moves\t5\t0.5\ttrue\tnil\t100%s {}\t0.33333333333333\t-200\tv");
    EXPECT_EQ(log.texts()[1], "");
    EXPECT_EQ(log.lines()[0].first, engine::LogLevel::Info);
}

TEST(LogLine, EngineLevelledLinesStillReachTheEngineLogger) {
    LogCapture log;
    {
        using namespace engine;
        // A first argument of type LogLevel must pick the engine's function. The captured Warning
        // level and the unchanged text show that the level was not printed as one more column.
        logLine(LogLevel::Warning, std::string("from the engine"));
    }
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].first, engine::LogLevel::Warning);
    EXPECT_EQ(log.lines()[0].second, "from the engine");
}

TEST(LogLine, NetLogFillsPlaceholdersInOrder) {
    LogCapture log;
    // Two values for three placeholders: they fill the first two and the last {} stays in the
    // text. The string goes in without quotes.
    netLogLine("got {} of {} ({})", 3, "beans");
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0], "[net] got 3 of beans ({})");
}

// Three tables deep, so that both the full tree and a cut at depth 2 can be checked with the same
// record.
SaveValue selfLikeRecord() {
    return SaveTable{{"playerHeart", 5},
                     {"SettingInfo", SaveTable{{"settingBgMusic", true}, {"deep", SaveTable{{"x", 1}}}}}};
}

TEST(Dump, PrintsATreeOnlyInDebugMode) {
    LogCapture log;
    // All three calls must stay silent while DEBUG_MODE is off.
    GF_dump(selfLikeRecord(), "player");
    GF_dumpPr(selfLikeRecord(), "player");
    GF_trace("quiet");
    EXPECT_TRUE(log.lines().empty());

    // Created only now, after the check for silence, so the dump below is the first thing that
    // prints.
    DebugOn debug;
    GF_dump(selfLikeRecord(), "player");
    // Each level indents by four more spaces. Keys come in the order they were set: a bytewise
    // sort would put SettingInfo before playerHeart.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "- player = {",
                               "-     playerHeart = 5",
                               "-     SettingInfo = {",
                               "-         settingBgMusic = true",
                               "-         deep = {",
                               "-             x = 1",
                               "-         }",
                               "-     }",
                               "- }",
                           }));
}

TEST(Dump, StopsAtTheGivenDepthAndNamesTheUnnamed) {
    DebugOn debug;
    LogCapture log;
    // The record itself is level 1 and SettingInfo level 2, so the table under "deep" would be
    // level 3 and is replaced by the marker.
    GF_dump(selfLikeRecord(), "p", 2);
    // Without a name the value is labelled <var>. Both dumps land in one log and are compared
    // together.
    GF_dump(7);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "- p = {",
                               "-     playerHeart = 5",
                               "-     SettingInfo = {",
                               "-         settingBgMusic = true",
                               "-         deep = *MAX NESTING*",
                               "-     }",
                               "- }",
                               "- <var> = 7",
                           }));
}

TEST(Dump, ReloadableFormQuotesAllButNumbers) {
    DebugOn debug;
    LogCapture log;
    // List entries lose their number keys and are known by position only, while true is quoted
    // like a string. The closing braces sit one space further in than the line that opened them,
    // and the exact spacing is part of the check.
    GF_dumpPr(SaveTable{{"n", 5}, {"s", "hi"}, {"b", true}, {"list", SaveTable{{1, 9}, {2, SaveTable{{"k", 1}}}}}},
              "r");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "- r = {",
                               "-     n = 5,",
                               "-     s = \"hi\",",
                               "-     b = \"true\",",
                               "-     list = {",
                               "-          9,",
                               "-          {",
                               "-             k = 1,",
                               "-          },",
                               "-      },",
                               "-  },",
                           }));
}

TEST(Trace, IsFramedByDashesAndCarriesTheMessage) {
    DebugOn debug;
    LogCapture log;
    GF_trace("error_when_serialize");
    const auto lines = log.texts();
    // The frames of the stack differ between builds, so only the fixed lines are compared: the
    // first three and the last. Four lines are the least that makes those indexes valid.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), std::string(40, '-'));
    EXPECT_EQ(lines[1], "traceback for msg : error_when_serialize");
    EXPECT_EQ(lines[2], "stack traceback:");
    EXPECT_EQ(lines.back(), std::string(40, '-'));
    // Emptied so that index 1 below counts from the second trace. Without a message the "stack
    // traceback:" line moves up into that place.
    log.clear();
    GF_trace();
    ASSERT_GE(log.texts().size(), 3u);
    EXPECT_EQ(log.texts()[1], "stack traceback:");
}

TEST(TableHelpers, LengthCountsEveryKey) {
    // Number keys and name keys count alike: 1, 2 and "a" make 3.
    EXPECT_EQ(GF_getTableLength(SaveValue(SaveTable{{1, "a"}, {2, "b"}, {"a", 3}})), 3u);
    // Gaps do not matter, since keys are counted and not the run from 1 upwards. A value that is
    // no table counts as 0.
    EXPECT_EQ(GF_getTableLength(SaveTable{{5, 1}, {9, 2}}), 2u);
    EXPECT_EQ(GF_getTableLength(SaveValue("not a table")), 0u);
    EXPECT_EQ(GF_getTableLength(std::map<int, int>{{3, 1}, {64, 2}}), 2u);
}

TEST(TableHelpers, CopiesAreDeepAndOnlyOfTables) {
    // Two sub-tables with equal contents, so a copy that made them share one table would be
    // noticed when only one of them is changed.
    SaveValue source = SaveTable{{"a", SaveTable{{"n", 1}}}, {"b", SaveTable{{"n", 1}}}};
    for (SaveValue copy : {clone(source), GF_simpleCopy(source), GF_deepCopy(source)}) {
        EXPECT_EQ(copy, source);
        // Writes two levels down in the copy. A shallow copy would change the source as well.
        copy.table()->find("a")->table()->set("n", 2);
        EXPECT_EQ(source.get("a").get("n"), SaveValue(1));
        EXPECT_EQ(copy.get("b").get("n"), SaveValue(1));  // the two sub-tables are separate copies
    }
    // The two families differ on a plain value: GF_simpleCopy answers nil for 5, while clone hands
    // the 5 back.
    EXPECT_TRUE(GF_simpleCopy(5).isNil());
    EXPECT_EQ(clone(SaveValue(5)), SaveValue(5));
    EXPECT_EQ(clone(std::vector<int>{1, 2}), (std::vector<int>{1, 2}));
}

TEST(TableHelpers, ClearRemovesEveryKey) {
    SaveValue t = SaveTable{{1, "a"}, {"k", 2}};
    GF_clearTable(t);
    EXPECT_EQ(GF_getTableLength(t), 0u);
    // The value is emptied in place and remains a table; it does not become nil.
    EXPECT_TRUE(t.isTable());
    SaveValue n = 5;
    // A number has no keys to remove and keeps its value.
    GF_clearTable(n);
    EXPECT_EQ(n, SaveValue(5));
    std::vector<int> v{1, 2};
    GF_clearTable(v);
    EXPECT_TRUE(v.empty());
}

TEST(TableHelpers, RetainKeepsAnObjectAliveUntilReleased) {
    auto object = std::make_shared<int>(42);
    // The weak pointer observes the object without keeping it alive, so its state tells whether
    // the retain list still holds a reference.
    std::weak_ptr<int> watch = object;
    GF_retainObject("k", object);
    // Drops the test's own reference. From here on only the retain list can keep the object alive.
    object.reset();
    EXPECT_FALSE(watch.expired());
    GF_releaseObject("k");
    EXPECT_TRUE(watch.expired());
    // The entry itself is gone, not merely set to an empty pointer.
    EXPECT_TRUE(FV_TEMP_RETAIN().empty());
}

class FileHelpers : public DataDirTest {};

TEST_F(FileHelpers, FileExistsOnlyForFilesThatOpen) {
    ASSERT_TRUE(engine::FileSystem::writeFileAtomic(path("StageInfo.sav"), "x"));
    EXPECT_TRUE(GF_file_exists(path("StageInfo.sav")));
    EXPECT_FALSE(GF_file_exists(path("missing.sav")));
    EXPECT_FALSE(GF_file_exists(path("no/such/folder/StageInfo.sav")));
    EXPECT_FALSE(GF_file_exists(m_dir));  // a folder is no file
}

TEST_F(FileHelpers, CopyFileReplacesTheDestinationWhole) {
    // The length 6 is given because the zero byte would otherwise end the string. The line ending
    // and the zero byte would expose a copy made in text mode or as a C string.
    const std::string bytes("a\r\nb\0c", 6);
    ASSERT_TRUE(engine::FileSystem::writeFileAtomic(path("src"), bytes));
    // Longer than the source, so any remainder of the old contents would show after the copy.
    ASSERT_TRUE(engine::FileSystem::writeFileAtomic(path("dst"), std::string(100, 'z')));
    GF_copyFile(path("src"), path("dst"));
    EXPECT_EQ(engine::FileSystem::readFile(path("dst")).value_or("?"), bytes);
    // A missing source throws and must leave the destination as it was, which the next line
    // checks.
    EXPECT_THROW(GF_copyFile(path("missing"), path("dst")), std::runtime_error);
    EXPECT_EQ(engine::FileSystem::readFile(path("dst")).value_or("?"), bytes);
}

class TimeMarks : public ::testing::Test {
protected:
    void SetUp() override {
        // The second argument is the processor time, so measurements start at 10.0 seconds.
        m_clock = std::make_shared<engine::FakeClock>(0.0, 10.0);
        engine::setCurrentClock(m_clock);
        // With no mark set, the next getDiffTime starts a measurement and answers 0 instead of
        // measuring from another test's mark.
        G_time.reset();
    }
    void TearDown() override {
        // Takes the fake clock out again before the next test, and the mark made with it goes too.
        engine::setCurrentClock(nullptr);
        G_time.reset();
    }
    std::shared_ptr<engine::FakeClock> m_clock;
};

TEST_F(TimeMarks, DiffTimeCountsProcessorSecondsSinceTheLastMark) {
    EXPECT_EQ(getDiffTime(), 0.0);  // the first call starts a measurement
    ASSERT_TRUE(G_time.has_value());
    EXPECT_EQ(*G_time, 10.0);
    m_clock->setProcessorSeconds(10.25);
    EXPECT_EQ(getDiffTime(), 0.25);
    EXPECT_EQ(osClock(), 10.25);
    m_clock->setProcessorSeconds(11.0);
    // Measured from the mark at 10.25, not from the start: 11.0 - 10.25 = 0.75. These fractions
    // are exact in binary, so plain equality is fine.
    EXPECT_EQ(getDiffTime(), 0.75);
}

TEST_F(TimeMarks, PrintClockAlwaysPrints) {
    LogCapture log;
    // Called for its side effect: it leaves the mark at 10.0, from which printClock then measures
    // 0.5.
    osClock();
    m_clock->setProcessorSeconds(10.5);
    printClock("resolve");
    EXPECT_EQ(log.texts(), std::vector<std::string>{"resolve\t0.5"});
}

TEST(AssertTest, ThrowsTheMessageOnlyWhenTheConditionFails) {
    EXPECT_NO_THROW(Assert(true, "never"));
    // A zero holds. Among saved values only nil and false fail, so a count of 0 can be asserted
    // without a comparison.
    EXPECT_NO_THROW(Assert(SaveValue(0), "zero holds"));
    EXPECT_NO_THROW(Assert(std::make_shared<int>(1), "made"));
    // Each kind of failing condition: a plain false, a nil, a saved false, an empty pointer and an
    // empty optional.
    const std::vector<std::function<void()>> failing = {
        [] { Assert(false, "stage id out of range"); },
        [] { Assert(SaveValue(), "stage id out of range"); },
        [] { Assert(SaveValue(false), "stage id out of range"); },
        [] { Assert(std::shared_ptr<int>(), "stage id out of range"); },
        [] { Assert(std::optional<int>(), "stage id out of range"); },
    };
    for (const auto& f : failing) {
        try {
            f();
            // Reached only if nothing was thrown. Without it a silent Assert would pass the test.
            ADD_FAILURE() << "no throw";
        } catch (const AssertError& e) {
            EXPECT_STREQ(e.what(), "stage id out of range");
        }
    }
}

TEST(ScheduleOnce, WithoutADirectorItWarnsAndDropsTheCall) {
    // The case needs a process without a director, so it is skipped where one is already running.
    if (engine::Director::current()) GTEST_SKIP() << "a director is running";
    LogCapture log;
    bool called = false;
    // Even with a delay of 0 the call is not made on the spot: it is dropped and reported.
    scheduleOnce([&] { called = true; }, 0.0f);
    EXPECT_FALSE(called);
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u);
}

}  // namespace

namespace {

TEST(ScheduleOnce, FiresOnceAfterTheDelay) {
    engine::DirectorConfig config;
    config.render = false;
    // scheduleOnce takes no director, so it relies on this object having become the current one.
    engine::Director director(config);
    int calls = 0;
    scheduleOnce([&] { ++calls; }, 0.5f);
    // 0.4 is short of the delay of 0.5. The next step brings the total to 0.6 and fires the call,
    // and two further seconds must not fire it again.
    director.stepSeconds(0.4f);
    EXPECT_EQ(calls, 0);
    director.stepSeconds(0.2f);
    EXPECT_EQ(calls, 1);
    director.stepSeconds(2.0f);
    EXPECT_EQ(calls, 1);
}

}  // namespace
