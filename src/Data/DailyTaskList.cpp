/*
 * Builds the fixed task and reward tables and turns a task row into a save record. Each table is a
 * function-local static, built on the first call and then returned by reference, so callers share
 * one copy that stays valid until the program exits. The rows that count a fruit come from
 * fruitRows, for the daily and the weekly tables alike.
 */
#include "DailyTaskList.h"

SaveValue TaskRow::toRecord() const {
    SaveTable t{{"describe", describe}, {"num", num}, {"value", value}, {"rewadType", rewadType}};
    // An optional field is written whenever it is set, so a claim flag of false or a progress of 0
    // still reaches the record.
    if (fruitType) t.set("fruitType", *fruitType);
    if (taskType) t.set("taskType", *taskType);
    if (curNum) t.set("curNum", *curNum);
    if (getRewardFlag) t.set("getRewardFlag", *getRewardFlag);
    return t;
}

namespace DailyTaskList {

namespace {

std::vector<TaskRow> fruitRows(int firstDescribe, int num, int value, const char* taskType) {
    std::vector<TaskRow> rows;
    for (int fruit = 1; fruit <= 6; ++fruit) {
        TaskRow r;
        // With firstDescribe 7, fruits 1 to 6 get TaskDescribe7 to TaskDescribe12.
        r.describe = "TaskDescribe" + std::to_string(firstDescribe + fruit - 1);
        r.num = num;
        r.value = value;
        r.fruitType = fruit;
        r.rewadType = RewadTypeDiamons;
        // Null leaves taskType absent, as in the daily tables.
        if (taskType) r.taskType = taskType;
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

const std::vector<TaskRow>& TaskA() {
    static const std::vector<TaskRow> rows = fruitRows(1, 100, 2, nullptr);
    return rows;
}

const std::vector<TaskRow>& TaskB() {
    static const std::vector<TaskRow> rows = fruitRows(7, 150, 2, nullptr);
    return rows;
}

const std::vector<TaskRow>& TaskC() {
    static const std::vector<TaskRow> rows = {
        TaskRow{"TaskDescribe13", 5, 2, std::nullopt, RewadTypeDiamons, std::nullopt, std::nullopt, std::nullopt}};
    return rows;
}

const std::vector<TaskRow>& WeekTaskList() {
    static const std::vector<TaskRow> rows = [] {
        // These rows take TaskDescribe14 to TaskDescribe19, so the two added below go on at 20 and
        // 21.
        std::vector<TaskRow> r = fruitRows(14, 1000, 5, TaskTypeFruit);
        r.push_back(TaskRow{"TaskDescribe20", 20, 5, std::nullopt, RewadTypeDiamons, std::string(TaskTypeStage),
                            std::nullopt, std::nullopt});
        r.push_back(TaskRow{"TaskDescribe21", 10, 5, std::nullopt, RewadTypeDiamons, std::string(TaskTypeDailyTask),
                            std::nullopt, std::nullopt});
        return r;
    }();
    return rows;
}

const std::vector<LoginReward>& LoginTask() {
    static const std::vector<LoginReward> rows = {
        {250, RewadTypeBeans}, {2, RewadTypeDiamons}, {800, RewadTypeBeans}, {2, RewadTypeDiamons},
        {3, RewadTypeDiamons}, {4, RewadTypeDiamons}, {5, RewadTypeDiamons}, {4, RewadTypeDiamons},
    };
    return rows;
}

}  // namespace DailyTaskList
