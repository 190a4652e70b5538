// The board of one stage as plain data: its 64 cells, the per-stage fields the rules share, and
// its construction from a stage definition with the start fill. The presentation half (board
// layer, touch, timers) sits above and is reached only through BoardPresenter and BoardStageHooks.
#pragma once

#include "BoardCell.h"
#include "BoardInitArgs.h"
#include "BoardPresenter.h"
#include "BoardRandom.h"
#include "BoardStageHooks.h"
#include "StageRecord.h"

#include <map>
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

    /// The drawing side; null builds the board headless. Not owned; must outlive the board.
    void setPresenter(BoardPresenter* presenter) { m_presenter = presenter; }
    /// The tutorial record and pig; null means no tutorial runs and no pig acts. Not owned.
    void setStageHooks(BoardStageHooks* hooks) { m_hooks = hooks; }
    /// The random source the board draws from.
    BoardRandom& random() { return *m_random; }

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

    /// After a swap's first match: counts of pieces outside `groupCells` fall back (lawn targets to
    /// 3 unless on a swapped cell, everything else to 1) — not in hero mode.
    void resetChessBoxGoods(const std::set<int>& groupCells);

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
    BoardListener* callbackListener = nullptr;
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

    std::vector<int> cb_avaiableRmList;
    std::map<int, std::vector<int>> cb_destinationWater;  // pail cell -> cells its water reaches
    std::vector<int> cb_cornerEggList;

    std::vector<int> cb_PreTipsList;
    std::vector<int> cb_PreTipsTag;
    int PreTipsRandom = -1;
    bool cb_isChessboxDied = true;

    bool rabbitIsFlee = true;
    int cb_pigIndex = 0;
    bool cb_isCanFleeStunPig = true;
    std::vector<int> cb_orangeIndexList;

    bool cb_isCleanFruitProps = false;
    bool cb_IsUsedBomb = false;

private:
    void fillRandomCell(int cell);
    void fillAllRandomCells();
    void drawStartValue(int cell, int& status, CustomGoodsSprite& piece, float x, float y);
    std::vector<int> spawnTypes() const;

    BoardRandom* m_random;
    BoardPresenter* m_presenter = nullptr;
    BoardStageHooks* m_hooks = nullptr;
    std::vector<int> m_randomCells;
    std::vector<int> m_lawnCells;
    std::vector<int> m_dirtCells;
    int m_fillRestarts = 0;
    bool m_warnedNoSpawnRows = false;
};
