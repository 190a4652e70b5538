// The board of one stage as plain data: its 64 cells, the per-stage fields the rules share, and
// its construction from a stage definition with the start fill. The presentation half (board
// layer, touch, timers) sits above and is reached only through BoardPresenter and BoardStageHooks.
#pragma once

#include "BoardCell.h"
#include "BoardInitArgs.h"
#include "BoardPlayHooks.h"
#include "BoardPresenter.h"
#include "BoardRandom.h"
#include "BoardStageHooks.h"
#include "CellList.h"
#include "CheckEliminable.h"
#include "EliminateLists.h"
#include "HintSet.h"
#include "LandEffect.h"
#include "StageRecord.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

/// A row of the spawn tally: how many pieces of `type` have entered the board this stage.
struct SpawnTally {
    int type = 0;
    int amount = 0;
};

/// One exchange of a shuffle plan: the piece of itemDest comes to itemSelect (equal cells: the piece
/// flies to the board's centre and back).
struct ShufflePlanEntry {
    int itemSelect = 0;
    int itemDest = 0;

    bool operator==(const ShufflePlanEntry& other) const = default;
};

/// One cell that an overflowing pail sprays, with its centre (where the drop flies to).
struct WaterTarget {
    int index = 0;
    float x = 0;
    float y = 0;

    bool operator==(const WaterTarget& other) const = default;
};

/// What the stage-end test at a turn end found (the rows of its table).
enum class StageEnd {
    PlayOn,          // moves left and targets not met: the turn goes on
    Settle,          // the stage is settled (moves used up, or met while a tutorial runs); the turn stops
    SettleAndPlayOn, // a boss stage met its targets with moves left: settled, and the turn still goes on
    HeroModeStarts,  // met with moves left: hero mode starts; its banner finishes the turn
    HeroModePlaysOn, // met again in hero mode: the turn goes on (the bonus follows)
};

/// A swap of two orthogonal neighbours, the smaller cell first; `bomb` when one of them holds the
/// colour bomb (the swap sets it off instead of making lines).
struct BoardSwap {
    int a = 0;
    int b = 0;
    bool bomb = false;

    bool operator==(const BoardSwap&) const = default;
};

/// Width and height of one cell in board-layer units.
struct GridSize {
    float width = 80;
    float height = 80;
};

/// The board model.
class BoardModel {
public:
    /// A board that draws its random pieces from `random` (which must outlive it).
    explicit BoardModel(BoardRandom& random);
    virtual ~BoardModel() = default;
    /// A copy of the board's whole state. It points at the same random source, presenter, hooks and
    /// checker as the original; the simulator re-points its copies.
    BoardModel(const BoardModel&) = default;
    BoardModel& operator=(const BoardModel&) = default;

    /// The drawing side; null builds the board headless. Not owned; must outlive the board.
    void setPresenter(BoardPresenter* presenter) { m_presenter = presenter; }
    /// The tutorial record and pig; null means no tutorial runs and no pig acts. Not owned.
    void setStageHooks(BoardStageHooks* hooks) { m_hooks = hooks; }
    /// The animation layer for falls, flights, hints and the shuffle; null runs them headless.
    void setAnimationLayer(BoardAnimationLayer* layer) { m_animLayer = layer; }
    /// Timers, piece moves and the target tally; null runs headless (moves end at once, delayed
    /// calls such as the hint wiggles and the check after an empty fall are not made). Not owned.
    void setTurnHooks(BoardTurnHooks* hooks) { m_turnHooks = hooks; }
    /// The random source the board draws from.
    BoardRandom& random() { return m_random.get(); }
    /// Points the board at another random source (a copied board takes its own copy's).
    void setRandom(BoardRandom& random) { m_random = random; }
    /// The draws that only change what is shown (which hint wiggles, where a hero starts): never
    /// from the board's own stream, so a game is the same for the same seed and swaps whatever the
    /// timing of the touches.
    BoardRandom& lookRandom() { return m_lookRandom ? *m_lookRandom : m_ownLookRandom; }
    /// Another source for those draws (null: the board's own, seeded alike on every board).
    void setLookRandom(BoardRandom* random) { m_lookRandom = random; }

    // --- construction ---
    /// Resets the per-stage fields and derives the target list and the spawn table from the stage's
    /// record. Answers false (and logs) when the stage has no record; the board then stays empty.
    bool initData(const BoardInitArgs& args, const StageSource& stages);
    /// The same from a record already in hand (tools and tests).
    void initData(const BoardInitArgs& args, const StageRecord& stage);
    /// Builds the 64 cells from the stage's start board, fills the random cells without a line of
    /// three and applies the start rules. Holds the input lock while it runs.
    void initUI();

