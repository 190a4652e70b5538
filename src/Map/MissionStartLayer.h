// Between choosing a stage and playing it: the stage-start popup (the stage number, the stars won,
// the targets, three pre-game prop slots, close and Play) and the boss bonus chooser that Play opens
// on a boss stage (start free, or pay beans for bonus level 1 or 2). Starting the stage replaces
// everything on the root layer by a new stage scene (StageLauncher).
//
// The map opens the popup for a tapped stage (and after the head move) on its own layer with no
// close callback; a retry of a result screen opens it over that screen with "back to the map" as
// its close callback.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PurchaseRequest.h"
#include "ScreenLayer.h"
#include "engine/DigitLabel.h"
#include "engine/Node.h"
#include "engine/PushButton.h"
#include "engine/Sprite.h"

class Map;

/// The stage number as the popup writes it: a leading "0" below 10.
std::string missionStageNumber(int stageId);

class MissionStartLayer : public ScreenLayer, public PurchaseListener {
public:
    static constexpr const char* kClassicLayout = "MissionStartClassic";
    static constexpr const char* kBossLayout = "MissionStartBoss";
    static constexpr float kIconSize = 80.f;
    static constexpr float kIconGap = 10.f;
    static constexpr int kSlots = 3;

    /// One pre-game slot: its prop, the currency its purchase asks, and its outlets.
    struct Slot {
        int prop = 0;
        std::string buyType;  ///< empty: the dialog's own default (diamonds)
        engine::PushButton::Ptr button;
        engine::Sprite::Ptr lock;
        engine::Node::Ptr count;  ///< the layout's label, then its digit label
        bool held = false;        ///< the player holds the prop (never cleared while the popup lives)
    };

    /// The popup of a stage (1 to 160) with a close callback, or none (the map's own popup).
    MissionStartLayer(int stageId, std::function<void()> func = {});

    std::string layoutName() const override { return m_layoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Number, stars, touches, targets, slot counts and slots. Its layer then holds the popup
    /// from the start (shown or not, until clean-up): openers hand the layer on and keep nothing.
    void initUI() override;

    /// Runs the close callback, if there is one.
    void close();
    /// Draws the slots: 1..n open with their counts, the rest locked.
    void setItemCount(int n);
    /// The purchase dialog's listener: balances on the map, then the slots again.
    void UpdatePropsItemStatus(int propType, int newCount) override;

    void onCloseClick(engine::PushButton* sender, engine::ControlEvent event);
    void onPlayClick();
    void onFiveBuyClick() { buySlot(0); }
    void onSpadeBuyClick() { buySlot(1); }
    void onBoomBuyClick() { buySlot(2); }

    /// Starts the stage with boss bonus level b (the stage starter).
    void startStage(int bonusLevel);

    /// Slots open at a frontier: none at 1, two from 2 to 5, all three from 6.
    static int unlockedSlots(int frontier);
    /// Centre x of each of n target icons in a box `width` wide: 80 units each, 10 apart, centred.
    static std::vector<float> iconCentres(int n, float width);

    bool isBoss() const;

    int stageId;
    std::function<void()> func;
    std::string gameMode;
    int unlockedCount = 0;
    std::array<Slot, kSlots> slots;

    // Outlets.
    engine::Node::Ptr lb_title, missionspLayer;
    engine::Sprite::Ptr sp_gainStar1, sp_gainStar2, sp_gainStar3;
    engine::PushButton::Ptr tBtn_item1, tBtn_item2, tBtn_item3;
    engine::Sprite::Ptr sp_lock1, sp_lock2, sp_lock3;
    engine::Node::Ptr lb_count1, lb_count2, lb_count3;
    engine::DigitLabel::Ptr titleLabel;

private:
    void buySlot(size_t index);
    /// Takes the popup off (once); false when it was gone already.
    bool leave();

    std::string m_layoutName;
    bool m_left = false;
};

/// The boss bonus chooser.
class BossBeans : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "BossBeans";

    /// The chooser of `stageId` opened by `parObj` (whose close it runs when closed); `func` starts
    /// the stage with a bonus level.
    BossBeans(std::shared_ptr<MissionStartLayer> parObj_, std::function<void(int)> func_, int stageId_)
        : parObj(std::move(parObj_)), func(std::move(func_)), stageId(stageId_) {}

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The number, the two prices from the stage's definition, the paid levels the beans cannot
    /// cover disabled, touches. Held by its layer from the start, as the popup is.
    void initUI() override;

    void onFreeClick() { start(0); }
    void onAdd1Click() { pay(spend1, 1); }
    void onAdd2Click() { pay(spend2, 2); }
    void onCloseClick();

    std::shared_ptr<MissionStartLayer> parObj;
    std::function<void(int)> func;
    int stageId;
    /// The bean prices of levels 1 and 2; none when the definition names none (paying nothing).
    std::optional<int64_t> spend1, spend2;

    engine::Node::Ptr lb_title, lb_spend1, lb_spend2;
    engine::PushButton::Ptr tBtn_x1, tBtn_x2;
    engine::DigitLabel::Ptr titleLabel;

private:
    void pay(std::optional<int64_t> price, int level);
    void start(int level);
    bool m_done = false;
};
