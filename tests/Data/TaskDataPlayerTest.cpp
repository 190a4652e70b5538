// Tasks: picking by the local calendar (days, weeks, the turn of the year), the login streak,
// counting fruit and stages, claims that pay once, which operations write, and damaged files.
#include "TaskDataPlayer.h"

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "Logging.h"

namespace {

using data_test::DataTest;

// A calendar date as people write it, with the month from 1 to 12, so {2023, 11, 14} is 14
// November 2023.
struct Day {
    int y, m, d;
};

// Noon is far enough from midnight that an hour's clock change cannot move the result to another
// date.
engine::LocalDate dateOf(Day day) { return engine::toLocalDate(engine::fromLocalTime(day.y, day.m, day.d, 12)); }

/// Day of the year of the Saturday that ends the day's week (read off the real calendar).
int saturdayOf(Day day) {
    const engine::LocalDate d = dateOf(day);
    // Weekdays run from 1 for Sunday to 7 for Saturday, so 7 - weekday is the number of days left
    // in the week. Tuesday 14 November 2023 has weekday 3, and 4 days on is the 18th, day 322. A
    // week that crosses the new year gives a day number of the new year: 29 December 2024 gives 4.
    const int64_t t = engine::fromLocalTime(day.y, day.m, day.d, 12) + int64_t{7 - d.weekday} * 86400;
    return engine::toLocalDate(t).dayOfYear;
}

// Takes the row by value, so the shared task lists stay as they are. Without the last argument the
// reward flag is left unset, which is not the same as set to false.
TaskRow withProgress(TaskRow row, int curNum, std::optional<bool> claimed = std::nullopt) {
    row.curNum = curNum;
    row.getRewardFlag = claimed;
    return row;
}

// Simulates starts of the game: a test sets the date, may leave a record behind, and calls make,
// which builds a new owner over the same store. What one owner wrote is what the next one reads.
class TasksTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // One player serves all the owners a test makes, so rewards add up across restarts and
        // tests compare balances before and after.
        m_player = std::make_shared<PlayerData>(m_store, m_clock);
    }
    void today(Day day) { m_clock->setLocalTime(day.y, day.m, day.d, 12); }
    std::unique_ptr<TaskDataPlayer> make() {
        // Cleared just before the owner is built, so writes() afterwards tells what the start
        // itself wrote and leaves out records the test stored.
        m_store->resetCounts();
        return std::make_unique<TaskDataPlayer>(m_store, m_clock, m_player, m_random);
    }
    int writes() const { return m_store->writes("TaskInfo"); }
    // Reads the stored record back, to be compared with what the owner holds in memory.
    TaskInfo onDisk() const { return TaskDataPlayer::infoFromRecord(m_store->onDisk("TaskInfo", "TaskInfo")); }

    /// A record left by a start on `last`, whose weekly task ends on `weekOf`'s Saturday; the
    /// daily tasks are apples (80 of 100), strawberries (9 of 150) and stages (1 of 5), the weekly
    /// task apples (990 of 1000), unless `week` is given.
    TaskInfo stored(Day last, int days, bool claimed, Day weekOf, std::optional<TaskRow> week = std::nullopt) {
        const engine::LocalDate d = dateOf(last);
        TaskInfo t;
        t.days = days;
        t.daysRewardFlag = claimed;
        t.year = d.year;
        t.yday = d.dayOfYear;
        // The week's end is set apart from the last day played, so a test can move several days on
        // without the weekly task running out. The field endYear is not set here.
        t.endYDay = saturdayOf(weekOf);
        t.dailyTask =
            DailyTasks{withProgress(DailyTaskList::TaskA()[0], 80), withProgress(DailyTaskList::TaskB()[3], 9),
                       withProgress(DailyTaskList::TaskC()[0], 1)};
        t.weekTaskList = week ? *week : withProgress(DailyTaskList::WeekTaskList()[0], 990);
        return t;
    }
    std::unique_ptr<TaskDataPlayer> startWith(const TaskInfo& info, Day on) {
        // The record and the date must both be in place before make, because the owner loads and
        // updates its tasks while it is being built.
        m_store->put("TaskInfo", info.toRecord());
        today(on);
        return make();
    }

    std::shared_ptr<PlayerData> m_player;
    // A fixed start value, so the random picks come out the same on every run.
    engine::Random m_random{7};
};