    /// The cells built from the start board (addNewCustomGoods).
    void addNewCustomGoods();
    /// Draws the random cells, in cell order, so that no draw completes a line of three.
    void initRandomFruit();
    /// Lawn counts, dirt, the tutorial pieces of stages 6 and 138 and the bomb item.
    void applyStartRules();

    // --- weighted draws ---
    /// Draws a spawn row by weight: its type and its row index (0-based), counting nothing.
    std::pair<int, int> FruitProbabilityValueForPatch();
    /// Adds 1 to the amount of spawn row `index`.
    void ConfrimFruitProbability(int index);
    /// A type for a refill piece: capped rows count their draw and are drawn past once full.
    int FruitProbabilityValue();

    // --- would-make-a-line tests (run in the order L, T, R, B; see wouldCompleteLine) ---
    /// Walks left of `cell` counting pieces that match `value`; true once a line is certain.
    bool isLinkFruitItemForLHorizontal(const CellArray& cells, int cell, int value);
    /// Walks up from `cell`.
    bool isLinkFruitItemForTVertical(const CellArray& cells, int cell, int value);
    /// Walks right of `cell`; adds to the left walk's count.
    bool isLinkFruitItemForRHorizontal(const CellArray& cells, int cell, int value);
    /// Walks down from `cell`; adds to the up walk's count.
    bool isLinkFruitItemForBVertical(const CellArray& cells, int cell, int value);
    /// The four tests as one, stopping at the first true, then the six counters back to 0.
    bool wouldCompleteLine(const CellArray& cells, int cell, int value);
    /// The six link counters back to 0.
    void resetLinkCounters();

    // --- geometry, lock and mode ---
    /// Centre of a cell in board-layer units (cell 1 at (40, 600), cell 64 at (600, 40)).
    GoodsPosition getXYWithIndex(int cell) const;
    /// The cell under a board-layer point (0 <= x < 640, 0 < y <= 640).
    int getIndexWithXY(float x, float y) const;
    /// Sets the input lock.
    void lockScreen(bool locked) { cb_lock = locked; }
    /// The input lock.
    bool getLockScreen() const { return cb_lock; }
    /// Sets the board mode text.
    void setChessModeStatus(std::string mode) { cb_chessboxStatus = std::move(mode); }
    /// The board mode text.
    const std::string& getChessModeStatus() const { return cb_chessboxStatus; }

    // --- gravity and refill (BoardModelGravity.cpp) ---
    /// Harvests, melts ice and collects the drop sources over cb_removelistIndex; mode "rabbit"
    /// clears without harvesting (the pig's cell).
    void GroupDropSource(const std::optional<std::string>& mode = std::nullopt);
    /// Computes the whole drop in the cell records: falls, diagonal slides and spawns.
    void dealDropDataUpdates();
    /// Starts the moves of the moved cells, bottom first, and resets the drop state.
    void playAllDropAnim();
    /// Starts one moved cell's fall: shows it with its falling picture and runs its move.
    void dropMoveAnimStart(int cell);
    /// Asks the animation layer to fly the queued pieces (headless: starts the moves at once).
    void GainFruitAnimation();
    /// Queues the flight of a hatched animal (704 or 715) from the cell's centre.
    void AddEggAnimal(int animal, int cell);
    /// Column test above a cell: (true, first piece above across empty cells), or (false, topmost
    /// empty cell of the run under a stopper), or (false, −top-row cell) when the run reaches the top.
    std::pair<bool, int> JudgeColumnIsCrimp(int cell) const;
    /// Refill source of a cell: the cell whose piece should enter it next, −1 for none.
    int treeTraversal(int cell) const;
    /// Upper diagonal source: up-left, else up-right (via treeTraversalRightUpWard), else −1.
    int treeTraversalLeftUpWard(int cell) const;
    /// The up-right cell when it holds a movable piece, else −1.
    int treeTraversalRightUpWard(int cell) const;
    /// Walks the current chain's piece down from `cell` (straight first, then down-left, then
    /// down-right into shadowed cells), appending its path; answers where it ends.
    int treeTraversalDownWard(int cell);
    /// One down-left step into a shadowed cell (appends an inflection point); `cell` when none.
    int treeTraversalLeftDownWard(int cell);
    /// One down-right step into a shadowed cell (appends an inflection point); `cell` when none.
    int treeTraversalRightDownWard(int cell);
    /// One chain from cb_currSourceDropIndex; false when nothing moved.
    bool dealData();
    /// Moves the piece of cb_currSourceDropIndex to `dest` (records and positions exchange).
    void exchangeItem(int dest);
    /// Whether one of the list's values is the cell.
    static bool isExistDropSourceIndex(const std::vector<int>& list, int cell);
    /// Whether the cell's piece is removed (the cell counts as empty).
    bool isEmptyCell(int cell) const;
    /// Whether the cell stops a fall: block, ice, or a fixed piece.
    bool isStopperCell(int cell) const;
    /// Whether the cell holds a piece that can fall or be swapped: not block, not iced, neither
    /// removed nor fixed.
    bool isMovableCell(int cell) const;
    /// Whether the cell is empty and only a diagonal slide can fill it.
    bool isShadowedCell(int cell) const;
    /// The board goes idle (true: also zeroes the turn's gain count) or busy.
    void SetEveryRoundFinish(bool finished);

