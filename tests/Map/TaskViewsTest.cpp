// The task and login-reward popups over the map: rows and slots drawn from the task record, claims
// taken once through the buttons, the map's balances refreshed, and the weekly count of claimed
// daily tasks.
#include "MapDialogTestSupport.h"

#include <cstdlib>

#include "GameOptions.h"

namespace {

using maptest::MapDialogTest;
using State = engine::PushButton::State;

class TaskViewsTest : public MapDialogTest {
protected:
    /// The map with the task popup open over it; daily task A (100 apples) at `applesA`.
    std::shared_ptr<TaskDailyView> openTasks(int applesA, size_t weekRow = 7) {
        saveTasks(todaysTasks(1, true, weekRow));
        startOnMapWithDialogs([applesA](App& app) {
            if (applesA) app.registry().taskDataPlayer->addFruitNum({{Constants::apple, applesA}});
        });
        map().OnTaskDailyClick();
        frames(30);
        return only<TaskDailyView>();
    }
};

TEST_F(TaskViewsTest, ADailyTaskOneShortOfItsGoalShowsItsProgressAndCannotBeClaimed) {
    auto view = openTasks(99);
    ASSERT_TRUE(view);
    const auto& a = view->daily[0];
    EXPECT_EQ(text(a.curNum), "99 /");
    EXPECT_EQ(text(a.num), "100");
    EXPECT_EQ(text(a.describe), "Collect 100 apples");
    EXPECT_EQ(digits(a.value), "2");
    EXPECT_EQ(a.reward->getSpriteFrame()->name, "icon_diamond.png");
    EXPECT_FALSE(a.button->isEnabled());
    EXPECT_FALSE(shown(a.ok));
    tapOn(a.button);
    EXPECT_EQ(player().getGolds(), 50) << "a disabled button pays nothing";
    EXPECT_EQ(events(Constants::COMPLETE_MISSION), 0);
    // Task C counts won stages: 0 of 5.
    EXPECT_EQ(text(view->daily[2].curNum), "0 /");
    EXPECT_EQ(text(view->daily[2].num), "5");
    EXPECT_EQ(text(view->daily[2].describe), "Win 5 stages");
}

TEST_F(TaskViewsTest, ADailyTaskAtItsGoalIsClaimedOnceAndTheMapShowsTheReward) {
    auto view = openTasks(100);
    ASSERT_TRUE(view);
    const auto& a = view->daily[0];
    EXPECT_EQ(text(a.curNum), "100 /");
    ASSERT_TRUE(a.button->isEnabled());
    const int sounds = buttonSounds();
    tapOn(a.button);
    EXPECT_EQ(player().getGolds(), 52);
    EXPECT_EQ(text(map().lb_diamon), "52") << "the map shows the new balance at once";
    EXPECT_TRUE(tasks().getGetDailTaskRewardFlagByType("A"));
    EXPECT_FALSE(a.button->isEnabled());
    EXPECT_EQ(frameOf(a.button, State::Disabled), TaskViews::kClaimedFrame);
    EXPECT_TRUE(shown(a.ok));
    EXPECT_EQ(events(Constants::COMPLETE_MISSION), 1);
    EXPECT_EQ(buttonSounds(), sounds + 1);
    // The same button again: nothing more.
    tapOn(a.button);
    view->onGetTaskARewardClick();
    EXPECT_EQ(player().getGolds(), 52);
    EXPECT_EQ(events(Constants::COMPLETE_MISSION), 1);
    // Claiming never closes the popup.
    EXPECT_EQ(onRoot<TaskDailyView>().size(), 1u);
}

TEST_F(TaskViewsTest, ADailyClaimCountsTowardTheWeeklyTaskOnReopeningOnlyAndARefusedClaimCountsNothing) {
    auto view = openTasks(100);
    ASSERT_TRUE(view);
    EXPECT_EQ(text(view->week.curNum), "0 /");
    EXPECT_EQ(text(view->week.num), "10");
    EXPECT_EQ(text(view->week.describe), "Finish 10 daily tasks");
    EXPECT_EQ(digits(view->week.value), "5");

    // Task B has no progress: its claim is refused and counts nothing.
    view->onGetTaskBRewardClick();
    EXPECT_EQ(tasks().getTaskWeekNum().curNum, 0);
    EXPECT_EQ(events(Constants::COMPLETE_MISSION), 0);

    tapOn(view->daily[0].button);
    EXPECT_EQ(tasks().getTaskWeekNum().curNum, 1);
    EXPECT_EQ(text(view->week.curNum), "0 /") << "the weekly row keeps what it showed";

    view->onCloseClick();
    frames(1);
    EXPECT_TRUE(onRoot<TaskDailyView>().empty());
    map().OnTaskDailyClick();
    frames(30);
    const auto again = only<TaskDailyView>();
    ASSERT_TRUE(again);
    EXPECT_EQ(text(again->week.curNum), "1 /");
    EXPECT_FALSE(again->daily[0].button->isEnabled());
    EXPECT_TRUE(shown(again->daily[0].ok)) << "a claimed task stays claimed when reopened";
}

TEST_F(TaskViewsTest, AWeeklyTaskOfFruitIsNotCountedByDailyClaimsAndPaysOnceAtItsGoal) {
    // Weekly row 1 counts 1000 apples; daily A counts apples too.
    saveTasks(todaysTasks(1, true, 0));
    startOnMapWithDialogs([](App& app) { app.registry().taskDataPlayer->addFruitNum({{Constants::apple, 1000}}); });
    map().OnTaskDailyClick();
    frames(30);
    auto view = only<TaskDailyView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(text(view->week.curNum), "1000 /");
    tapOn(view->daily[0].button);
    EXPECT_EQ(tasks().getTaskWeekNum().curNum, 1000) << "a fruit task counts fruit, not claims";
    ASSERT_TRUE(view->week.button->isEnabled());
    tapOn(view->week.button);
    EXPECT_EQ(player().getGolds(), 50 + 2 + 5);
    EXPECT_EQ(text(map().lb_diamon), "57");
    EXPECT_FALSE(view->week.button->isEnabled());
    EXPECT_EQ(frameOf(view->week.button, State::Disabled), TaskViews::kClaimedFrame);
    EXPECT_TRUE(shown(view->week.ok));
    EXPECT_EQ(events(Constants::COMPLETE_MISSION), 2);
    view->onWeekTaskClick();
    EXPECT_EQ(player().getGolds(), 57);
    EXPECT_EQ(events(Constants::COMPLETE_MISSION), 2) << "a refused claim reports nothing";
}

TEST_F(TaskViewsTest, ThePopupTakesEveryTouchAndItsCloseButtonLetsItGo) {
    auto view = openTasks(0);
    ASSERT_TRUE(view);
    std::weak_ptr<TaskDailyView> weak = view;
    // The map's bean button lies under the popup: a tap there opens nothing.
    tap({108.f, 1090.f});
    EXPECT_TRUE(onRoot<FarmInBillingPurchaseLayer>().empty());
    const int sounds = buttonSounds();
    tapOn(view->mAnimationManager->node("close"));
    view.reset();
    frames(1);
    EXPECT_TRUE(onRoot<TaskDailyView>().empty());
    EXPECT_EQ(buttonSounds(), sounds + 1);
    EXPECT_TRUE(weak.expired()) << "a closed popup is let go";
}

// --- the login days ---------------------------------------------------------------------------------

class TaskLoginViewTest : public MapDialogTest {};

TEST_F(TaskLoginViewTest, OnDayThreeTheFirstTwoSlotsAreTakenAndTheThirdIsClaimedOnce) {
    saveTasks(todaysTasks(3, false));
    startOnMapWithDialogs();
    // The title opened it: the day's reward is not taken.
    auto view = only<TaskLoginView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->days, 3);
    for (int i = 0; i < TaskLoginView::kSlots; ++i) {
        const auto& s = view->slots[static_cast<size_t>(i)];
        SCOPED_TRACE("slot " + std::to_string(i + 1));
        EXPECT_EQ(text(s.day), "Day " + std::to_string(i + 1) + (i == 7 ? "+" : ""));
        EXPECT_EQ(shown(s.ok), i < 2);
        EXPECT_EQ(shown(s.value), i >= 2);
        EXPECT_EQ(s.button->isEnabled(), i == 2);
        if (i < 2) {
            EXPECT_EQ(frameOf(s.button, State::Disabled), TaskViews::kClaimedFrame);
        }
    }
    EXPECT_EQ(digits(view->slots[2].value), "800");
    EXPECT_EQ(digits(view->slots[0].value), "250");
    EXPECT_EQ(digits(view->slots[6].value), "5");
    EXPECT_EQ(view->slots[2].reward->getSpriteFrame()->name, "jinbi.png");
    EXPECT_EQ(view->slots[3].reward->getSpriteFrame()->name, "icon_diamond.png");