// With no stored record, the start picks the daily and weekly tasks and counts the login as day 1,
// all in a single write.
TEST_F(TasksTest, FirstStartPicksEveryTaskCountsDayOneAndWrites) {
    today({2023, 11, 14});
    auto t = make();
    const TaskInfo& info = t->taskInfo();
    EXPECT_EQ(info.days, 1);
    EXPECT_EQ(info.daysRewardFlag, false);
    EXPECT_EQ(info.year, 2023);
    EXPECT_EQ(info.yday, dateOf({2023, 11, 14}).dayOfYear);
    EXPECT_EQ(info.endYDay, saturdayOf({2023, 11, 14}));
    // Stays 0 because this week ends inside the year; the weekly cases below show when it becomes
    // 1.
    EXPECT_EQ(info.endYear, 0);
    ASSERT_TRUE(info.weekTaskList && info.dailyTask);
    EXPECT_EQ(t->getTaskWeekNum().curNum, 0);
    EXPECT_EQ(t->getDailtaskNumByType("A").num, 100);
    EXPECT_EQ(t->getDailtaskNumByType("B").num, 150);
    EXPECT_EQ(t->getDailtaskNumByType("C"), (TaskProgress{0, 5}));
    EXPECT_TRUE(info.dailyTask->TaskA.fruitType);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(onDisk(), info);
    EXPECT_FALSE(t->getLoginRewardFlag());
    EXPECT_EQ(t->date().year, 2023);
}

// --- the calendar: (stored state, today) -> (days, reward flag, daily re-pick, written) ---

struct CalendarCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    Day last;
    // The streak as stored, before today's start is counted.
    int days;
    bool claimed;
    Day today;
    int daysAfter;
    bool claimedAfter;
    // Whether the daily tasks were picked anew, which starts their progress from 0.
    bool dailyRepicked;
    bool written;
};

class CalendarTable : public TasksTest, public ::testing::WithParamInterface<CalendarCase> {};

TEST_P(CalendarTable, CountsTheStreakAndRepicksTheDailyTasksByDate) {
    const CalendarCase& c = GetParam();
    // Today is also passed as the day whose week the stored task belongs to. The weekly task
    // therefore never runs out here, and only the daily rules are at work.
    auto t = startWith(stored(c.last, c.days, c.claimed, c.today), c.today);
    EXPECT_EQ(t->getLoginDays(), c.daysAfter);
    EXPECT_EQ(t->getLoginRewardFlag(), c.claimedAfter);
    // The stored progress is 80 for A and 1 for C, so zeros in both can only come from a new pick.
    const bool repicked = t->getDailtaskNumByType("A").curNum == 0 && t->getDailtaskNumByType("C").curNum == 0;
    EXPECT_EQ(repicked, c.dailyRepicked);
    EXPECT_EQ(writes(), c.written ? 1 : 0);
    EXPECT_EQ(t->getTaskWeekNum().curNum, 990);  // same week: the weekly task is kept
    EXPECT_EQ(t->taskInfo().year, c.today.y);
    EXPECT_EQ(t->taskInfo().yday, dateOf(c.today).dayOfYear);
    // This must hold in the cases without a write too: the record stored by the test is then
    // already what the owner holds.
    EXPECT_EQ(onDisk(), t->taskInfo());
}

