/*
 * Draws two task popups from the task record and passes claims back to it. Each initUI gathers the
 * outlets by their built names, registers touches and then draws; each claim handler asks the
 * record whether the claim is open, lets it pay, refreshes the map's balances and draws again. The
 * popups keep no claim state of their own, so what a row shows is as fresh as its last drawing.
 * The free helpers accept null outlets, so a layout lacking one still draws the rest.
 */
#include "TaskViews.h"

#include <algorithm>

#include "App.h"
#include "CommonUtils.h"
#include "Constants.h"
#include "DailyTaskList.h"
#include "Map.h"
#include "SoundUtils.h"
#include "StageEndCommon.h"
#include "TaskDataPlayer.h"
#include "engine/DigitLabel.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"
#include "engine/Scale9Sprite.h"

namespace {

// Null while no App is current; the drawing and claiming methods check for that.
TaskDataPlayer* taskRecord() {
    App* a = App::current();
    return a ? a->registry().taskDataPlayer.get() : nullptr;
}

// With no map in existence nothing is refreshed, as when the login popup is opened from the title.
void refreshMapBalances() {
    if (const auto map = Map::existing()) map->initBeansAndDiamon();
}

void show(const engine::Node::Ptr& node, bool on) {
    if (node) node->setVisible(on);
}

void setText(const engine::Node::Ptr& label, const std::string& text) {
    if (label) engine::setLabelText(label.get(), text);
}

// A reward number in the digit strip, centred on the layout label's place at scale 1; the label is
// replaced on the first drawing and the digit label reused after that.
void showDigits(engine::Node::Ptr& slot, const std::string& text) {
    if (auto digits = std::dynamic_pointer_cast<engine::DigitLabel>(slot)) {
        digits->setString(text);
        return;
    }
    LabelAtlasOptions options;
    options.str = text;
    options.fontName = TaskViews::kDigitStrip;
    options.fontWidth = TaskViews::kDigitWidth;
    options.fontHeight = TaskViews::kDigitHeight;
    // The slot changes only when a digit label came back, so after a failure the layout label is
    // still there for the next drawing to try again.
    if (auto digits = Map::addLabelAtlas(slot, engine::Vec2{0.5f, 0.5f}, 1.f, options)) slot = digits;
}

// A claimed reward's button: the claimed plate is what it shows while disabled.
void showClaimed(const engine::PushButton::Ptr& button) {
    // The rect below is the stretchable centre of the plate: 140 − 2 × 24 = 92 wide and 64 − 2 ×
    // 24 = 16 high.
    if (!button) return;
    // The plate is drawn for nine-slice stretching with 24-unit corners (140 × 64).
    button->setBackgroundForState(
        engine::Scale9Sprite::createWithFrameName(TaskViews::kClaimedFrame, engine::Rect(24.f, 24.f, 92.f, 16.f)),
        engine::PushButton::State::Disabled);
}

void setEnabled(const engine::PushButton::Ptr& button, bool on) {
    if (button) button->setEnabled(on);
}

// Any kind other than beans gets the diamond icon.
void setRewardIcon(const engine::Sprite::Ptr& icon, const std::string& rewadType) {
    if (icon) icon->setFrame(TaskViews::rewardIconFrame(rewadType));
}

// Indexed by daily row, 0 to 2. The letter is both the kind passed to the task record and a part
// of the outlet names, so "A" leads to lb_taskACurNum, tBtn_A and sp_okA.
constexpr const char* kDailyKinds[] = {"A", "B", "C"};

// How a claim button looks now, for the log line of a claim: its state and, while disabled, the
// plate it shows ("disabled, yilingqu.png").
std::string buttonLook(const engine::PushButton::Ptr& button) {
    if (!button) return "no button";
    if (button->isEnabled()) return "enabled";
    // A disabled background that is no nine-slice sprite, or has no frame, is logged as "its own
    // plate"; after a claim that would mean showClaimed had not taken effect.
    const auto plate = std::dynamic_pointer_cast<engine::Scale9Sprite>(
        button->getBackgroundForState(engine::PushButton::State::Disabled));
    return std::string("disabled, ") +
           (plate && plate->getSpriteFrame() ? plate->getSpriteFrame()->name : "its own plate");
}

const char* currency(const std::string& rewadType) {
    return rewadType == DailyTaskList::RewadTypeBeans ? "beans" : "diamonds";
}

void logClaim(const std::string& what, const TaskRow& task, const engine::PushButton::Ptr& button) {
    engine::logInfo("tasks: ", what, " claimed (", task.value, " ", currency(task.rewadType), "); its button shows ",
                    buttonLook(button));
}

}  // namespace