    // --- possible moves, hints and shuffle (BoardModelHints.cpp) ---
    /// The stage's possible-move checker (the board keeps it); without one the board uses its own.
    void setCheckEliminableListener(std::shared_ptr<CheckEliminable> checker) { m_checker = std::move(checker); }
    /// The checker in use.
    CheckEliminable& checkEliminable() { return m_checker ? *m_checker : m_ownChecker; }
    /// Checks the board; shuffles it when no move exists.
    void CheckChessStatus();
    /// Runs the checker on `cells`, stores cb_isChessboxDied and cb_PreTipsList, answers the flag.
    bool CheckIsDied(const CellArray& cells);
    /// The idle hint: picks (or keeps) one hint and schedules its pieces' wiggles.
    void UpdateRandomPreTipsFruit();
    /// Starts one hint piece's wiggle, unless the board is busy by now.
    void delayPreTips(const HintTag& tag, GoodsPosition position);
    /// Ends the showing hint.
    void CleanPreTipsFruit();
    /// Plans a shuffle on a copy: exchanges that leave no line and a move. Empty when no plan was
    /// found within the attempts allowed (the board then stays as it is).
    std::vector<ShufflePlanEntry> ResetChessBoxList();
    /// Exchanges two cells' piece records and their logical positions in a copy.
    static void exchangeCopyFruitItem(CellArray& copy, int a, int b);
    /// The shuffle's exchange on the real board: the piece of b comes to a through the centre.
    void exchangeFruitItem(int a, int b, int planPosition);
    /// Plans a shuffle and carries it out on the real board.
    void RefreshChessBox();
    /// Carries out a plan: notice, mode "chessbox_refresh", lock, the exchanges and the moves
    /// (headless: over at once). An empty plan changes nothing.
    void startShuffle(const std::vector<ShufflePlanEntry>& plan);
    /// The shuffle's end: unlocks when locked and returns to "chessbox_normal".
    void ResetChessModeStatus();
    /// Whether the board waits for the player (cb_turnOnceRound and mode "chessbox_normal").
    bool isIdle() const;
    /// The hint sequence name of a value ("apple", "grapezang", "chong", ...), empty for none.
    static std::string hintSequenceName(int value);

    // --- eggs, flowers, pails and ice (BoardModelPieces.cpp) ---
    /// Advances each listed egg that is not iced (a hatched animal empties its cell and tallies 1
    /// unit); the list becomes cb_cornerEggList.
    void UpdateEggsStatus(const std::vector<int>& eggCells);
    /// Grows each hit flower by one stage; true when one bloomed out (it is harvested in this pass).
    bool UpdateFlower(const std::map<int, FlowerHit>& hits);
    /// Fills each hit pail by one stage; true when one overflowed (its water targets are picked and
    /// their pieces turn to water at once). Runs after the drop is computed.
    bool UpdatePailStatus(const std::map<int, FlowerHit>& hits);
    /// Asks the animation layer for the ice breaks, flower growths and pail fills, in that order.
    void FlowerOrPailAnimation();
    /// The key of a pail's water targets in cb_destinationWater.
    static constexpr int waterKey(int pailCell) { return 20000 + pailCell; }

    // --- pig thief (BoardModelPieces.cpp) ---
    /// The pig takes a cell: the given one, or a random listed cell other than the selected cell
    /// that still holds a movable piece (a radish, or what a shuffle put there since the list was
    /// built). Answers the cell taken, or nothing.
    std::optional<int> stealCell(std::optional<int> cell);
    /// The steal of the idle board's timer: the pig takes a listed radish (stealCell without a
    /// cell); the pig's cell stops every line through it, so a board left without a move is
    /// shuffled. Answers the cell taken, or nothing.
    std::optional<int> stealWhileIdle();
    /// Whether the removal being applied touches the pig's cell orthogonally; stuns it if so.
    bool hitStunPig();
    /// The end of the pig's run: its cell is cleared without a harvest and refilled.
    void pigFleeRefill(int cell);
    /// The turn end's candidate list: radish cells neither blocked, iced nor removed, in cell order.
    void rebuildOrangeIndexList();

