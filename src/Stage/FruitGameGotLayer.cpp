/*
 * Turns a finished stage's table into the win screen and controls how that screen is left.
 * initData has to come first: it sets the stageMode that layoutName reads and the table that
 * initUI settles and draws. The layout's star callbacks then attach the sparkles initData made, up
 * to the earned star count. Every button goes through the m_left latch, so a single exit runs; it
 * drops the sparkles and stops the board before it navigates.
 */
#include "FruitGameGotLayer.h"

#include <cmath>

#include "Constants.h"
#include "ParticleAnimationPlayer.h"
#include "PlayerData.h"
#include "ResultRules.h"
#include "SettlementWorld.h"
#include "SoundUtils.h"
#include "StageDataPlayer.h"
#include "StageEndCommon.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

namespace {

constexpr const char* kWho = "FruitGameGotLayer";

// A digit label standing where a layout label stands, in the same parent, which stays hidden or
// empty behind it.
engine::DigitLabel::Ptr digitLabelAt(const engine::Node::Ptr& placeholder, const std::string& text,
                                     const std::string& strip, int w, int h, engine::Vec2 anchor, const char* what) {
    // The parent supplies the place and draw order for the new label, so without one the result is
    // null and callers have to check for it.
    if (!placeholder || !placeholder->getParent()) {
        engine::logWarning(kWho, ": the layout has no place for the ", what, "; it is not shown");
        return nullptr;
    }
    auto label = engine::DigitLabel::create(text, strip, w, h, '0');
    label->setAnchorPoint(anchor);
    label->setPosition(placeholder->getPosition());
    placeholder->getParent()->addChild(label, placeholder->getLocalZOrder());
    return label;
}

}  // namespace

const LayoutOwnerInfo& FruitGameGotLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FruitGameGotLayer>({
        {"sp_star1", &FruitGameGotLayer::sp_star1},
        {"sp_star2", &FruitGameGotLayer::sp_star2},
        {"sp_star3", &FruitGameGotLayer::sp_star3},
        {"particle_star1", &FruitGameGotLayer::particle_star1},
        {"particle_star2", &FruitGameGotLayer::particle_star2},
        {"particle_star3", &FruitGameGotLayer::particle_star3},
        {"lb_leveltitle", &FruitGameGotLayer::lb_leveltitle},
        {"lb_rewardtitle", &FruitGameGotLayer::lb_rewardtitle},
        {"lb_scoretitle", &FruitGameGotLayer::lb_scoretitle},
        {"lb_reward", &FruitGameGotLayer::lb_reward},
        {"lb_score", &FruitGameGotLayer::lb_score},
        {"lb_proportion", &FruitGameGotLayer::lb_proportion},
        {"btn_try", &FruitGameGotLayer::btn_try},
        {"btn_next", &FruitGameGotLayer::btn_next},
        {"btn_close", &FruitGameGotLayer::btn_close},
        {"onRetryClick", &FruitGameGotLayer::onRetryClick},
        {"onNextStageClick", &FruitGameGotLayer::onNextStageClick},
        {"onCloseClick", &FruitGameGotLayer::onCloseClick},
        {"star1Callback", &FruitGameGotLayer::star1Callback},
        {"star2Callback", &FruitGameGotLayer::star2Callback},
        {"star3Callback", &FruitGameGotLayer::star3Callback},
    });
    return info;
}

std::string FruitGameGotLayer::layoutName() const {
    // Any mode but the boss mode gives the classic layout, and so does the empty string that
    // stageMode holds before initData.
    return stageMode == Constants::FarmBossMode ? kBossLayout : kClassicLayout;
}

std::string FruitGameGotLayer::stageNumberText(int stageId) {
    // 7 becomes "07" and 12 stays "12"; a negative id is written without padding.
    return (stageId >= 0 && stageId < 10 ? "0" : "") + std::to_string(stageId);
}

void FruitGameGotLayer::initData(const SettlementData& data) {
    stageInfoData = data.stageInfoData;
    gg_HadGetItemTargets = data.HadGetItemTargets;
    // A table without a moves-left entry counts as zero moves left.
    remainNumberOfTurns = data.remainNumberOfTurns.value_or(0);
    storedWin = data.storedWin;

    // The stage's own limit, read afresh: the board's copy may carry the moves of a prop.
    const StageWinRules rules = stageWinRules(StageEnd::stageProgress(), stageInfoData);
    totalNumberOfTurns = rules.totalNumberOfTurns;
    stageMode = std::string(rules.isBoss() ? Constants::FarmBossMode : Constants::FarmClassicMode);

    // Clearing first keeps the list at three when initData runs again, so index n - 1 still
    // belongs to star n.
    starParticles.clear();
    const auto particles = ParticleAnimationPlayer::instance();
    for (int i = 0; i < 3; ++i)
        starParticles.push_back(particles->CreateParticleAnimation({kStarParticle, {0.f, 0.f}}));
}

void FruitGameGotLayer::settle() {
    // The latch keeps a second initUI from recording the same win twice when there is no stored
    // result.
    if (m_settled) return;
    m_settled = true;

    // What the board's settlement stored is what shows; only a screen opened without it records.
    const StageWinResult result =
        storedWin ? *storedWin
                  : settleStageWin(StageEnd::stageProgress(), StageEnd::playerRecord(), stageInfoData,
                                   StageEnd::collectedRows(gg_HadGetItemTargets.lock().get()), remainNumberOfTurns, {});
    percent = result.percent;
    score = result.score;
    starLevel = result.stars;
    reward = result.reward;
}