std::string TaskViews::rewardIconFrame(const std::string& rewadType) {
    return rewadType == DailyTaskList::RewadTypeBeans ? "jinbi.png" : "icon_diamond.png";
}

// --- the daily and weekly tasks ------------------------------------------------------------------------

const LayoutOwnerInfo& TaskDailyView::layoutOwnerInfo() const {
    // The rows' outlets are bound by name and gathered into `daily` and `week` by initUI.
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<TaskDailyView>({
        {"onGetTaskARewardClick", &TaskDailyView::onGetTaskARewardClick},
        {"onGetTaskBRewardClick", &TaskDailyView::onGetTaskBRewardClick},
        {"onGetTaskCRewardClick", &TaskDailyView::onGetTaskCRewardClick},
        {"onWeekTaskClick", &TaskDailyView::onWeekTaskClick},
        {"onCloseClick", &TaskDailyView::onCloseClick},
    });
    return info;
}

// The rows are gathered before they are drawn, because the drawing methods reach the outlets only
// through daily and week.
void TaskDailyView::initUI() {
    // The maker hands the layer to the map and keeps nothing.
    holdByLayerFromStart();
    for (size_t i = 0; i < daily.size(); ++i) {
        const std::string x = kDailyKinds[i];
        Row& row = daily[i];
        row.curNum = outletAs<engine::Label>("lb_task" + x + "CurNum");
        row.num = outletAs<engine::Label>("lb_task" + x + "Num");
        row.describe = outletAs<engine::Label>("lb_task" + x + "Describe");
        row.value = outlet("lb_task" + x + "Value");
        row.button = outletAs<engine::PushButton>("tBtn_" + x);
        row.ok = outletAs<engine::Sprite>("sp_ok" + x);
        row.reward = outletAs<engine::Sprite>("sp_reward" + x);
    }
    week.curNum = outletAs<engine::Label>("lb_weekCurNum");
    week.num = outletAs<engine::Label>("lb_weekNum");
    week.describe = outletAs<engine::Label>("lb_taskWeekDescribe");
    week.value = outlet("lb_weekValue");
    // The weekly row's button, tick and icon carry the number 4 in the layout, where the daily
    // rows carry letters.
    week.button = outletAs<engine::PushButton>("tBtn_4");
    week.ok = outletAs<engine::Sprite>("sp_ok4");
    week.reward = outletAs<engine::Sprite>("sp_reward4");

    registTouch(TouchPriority::kDialog);
    setTouchPriorityOfFields(TouchPriority::buttonsOf(TouchPriority::kDialog));
    for (size_t i = 0; i < daily.size(); ++i) drawDailyRow(i);
    drawWeekRow();
}

namespace {

// One row from its task: progress "cur /" over the goal, the description in the player's language,
// the reward in digits, and the claim button enabled only while the task is done and unclaimed.
void drawRow(TaskDailyView::Row& row, const TaskRow& task, bool claimable) {
    // The tick and the button are reset first and then set by one of three cases: claimed (claimed
    // plate, tick, button off), claimable (button on) or still open (button off, no tick).
    show(row.ok, false);
    // A task with progress 3 and goal 5 reads "3 /" in one label and "5" in the next.
    setText(row.curNum, std::to_string(task.progress()) + " /");
    setText(row.num, std::to_string(task.num));
    StageEnd::setLocalizedText(row.describe, task.describe, "TaskDailyView");
    showDigits(row.value, std::to_string(task.value));
    setRewardIcon(row.reward, task.rewadType);
    setEnabled(row.button, false);
    // Claimed is tested first, so a taken reward never gets its button back, whatever claimable
    // says.
    if (task.claimed()) {
        showClaimed(row.button);
        show(row.ok, true);
    } else if (claimable) {
        setEnabled(row.button, true);
    }
}

// Returns a pointer into the task record, not a copy, or null while no daily tasks are picked.
// Index 0 is TaskA, 1 is TaskB and anything else TaskC.
const TaskRow* dailyTask(const TaskDataPlayer& tasks, size_t index) {
    const auto& picked = tasks.taskInfo().dailyTask;
    if (!picked) return nullptr;
    return index == 0 ? &picked->TaskA : index == 1 ? &picked->TaskB : &picked->TaskC;
}

}  // namespace

