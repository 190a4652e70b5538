// The two task popups over the world map: TaskDailyView shows the day's three tasks (A, B, C) and
// the weekly task, each with its progress, description, reward and claim button; TaskLoginView the
// eight login-day slots, of which today's can be claimed once. The task record (TaskDataPlayer)
// decides what can be claimed and pays; the popups show it and refresh the map's balances.
//
// The map opens them (OnTaskDailyClick, OnTaskWeekClick) on its layer's parent at z 2; the title
// opens the login popup when it is left with the day's reward unclaimed. Each opening builds a
// popup of its own; claiming never closes it, its close button does.
#pragma once

#include <array>
#include <string>

#include "ScreenLayer.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/PushButton.h"
#include "engine/Sprite.h"

class TaskDataPlayer;

namespace TaskViews {
/// The frame a claim button shows, disabled, once its reward is taken.
inline constexpr const char* kClaimedFrame = "yilingqu.png";
/// The digit strip of the reward numbers, and its glyphs.
inline constexpr const char* kDigitStrip = "shuzi_18.png";
inline constexpr int kDigitWidth = 18;
inline constexpr int kDigitHeight = 32;
/// The icon of a reward kind ("Beans": the bean, else the diamond).
std::string rewardIconFrame(const std::string& rewadType);
}  // namespace TaskViews

class TaskDailyView : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "meirirenwu";

    /// The outlets of one task row.
    struct Row {
        engine::Label::Ptr curNum, num, describe;
        engine::Node::Ptr value;  ///< the layout's label, then its digit label
        engine::PushButton::Ptr button;
        engine::Sprite::Ptr ok, reward;
    };

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Touches at -10, the claim buttons at -11, then the four rows.
    void initUI() override;

    void onGetTaskARewardClick() { claimDaily(0); }
    void onGetTaskBRewardClick() { claimDaily(1); }
    void onGetTaskCRewardClick() { claimDaily(2); }
    void onWeekTaskClick();
    void onCloseClick();

    /// Draws daily row A, B or C (0..2) from the task record.
    void drawDailyRow(size_t index);
    /// Draws the weekly row from the task record.
    void drawWeekRow();

    /// The daily rows A, B, C and the weekly row.
    std::array<Row, 3> daily;
    Row week;

private:
    void claimDaily(size_t index);
};

class TaskLoginView : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "lianxudenglu";
    static constexpr int kSlots = 8;

    /// The outlets of one day's slot.
    struct Slot {
        engine::Sprite::Ptr ok, reward;
        engine::PushButton::Ptr button;
        engine::Node::Ptr value;  ///< the layout's label, then its digit label
        engine::Label::Ptr day;
    };

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Touches at -10, the day buttons at -11, then the slots.
    void initUI() override;

    /// Every day button: claims today's reward.
    void onGetClick();
    void onCloseClick();

    /// Draws the eight slots from the login streak: the days before today claimed, today's
    /// claimable while its reward is not taken, the later ones waiting.
    void drawSlots();

    /// The login day shown, 1 to 8 (0 when the record counts none).
    int days = 0;
    std::array<Slot, kSlots> slots;
};
