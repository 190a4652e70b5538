// The world-map run of MapTestSupport.h with the game's own dialogs (not the recording fakes) and a
// task record saved ahead for the day of the run, so a test chooses the picked tasks, their
// progress and the login streak, and the run keeps them (same day, same week).
#pragma once

#include "FarmInBillingPurchaseLayer.h"
#include "MapTestSupport.h"
#include "TaskViews.h"
#include "engine/DigitLabel.h"
#include "engine/Scale9Sprite.h"

namespace maptest {

class MapDialogTest : public MapTest {
protected:
    /// Today's task record: the day counted already, with the given streak day and claim, daily
    /// tasks A, B, C from the first rows of their tables and the weekly task `weekRow` (a row of
    /// the weekly table; 7 counts daily claims), none of them with progress.
    TaskInfo todaysTasks(int days, bool loginClaimed, size_t weekRow = 7) const {
        const engine::LocalDate today = clock->localDate();
        const int d = TaskDataPlayer::daysInYear(today.year);
        TaskInfo info;
        info.days = days;
        info.daysRewardFlag = loginClaimed;
        info.year = today.year;
        info.yday = today.dayOfYear;
        const int saturday = (today.dayOfYear + 7 - today.weekday) % d;
        info.endYDay = saturday == 0 ? d : saturday;
        info.weekTaskList = DailyTaskList::WeekTaskList().at(weekRow);
        info.dailyTask = DailyTasks{DailyTaskList::TaskA().at(0), DailyTaskList::TaskB().at(0),
                                    DailyTaskList::TaskC().at(0)};
        return info;
    }
    /// Writes a task record where the run will read it.
    void saveTasks(const TaskInfo& info) const {
        FolderSaveStore(m_dir).save(TaskDataPlayer::kSaveFile, TaskDataPlayer::kRecordName, info.toRecord());
    }

    /// start with the game's dialogs; `before` may change balances and tasks.
    App& startWithDialogs(const std::function<void(App&)>& before = {}) {
        start(before);
        map().dialogs.makers() = defaultMapDialogMakers();
        return *m_app;
    }
    /// startWithDialogs, then the title's play image: the map on the root layer (with the login
    /// popup over it when the day's reward is not taken).
    App& startOnMapWithDialogs(const std::function<void(App&)>& before = {}) {
        startWithDialogs(before);
        tap(kPlayImage);
        frames(30);
        return *m_app;
    }

    /// Ends the run and empties its folder, for a test that plays several runs from scratch.
    void freshRun() {
        m_app.reset();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }

    TaskDataPlayer& tasks() { return *m_app->registry().taskDataPlayer; }

    /// The dialogs of a kind on the root layer.
    template <class Screen>
    std::vector<std::shared_ptr<Screen>> onRoot() const {
        return screensOn<Screen>(*m_app->mainLayer());
    }
    /// The one dialog of a kind on the root layer (a test failure when there is not exactly one).
    template <class Screen>
    std::shared_ptr<Screen> only() const {
        const auto found = onRoot<Screen>();
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found.front();
    }
    /// Closes every login popup the title opened.
    void dismissLogin() {
        for (const auto& v : onRoot<TaskLoginView>()) v->layer->removeFromParent();
        frames(1);
    }

    /// A tap on the centre of a node, where it stands on the screen now.
    void tapOn(const engine::Node::Ptr& node) {
        ASSERT_TRUE(node && node->getParent());
        tap(node->getParent()->convertToWorldSpace(node->getPosition()));
    }
    /// The frame a button's background of a state shows.
    static std::string frameOf(const engine::PushButton::Ptr& b, engine::PushButton::State state) {
        if (!b) return "<no button>";
        auto nine = std::dynamic_pointer_cast<engine::Scale9Sprite>(b->getBackgroundForState(state));
        return nine && nine->getSpriteFrame() ? nine->getSpriteFrame()->name : "<none>";
    }
    static bool shown(const engine::Node::Ptr& node) { return node && node->isVisible(); }
    /// A digit label's text ("<not digits>" for anything else).
    static std::string digits(const engine::Node::Ptr& node) {
        auto d = std::dynamic_pointer_cast<engine::DigitLabel>(node);
        return d ? d->getString() : "<not digits>";
    }
    /// What the map's bean and diamond numbers show.
    std::string mapBalances() { return text(map().lb_beans) + " / " + text(map().lb_diamon); }
};

}  // namespace maptest
