// Match resolution: turns one pass's groups into the removal lists, task counts and anchors, then
// grows the counts of target fruits around each group and soils dirty groups. The effect timeline
// is built above the model from the growth records this leaves (GroupEffects).
#pragma once

#include "BoardModel.h"
#include "FriuteEliminate.h"
#include "MatchGroup.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

/// One count growth of a target fruit during a pass.
struct CountGrowth {
    int cell = 0;
    int amount = 0;    // +1, +2 or +3 as asked (the count is capped at 10)
    int newCount = 0;  // the piece's count right after this growth
    int distance = 0;  // a cross's line bonus: cells from the centre along the line
};

/// The group's count popup: a number at the midpoint of its lowest and highest cell.
struct CountBadge {
    int number = 0;
    float x = 0;
    float y = 0;
};

/// What one group did in createAnimation, in the order the timeline shows it.
struct GroupEffects {
    std::vector<CountGrowth> around;     // neighbours grown (+1; +2 for a four group)
    std::vector<CountGrowth> lineBonus;  // a cross: target fruits of the centre's row and column (+3)
    std::vector<int> soiled;             // cells turned dirty by this group
    std::optional<CountBadge> badge;     // absent when the group shows no number
};

/// What the resolution asks of the stage, the task table, the board's turn driver and the timeline.
class EliminateHost {
public:
    virtual ~EliminateHost() = default;
    /// The boss bonus level chosen for the stage (0, 1 or 2).
    virtual int getBonusCount() = 0;
    /// Adds the pass's collected clean fruits (kind -> cells) to the daily and weekly tasks.
    virtual void addFruitNum(const std::map<int, int>& fruitsByKind) = 0;
    /// The board takes the pass's outcome (lists only when found).
    virtual bool DropCallbackFunctionByEliminate(bool found, const EliminateLists* lists) = 0;
    /// Empties the effect timeline for a new pass.
    virtual void initTimeLine() = 0;
};

/// The match resolution of one stage.
class EliminateLogic {
public:
    /// A resolution, optionally already bound to a board (not owned).
    explicit EliminateLogic(BoardModel* board = nullptr) : tmpFruitChessBox(board) {}

    /// Where the outward calls go (not owned); null leaves them out.
    void setHost(EliminateHost* host) { m_host = host; }
    /// Binds the board (unless one is bound), points at its live cells and takes the snapshot.
    void init(BoardModel& board);
    /// One match pass over `cells`; `firstPass` only for the check right after a player's swap.
    /// Ends in the host's DropCallbackFunctionByEliminate and answers what it answers.
    bool doEliminate(CellArray& cells, bool firstPass);
    /// Grows counts and soils dirty groups for the current pass; answers one record per group.
    const std::vector<GroupEffects>& createAnimation();

    /// Adds to a live piece's count and its snapshot copy, capped at 10. Throws before init.
    void addCountToCgArray(int cell, int amount);

    /// The live cells.
    CellArray* getParentCGArray() { return source_cb_cgArray; }
    /// Whether a cell could be a target fruit: not a block, not iced, no flower, pail, egg or dirt.
    bool isFriut(const BoardCell& cell) const;
    /// Whether a cell holds a target fruit: a clean fruit (not iced, not blocked) of a target type.
    bool getMissionFriut(const BoardCell& cell) const;
    /// getMissionFriut on a live cell number.
    bool getMissionFriutByIndex(int cell) const;
    /// Whether a live cell number holds a clean fruit (1–6), iced or not; false off the board.
    bool isClearFriut(int cell) const;
    // --- the colour bomb's blast ---
    /// The blast set of a bomb: its neighbours holding a clean fruit (iced or not), tried below,
    /// above, left, right, above left, below right, above right, below left; the offsets that
    /// leave the board through a side struck out. Cells in that order.
    std::vector<int> getOneFrituAround(int bombCell) const;
    /// Strikes the given offsets out of a blast set of (offset, cell) entries.
    static void getEliminatedFriut(std::vector<std::pair<int, int>>& blast, const std::vector<int>& offsets);
    /// The blast in data: each target fruit of the blast set grows by 2 (capped at 10, no badge);
    /// answers the bomb's record (the bomb and the blast cells), or nothing when no cell is left.
    /// `visitOrder` receives the blast cells in visiting order (the staggered effects).
    std::optional<EliminateLists> boom9Lists(int bombCell, std::vector<int>* visitOrder = nullptr);
    /// The cells a hero may land on: target fruits, cell 1 to 64 in order.
    std::vector<int> heroTargetCells() const;
    /// The hero bonus in data: 3 to 5 heroes (no more than there are target fruits), each landing
    /// on a target fruit drawn for it from the board's stream (two may hit one cell) and adding 1
    /// to its count (capped at 10). Answers the cells in the heroes' order; empty without a target.
    std::vector<int> heroBonus();

    /// Inserts a cell into a descending list unless it is there.
    static void sortTable(std::vector<int>& list, int cell);

    // --- state of the current pass ---
    BoardModel* tmpFruitChessBox = nullptr;
    CellArray* source_cb_cgArray = nullptr;
    CellArray cb_cgArray;  // snapshot: the board when this pass's groups were found
    std::unique_ptr<FriuteEliminate> friuteEliminate;
    std::vector<MatchGroup> eliminateFriute;
    CellList allEliminateFriute;  // a set: each cell once
    std::optional<std::set<int>> first_moveTag;
    int bonusCount = 0;
    std::map<int, int> TaskFruitList;
    EliminateLists tmpEliminateFriuteArray;
    std::vector<GroupEffects> groupEffects;

private:
    void eliminateFriuteIndexArray(bool firstPass);
    std::map<int, CellList> processFlowerAround() const;
    int anchorOf(const MatchGroup& g, const CellList& moved) const;
    CellList cellsOf(const MatchGroup& g) const;
    CellList runCellsOf(const MatchGroup& g) const;
    void addFriutAround(const CellList& run, int amount, CellList& grown, std::vector<CountGrowth>& out);
    std::optional<CountBadge> calculateCountAndPos(const MatchGroup& g) const;
    bool isTargetType(int value) const;

    EliminateHost* m_host = nullptr;
};