// The next day adds one up to 8, the same day changes nothing, and any other gap, even backwards,
// restarts at 1. Day numbers alone would mislead: 30 December 2024 is day 365 but not the year's
// last, 14 June is day 165 in both 2022 and 2023, and 1 March 2022 to 2 March 2023 goes from day
// 60 to 61. A stored streak of 0 counts as not yet counted, so the same day then becomes day 1 and
// is written without a new daily pick.
INSTANTIATE_TEST_SUITE_P(
    Dates, CalendarTable,
    ::testing::Values(
        CalendarCase{"SameDayClaimed", {2023, 6, 14}, 3, true, {2023, 6, 14}, 3, true, false, false},
        CalendarCase{"SameDayUnclaimed", {2023, 6, 14}, 3, false, {2023, 6, 14}, 3, false, false, false},
        CalendarCase{"NextDay", {2023, 6, 14}, 3, true, {2023, 6, 15}, 4, false, true, true},
        CalendarCase{"MissedADay", {2023, 6, 13}, 5, true, {2023, 6, 15}, 1, false, true, true},
        CalendarCase{"EighthDayStaysEight", {2023, 6, 14}, 8, true, {2023, 6, 15}, 8, false, true, true},
        CalendarCase{"SeventhBecomesEighth", {2023, 6, 14}, 7, true, {2023, 6, 15}, 8, false, true, true},
        CalendarCase{"CommonYearEndToNewYear", {2023, 12, 31}, 2, true, {2024, 1, 1}, 3, false, true, true},
        CalendarCase{"LeapYearEndToNewYear", {2024, 12, 31}, 2, true, {2025, 1, 1}, 3, false, true, true},
        CalendarCase{"LeapDayThirtyToNewYearMisses", {2024, 12, 30}, 2, true, {2025, 1, 1}, 1, false, true, true},
        CalendarCase{"LeapDayToFirstOfMarch", {2024, 2, 29}, 4, true, {2024, 3, 1}, 5, false, true, true},
        CalendarCase{"AYearAndADayLaterMisses", {2022, 3, 1}, 6, true, {2023, 3, 2}, 1, false, true, true},
        CalendarCase{"SameDayNumberNextYearMisses", {2022, 6, 14}, 6, true, {2023, 6, 14}, 1, false, true, true},
        CalendarCase{"ClockSetBackADay", {2023, 6, 15}, 4, true, {2023, 6, 14}, 1, false, true, true},
        CalendarCase{"NeverCountedBefore", {2023, 6, 14}, 0, false, {2023, 6, 14}, 1, false, false, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The restart at 1 has to be stored with the new date; otherwise the second start on the 12th
// would see a missed day again and write, and the 13th would not reach 2.
TEST_F(TasksTest, AMissedDayThenTheSameDayThenTheNextDay) {
    auto first = startWith(stored({2023, 6, 10}, 4, true, {2023, 6, 12}), {2023, 6, 12});
    EXPECT_EQ(first->getLoginDays(), 1);
    today({2023, 6, 12});
    auto again = make();
    EXPECT_EQ(again->getLoginDays(), 1);
    EXPECT_EQ(writes(), 0);
    today({2023, 6, 13});
    EXPECT_EQ(make()->getLoginDays(), 2);
}

TEST_F(TasksTest, TenConsecutiveDaysRunOneToEightAndDayEightPaysFourDiamonds) {
    std::vector<int> days;
    for (int d = 1; d <= 10; ++d) {
        today({2023, 3, d});
        auto t = make();
        days.push_back(t->getLoginDays());
        // Balances grow from day to day with the same player, so each day's reward is measured as
        // a difference.
        const int64_t golds = m_player->getGolds(), beans = m_player->getBeans();
        ASSERT_TRUE(t->getLoginReward());
        // The streak stays at 8 from the eighth day on, so days 8, 9 and 10 all pay the 4.
        if (d >= 8) {
            EXPECT_EQ(m_player->getGolds() - golds, 4) << d;
        }
        if (d == 1) {
            EXPECT_EQ(m_player->getBeans() - beans, 250);
        }
        if (d == 3) {
            EXPECT_EQ(m_player->getBeans() - beans, 800);
        }
    }
    EXPECT_EQ(days, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 8, 8}));
}

// --- the weekly task ---

struct WeekCase {
    const char* name;
    Day picked;  // day of the first start (the weekly task is picked then)
    // Expected mark in the record: 0 for the weeks that end inside the year, 1 for those that
    // reach the last day of the year or cross it.
    int endYear;
    // Expected day number of the closing Saturday, counted in the year that Saturday falls in.
    int endYDay;
    Day later;  // day of the next start
    bool kept;
};

class WeekTable : public TasksTest, public ::testing::WithParamInterface<WeekCase> {};

TEST_P(WeekTable, KeepsTheWeeklyTaskUntilItsSaturdayHasPassed) {
    const WeekCase& c = GetParam();
    today(c.picked);
    auto first = make();
    EXPECT_EQ(first->taskInfo().endYear, c.endYear);
    EXPECT_EQ(first->taskInfo().endYDay, c.endYDay);
    // Give the weekly task some progress to tell a kept task from a new one.
    first->addStageNum(1);
    first->addDailTaskNumForWeekTask(1);
    std::map<int, int> all;
    // The pick is random, so every kind is fed: one stage, one daily claim and one of each of the
    // six fruits. Each call moves only a weekly task of its own kind, so the progress ends at
    // exactly 1 whatever was picked.
    for (int f = 1; f <= 6; ++f)
        all[f] = 1;
    first->addFruitNum(all);
    const int progress = first->getTaskWeekNum().curNum;
    ASSERT_EQ(progress, 1);  // whatever kind was picked
    today(c.later);
    auto second = make();
    // A new pick starts at 0, so the progress tells kept from new even if the same row is drawn
    // again.
    EXPECT_EQ(second->getTaskWeekNum().curNum, c.kept ? progress : 0);
}

// Sunday 29 December 2024 is day 364, six days before its Saturday: 364 + 6 = 370, less the 366
// days of the year, gives day 4. Day 2 of 2025 keeps the task and day 5 replaces it. For Saturday
// 31 December 2022 the end is day 365, yet the next morning is day 1, so comparing day numbers
// alone would keep the old task.
INSTANTIATE_TEST_SUITE_P(Weeks, WeekTable,
                         ::testing::Values(
                             // 2024-12-29 is a Sunday, day 364 of a leap year: x = 370.
                             WeekCase{"WeekAcrossTheNewYearIsKept", {2024, 12, 29}, 1, 4, {2025, 1, 2}, true},
                             WeekCase{
                                 "WeekAcrossTheNewYearEndsOnItsSaturday", {2024, 12, 29}, 1, 4, {2025, 1, 5}, false},
                             // 2022-12-31 is a Saturday, the last day of a common year.
                             WeekCase{"SaturdayOnTheLastDayOfACommonYear", {2022, 12, 31}, 1, 365, {2023, 1, 1}, false},
                             WeekCase{"SameWeekIsKept", {2023, 11, 12}, 0, 322, {2023, 11, 18}, true},
                             WeekCase{"NextWeekRepicks", {2023, 11, 18}, 0, 322, {2023, 11, 19}, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Each start falls in a later week than the one before, so the stored task has run out and a new
// one is drawn. Eighty draws must show all eight rows, told apart by their description keys.
TEST_F(TasksTest, WeeklyPicksCoverEveryRow) {
    std::set<std::string> seen;
    for (int week = 0; week < 80; ++week) {
        // Goes back to the same Sunday each time, then forward by whole weeks, so the offsets do
        // not add up.
        m_clock->setLocalTime(2023, 1, 1, 12);
        m_clock->advance(week * 7.0 * 86400);
        seen.insert(make()->getTaskWeekDescribes());
    }
    EXPECT_EQ(seen.size(), 8u);
}

// --- counting ---

class CountingTest : public TasksTest {
protected:
    // Starts on the stored day in the stored week, so the start changes nothing and just the
    // weekly row differs between tests.
    std::unique_ptr<TaskDataPlayer> withWeek(const TaskRow& week) {
        return startWith(stored({2023, 6, 14}, 1, false, {2023, 6, 14}, week), {2023, 6, 14});
    }
};

TEST_F(CountingTest, DailyFruitCapsAtTheGoalWeeklyFruitDoesNot) {
    auto t = withWeek(withProgress(DailyTaskList::WeekTaskList()[0], 990));  // apples, 1000
    m_store->resetCounts();
    // Apples go from 80 to 110 and are cut to the goal of 100, strawberries from 9 to 209 and are
    // cut to 150. The weekly apples go from 990 to 1020 and stay above their 1000. Fruit 6 belongs
    // to none of the three tasks, and the whole table costs one write.
    t->addFruitNum({{1, 30}, {4, 200}, {6, 3}});
    EXPECT_EQ(t->getDailtaskNumByType("A"), (TaskProgress{100, 100}));
    EXPECT_EQ(t->getDailtaskNumByType("B"), (TaskProgress{150, 150}));
    EXPECT_EQ(t->getTaskWeekNum(), (TaskProgress{1020, 1000}));
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(onDisk(), t->taskInfo());
}

// Pins what each call costs in writes along with what it counts, so an extra or a lost save shows
// up even where the numbers are right.
TEST_F(CountingTest, WhichCountsWrite) {
    struct Case {
        const char* name;
        int weekRow;  // 0: apples, 6: stages, 7: daily claims
        std::function<void(TaskDataPlayer&)> op;
        int writes;
        int weekProgress;
        int stageProgress;
    };
    // A fruit table that is not empty is written even when no task counts its fruit, while an
    // empty one is not. Nine stages take the daily count from 1 to 10, cut to 5, but the weekly
    // count to 9. Zero stages, a claim of the wrong kind for the week, and refused claims leave
    // the record alone. The queries end with saveChange, which writes nothing when nothing has
    // changed.
    const std::vector<Case> cases = {
        {"EmptyFruitTable", 0, [](TaskDataPlayer& t) { t.addFruitNum({}); }, 0, 990, 1},
        {"FruitNobodyCounts", 6,
         [](TaskDataPlayer& t) {
             t.addFruitNum({{2, 5}});
         },
         1, 0, 1},
        {"StageWin", 6, [](TaskDataPlayer& t) { t.addStageNum(1); }, 1, 1, 2},
        {"StageCapsAtFive", 6, [](TaskDataPlayer& t) { t.addStageNum(9); }, 1, 9, 5},
        {"StageNotPositive", 6, [](TaskDataPlayer& t) { t.addStageNum(0); }, 0, 0, 1},
        {"StageWinFruitWeek", 0, [](TaskDataPlayer& t) { t.addStageNum(1); }, 1, 990, 2},
        {"DailyClaimForDailyWeek", 7, [](TaskDataPlayer& t) { t.addDailTaskNumForWeekTask(1); }, 1, 1, 1},
        {"DailyClaimForFruitWeek", 0, [](TaskDataPlayer& t) { t.addDailTaskNumForWeekTask(1); }, 0, 990, 1},
        {"Queries", 0,
         [](TaskDataPlayer& t) {
             t.getDailtaskNumByType("A");
             t.getDailtaskDescribesByType("B");
             t.getGetDailTaskRewardFlagByType("C");
             t.getTaskWeekNum();
             t.getGetWeekTaskRewardFlag();
             t.getLoginDays();
             t.getLoginRewardFlag();
             t.canClaimDailyTask("A");
             t.canClaimWeekTask();
             t.canClaimLoginReward();
             t.saveChange();
         },
         0, 990, 1},
        {"RefusedDailyClaim", 0, [](TaskDataPlayer& t) { t.getDailtaskRewardByType("A"); }, 0, 990, 1},
        {"RefusedWeekClaim", 0, [](TaskDataPlayer& t) { t.getTaskWeekReward(); }, 0, 990, 1},
        {"LoginClaimPressedTwice", 0,
         [](TaskDataPlayer& t) {
             t.getLoginReward();
             // The second press finds the reward taken and adds no write.
             t.getLoginReward();
         },
         1, 990, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the apple row starts near its goal, at 990 of 1000; the others start at 0.
        const TaskRow week =
            withProgress(DailyTaskList::WeekTaskList()[static_cast<size_t>(c.weekRow)], c.weekRow == 0 ? 990 : 0);
        auto t = withWeek(week);
        m_store->resetCounts();
        c.op(*t);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(t->getTaskWeekNum().curNum, c.weekProgress);
        EXPECT_EQ(t->getDailtaskNumByType("C").curNum, c.stageProgress);
    }
}

// --- claims ---

TEST_F(CountingTest, DailyClaimPaysOnceAndOnlyWhenTheGoalIsReached) {
    auto t = withWeek(withProgress(DailyTaskList::WeekTaskList()[7], 0));
    const int64_t golds = m_player->getGolds();
    EXPECT_FALSE(t->canClaimDailyTask("A"));
    EXPECT_FALSE(t->getDailtaskRewardByType("A"));  // 80 of 100
    EXPECT_EQ(m_player->getGolds(), golds);
    // 80 + 20 meets the goal of 100 exactly, which is enough to claim.
    t->addFruitNum({{1, 20}});
    EXPECT_TRUE(t->canClaimDailyTask("A"));
    m_store->resetCounts();
    EXPECT_TRUE(t->getDailtaskRewardByType("A"));
    // One write is expected even though the weekly task of this test is the one that counts daily
    // claims.
    EXPECT_EQ(writes(), 1);
    EXPECT_FALSE(t->getDailtaskRewardByType("A"));  // a double press
    EXPECT_EQ(m_player->getGolds(), golds + 2);
    EXPECT_TRUE(t->getGetDailTaskRewardFlagByType("A"));
    EXPECT_FALSE(t->getGetDailTaskRewardFlagByType("B"));
    // The claim survives a restart.
    today({2023, 6, 14});
    // A new owner reads the claim from the store, while the player and the balance stay the same.
    auto again = make();
    EXPECT_FALSE(again->getDailtaskRewardByType("A"));
    EXPECT_EQ(m_player->getGolds(), golds + 2);
}

TEST_F(CountingTest, WeeklyClaimPaysOnce) {
    auto t = withWeek(withProgress(DailyTaskList::WeekTaskList()[6], 19));  // stages, 20
    const int64_t golds = m_player->getGolds();
    EXPECT_FALSE(t->getTaskWeekReward());
    // 19 + 1 reaches the goal of 20. The claim before it was refused and must not have marked the
    // task as paid.
    t->addStageNum(1);
    EXPECT_TRUE(t->getTaskWeekReward());
    EXPECT_FALSE(t->getTaskWeekReward());
    EXPECT_EQ(m_player->getGolds(), golds + 5);
    EXPECT_TRUE(t->getGetWeekTaskRewardFlag());
    EXPECT_EQ(t->getTaskWeekValue(), 5);
    EXPECT_EQ(t->getTaskWeekDescribes(), "TaskDescribe20");
}

TEST_F(CountingTest, LoginClaimPaysOncePerDay) {
    auto t = withWeek(withProgress(DailyTaskList::WeekTaskList()[0], 0));  // day 1 unclaimed
    const int64_t beans = m_player->getBeans();
    EXPECT_TRUE(t->canClaimLoginReward());
    EXPECT_TRUE(t->getLoginReward());
    EXPECT_FALSE(t->getLoginReward());
    EXPECT_FALSE(t->canClaimLoginReward());
    EXPECT_EQ(m_player->getBeans(), beans + 250);
    EXPECT_TRUE(t->getLoginRewardFlag());
}

TEST_F(CountingTest, DailyQueriesAndAssertionTexts) {
    auto t = withWeek(withProgress(DailyTaskList::WeekTaskList()[0], 0));
    EXPECT_EQ(t->getDailtaskDescribesByType("B"), "TaskDescribe10");
    EXPECT_EQ(t->getDailtaskValueByType("C"), 2);
    try {
        // A letter without a task is a programming error and not a refused claim: it throws, and
        // the text ends with the letter.
        t->getDailtaskRewardByType("D");
        FAIL() << "no assertion";
    } catch (const AssertError& e) {
        EXPECT_STREQ(e.what(), "dailyTask is nil D");
    }
}

// --- old and damaged files ---

TEST_F(TasksTest, DamagedFilesGiveAFirstStart) {
    // Empty bytes, text that is no record and raw bytes all end the same way: the file is treated
    // as absent, and one write puts a fresh record in its place.
    for (const std::string& bytes : {std::string(), std::string("TaskInfo = oops"), std::string(48, '\x01')}) {
        m_store->putBytes("TaskInfo", bytes);
        today({2023, 6, 14});
        auto t = make();
        EXPECT_EQ(t->getLoginDays(), 1);
        ASSERT_TRUE(t->taskInfo().dailyTask && t->taskInfo().weekTaskList);
        EXPECT_EQ(writes(), 1);
    }
}

struct TaskLoadCase {
    const char* name;
    // Changes the saved table directly, to reach states that the owner's own methods would not
    // store.
    std::function<void(SaveTable&)> edit;
    int daysAfter;
    int dailyAProgress;
    int weekProgress;
};

class TaskLoadTable : public TasksTest, public ::testing::WithParamInterface<TaskLoadCase> {};

TEST_P(TaskLoadTable, MergesOldAndEditedRecords) {
    const TaskLoadCase& c = GetParam();
    // Sound and dated today, so without the edit the start would change nothing; every difference
    // below comes from the edit.
    SaveValue rec = stored({2023, 6, 14}, 3, true, {2023, 6, 14}).toRecord();
    c.edit(*rec.table());
    m_store->put("TaskInfo", rec);
    today({2023, 6, 14});
    auto t = make();
    EXPECT_EQ(t->getLoginDays(), c.daysAfter);
    EXPECT_EQ(t->getDailtaskNumByType("A").curNum, c.dailyAProgress);
    EXPECT_EQ(t->getTaskWeekNum().curNum, c.weekProgress);
    // What was mended is also written back. The exact number of writes is left open.
    EXPECT_GE(writes(), 1);
}

// Returns the nested table itself, so a change made through it lands in the record. The key must
// be present and hold a table, since the pointers are followed unchecked.
SaveTable& sub(SaveTable& t, const char* key) { return *t.find(key)->table(); }

// Damage is contained: 40 days are cut to 8 and 500 apples to 100, while the rest is kept. A
// weekly task of unknown kind is replaced without touching the daily ones. One daily task without
// its goal costs the whole daily set, so A falls from 80 to 0 although B was the broken one, and
// the weekly 990 stays. A negative count ends at 0.
INSTANTIATE_TEST_SUITE_P(
    Files, TaskLoadTable,
    ::testing::Values(
        TaskLoadCase{"OlderFileWithoutTasks",
                     [](SaveTable& tbl) {
                         tbl.erase("weekTaskList");
                         tbl.erase("dailyTask");
                     },
                     3, 0, 0},
        TaskLoadCase{"DaysPastEight", [](SaveTable& tbl) { tbl.set("days", 40); }, 8, 80, 990},
        TaskLoadCase{"DailyProgressPastItsGoal",
                     [](SaveTable& tbl) { sub(sub(tbl, "dailyTask"), "TaskA").set("curNum", 500); }, 3, 100, 990},
        TaskLoadCase{"WeeklyOfUnknownKind", [](SaveTable& tbl) { sub(tbl, "weekTaskList").set("taskType", "Dance"); }, 3,
                     80, 0},
        TaskLoadCase{"DailyTaskMissingItsGoal", [](SaveTable& tbl) { sub(sub(tbl, "dailyTask"), "TaskB").erase("num"); }, 3,
                     0, 990},
        TaskLoadCase{"NegativeProgress", [](SaveTable& tbl) { sub(tbl, "weekTaskList").set("curNum", -7); }, 3, 80, 0}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(TasksTest, ReadsThePlainForm) {
    const TaskInfo info = stored({2023, 6, 14}, 2, false, {2023, 6, 14});
    // The same record in its unencoded form reads back equal, and loading it is no reason to
    // rewrite it.
    m_store->putPlain("TaskInfo", "TaskInfo", info.toRecord());
    today({2023, 6, 14});
    auto t = make();
    EXPECT_EQ(t->taskInfo(), info);
    EXPECT_EQ(writes(), 0);
}

// Covers the century rule as well as plain leap years: 1900 divides by 100 but not by 400 and has
// 365 days, while 2000 divides by 400 and has 366.
TEST(TaskCalendar, DaysInYear) {
    EXPECT_EQ(TaskDataPlayer::daysInYear(2023), 365);
    EXPECT_EQ(TaskDataPlayer::daysInYear(2024), 366);
    EXPECT_EQ(TaskDataPlayer::daysInYear(1900), 365);
    EXPECT_EQ(TaskDataPlayer::daysInYear(2000), 366);
}

}  // namespace
