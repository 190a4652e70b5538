/*
 * Keeps the player's weekly task, three daily tasks and login streak, counts progress on them and
 * pays their rewards. The constructor loads the saved record, repairs it, and picks new tasks or
 * counts a login day where the date calls for it. After that the add methods raise progress, the
 * canClaim methods compare it with the goal, and the reward methods mark a claim, save and then
 * pay through PlayerData. Changes set m_changeFlag, and saveChange writes the whole record only
 * when that flag is set.
 */
#include "TaskDataPlayer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Logging.h"
#include "RecordReader.h"
#include "engine/Log.h"

namespace {

constexpr int kMaxProgress = 1000000000;
constexpr int kMaxReward = 1000000;

// Adds in 64 bits, because progress plus a large n could overflow an int before the cap applies.
// With a cap of 20, 18 + 5 gives 20.
int addCapped(int progress, int n, int cap) { return static_cast<int>(std::min<int64_t>(int64_t{progress} + n, cap)); }

bool isKnownTaskType(const std::string& t) {
    return t == DailyTaskList::TaskTypeFruit || t == DailyTaskList::TaskTypeStage ||
           t == DailyTaskList::TaskTypeDailyTask;
}

/// A saved task row, or nothing when it is too damaged to keep (it is then picked again).
std::optional<TaskRow> rowFromRecord(const SaveValue& v, std::string_view where, bool weekly, bool& repaired) {
    // An empty table is how toRecord writes "no task", so it is not counted as damage and repaired
    // stays as it was.
    if (!v.isTable() || v.table()->empty()) return std::nullopt;
    RecordReader r(v, std::string("task ") + std::string(where));
    TaskRow row;
    const SaveValue& describe = v.get("describe");
    const SaveValue& num = v.get("num");
    // Description and goal have no sensible default, so the row is dropped without them. A goal of
    // 0 is refused too, as it would be claimable at once.
    if (!describe.isString() || !RecordReader::isWholeIn(num, 1, kMaxProgress)) {
        engine::logWarning("task ", where, ": saved row lacks its description or goal; it is picked again");
        repaired = true;
        return std::nullopt;
    }
    row.describe = describe.stringOr("");
    row.num = num.intOr(1);
    row.value = r.intField("value", 0, 0, kMaxReward);
    row.rewadType = r.string("rewadType", DailyTaskList::RewadTypeDiamons);
    if (auto f = r.optionalWholeNumber("fruitType", 1, 6)) row.fruitType = static_cast<int>(*f);
    if (weekly) {
        const SaveValue& t = v.get("taskType");
        // A weekly fruit task without its fruit could never advance, since addFruitNum counts 0
        // for it; it is treated like an unknown kind.
        if (!t.isString() || !isKnownTaskType(t.stringOr("")) ||
            (t.stringOr("") == DailyTaskList::TaskTypeFruit && !row.fruitType)) {
            engine::logWarning("task ", where, ": saved weekly kind is unknown; it is picked again");
            repaired = true;
            return std::nullopt;
        }
        row.taskType = t.stringOr("");
    }
    // Daily progress stops at the goal, while weekly progress may run past it. The limits here
    // match the caps used by addFruitNum and addStageNum.
    if (auto c = r.optionalWholeNumber("curNum", 0, weekly ? kMaxProgress : row.num)) row.curNum = static_cast<int>(*c);
    row.getRewardFlag = r.optionalBoolean("getRewardFlag");
    // Adds to the flag instead of setting it, because one flag is shared by all four rows of a
    // record.
    repaired = repaired || r.repaired();
    return row;
}

}  // namespace

SaveValue TaskInfo::toRecord() const {
    SaveTable t{{"days", days},       {"year", year},       {"yday", yday},
                {"endYear", endYear}, {"endYDay", endYDay}, {"isFirstLogin", isFirstLogin}};
    // The flag is written only when it has a value, so "never set" survives a save and load.
    if (daysRewardFlag) t.set("daysRewardFlag", *daysRewardFlag);
    t.set("weekTaskList", weekTaskList ? weekTaskList->toRecord() : SaveValue(SaveTable{}));
    if (dailyTask) {
        t.set("dailyTask", SaveTable{{"TaskA", dailyTask->TaskA.toRecord()},
                                     {"TaskB", dailyTask->TaskB.toRecord()},
                                     {"TaskC", dailyTask->TaskC.toRecord()}});
    } else {
        t.set("dailyTask", SaveTable{});
    }
    return t;
}