    tapOn(view->slots[2].button);
    EXPECT_EQ(player().getBeans(), 2800);
    EXPECT_EQ(text(map().lb_beans), "2800");
    EXPECT_TRUE(tasks().getLoginRewardFlag());
    EXPECT_EQ(events(Constants::GET_LOGIN_REWARD), 1);
    EXPECT_TRUE(shown(view->slots[2].ok));
    EXPECT_FALSE(shown(view->slots[2].value));
    for (const auto& s : view->slots) EXPECT_FALSE(s.button->isEnabled());
    view->onGetClick();
    EXPECT_EQ(player().getBeans(), 2800);
    EXPECT_EQ(events(Constants::GET_LOGIN_REWARD), 1);
    EXPECT_EQ(onRoot<TaskLoginView>().size(), 1u) << "claiming never closes it";
}

TEST_F(TaskLoginViewTest, AfterMoreThanSevenDaysInARowTodayIsTheEighthSlot) {
    // Day 7 of the streak counted yesterday (and claimed): today counts day 8.
    TaskInfo info = todaysTasks(7, true);
    clock->advance(-86400);
    info.year = clock->localDate().year;
    info.yday = clock->localDate().dayOfYear;
    clock->advance(86400);
    saveTasks(info);
    startOnMapWithDialogs();
    auto view = only<TaskLoginView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->days, 8);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(shown(view->slots[static_cast<size_t>(i)].ok)) << i + 1;
    EXPECT_TRUE(view->slots[7].button->isEnabled());
    EXPECT_EQ(digits(view->slots[7].value), "4");
    tapOn(view->slots[7].button);
    EXPECT_EQ(player().getGolds(), 54);
    EXPECT_EQ(text(map().lb_diamon), "54");
}

