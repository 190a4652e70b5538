// Task state: one weekly task, three daily tasks and the login streak, picked by the local calendar
// date read once when the owner is made; counts fruit removed and stages won; pays claims into the
// player record. Saved in "TaskInfo".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DailyTaskList.h"
#include "PlayerData.h"
#include "SaveStore.h"
#include "SaveValue.h"
#include "engine/Clock.h"
#include "engine/Random.h"

/// The three daily tasks picked for a day.
struct DailyTasks {
    TaskRow TaskA;
    TaskRow TaskB;
    TaskRow TaskC;
    bool operator==(const DailyTasks&) const = default;
};

/// The task record, as saved.
struct TaskInfo {
    int days = 0;                         ///< login streak day, 1 to 8 (0 before the first start)
    std::optional<bool> daysRewardFlag;   ///< today's login reward claimed
    int year = 0;                         ///< year of the last login day counted
    int yday = 0;                         ///< its day of the year, 1 to 366
    int endYear = 0;                      ///< 1 when the weekly end day fell past its year's end
    int endYDay = 0;                      ///< day of the year of the Saturday ending the weekly task
    bool isFirstLogin = false;            ///< stored, never read
    std::optional<TaskRow> weekTaskList;  ///< the weekly task; empty before the first pick
    std::optional<DailyTasks> dailyTask;  ///< the daily tasks; empty before the first pick

    /// The record as the codec writes it (empty tasks as empty tables).
    SaveValue toRecord() const;
    bool operator==(const TaskInfo&) const = default;
};

/// Progress and goal of a task.
struct TaskProgress {
    int curNum = 0;
    int num = 0;
    bool operator==(const TaskProgress&) const = default;
};

class TaskDataPlayer {
public:
    static constexpr std::string_view kSaveFile = "TaskInfo";
    static constexpr std::string_view kRecordName = "TaskInfo";
    static constexpr int kMaxLoginDays = 8;

    /// Reads today's date from `clock`, loads the record (the defaults when missing or
    /// unreadable), re-picks the weekly and daily tasks and counts the login day as the date asks,
    /// and writes the file when anything changed. Picks draw from `random`; claims pay `player`.
    TaskDataPlayer(std::shared_ptr<SaveStore> store, std::shared_ptr<const engine::Clock> clock,
                   std::shared_ptr<PlayerData> player, engine::Random& random);

    /// Counts removed fruit (fruit code to pieces) toward the weekly fruit task (no cap) and the
    /// daily fruit tasks (capped at their goals); writes once for a non-empty table.
    void addFruitNum(const std::map<int, int>& fruitCounts);
    /// Counts n won stages toward the daily stage task (capped) and a weekly stage task; saves.
    void addStageNum(int n);
    /// Counts n claimed daily tasks toward a weekly "DailyTask" task; saves when it counted.
    void addDailTaskNumForWeekTask(int n);

    /// Progress and goal of daily task "A", "B" or "C" (asserts "dailyTask is nil <kind>").
    TaskProgress getDailtaskNumByType(std::string_view kind) const;
    /// The description key of a daily task.
    std::string getDailtaskDescribesByType(std::string_view kind) const;
    /// The reward amount of a daily task.
    int getDailtaskValueByType(std::string_view kind) const;
    /// True once the daily task's reward was claimed.
    bool getGetDailTaskRewardFlagByType(std::string_view kind) const;
    /// True when the daily task reached its goal and is not yet claimed.
    bool canClaimDailyTask(std::string_view kind) const;
    /// Pays a daily task whose goal is reached and that is not yet claimed, marks it claimed and
    /// saves; false (nothing paid) otherwise. Asserts "dailyTask is nil <kind>" for no such task.
    bool getDailtaskRewardByType(std::string_view kind);

    /// Progress and goal of the weekly task (asserts "reward is nil " when there is none).
    TaskProgress getTaskWeekNum() const;
    /// The weekly task's description key.
    std::string getTaskWeekDescribes() const;
    /// The weekly task's reward amount.
    int getTaskWeekValue() const;
    /// True once the weekly reward was claimed.
    bool getGetWeekTaskRewardFlag() const;
    /// True when the weekly task reached its goal and is not yet claimed.
    bool canClaimWeekTask() const;
    /// Pays the weekly task when its goal is reached and it is not yet claimed; false otherwise.
    bool getTaskWeekReward();

    /// The login streak day, 1 to 8.
    int getLoginDays() const { return m_taskInfo.days; }
    /// True once today's login reward was claimed.
    bool getLoginRewardFlag() const { return m_taskInfo.daysRewardFlag.value_or(false); }
    /// True when today's login reward can still be claimed.
    bool canClaimLoginReward() const;
    /// Pays the reward of the streak day once a day; false when already claimed. Asserts
    /// "LoginTask is nil <day>" when the streak day has no reward.
    bool getLoginReward();

    /// Writes the record to "TaskInfo" when something changed since the last write.
    bool saveChange();

    /// The live record.
    const TaskInfo& taskInfo() const { return m_taskInfo; }
    /// The date read when the owner was made.
    const engine::LocalDate& date() const { return m_date; }

    /// Days of year y: 366 in leap years, else 365.
    static int daysInYear(int year);
    /// True when (year, yday) is the calendar day right after (storedYear, storedYday).
    static bool isNextDay(int storedYear, int storedYday, int year, int yday);
    /// The record read from a save, merged with the defaults; a damaged task becomes empty (and
    /// is picked again).
    static TaskInfo infoFromRecord(const SaveValue& record, bool* repaired = nullptr);

private:
    void pickWeekTask();
    void pickDailyTasks();
    void countLoginDay();
    TaskRow* dailyRow(std::string_view kind);
    const TaskRow* dailyRow(std::string_view kind) const;
    const TaskRow& dailyRowOrAssert(std::string_view kind) const;
    const TaskRow& weekRowOrAssert() const;
    void pay(const std::string& rewadType, int value);

    std::shared_ptr<SaveStore> m_store;
    std::shared_ptr<const engine::Clock> m_clock;
    std::shared_ptr<PlayerData> m_player;
    engine::Random& m_random;
    engine::LocalDate m_date;
    TaskInfo m_taskInfo;
    bool m_changeFlag = false;
};
