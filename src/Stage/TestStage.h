// The screen of one stage: the heads-up display (target slots, moves, the completion bar with its
// stars or the wild boar with its health bar), the board area with its grounds and the board, the
// prop bar and the pause button. It builds the board, its animation layer, the possible-move checker
// and the stage's match resolution for the life of the stage, and answers the board's calls: the
// moves, the focus, the prop buttons' lock, hero mode, the finish banner and the result screens, and
// the flights' landings that move the counters, the stars and the boar's health.
//
// Made with std::make_shared; the creator stores it in G_testStage before createLayer, so the set-up
// already runs as the current stage.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChessBoxAnimLayer.h"
#include "ChessBoxStage.h"
#include "FruitChessBoxListener.h"
#include "HeroModeStars.h"
#include "PurchaseRequest.h"
#include "ScreenFlow.h"
#include "ScreenLayer.h"
#include "SoundUtils.h"
#include "StagePropActions.h"
#include "StageRecord.h"
#include "WeakLink.h"
#include "engine/DigitLabel.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/ProgressTimer.h"
#include "engine/PushButton.h"
#include "engine/Sprite.h"

class FarmGameMessageLayer;
class FarmLayoutNode;
class FarmWildBoarNode;
struct PropConfirmParams;
class FruitChessBox;
class HeroModeStars;
class MissionStartShowLayer;
class StageBoard;
class TeachOverlay;
class TargetFruitNode;
class WildBoarHitEffect;

/// One target kind of the stage as the heads-up display counts it.
struct MissionItem {
    int currCount = 0;   ///< units collected so far; may pass the amount
    int index = 0;       ///< the target slot, 1..4
    int totalCount = 0;  ///< the amount required
};

