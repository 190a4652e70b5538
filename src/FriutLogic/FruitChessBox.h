// The board of one stage on the engine: the rule half (BoardModel) with its presentation half — the
// board layer and its piece sprites, touch input and the swap, the piece moves, the turn driver that
// carries a move from the swap to the next wait (checks, charge or swap back, removal, falls,
// cascades, land effects), the idle hint and pig timers, the pig thief, and the stage end.
//
// Everything runs on the one game thread in action ends and one-shot timers. Every timer and
// callback the board starts is owned by it: once the board is gone (a stage left mid-turn) none of
// them fires.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnimationManager.h"
#include "ChessBoxAnimation.h"
#include "EliminateAnimation.h"
#include "EliminateLogic.h"
#include "FruitChessBoxListener.h"
#include "Schedulers.h"
#include "StageWin.h"
#include "WeakLink.h"
#include "engine/Action.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

class TeachDataPlayer;
class TeachOverlay;

/// What the stage scene hands the board when it builds it.
struct FruitChessBoxParts {
    explicit FruitChessBoxParts(BoardRandom& random_) : random(random_) {}

    /// The board's random source (the run's, or a tool's; it outlives every board).
    BoardRandom& random;
    /// The stage's animation layer; its own layer must already be built.
    std::shared_ptr<ChessBoxAnimation> animation;
    /// The stage scene (null in tools, or once it is gone).
    WeakLink<FruitChessBoxListener> listener;
    /// The tutorial record (null: no tutorial runs).
    WeakLink<TeachDataPlayer> teach;
    /// The effect timeline (null: the run's).
    std::shared_ptr<AnimationManager> timeline;
    /// The stage's effects on its top layer, kept by the board (null: the timeline plays with no
    /// nodes).
    std::shared_ptr<TimeLineEffects> effects;
    /// Where the board's timers run (default: the running director's).
    std::optional<Schedulers> timers;
};

