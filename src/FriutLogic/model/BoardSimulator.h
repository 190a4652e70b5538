// The whole turn on the board model with no engine, no timers and no drawing: a swap runs through
// the same rule code as the game's turn driver (FruitChessBox), in the driver's order, all at once
// — match passes, the colour bomb's blast, land effects, growth and soiling, eggs, flowers, pails
// and water, ice, the drop and refill, the pig, the stage-end test, hero mode and its bonus, the
// possible-move check and the shuffle. What the driver adds on top is timing and pictures.
//
// A simulator is a plain value: copying one (or assigning one to another of the same stage)
// copies the position, the random stream included, so a bot can try every swap from one spot.
#pragma once

#include "BoardModel.h"
#include "BoardRandom.h"
#include "EliminateLogic.h"
#include "NullBoardAnimationLayer.h"
#include "StageRecord.h"

#include <cstdint>
#include <map>
#include <string>
#include <optional>
#include <vector>

/// How a simulated stage stands.
enum class SimOutcome {
    Playing,  // moves left, targets not met
    Won,      // targets met (hero mode may still play the remaining moves)
    Lost,     // moves used up with targets unmet
};

/// What one swap did.
struct SimTurn {
    bool charged = false;      // a line was made: one move spent
    bool swappedBack = false;  // no line: the pieces went back, nothing spent
    bool bomb = false;         // the colour bomb went off (or had nothing to blast)
    int passes = 0;            // match passes that removed something (the bomb's blast counts)
    int gained = 0;            // target units collected during the turn (its praise count)
    bool cutShort = false;     // the cascade was stopped after too many passes (a broken board)
};

/// What a watcher of a simulated turn sees, pass by pass (plovenda-harness resolve reports it).
/// Every call has a default that does nothing.
class SimWatcher {
public:
    virtual ~SimWatcher() = default;
    /// A pass's lines were resolved; their growth and soiling are applied, the removal not yet.
    virtual void resolved(const EliminateLogic&, const std::vector<GroupEffects>&) {}
    /// The pass's removal was applied and its drop computed (the pieces have not moved yet).
    virtual void removalApplied(const BoardModel&) {}
    /// The drop's pieces have moved and landed.
    virtual void landed(const BoardModel&) {}
    /// A removed piece's flight is queued: its value, position, count and whether it plays its sound.
    virtual void harvested(int, float, float, int, bool) {}
    /// The ice of a cell breaks.
    virtual void melted(int) {}
    /// The pass's clean fruits for the daily tasks, kind -> cells.
    virtual void tasks(const std::map<int, int>&) {}
};

/// How the simulated game is set up.
struct SimulatorOptions {
    /// The stage is played for the first time: its tutorial is due (stage 6's bomb on cell 36,
    /// stage 138's pig on cell 38) and runs until the first turn end that meets the targets or
    /// uses up the moves (which then settles at once instead of starting hero mode).
    bool tutorialPending = false;
    /// Moves added before the start (the five-moves item).
    int extraMoves = 0;
    /// A colour bomb item was brought into the stage.
    bool usedBomb = false;
    /// The boss bonus level (0, 1 or 2): it only numbers the count badges.
    int bonusLevel = 0;
};

/// The simulator of one stage.
class BoardSimulator final : private EliminateHost, private BoardTurnHooks, private BoardStageHooks {
public:
    /// Builds the stage's board from `seed` (the board's stream) as the game does: construction,
    /// start fill and start rules, then the possible-move check (a dead start board shuffles).
    BoardSimulator(const StageRecord& stage, std::uint64_t seed, SimulatorOptions options = {});
    /// Plays on from a board already built (or read from a file): its cells, tallies and stage,
    /// with the board's draws from `seed` on. Nothing is checked or shuffled first.
    BoardSimulator(const BoardModel& board, std::uint64_t seed, SimulatorOptions options = {});
    BoardSimulator(const BoardSimulator& other);
    /// Takes over another simulator's position (cheap once both exist: no allocation).
    BoardSimulator& operator=(const BoardSimulator& other);
    ~BoardSimulator() override = default;