    // --- the turn's steps in data (BoardModelTurn.cpp): the turn driver above times and shows
    // them; the simulator (BoardSimulator) runs them one after another ---
    /// Whether the swap input takes the cell's piece: not a block, not iced, neither fixed nor
    /// removed.
    bool isSwappable(int cell) const;
    /// Every swap the input takes that makes a line or sets off a colour bomb, by the smaller cell,
    /// the right neighbour before the one below. Read on a board at rest (no line on it).
    void legalSwaps(std::vector<BoardSwap>& out) const;
    /// The player's swap of the dragged piece at `sel` with `dest`: the board locks and is busy, the
    /// pieces exchange cells and logical positions (one path point each) and each cell's ground
    /// converts its new fruit (dirt soils, lawn cleans; the picture stays).
    void beginSwap(int sel, int dest);
    /// Whether a tutorial step that teaches board cells can still be done on the board as it is: a
    /// swap step, when both cells are swappable orthogonal neighbours and their swap (with its
    /// ground conversion) makes a line or involves the colour bomb; a tap step, when the cell is
    /// swappable and the board's mode takes its piece (the wand a fruit, the shovel no bomb).
    bool taughtStepPlayable(const std::array<int, 2>& cells, bool isMove) const;
    /// The swap back of a swap that made no line: each piece returns with the value it had before.
    void swapPiecesBack();
    /// The cell of a colour bomb among the two just swapped (the selected cell first), or nothing.
    std::optional<int> swappedBombCell() const;
    /// A swap that made lines costs its move: the shown hint and the hint list go, one move goes,
    /// and a pig can run off at the turn's end again.
    void chargeMove();
    /// The land effect of a charged swap on `cell` (by the value before the swap's conversion).
    LandEffect landAfterSwap(int cell);
    /// The land effect of a fall's landing on `cell`.
    LandEffect landAfterFall(int cell);
    /// The land effect of a shuffle move's end on `cell`.
    LandEffect landAfterShuffle(int cell);
    /// Applies a pass's removal in the rules' order: the removal list (with the cells the last drop
    /// left empty), eggs, flowers, harvest and melting, the drop, pails; answers whether it stunned
    /// the pig. The growth of the pass (EliminateLogic::createAnimation) comes first.
    bool applyRemoval(const EliminateLists& lists);
    /// Tallies collected units of a type: a target type counts into the running turn's count and,
    /// for the fruits 1–6, the flower, the chicken and the dinosaur, into its tally.
    void itemTargetsStatistics(int type, int units);
    /// Whether the stage's targets are met (a boss stage: its boar's life is gone).
    bool checkFinishMission() const;
    /// The stage-end test of a turn end; starting hero mode sets its two flags.
    StageEnd stageEndTest(bool tutorialRunning);
    /// At a turn's finish a pig that was not stunned runs off: answers its cell (its cell still
    /// holds it until the run ends, pigFleeRefill), or nothing.
    std::optional<int> pigRunsOff();

    /// After a swap's first match: counts of pieces outside `groupCells` fall back (lawn targets to
    /// 3 unless on a swapped cell, everything else to 1) — not in hero mode.
    void resetChessBoxGoods(const CellList& groupCells);

    /// Whether a value is among the stage's target types (tmpTargetList).
    bool isTargetType(int value) const;
    /// The random cells of the start board, in cell order.
    const std::vector<int>& randomCells() const { return m_randomCells; }
    /// The lawn cells of the start board.
    const std::vector<int>& lawnCells() const { return m_lawnCells; }
    /// The dirt cells of the start board.
    const std::vector<int>& dirtCells() const { return m_dirtCells; }

    // --- fields shared by the board's rules ---
    StageRecord stageInfoData;
    WeakLink<BoardListener> callbackListener;
    std::optional<std::string> stealType;
    int stageId = 12;

    CellArray cb_cgArray;
    GridSize cb_GridSize;
    int cb_maxwidnum = Constants::MAXWIDNUM;
    int cb_maxheinum = Constants::MAXHEINUM;