class TestStage : public ScreenLayer,
                  public FruitChessBoxListener,
                  public ChessBoxStage,
                  public PropActionStage,
                  public PurchaseListener {
public:
    static constexpr const char* kLayoutName = "MainScene";
    /// Target slots of the heads-up display.
    static constexpr int kTargetSlots = 4;
    /// Tag of the boar's layer beside `sp_boss`.
    static constexpr int kBoarTag = 9494;
    /// Depth of the finish banner and the result screens: over the top layer (z 4) and the prop bar.
    static constexpr int kResultDepth = 10;
    /// Depth of the tutorial overlay: over everything of the stage.
    static constexpr int kTeachDepth = 20;
    /// Tag of the prop purchase dialog under the parent of `baseLayer`.
    static constexpr int kPurchaseDialogTag = DialogTag::kPurchaseDialog;
    /// Tag of the prop confirm bar under `ly_backgroundbottom`.
    static constexpr int kConfirmBarTag = DialogTag::kPropConfirmBar;
    /// Edge of a board cell.
    static constexpr float kCellSize = 80.f;
    /// How long the bars run to a new value, and how long the numbers count.
    static constexpr float kBarSeconds = 1.f;
    static constexpr float kCountSeconds = 0.2f;
    /// The tint of a target count that is met.
    static constexpr engine::Color3B kMetColor{0, 255, 0};

    /// Stores the stage and the boss bonus level (0, 1 or 2); nothing else happens until createLayer.
    explicit TestStage(int stageId, int bonusCount = 0);
    ~TestStage() override;

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The set-up, in its fixed order (see the .cpp).
    void initUI() override;
    /// Normal speed and the stage's music.
    void onEnter() override;
    /// Normal speed and the menu music.
    void onExit() override;

    // --- what the board calls --------------------------------------------------------------------
    void updateCurrFocusIndex(int cell) override { CurrentFocusIndex = cell; }
    /// Enables the prop buttons of the unlocked slots (a recovering one too: it sells), or
    /// disables all five.
    void SetPropsController(bool enabled) override;
    /// The moves counter shows n.
    void updateNumOfTurns(int movesLeft) override;
    /// The hero banner with the moves left (its end calls func), and the outline stars.
    void heroModeStart(std::function<void()> func) override;
    using FruitChessBoxListener::heroModeStart;
    int getBonusCount() override { return bonusCount; }
    /// A won frontier stage: the world map is told to move its head marker on its next entry.
    void setNeedMoveHeadFlag() override;
    /// The finish banner two levels above the board layer; its end asks the board for the win screen.
    void GameFinishTips(FruitChessBox& board) override;
    /// The win screen on the stage's layer.
    void GameWin(FruitChessBox& board) override;
    /// The continue screen of the stage's mode on the stage's layer.
    void GameLose(FruitChessBox& board) override;

    // --- what the flights call ---------------------------------------------------------------------
    void UpdateItemTargetCount(int kind, int count) override;
    int updateItemTargetForBoss(int kind, int count) override;
    void WildBoarHittedAnim() override;
    void WildBoarSubBloodAnim(int total) override;
    void shovelAnimCallback() override;
    void MagicFruitCallback() override;

    // --- geometry ----------------------------------------------------------------------------------
    /// (column 1..8 from the left, row 1..8 from the bottom) of a cell.
    static std::pair<int, int> getXYByIndex(int cell);
    /// Whether the cell is on the board's edge, and its outward directions in their four places.
    static std::pair<bool, HeroEmptyMap::Directions> getBorder(int cell);

    // --- the formulas of the display ---------------------------------------------------------------
    /// floor(collected / total x 100), the quotient first, in doubles; 0 without a total.
    static int completionPercent(int collected, int total);
    /// Stars of a percent against the thresholds s1 <= s2 <= s3.
    static int starsForPercent(int percent, const std::array<int, 3>& starlevel);
    /// Where a percent stands on the completion bar: s1 at its half, s2 at three quarters, s3 full.
    static int barPosition(int percent, const std::array<int, 3>& starlevel);
    /// The boar's look for a health, or nothing when the look stays (above 68).
    static std::optional<std::string> bossLookFor(int health);
    /// The hurt sequence of a look ("boss_1" -> "boss_4", ...).
    static std::string hurtSequenceOf(const std::string& look);
    /// The stage's star thresholds (three of them; a short list is filled from its last value).
    std::array<int, 3> starLevels() const;

    // --- set-up pieces -----------------------------------------------------------------------------
    /// The stage's music: bgm_boss on boss stages, bgm_game on the others.
    SoundName stageMusic() const;

    /// The prop type of the fifth slot: 102, 206 or -1.
    void JudgeLastPropsType();
    /// Asks the tutorial record for the stage's tutorial and shows the intro banner.
    void initMissionStartShowLayer();
    /// Builds the tutorial overlay's layer and adds it over everything of the scene (the intro
    /// banner's end calls it on a stage that teaches). An overlay that cannot be shown gives the
    /// stage up to untaught play.
    void startTeach(const std::shared_ptr<TeachOverlay>& overlay);
    /// A digit label (shuzi_32, scale 0.7) in place of `label`, which is hidden; null without one.
    engine::DigitLabel::Ptr addLabelAtlas(const engine::Node::Ptr& label);
    /// A bar that fills from its left edge, drawing `sprite`'s picture at its place (not added).
    engine::ProgressTimer::Ptr createMissionBossBar(const engine::Sprite::Ptr& sprite) const;

    // --- fields ------------------------------------------------------------------------------------
    int stageId;
    int bonusCount;
    int CurrentFocusIndex = -1;
    int LastPropsType = -1;
    std::string gameMode;
    std::string cb_currentBossStatus = "boss_1";
    int targetfruittotal = 0;
    int cb_preWildBoarBlood = 100;
    int cb_CurrMissionFinish = 0;
    int tcount = 0;
    int64_t tleavetime = 0;
    std::optional<int> usePropType;
    /// Moves the stage started with, and whether the set-up took a bomb.
    int numberOfTurns = 0;
    bool IsUsedBomb = false;

    std::map<int, MissionItem> tab_missionItem;
    std::vector<ItemTargetPos> tab_itemPosList;
    std::vector<engine::Sprite::Ptr> tab_itemTargetList;
    std::vector<engine::DigitLabel::Ptr> tab_itemTargetLabelList;
    std::map<int, std::shared_ptr<TargetFruitNode>> tab_targetShakeNodes;
    struct WildBoar {
        std::shared_ptr<FarmWildBoarNode> pigObj;
        engine::Node::Ptr pigNode;
    } wildBoar;
    struct WildBoarHit {
        std::shared_ptr<WildBoarHitEffect> hitObj;
        engine::Node::Ptr hitNode;
    } wildBoarHitStatus;
    std::vector<engine::Sprite::Ptr> tab_bgStarList;
    std::vector<engine::Sprite::Ptr> tab_StarList;

    std::optional<StageRecord> stageInfoData;
    std::shared_ptr<FruitChessBox> fruitChessBox;
    std::shared_ptr<ChessBoxAnimLayer> chessBoxAnimObj;
    /// The board's cells, shared with the board (null once it is gone).
    WeakLink<const CellArray> map;
    HeroEmptyMap emptyMap;
    engine::ParticleBatchNode::Ptr particleBatchNode;

    /// The moves counter, the percent or health number, its unit sign, and the two bars.
    engine::DigitLabel::Ptr numOfTurnsLabel;
    engine::DigitLabel::Ptr bossBloodLabel;
    engine::DigitLabel::Ptr bossBloodUnitLabel;
    engine::ProgressTimer::Ptr missionBar;
    engine::ProgressTimer::Ptr bossBloodBar;

    // --- outlets of "MainScene" ----------------------------------------------------------------------
    engine::Node::Ptr baseLayer, baseanimLayer, topLayer, ly_property, ly_backgroundbottom;
    engine::Sprite::Ptr sp_itemTarget1, sp_itemTarget2, sp_itemTarget3, sp_itemTarget4;
    engine::Node::Ptr lb_itemTarget1, lb_itemTarget2, lb_itemTarget3, lb_itemTarget4;  ///< any label kind
    engine::Node::Ptr lb_numOfTurns, lb_bossBlood, lb_bossBloodUnit;                   ///< any label kind
    engine::Sprite::Ptr cg_mission, cg_bossblood, sp_boss;
    engine::Sprite::Ptr sp_bgStar1, sp_bgStar2, sp_bgStar3, sp_Star1, sp_Star2, sp_Star3;

    /// One prop button with its pictures and count.
    struct PropSlot {
        int type = 0;                   ///< the prop type (the fifth slot's is LastPropsType)
        bool locked = true;             ///< locked for the whole stage
        engine::PushButton::Ptr button;
        engine::Sprite::Ptr icon;
        engine::Sprite::Ptr darkIcon;
        engine::Node::Ptr countLabel;   ///< the layout's label, then its digit label
    };
    engine::PushButton::Ptr btn_eradicate, btn_carts, btn_fruitbuff, btn_magicwand, btn_other;
    engine::Sprite::Ptr sp_eradicate, sp_clearow, sp_fruitAddition, sp_clearMagic, sp_propsOther;
    engine::Sprite::Ptr sp_eradicateCool, sp_clearowCool, sp_fruitAdditionCool, sp_clearMagicCool, sp_propsOtherCool;
    engine::Node::Ptr lb_eradicate, lb_clearow, lb_fruitAddition, lb_clearMagic, lb_propsOther;
    engine::PushButton::Ptr btn_pause;
    /// The five slots in the order shovel, cart, +1, wand, fifth.
    std::array<PropSlot, 5> propSlots;

    // --- props (TestStageProps.cpp) ----------------------------------------------------------------
    /// A radial timer drawing the icon's picture at its place: it starts at (total - left) / total
    /// and fills over `left` seconds of play, then the slot of `type` gets its charge back. Not
    /// added anywhere (the caller puts it under the icon's parent with tag 10000 + type).
    engine::ProgressTimer::Ptr createRecoveryTimer(const engine::Sprite::Ptr& icon, int64_t left, int64_t total, int type);
    /// The slot of a prop type (102 and 206 are the fifth), or null.
    PropSlot* slotOfType(int type);
    /// The slot's recovery timer, or null.
    engine::Node::Ptr recoveryTimerOf(const PropSlot& slot) const;
    /// Opens the confirm bar for usePropType (once: tag 9123 under ly_backgroundbottom).
    void ConfirmMessageLayer();
    void confirmEradicateOneFruit(const PropConfirmParams& params);
    void confirmClearUpRowProperty(const PropConfirmParams& params);
    void confirmTargetFruitAddition(const PropConfirmParams& params);
    void confirmMagicGainFruit(const PropConfirmParams& params);
    void confirmCleanAllFruit(const PropConfirmParams& params);
    void confirmEvolutionAllEgg(const PropConfirmParams& params);
    void refuseProperty();
    /// A purchase succeeded: the slot of the type drops its timer and shows the new count.
    void UpdatePropsItemStatus(int type, int count) override;
    /// The stage's prop flows (null when the stage has no board).
    StagePropActions* propActions() const { return m_propActions.get(); }
    /// The confirm bar while it is open, else null.
    std::shared_ptr<FarmGameMessageLayer> confirmBar() const { return m_confirmBar.lock(); }

    // --- PropActionStage ---
    int propFocusCell() const override { return CurrentFocusIndex; }
    void setPropFocusCell(int cell) override { CurrentFocusIndex = cell; }
    void showPropLayer() override;
    void takePropCharge(int type, int charges) override;
    bool isStageTutorialUnfinished() override;
    void advanceTutorial() override;
    void reportPropEvent(std::string_view event) override;

    // --- layout callbacks --------------------------------------------------------------------------
    void onClickEradicate();
    void onClickClearRow();
    void onClickFruitAddition();
    void onClickMagic();
    void onClickOther();
    void onStopClick();
    void StagePropControllerLeave();

    /// The stage's board and what plays on it (null when the stage has no definition).
    StageBoard* stageBoard() const { return m_stageBoard.get(); }

private:
    void setUpTargetLabels();
    void setUpTargets();
    void takeStartProps();
    void setUpBossOrMission();
    void buildBoard();
    void layGround();
    void initPropsButtons();
    void pressProp(int slot);
    void openPurchaseDialog(int type);
    void addRecoveryTimer(PropSlot& slot, int64_t left, int64_t total);
    void removeRecoveryTimer(PropSlot& slot);
    void showCharges(PropSlot& slot, int charges);
    void recoveryEnded(int type);
    void updateMissionValue(int previousPercent, int percent, int barFrom, int barTo, int stars);
    void changeMissionValueBar(int from, int to);
    void updateBloodValue(int from, int to);
    void changeBloodValueBar(int from, int to);
    void updateBossWildBoarStatus(const std::string& look);
    void heroModeStar();
    int collectedUnits() const;
    engine::Node::Ptr resultParent() const;
    void addResultScreen(const engine::Node::Ptr& screenLayer, const char* what);
    bool isBoss() const;

    std::unique_ptr<StageBoard> m_stageBoard;
    // After the board: the flows refer to it, so they go first.
    std::unique_ptr<StagePropActions> m_propActions;
    std::weak_ptr<FarmGameMessageLayer> m_confirmBar;
    std::unique_ptr<HeroModeStars> m_heroStars;
    std::shared_ptr<MissionStartShowLayer> m_introBanner;
    /// Ground tiles hold their cycle callbacks; kept with the stage.
    std::vector<std::shared_ptr<FarmLayoutNode>> m_groundTiles;
    engine::Size m_winSize;
};