    /// The board (read it; play it through playSwap and idle).
    const BoardModel& board() const { return m_board; }
    /// The board to place pieces on before play (tools and tests set up positions this way).
    BoardModel& setUpBoard() { return m_board; }
    /// The stage's record.
    const StageRecord& stage() const { return m_board.stageInfoData; }
    /// Where the game stands.
    SimOutcome outcome() const { return m_outcome; }
    /// Whether the stage has been settled (won or lost): no more turns.
    bool isOver() const { return m_settled; }
    /// Moves left.
    int movesLeft() const { return m_board.cb_remainNumberOfTurns; }
    /// Moves played that cost a move.
    int movesUsed() const { return m_movesUsed; }
    /// Units collected for a target type (0 for a type the stage does not list).
    int collected(int type) const;
    /// Whether hero mode has started.
    bool heroMode() const { return m_board.cb_isEnterHeroMode; }
    /// Shuffles so far (start board included).
    int shuffles() const { return m_shuffles; }

    /// Restarts the board's random stream from `seed`: the same position with other refills to
    /// come (the bots' guesses, which must not see the game's own draws).
    void reseed(std::uint64_t seed) { m_random.seed(seed); }
    /// Every swap that makes a line or sets off a colour bomb (BoardModel::legalSwaps); none once
    /// the game is over.
    void legalSwaps(std::vector<BoardSwap>& out) const;
    /// The same, answered.
    std::vector<BoardSwap> legalSwaps() const;
    /// The board waits for the player: on a stealing stage the pig's timer takes its chance (it
    /// steals a radish when no pig sits). Call it before each swap to play as a player who takes
    /// a few seconds over each move; the harness's real-driver play does the same.
    void idle();
    /// Who watches the turns pass by pass (null: nobody; not owned). A copy is not watched.
    void watch(SimWatcher* watcher);
    /// Plays the swap of two neighbouring cells as the player's drag, through the whole turn.
    /// Nothing happens (and nothing is answered) when the game is over or either cell refuses a
    /// swap.
    std::optional<SimTurn> playSwap(int a, int b);
    /// Uses a prop as the stage's OK on its confirm bar does (BoardProps): 101 the shovel, 203 the
    /// cart and 205 the wand on `cell` (which must take the prop's aim, BoardProps::acceptsTap),
    /// 204 the +1, 102 clean fruit and 206 egg evolution on the whole board (`cell` unread), with
    /// the cascade that follows, to the turn end; no move is spent. Nothing happens (and nothing is
    /// answered) when the game is over, the board is busy, the cell refuses the aim, or the prop
    /// finds nothing to act on there (the stage then gives the board back and spends nothing).
    std::optional<SimTurn> playProp(int type, int cell);

private:
    // The animation layer a watcher sees the harvest and the ice through; it starts the moves at
    // once, as the headless board does.
    class WatchLayer final : public NullBoardAnimationLayer {
    public:
        explicit WatchLayer(BoardSimulator& owner) : m_owner(owner) {}
        void updateIceLander(int cell, bool) override { m_owner.m_watcher->melted(cell); }
        void AddGainFruitSp(int value, float x, float y, int count, bool sound) override {
            m_owner.m_watcher->harvested(value, x, y, count, sound);
        }
        void GainFruitAnimation() override { m_owner.m_board.playAllDropAnim(); }

    private:
        BoardSimulator& m_owner;
    };

    // EliminateHost
    int getBonusCount() override { return m_options.bonusLevel; }
    void addFruitNum(const std::map<int, int>& fruits) override {
        if (m_watcher) m_watcher->tasks(fruits);
    }
    bool DropCallbackFunctionByEliminate(bool found, const EliminateLists*) override { return found; }
    void initTimeLine() override {}
    // BoardTurnHooks: every move the board starts ends at once, and lands.
    void scheduleOnce(float, std::function<void()> fn) override { fn(); }
    void runGoodsMoveAction(int cell, const MoveKind& kind) override;
    void RefreshGoodsMoveAction(int cell) override;
    bool dropEndedWithoutMoves() override { return true; }
    // The hook's tally stays a no-op here; collected(type) above answers the totals.
    using BoardTurnHooks::collected;
    // BoardStageHooks
    bool isTutorialPending(int stageId) const override;
    void rabbitStealStart(int cell) override { m_board.stealCell(cell); }

    void bind();
    bool check(bool first);
    void applyPass(const EliminateLists& lists);
    bool turnEnd();
    void cascade(bool found, const EliminateLists* lists, SimTurn& turn);
    void turnOnceFinish();
    void checkChessStatus();

    PcgBoardRandom m_random;
    BoardModel m_board{m_random};
    EliminateLogic m_logic;
    SimulatorOptions m_options;
    SimOutcome m_outcome = SimOutcome::Playing;
    bool m_settled = false;
    bool m_tutorialRunning = false;
    int m_movesUsed = 0;
    int m_shuffles = 0;
    SimWatcher* m_watcher = nullptr;
    WatchLayer m_watchLayer{*this};
};