TaskInfo TaskDataPlayer::infoFromRecord(const SaveValue& record, bool* repaired) {
    RecordReader r(record, "task record");
    bool fixed = false;
    TaskInfo info;
    info.days = r.intField("days", 0, 0, kMaxLoginDays);
    info.daysRewardFlag = r.optionalBoolean("daysRewardFlag");
    info.year = r.intField("year", 0, 0, 9999);
    info.yday = r.intField("yday", 0, 0, 366);
    // Not a calendar year: pickWeekTask stores 0 when the week's Saturday lies before the last day
    // of the year and 1 otherwise.
    info.endYear = r.intField("endYear", 0, 0, 1);
    info.endYDay = r.intField("endYDay", 0, 0, 366);
    info.isFirstLogin = r.boolean("isFirstLogin", false);
    info.weekTaskList = rowFromRecord(r.table("weekTaskList"), "weekTaskList", true, fixed);
    const SaveValue& daily = r.table("dailyTask");
    if (daily.isTable() && !daily.table()->empty()) {
        auto a = rowFromRecord(daily.get("TaskA"), "TaskA", false, fixed);
        auto b = rowFromRecord(daily.get("TaskB"), "TaskB", false, fixed);
        auto c = rowFromRecord(daily.get("TaskC"), "TaskC", false, fixed);
        // The three daily rows stand or fall together; one damaged row discards all of them. A and
        // B also need a fruit, since fruit is all they count.
        if (a && b && c && a->fruitType && b->fruitType) {
            info.dailyTask = DailyTasks{*a, *b, *c};
        } else {
            engine::logWarning("task record: saved daily tasks are incomplete; they are picked again");
            fixed = true;
        }
    }
    if (repaired) *repaired = fixed || r.repaired();
    return info;
}

int TaskDataPlayer::daysInYear(int year) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 366 : 365;
}

// The last day of the stored year depends on its length: day 365 of 2023 is followed by day 1 of
// 2024, but day 365 of 2024 is not followed by day 1 of 2025, because 2024 has 366 days.
bool TaskDataPlayer::isNextDay(int storedYear, int storedYday, int year, int yday) {
    // Only the very next calendar day: a gap of a year and a day, or a clock set back, is a miss.
    if (year == storedYear) return yday == storedYday + 1;
    if (year == storedYear + 1) return storedYday == daysInYear(storedYear) && yday == 1;
    return false;
}

TaskDataPlayer::TaskDataPlayer(std::shared_ptr<SaveStore> store, std::shared_ptr<const engine::Clock> clock,
                               std::shared_ptr<PlayerData> player, engine::Random& random)
    : m_store(std::move(store)), m_clock(std::move(clock)), m_player(std::move(player)), m_random(random) {
    // The date is read once, so the three steps below judge by the same day even if midnight
    // passes between them.
    m_date = m_clock->localDate();
    SaveValue saved;
    if (m_store->exists(kSaveFile)) saved = m_store->load(kSaveFile, kRecordName);
    if (saved.isTable()) {
        bool repaired = false;
        m_taskInfo = infoFromRecord(saved, &repaired);
        // A repaired record is marked as changed, so the mended form reaches the file even when no
        // task or day changes.
        m_changeFlag = repaired;
    } else {
        m_taskInfo = TaskInfo{};
        m_changeFlag = true;
    }
    // This order matters: the daily test must see the date stored by the previous start's login.
    pickWeekTask();
    pickDailyTasks();
    countLoginDay();
    saveChange();
}

// The Saturday's day number identifies the week. On day 366 of 2024, a Tuesday (weekday 3), x is
// 366 + 7 - 3 = 370, stored as day 4. On day 1 of 2025, a Wednesday (weekday 4), x is 1 + 7 - 4 =
// 4, so the same task is kept across the new year.
void TaskDataPlayer::pickWeekTask() {
    const int d = daysInYear(m_date.year);
    // This week's Saturday (weeks run Sunday to Saturday); it may pass the end of the year.
    const int x = m_date.dayOfYear + 7 - m_date.weekday;
    // Both sides are reduced by the year length because a Saturday on the last day is stored as d,
    // while x % d is 0 for it.
    if (m_taskInfo.weekTaskList && x % d == m_taskInfo.endYDay % d) return;
    const auto& rows = DailyTaskList::WeekTaskList();
    m_taskInfo.weekTaskList = rows[m_random.nextBelow(rows.size())];
    m_taskInfo.endYear = x / d;
    m_taskInfo.endYDay = x % d == 0 ? d : x % d;
    m_changeFlag = true;
}

void TaskDataPlayer::pickDailyTasks() {
    // This method only reads the stored date and leaves updating it to countLoginDay. If the login
    // were counted first, the stored date would already be today and yesterday's tasks would be
    // kept.
    if (m_taskInfo.dailyTask && m_taskInfo.year == m_date.year && m_taskInfo.yday == m_date.dayOfYear) return;
    const auto& a = DailyTaskList::TaskA();
    const auto& b = DailyTaskList::TaskB();
    DailyTasks picked;
    picked.TaskA = a[m_random.nextBelow(a.size())];
    picked.TaskB = b[m_random.nextBelow(b.size())];
    // Task C has no choice to make: its first row is always taken.
    picked.TaskC = DailyTaskList::TaskC().front();
    m_taskInfo.dailyTask = picked;
    m_changeFlag = true;
}