TEST_F(TaskLoginViewTest, WithTheDaysRewardTakenTheTitleOpensTheMapAloneAndTheButtonShowsNothingToClaim) {
    saveTasks(todaysTasks(2, true));
    startOnMapWithDialogs();
    EXPECT_TRUE(onRoot<TaskLoginView>().empty());
    map().OnTaskWeekClick();
    frames(30);
    auto view = only<TaskLoginView>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(shown(view->slots[1].ok));
    for (const auto& s : view->slots) EXPECT_FALSE(s.button->isEnabled());
    // It stands over the map and takes the touches meant for it.
    const auto layer = view->layer;
    EXPECT_EQ(layer->getParent(), m_app->mainLayer().get());
    EXPECT_EQ(layer->getLocalZOrder(), Map::kDialogDepth);
    view->onCloseClick();
    frames(1);
    EXPECT_TRUE(onRoot<TaskLoginView>().empty());
}

}  // namespace

// --- the saved day of the end-to-end run ----------------------------------------------------------------

// Day 3 of a login streak with its reward untaken, daily task A done (100 apples) and unclaimed, the
// weekly task counting daily claims, 2000 beans and 30 diamonds: saved by one run, opened as saved
// by the next on the same day. With PLOVENDA_TASKS_E2E_FOLDER set, the saved folder is also copied
// there for the end-to-end run on the binary (tests/e2e/tasks_exchange.sh), whose day
// PLOVENDA_TASKS_E2E_CLOCK gives (the local time --test-clock takes).
TEST_F(TaskLoginViewTest, ASavedDayWithADoneTaskAndThirtyDiamondsOpensAsSaved) {
    const char* when = std::getenv("PLOVENDA_TASKS_E2E_CLOCK");
    const std::optional<int64_t> t = parseLocalTime(when && *when ? when : "2025-03-05T10:00:00");
    ASSERT_TRUE(t) << "PLOVENDA_TASKS_E2E_CLOCK is no local time: " << when;
    clock->setWallSeconds(static_cast<double>(*t));
    saveTasks(todaysTasks(3, false));
    start([](App& app) {
        app.registry().taskDataPlayer->addFruitNum({{Constants::apple, 100}});
        app.registry().playerData->subGolds(20);
    });
    m_app.reset();

    if (const char* out = std::getenv("PLOVENDA_TASKS_E2E_FOLDER"); out && *out) {
        std::filesystem::create_directories(out);
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), std::filesystem::path(out) / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
    }

    startOnMapWithDialogs();
    EXPECT_EQ(mapBalances(), "2000 / 30");
    const auto login = only<TaskLoginView>();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->days, 3);
    EXPECT_TRUE(login->slots[2].button->isEnabled());
    dismissLogin();
    map().OnTaskDailyClick();
    frames(30);
    const auto view = only<TaskDailyView>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->daily[0].button->isEnabled());
    EXPECT_EQ(text(view->week.describe), "Finish 10 daily tasks");
}