class FruitChessBox final : public BoardModel,
                            public BoardPresenter,
                            public BoardTurnHooks,
                            public BoardStageHooks,
                            public EliminateHost,
                            public TimeLineBoard,
                            public ChessBoxBoard,
                            public std::enable_shared_from_this<FruitChessBox> {
public:
    /// The sprite tag that no cell uses: two sprites exchange their tags through it.
    static constexpr int kSpareTag = 131420;
    /// Seconds between idle hints and between the pig's steal attempts.
    static constexpr float kHintInterval = 6.f;
    static constexpr float kStealInterval = 5.f;

    /// A board made with std::make_shared (its callbacks refer to it weakly).
    static std::shared_ptr<FruitChessBox> create(const FruitChessBoxParts& parts);
    explicit FruitChessBox(const FruitChessBoxParts& parts);
    ~FruitChessBox() override;
    FruitChessBox(const FruitChessBox&) = delete;
    FruitChessBox& operator=(const FruitChessBox&) = delete;

    // --- construction --------------------------------------------------------------------------
    /// Binds the timeline and the resolution, then the model's initData. False when the stage has no
    /// record (the board then builds 64 blocks).
    bool initData(const BoardInitArgs& args, const StageSource& stages);
    /// The same from a record in hand (tools and tests).
    void initData(const BoardInitArgs& args, const StageRecord& stage);
    /// Makes the board layer, builds the cells and the start fill, registers touch and starts the
    /// hint (and steal) timers. Locked while it runs.
    void initUI();
    /// The possible-move check once the stage's set-up is done (a dead start board shuffles).
    void CheckChessBoxDied() { CheckChessStatus(); }

    /// The board layer (640 x 640, anchored at its lower-left corner); null before initUI.
    const engine::Node::Ptr& getLayer() const { return layer; }
    /// The stage's animation layer.
    const std::shared_ptr<ChessBoxAnimation>& animation() const { return chessBoxAnimObj; }
    /// The match resolution of this stage (the global G_friuteEliminate's rule half).
    EliminateLogic& eliminateLogic() { return m_logic; }
    /// Its presentation half (badges, recipes, bomb blast, hero bonus).
    EliminateAnimation& eliminate() { return *m_eliminate; }

    // --- swap input ----------------------------------------------------------------------------
    /// Touch start at a board-layer point (ceilings taken): the selection rule; true claims it.
    bool onTouchBegan(float x, float y);
    /// A claimed touch moved: the drag rule.
    void onTouchMoved(float x, float y);
    /// Where a touch in design space lands on the board layer.
    engine::Vec2 boardPoint(engine::Vec2 world) const;

    // --- piece moves ---------------------------------------------------------------------------
    void runGoodsMoveAction(int cell, const MoveKind& kind) override;
    void RefreshGoodsMoveAction(int cell) override;

    // --- the turn ------------------------------------------------------------------------------
    /// The end of a swap, swap-back or fall move.
    void callbackFunction(int cell, const std::string& flag);
    /// The last move end of a swap: the colour bomb or the first check.
    void exchangeFruitFinish();
    void DropCallbackFunction(bool first) override;
    bool DropCallbackFunctionByEliminate(bool found, const EliminateLists* lists) override;
    /// Applies the stored removal.
    void DropCallbackForDataUI();
    /// Finishes a turn: boss damage, the pig's run, idle, hero bonus, possible-move check.
    void TurnOnceFinish();
    /// The swap back.
    void exchangeFruitMove(const std::string& flag);
    /// The end of a shuffle move.
    void RefreshCallbackFunction(int cell);
    /// The timeline played through: the collected pieces fly, then the pieces fall.
    void GainFruitAnimation() override;
    void playAllDropAnim() override { BoardModel::playAllDropAnim(); }

    // --- land effects (answer the wait in seconds) --------------------------------------------
    float exchangeFruitFinishAnim(int cell);
    float dropMoveFinishAnim(int cell);
    float refreshChessBoxExchangeFruitFinishAnim(int cell);

    // --- stage end -----------------------------------------------------------------------------
    /// The praise text for a turn's collected units.
    void AddFontEffectAnimation(int count);
    /// The stage-end test; true when the turn end must stop here.
    bool checkFinishStage();
    /// Settles the stage once: win (progress, heart, task, banner) or loss, then the ad request.
    void loadSettlementGotLayer();
    /// The finish banner (the stage scene shows it; its end calls GameWin).
    void GameFinishTips();
    /// The win screen.
    void GameWin();
    /// The continue screen of the stage's mode.
    void GameLose();
    /// A bought continue: five moves.
    void revivalGameStage();
    /// Continues bought in this stage.
    int getRevivalCount() const { return cb_revivalCount; }
    /// Stops the hint timer (and the steal timer); the board's pending turn timers stop too.
    void ExitChessBoxUnRegister();
    /// Called at the start of every match check with its first flag (tools and tests watch the
    /// board there).
    void setMatchCheckObserver(std::function<void(FruitChessBox&, bool)> observer) {
        m_checkObserver = std::move(observer);
    }
    /// Whether the stage has been settled (a settlement runs once per end; a continue reopens it).
    bool isSettled() const { return m_settled; }
    /// The win as its settlement stored it (nothing before a win, or without a running game).
    const std::optional<StageWinResult>& storedWin() const { return m_win; }

    // --- pig thief -----------------------------------------------------------------------------
    void rabbitStealStart(int cell) override;
    /// The steal timer's steal (no cell given).
    void rabbitStealStart();
    void pigFleeFinished(int cell) override;

    // --- interfaces the model and the animation layer call -------------------------------------
    std::shared_ptr<PieceSprite> createPieceSprite(const std::string& frame) override;
    void addPieceToBoardLayer(const std::shared_ptr<PieceSprite>& sprite, int cell) override;
    void AddIceLander(int cell, float x, float y, bool isUpdate) override;
    void AddPailSp(int cell, int pre, int curr, float x, float y) override;
    void addAnimation(int cell, int newCount) override;
    void scheduleOnce(float delay, std::function<void()> fn) override;
    bool dropEndedWithoutMoves() override;
    bool isTutorialPending(int stageId) const override;
    int getBonusCount() override;
    void addFruitNum(const std::map<int, int>& fruitsByKind) override;
    void initTimeLine() override;
    BoardModel& model() override { return *this; }

    // --- fields of the presentation half ------------------------------------------------------
    engine::Node::Ptr layer;
    std::shared_ptr<ChessBoxAnimation> chessBoxAnimObj;
    engine::TimerId schedulerHandlePreTips = 0;
    engine::TimerId schedulerHandleRabbitSteal = 0;
    /// The delay maxima of the running turn: the swap pair's, the falls' and the shuffle's.
    float exchangeDelayMax = 0.f;
    float dropDelayMax = 0.f;
    float refreshDelayMax = 0.f;
    /// The board-layer point of the last touch start (ceilings).
    engine::Vec2 beginPoint;
    /// The removal being applied.
    EliminateLists tmpArray;

private:
    engine::Node::Ptr spriteNodeOfCell(int cell) const;
    void swapSpriteTags(int a, int b);
    void syncSpriteTags();
    void startSwapMoves(const std::string& flag);
    /// The swapped pieces of cells a and b show their own pictures: the selected look ends with the drag.
    void dropSelectedLook(int a, int b);
    engine::FiniteTimeActionPtr scaleBeat(int status) const;
    float showLanding(int cell, const LandEffect& effect);
    void startIdleTimers();
    std::shared_ptr<TeachOverlay> tutorial() const;
public:
    /// A running tutorial whose current step teaches cells that the board can no longer do (a
    /// shuffle or a refill broke the taught line, a taught piece cannot move) ends here, so no
    /// player is left on a board where every touch is refused. False when it ended.
    bool checkTutorialStep();

private:
    void unlockIfLocked();
    /// Wraps a callback so that it does nothing once the board is gone.
    std::function<void()> guarded(std::function<void()> fn);
    Schedulers timers() const;

    EliminateLogic m_logic;
    std::shared_ptr<EliminateAnimation> m_eliminate;
    std::shared_ptr<AnimationManager> m_timeline;
    std::shared_ptr<TimeLineEffects> m_effects;
    WeakLink<FruitChessBoxListener> m_listener;
    WeakLink<TeachDataPlayer> m_teach;
    std::optional<Schedulers> m_timers;
    engine::TouchListenerPtr m_touch;
    bool m_settled = false;
    std::optional<StageWinResult> m_win;
    mutable bool m_tutorialUnavailable = false;
    std::function<void(FruitChessBox&, bool)> m_checkObserver;
    // Owner of every timer and callback the board starts: they die with it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