void TaskDataPlayer::countLoginDay() {
    TaskInfo& t = m_taskInfo;
    // A second start on the same day changes nothing, so the streak does not grow and a claimed
    // reward stays claimed. Days of 0 means no login was counted yet, whatever the date fields
    // say.
    if (t.days != 0 && t.year == m_date.year && t.yday == m_date.dayOfYear) return;
    m_changeFlag = true;
    // A streak of 3 becomes 4 on the next day and falls back to 1 after a gap. A first login takes
    // the other branch and goes from 0 to 1.
    if (t.days != 0 && !isNextDay(t.year, t.yday, m_date.year, m_date.dayOfYear)) {
        t.days = 1;
    } else {
        t.days = std::min(t.days + 1, kMaxLoginDays);
    }
    // Each newly counted day opens its own login reward, even when the streak has reached its cap.
    t.daysRewardFlag = false;
    t.year = m_date.year;
    t.yday = m_date.dayOfYear;
}

TaskRow* TaskDataPlayer::dailyRow(std::string_view kind) {
    // Shares the lookup of the const overload. Casting const away is allowed because this overload
    // runs only on a non-const object.
    return const_cast<TaskRow*>(std::as_const(*this).dailyRow(kind));
}

const TaskRow* TaskDataPlayer::dailyRow(std::string_view kind) const {
    if (!m_taskInfo.dailyTask) return nullptr;
    if (kind == "A") return &m_taskInfo.dailyTask->TaskA;
    if (kind == "B") return &m_taskInfo.dailyTask->TaskB;
    if (kind == "C") return &m_taskInfo.dailyTask->TaskC;
    return nullptr;
}

// For callers that cannot go on without a row: an unknown kind, or no daily tasks, fails the
// Assert, where dailyRow would answer null.
const TaskRow& TaskDataPlayer::dailyRowOrAssert(std::string_view kind) const {
    const TaskRow* row = dailyRow(kind);
    Assert(row != nullptr, "dailyTask is nil " + std::string(kind));
    return *row;
}

const TaskRow& TaskDataPlayer::weekRowOrAssert() const {
    Assert(m_taskInfo.weekTaskList.has_value(), "reward is nil ");
    return *m_taskInfo.weekTaskList;
}

void TaskDataPlayer::addFruitNum(const std::map<int, int>& fruitCounts) {
    if (fruitCounts.empty()) return;
    const auto countOf = [&](const std::optional<int>& fruit) {
        if (!fruit) return 0;
        const auto it = fruitCounts.find(*fruit);
        // Fruits absent from the map count as 0, and negative counts are raised to 0, so progress
        // never goes down.
        return it == fruitCounts.end() ? 0 : std::max(0, it->second);
    };
    TaskRow* week = m_taskInfo.weekTaskList ? &*m_taskInfo.weekTaskList : nullptr;
    if (week && week->taskType == DailyTaskList::TaskTypeFruit) {
        // The weekly count goes on beyond the goal, limited only by kMaxProgress; the daily rows
        // below stop at their own goal.
        week->curNum = addCapped(week->progress(), countOf(week->fruitType), kMaxProgress);
        m_changeFlag = true;
    }
    // Task C is left out because it counts stages, in addStageNum.
    for (std::string_view kind : {"A", "B"}) {
        if (TaskRow* row = dailyRow(kind)) {
            row->curNum = addCapped(row->progress(), countOf(row->fruitType), row->num);
            m_changeFlag = true;
        }
    }
    // One write for the whole pass, whatever it counted.
    saveChange();
}

void TaskDataPlayer::addStageNum(int n) {
    if (n <= 0) return;
    if (TaskRow* row = dailyRow("C")) {
        row->curNum = addCapped(row->progress(), n, row->num);
        m_changeFlag = true;
    }
    TaskRow* week = m_taskInfo.weekTaskList ? &*m_taskInfo.weekTaskList : nullptr;
    if (week && week->taskType == DailyTaskList::TaskTypeStage) {
        week->curNum = addCapped(week->progress(), n, kMaxProgress);
        m_changeFlag = true;
    }
    saveChange();
}

