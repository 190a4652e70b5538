// The built-in task tables: two daily fruit tables and a daily stage task, the weekly table, and the
// login reward of each streak day. Read-only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SaveValue.h"

/// One task row; a picked task adds its progress and claim.
struct TaskRow {
    std::string describe;                 ///< text key of the description
    int num = 0;                          ///< goal
    int value = 0;                        ///< reward amount
    std::optional<int> fruitType;         ///< fruit tasks only: the fruit code counted
    std::string rewadType;                ///< "Beans" or "Diamons"
    std::optional<std::string> taskType;  ///< weekly rows only: "Fruit", "DailyTask" or "Stage"
    std::optional<int> curNum;            ///< progress of a picked task (absent: 0)
    std::optional<bool> getRewardFlag;    ///< reward of a picked task claimed (absent: no)

    /// The progress, 0 while absent.
    int progress() const { return curNum.value_or(0); }
    /// True once claimed.
    bool claimed() const { return getRewardFlag.value_or(false); }
    /// The row as the codec writes it (absent fields are left out).
    SaveValue toRecord() const;
    bool operator==(const TaskRow&) const = default;
};

/// A login reward: `value` of `rewadType`.
struct LoginReward {
    int value = 0;
    std::string rewadType;
};

namespace DailyTaskList {

inline constexpr const char* RewadTypeBeans = "Beans";
inline constexpr const char* RewadTypeDiamons = "Diamons";
inline constexpr const char* TaskTypeFruit = "Fruit";
inline constexpr const char* TaskTypeDailyTask = "DailyTask";
inline constexpr const char* TaskTypeStage = "Stage";

/// Daily fruit task A: 100 of one fruit (rows for fruits 1 to 6).
const std::vector<TaskRow>& TaskA();
/// Daily fruit task B: 150 of one fruit (rows for fruits 1 to 6).
const std::vector<TaskRow>& TaskB();
/// Daily stage task: win 5 stages (one row).
const std::vector<TaskRow>& TaskC();
/// The weekly tasks: 1000 of one fruit (rows 1 to 6), 20 stages, 10 daily claims.
const std::vector<TaskRow>& WeekTaskList();
/// The login rewards of streak days 1 to 8 (day 8 stands for every later day).
const std::vector<LoginReward>& LoginTask();

}  // namespace DailyTaskList
