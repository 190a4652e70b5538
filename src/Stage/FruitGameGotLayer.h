// The win screen: shows the stage's result (percent of the targets collected, score, one to three
// stars, a bonus for the moves left on boss stages, the beans of an improved star count) as the
// board's settlement stored it, counts the percent up, lets each earned star sparkle as the layout
// brings it up, and offers Next, Retry and Close.
//
// A screen opened without a stored result (on its own, in tests) rates and records the win itself,
// once, while it is built — through the same settleStageWin — so however it is left the result stays.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScreenLayer.h"
#include "SettlementBoard.h"
#include "engine/DigitLabel.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/PushButton.h"
#include "engine/Sprite.h"

class FruitGameGotLayer : public ScreenLayer {
public:
    static constexpr const char* kClassicLayout = "jiesuan_chenggong";
    static constexpr const char* kBossLayout = "boss_chenggong";
    static constexpr const char* kStarParticle = "StarAnim";
    /// Seconds the percent counter takes per percent point.
    static constexpr double kCountSecondsPerPercent = 0.005;

    std::string layoutName() const override;
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The board whose timers stop when the screen is left.
    void setCallbackListener(std::shared_ptr<SettlementBoard> board) { callbackObj = std::move(board); }
    /// Takes the board's table, reads the stage's own move limit, picks the layout by the stage's
    /// mode and makes the three star sparkles.
    void initData(const SettlementData& data);

    /// Takes the stored result (or rates and records the stage, once), then fills the screen.
    void initUI() override;

    // Timeline callbacks, fired in this order as the three stars come up.
    void star1Callback() { starCallback(1); }
    void star2Callback() { starCallback(2); }
    void star3Callback() { starCallback(3); }

    // Buttons. The first that leaves the screen wins; later taps do nothing.
    void onNextStageClick();
    void onRetryClick();
    void onCloseClick();

    /// The stage number as the screen writes it: a leading "0" below 10.
    static std::string stageNumberText(int stageId);

    // --- the table and what the screen made of it ---
    StageRecord stageInfoData;
    WeakLink<std::map<int, ItemTarget>> gg_HadGetItemTargets;
    int remainNumberOfTurns = 0;
    std::optional<StageWinResult> storedWin;
    int totalNumberOfTurns = 0;
    std::string stageMode;  ///< FarmClassicMode or FarmBossMode
    int starLevel = 0;
    int percent = 0;
    int score = 0;
    int reward = 0;
    std::shared_ptr<SettlementBoard> callbackObj;
    /// The three sparkles, held from initData until the screen is left.
    std::vector<engine::ParticleSystem::Ptr> starParticles;

    // --- outlets ---
    engine::Sprite::Ptr sp_star1, sp_star2, sp_star3;
    engine::Node::Ptr particle_star1, particle_star2, particle_star3;
    engine::Node::Ptr lb_leveltitle, lb_rewardtitle, lb_scoretitle, lb_reward, lb_score, lb_proportion;
    engine::PushButton::Ptr btn_try, btn_next, btn_close;

    /// The stage number and the percent counter put in place of their layout labels.
    engine::DigitLabel::Ptr levelNumberLabel;
    engine::DigitLabel::Ptr percentLabel;

private:
    void settle();
    void starCallback(int n);
    /// True the first time: the screen is being left now.
    bool leave();
    void releaseParticles() { starParticles.clear(); }
    void stopBoard();

    bool m_settled = false;
    bool m_left = false;
};