void FruitGameGotLayer::initUI() {
    // This has to come first: the stars, numbers and percent below are read from the fields it
    // fills.
    settle();

    const engine::Sprite::Ptr stars[] = {sp_star1, sp_star2, sp_star3};
    // With two stars the first two sprites show and the third is hidden. With none, the sprites
    // keep the visibility the layout gave them.
    if (starLevel > 0) {
        for (int i = 0; i < 3; ++i)
            if (stars[i]) stars[i]->setVisible(i < starLevel);
    }

    // A label from an earlier build is taken off first, so a repeated initUI does not stack two
    // numbers.
    if (levelNumberLabel) levelNumberLabel->removeFromParent(true);
    levelNumberLabel = digitLabelAt(lb_leveltitle, stageNumberText(stageInfoData.id), "shuzi_32.png", 32, 56,
                                    {0.f, 0.5f}, "stage number");

    StageEnd::setLocalizedText(lb_rewardtitle, "RewardTitle", kWho);
    StageEnd::setLocalizedText(lb_scoretitle, "ScoreTitle", kWho);
    StageEnd::setNumberText(lb_reward, reward, kWho);
    StageEnd::setNumberText(lb_score, score, kWho);

    // The placeholder is only hidden, not removed, because digitLabelAt still needs its parent and
    // position.
    if (lb_proportion) lb_proportion->setVisible(false);
    if (percentLabel) percentLabel->removeFromParent(true);
    percentLabel = digitLabelAt(lb_proportion, "0", "shuzi_47.png", 47, 66, {1.f, 0.5f}, "percent");
    // The duration grows with the value: 80 percent takes 80 × 0.005 = 0.4 seconds. A negative
    // percent is held at zero so that the duration cannot be negative.
    if (percentLabel)
        percentLabel->runAction(engine::NumberPulseLabel::create(
            static_cast<float>(kCountSecondsPerPercent * std::max(0, percent)), percent));

    // The buttons' priority is derived from the dialog's own, so the two stay in step if kDialog
    // changes.
    registTouch(TouchPriority::kDialog);
    for (const auto& button : {btn_try, btn_next, btn_close})
        if (button) button->setTouchPriority(TouchPriority::buttonsOf(TouchPriority::kDialog));
}

void FruitGameGotLayer::starCallback(int n) {
    // With starLevel 2, the callback for star 3 returns here, before the sound and the sparkle.
    if (starLevel < n) return;
    const engine::Sprite::Ptr stars[] = {sp_star1, sp_star2, sp_star3};
    const engine::Node::Ptr nodes[] = {particle_star1, particle_star2, particle_star3};
    CommonUtils::playEffect(CommonUtils::ef_achieve_star);
    // Stars count from 1 and the arrays from 0. Leaving empties starParticles, so a callback that
    // fires late fails the size check instead of reading past the end.
    const size_t i = static_cast<size_t>(n - 1);
    if (i >= starParticles.size() || !starParticles[i]) return;  // left already
    const engine::ParticleSystem::Ptr& sparkle = starParticles[i];
    if (sparkle->getParent()) return;  // the animation ran again: one sparkle per star
    if (!stars[i] || !nodes[i]) {
        engine::logWarning(kWho, ": the layout lacks sp_star", n, " or particle_star", n, "; no sparkle");
        return;
    }
    // The position is measured in the star's parent but applied inside the particle node, so the
    // layout has to keep those two spaces aligned.
    sparkle->setPosition(stars[i]->getPosition());
    nodes[i]->addChild(sparkle);
}

bool FruitGameGotLayer::leave() {
    // Nothing sets m_left back to false, so a screen that has been left cannot be used again.
    if (m_left) return false;
    m_left = true;
    return true;
}

void FruitGameGotLayer::stopBoard() {
    if (callbackObj)
        callbackObj->ExitChessBoxUnRegister();
    else
        engine::logWarning(kWho, ": no board to stop");
}

void FruitGameGotLayer::onNextStageClick() {
    // This only tests the latch. Calling leave() here would set it, and onCloseClick below would
    // then return at once and the screen would stay. The test also keeps a late tap from sending
    // the analytics event again.
    if (m_left) return;
    StageEnd::sendAnalytics(Constants::NEXT_STAGE);
    // The map moves its head marker on entry when this stage was the frontier.
    onCloseClick();
}

void FruitGameGotLayer::onRetryClick() {
    if (!leave()) return;
    const auto keep = shared_from_this();  // the retry empties this screen's layer
    CommonUtils::playEffect(CommonUtils::ef_button);
    releaseParticles();
    // The board is stopped while callbackObj is still at hand, before the navigation takes this
    // screen apart.
    stopBoard();
    SettlementNavigation::retry(layer, stageInfoData.id);
}

void FruitGameGotLayer::onCloseClick() {
    if (!leave()) return;
    // Without this reference the object could be destroyed while its own method is still running.
    const auto keep = shared_from_this();  // the root layer is cleared with this screen on it
    CommonUtils::playEffect(CommonUtils::ef_button);
    releaseParticles();
    stopBoard();
    SettlementNavigation::leaveToMap();
}