// getDailtaskRewardByType does not call this, so a claimed daily task moves the weekly count only
// when the caller reports it here.
void TaskDataPlayer::addDailTaskNumForWeekTask(int n) {
    if (n <= 0) return;
    TaskRow* week = m_taskInfo.weekTaskList ? &*m_taskInfo.weekTaskList : nullptr;
    if (week && week->taskType == DailyTaskList::TaskTypeDailyTask) {
        week->curNum = addCapped(week->progress(), n, kMaxProgress);
        m_changeFlag = true;
    }
    saveChange();
}

TaskProgress TaskDataPlayer::getDailtaskNumByType(std::string_view kind) const {
    const TaskRow& row = dailyRowOrAssert(kind);
    return {row.progress(), row.num};
}

std::string TaskDataPlayer::getDailtaskDescribesByType(std::string_view kind) const {
    return dailyRowOrAssert(kind).describe;
}

int TaskDataPlayer::getDailtaskValueByType(std::string_view kind) const { return dailyRowOrAssert(kind).value; }

bool TaskDataPlayer::getGetDailTaskRewardFlagByType(std::string_view kind) const {
    return dailyRowOrAssert(kind).claimed();
}

// Answers false for an unknown kind or when there are no tasks, unlike the getters above, so it
// can be asked at any time.
bool TaskDataPlayer::canClaimDailyTask(std::string_view kind) const {
    const TaskRow* row = dailyRow(kind);
    return row && row->progress() >= row->num && !row->claimed();
}

// Any type other than beans is paid as golds; this includes RewadTypeDiamons, the default for a
// saved row without a type.
void TaskDataPlayer::pay(const std::string& rewadType, int value) {
    if (rewadType == DailyTaskList::RewadTypeBeans)
        m_player->addBeans(value);
    else
        m_player->addGolds(value);
}

bool TaskDataPlayer::getDailtaskRewardByType(std::string_view kind) {
    // Called for its Assert alone: it tells a wrong kind apart from a task that is just not
    // finished, which only logs and returns false.
    dailyRowOrAssert(kind);
    if (!canClaimDailyTask(kind)) {
        engine::logWarning("tasks: daily task ", kind, " is not claimable (goal not reached or already claimed)");
        return false;
    }
    TaskRow& row = *dailyRow(kind);
    // Mark first: even if paying fails half-way, the claim cannot be repeated.
    row.getRewardFlag = true;
    m_changeFlag = true;
    saveChange();
    pay(row.rewadType, row.value);
    return true;
}

TaskProgress TaskDataPlayer::getTaskWeekNum() const {
    const TaskRow& row = weekRowOrAssert();
    return {row.progress(), row.num};
}

std::string TaskDataPlayer::getTaskWeekDescribes() const { return weekRowOrAssert().describe; }

int TaskDataPlayer::getTaskWeekValue() const { return weekRowOrAssert().value; }

bool TaskDataPlayer::getGetWeekTaskRewardFlag() const { return weekRowOrAssert().claimed(); }

bool TaskDataPlayer::canClaimWeekTask() const {
    const auto& w = m_taskInfo.weekTaskList;
    return w && w->progress() >= w->num && !w->claimed();
}

bool TaskDataPlayer::getTaskWeekReward() {
    weekRowOrAssert();
    if (!canClaimWeekTask()) {
        engine::logWarning("tasks: the weekly task is not claimable (goal not reached or already claimed)");
        return false;
    }
    TaskRow& row = *m_taskInfo.weekTaskList;
    // Marked and saved before paying, in the same order as a daily claim, so the reward cannot be
    // claimed a second time.
    row.getRewardFlag = true;
    m_changeFlag = true;
    saveChange();
    pay(row.rewadType, row.value);
    return true;
}

bool TaskDataPlayer::canClaimLoginReward() const { return m_taskInfo.days >= 1 && !getLoginRewardFlag(); }

bool TaskDataPlayer::getLoginReward() {
    const auto& rows = DailyTaskList::LoginTask();
    const int day = m_taskInfo.days;
    // Must come before the row is looked up, since day 0 would give an index below the first row.
    // Day 3 reads index 2.
    Assert(day >= 1, "LoginTask is nil " + std::to_string(day));
    // Day 8 stands for every later day of the streak.
    const LoginReward& reward = rows[static_cast<size_t>(std::min(day, static_cast<int>(rows.size()))) - 1];
    if (getLoginRewardFlag()) {
        engine::logWarning("tasks: today's login reward was already claimed");
        return false;
    }
    m_taskInfo.daysRewardFlag = true;
    m_changeFlag = true;
    saveChange();
    pay(reward.rewadType, reward.value);
    return true;
}

// Several changes in one pass end in one write, because the callers set the flag as they go and
// call this at the end. True also means that there was nothing to write.
bool TaskDataPlayer::saveChange() {
    if (!m_changeFlag) return true;
    m_changeFlag = false;
    return m_store->save(kSaveFile, kRecordName, m_taskInfo.toRecord());
}