    bool cb_lock = false;
    std::string cb_chessboxStatus{Constants::ChessNormalMode};
    int cb_currentSelectitemIndex = -1;
    int destItemIndex = -1;  // unset until a swap
    int cb_preCurrentSelectitemIndex = -1;
    bool cb_turnOnceRound = true;
    int cb_turnOnceGainCount = 0;
    bool flagFirstClear = false;
    int step = 1;
    int animAccount = 0;  // unset until a turn counts its moves
    int cb_remainNumberOfTurns = 0;
    int cb_revivalCount = 0;
    bool cb_isEnterHeroMode = false;
    bool cb_isFlagTipsEnterHero = false;

    std::map<int, ItemTarget> cb_HadGetItemTargets;  // type -> {type, amount collected}
    std::vector<int> tmpTargetList;                  // target types with an amount, in row order

    std::vector<int> cb_areaLevel;  // running sums of the spawn weights
    int maxWeight = 0;
    std::vector<SpawnTally> cb_HadSpawnableItem;

    int HorizontalLinkCount = 0;
    int VerticalLinkCount = 0;
    int LHorizontalLinkCount = 0;
    int RHorizontalLinkCount = 0;
    int TVerticalLinkCount = 0;
    int BVerticalLinkCount = 0;

    std::vector<int> cb_removelistIndex;
    std::vector<int> cb_remainPreRemoveListIndex;
    std::vector<int> cb_soundIndexList;
    std::vector<int> cb_dropdescendtogether;
    std::vector<int> cb_dropDirectBorrowlistIndex;
    std::vector<int> cb_dropSideByBorrowListIndex;
    std::vector<int> cb_dropexitlistIndex;
    int cb_currSourceDropIndex = -1;
    std::vector<int> cb_moveTag;
    std::vector<int> cb_moveSortTag;
    std::vector<int> cb_cb_moveTag;
    // Pieces each exit cell has spawned in the drop being built: the k-th enters k cells above it.
    std::array<int, 65> cb_spawnedInDrop{};

    std::vector<int> cb_avaiableRmList;
    std::map<int, std::vector<WaterTarget>> cb_destinationWater;  // waterKey(pail cell) -> its targets
    std::vector<int> cb_cornerEggList;

    std::vector<HintSet> cb_PreTipsList;
    std::vector<HintTag> cb_PreTipsTag;
    int PreTipsRandom = -1;
    bool cb_isChessboxDied = true;

    bool rabbitIsFlee = true;
    int cb_pigIndex = 0;
    bool cb_isCanFleeStunPig = true;
    std::vector<int> cb_orangeIndexList;

    bool cb_isCleanFruitProps = false;
    bool cb_IsUsedBomb = false;

private:
    void exchangePieces(int a, int b);
    void convertSwappedGround(int cell);
    static void convertSwappedGround(CellArray& cells, int cell);
    void leavingLawn(CustomGoodsSprite& piece, int cell);
    bool lawnBonusTest(const CustomGoodsSprite& piece, bool dirtyKindCounts) const;
    void addLawnBonus(CustomGoodsSprite& piece, int cell);
    LandEffect settleLanding(int cell, int value, bool refresh);
    void collect(int value, int count);
    void fillRandomCell(int cell);
    void fillAllRandomCells();
    void drawStartValue(int cell, int& status, CustomGoodsSprite& piece, float x, float y);
    std::vector<int> spawnTypes() const;
    void spawnInto(int cell, bool resting);
    void recordMoved(int cell);
    bool fixUncheckedCell(CellArray& copy, std::array<int, 65>& origin, const std::array<bool, 65>& movable,
                          std::vector<ShufflePlanEntry>& plan, int cell);
    void bombPlannedPiece(CellArray& copy, const std::array<int, 65>& origin, int cell);
    bool isUnsuitableWaterTarget(int cell, const std::vector<WaterTarget>& picked) const;
    std::optional<int> pickWaterTarget(const std::vector<WaterTarget>& picked);
    void pickWaterTargets(int pailCell);

    std::reference_wrapper<BoardRandom> m_random;
    BoardRandom* m_lookRandom = nullptr;
    PcgBoardRandom m_ownLookRandom{0x10c0a11};
    std::array<int, 2> m_swapValues{};  // the swapped pieces' values before the swap's conversion
    BoardPresenter* m_presenter = nullptr;
    BoardStageHooks* m_hooks = nullptr;
    BoardAnimationLayer* m_animLayer = nullptr;
    BoardTurnHooks* m_turnHooks = nullptr;
    std::shared_ptr<CheckEliminable> m_checker;
    CheckEliminable m_ownChecker;
    std::vector<int> m_randomCells;
    std::vector<int> m_lawnCells;
    std::vector<int> m_dirtCells;
    int m_fillRestarts = 0;
    bool m_warnedNoSpawnRows = false;
};