void TaskDailyView::drawDailyRow(size_t index) {
    const TaskDataPlayer* tasks = taskRecord();
    const TaskRow* task = tasks ? dailyTask(*tasks, index) : nullptr;
    if (!task) {
        engine::logError("TaskDailyView: no daily task ", kDailyKinds[index], " to show; its row stays empty");
        // The other outlets keep the layout's own content; only the button is turned off, so an
        // empty row cannot be claimed.
        setEnabled(daily[index].button, false);
        return;
    }
    drawRow(daily[index], *task, tasks->canClaimDailyTask(kDailyKinds[index]));
}

void TaskDailyView::drawWeekRow() {
    const TaskDataPlayer* tasks = taskRecord();
    if (!tasks || !tasks->taskInfo().weekTaskList) {
        engine::logError("TaskDailyView: no weekly task to show; its row stays empty");
        setEnabled(week.button, false);
        return;
    }
    drawRow(week, *tasks->taskInfo().weekTaskList, tasks->canClaimWeekTask());
}

// Shared by the three daily buttons. The order matters: check, pay, count toward the weekly task,
// then redraw from the updated record.
void TaskDailyView::claimDaily(size_t index) {
    CommonUtils::playEffect(CommonUtils::ef_button);
    TaskDataPlayer* tasks = taskRecord();
    const std::string kind = kDailyKinds[index];
    // The record is asked again at the press, so nothing depends on the button's last drawn state.
    if (!tasks || !dailyTask(*tasks, index) || !tasks->canClaimDailyTask(kind)) return;
    StageEnd::sendAnalytics(Constants::COMPLETE_MISSION);
    // Only a reward really paid counts toward the weekly task: the claim first, then the count.
    if (!tasks->getDailtaskRewardByType(kind)) return;
    tasks->addDailTaskNumForWeekTask(1);
    refreshMapBalances();
    // The weekly row keeps what it showed until the popup is opened again.
    for (size_t i = 0; i < daily.size(); ++i) drawDailyRow(i);
    logClaim("daily task " + kind, *dailyTask(*tasks, index), daily[index].button);
}

// claimable is worked out once, before anything changes, and is true only with a record and a
// weekly task. The short-circuit below therefore never reaches getTaskWeekReward through a null
// record.
void TaskDailyView::onWeekTaskClick() {
    TaskDataPlayer* tasks = taskRecord();
    const bool claimable = tasks && tasks->taskInfo().weekTaskList && tasks->canClaimWeekTask();
    if (claimable) StageEnd::sendAnalytics(Constants::COMPLETE_MISSION);
    CommonUtils::playEffect(CommonUtils::ef_button);
    if (!claimable || !tasks->getTaskWeekReward()) return;
    refreshMapBalances();
    drawWeekRow();
    logClaim("the weekly task", *tasks->taskInfo().weekTaskList, week.button);
}

void TaskDailyView::onCloseClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    // Holds the popup until the handler returns, as removeSelf may let go of the last other
    // reference.
    const auto keep = shared_from_this();
    removeSelf();
}

// --- the login days ------------------------------------------------------------------------------------

const LayoutOwnerInfo& TaskLoginView::layoutOwnerInfo() const {
    // The slots' outlets are bound by name and gathered into `slots` by initUI.
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<TaskLoginView>({
        {"onGetClick", &TaskLoginView::onGetClick},
        {"onCloseClick", &TaskLoginView::onCloseClick},
    });
    return info;
}

void TaskLoginView::initUI() {
    holdByLayerFromStart();
    // Slots count from 0 but the layout's names from 1: slot 0 binds sp_ok1, tBtn_1 and lb_day1,
    // slot 7 binds the names ending in 8.
    for (int i = 0; i < kSlots; ++i) {
        const std::string n = std::to_string(i + 1);
        Slot& slot = slots[static_cast<size_t>(i)];
        slot.ok = outletAs<engine::Sprite>("sp_ok" + n);
        slot.reward = outletAs<engine::Sprite>("sp_reward" + n);
        slot.button = outletAs<engine::PushButton>("tBtn_" + n);
        slot.value = outlet("lb_value" + n);
        slot.day = outletAs<engine::Label>("lb_day" + n);
    }
    registTouch(TouchPriority::kDialog);
    setTouchPriorityOfFields(TouchPriority::buttonsOf(TouchPriority::kDialog));
    drawSlots();
}

// Works in two passes: the loop marks every streak day as taken, then today's slot is opened again
// if its reward is still waiting. With a streak of 3 and today unclaimed, slots 0 to 2 are ticked,
// slot 2 is then reopened, and slots 3 to 7 stay waiting.
void TaskLoginView::drawSlots() {
    const TaskDataPlayer* tasks = taskRecord();
    // A streak longer than the slots stays on the last one: 11 days give 8. Without a record the
    // result is 0, and every slot is drawn as waiting.
    const int d = tasks ? std::clamp(tasks->getLoginDays(), 0, kSlots) : 0;
    const auto& rewards = DailyTaskList::LoginTask();
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots[static_cast<size_t>(i)];
        // A reward list shorter than the slots repeats its last entry: with 7 rewards, slot 7 uses
        // entry 6. The list must hold at least one entry.
        const LoginReward& reward = rewards[std::min(static_cast<size_t>(i), rewards.size() - 1)];
        show(slot.ok, false);
        setEnabled(slot.button, false);
        showDigits(slot.value, std::to_string(reward.value));
        show(slot.value, true);
        setRewardIcon(slot.reward, reward.rewadType);
        StageEnd::setLocalizedText(slot.day, "LoginTask" + std::to_string(i + 1), "TaskLoginView");
        // The days of the streak so far are taken; today's is given back below while it is not.
        if (i < d) {
            show(slot.ok, true);
            show(slot.value, false);
            showClaimed(slot.button);
        }
    }
    // d is at least 1 only when a record was found, so tasks needs no null check of its own here.
    if (d >= 1 && tasks->canClaimLoginReward()) {
        Slot& today = slots[static_cast<size_t>(d - 1)];
        show(today.ok, false);
        show(today.value, true);
        // The claimed plate set in the loop stays on the button but shows only while it is
        // disabled, so the enabled button keeps its normal look.
        setEnabled(today.button, true);
    }
    // Kept for onGetClick, which reads it after a redraw to find today's slot.
    days = d;
}

// Every slot's button leads here. The record alone knows which day is due, so the handler never
// looks at which button was pressed.
void TaskLoginView::onGetClick() {
    TaskDataPlayer* tasks = taskRecord();
    const bool claimable = tasks && tasks->canClaimLoginReward();
    if (claimable) StageEnd::sendAnalytics(Constants::GET_LOGIN_REWARD);
    CommonUtils::playEffect(CommonUtils::ef_button);
    if (!claimable || !tasks->getLoginReward()) return;
    refreshMapBalances();
    // Must come before the lines below: it updates days and gives today's button the look that the
    // log line reports.
    drawSlots();
    // Day 3 becomes index 2; the clamp keeps the index within 0 to 7 even if days were 0.
    const auto today = static_cast<size_t>(std::clamp(days, 1, kSlots) - 1);
    const auto& rewards = DailyTaskList::LoginTask();
    const LoginReward& reward = rewards[std::min(today, rewards.size() - 1)];
    engine::logInfo("tasks: login day ", days, " claimed (", reward.value, " ", currency(reward.rewadType),
                    "); its button shows ", buttonLook(slots[today].button));
}

void TaskLoginView::onCloseClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    const auto keep = shared_from_this();
    removeSelf();
}
