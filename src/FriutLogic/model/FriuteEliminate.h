// The match finder: reads the 64 cells and returns every line of three or more, classified into
// five groups, crosses, four groups and three groups. It only reads the board.
#pragma once

#include "BoardCell.h"
#include "CellList.h"
#include "MatchGroup.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

/// The match finder.
class FriuteEliminate {
public:
    /// A finder over `cells` (null until the first check); each check names the cells it reads.
    explicit FriuteEliminate(const CellArray* cells = nullptr) : m_cells(cells) {}

    /// Finds the groups of `cells`; `moved` (the board's moved cells) is not read.
    /// Answers (found, groups); the groups stay valid until the next check.
    std::pair<bool, const std::vector<MatchGroup>&> check(const CellArray& cells,
                                                          const std::vector<int>* moved = nullptr);
    /// Runs the scans and the classification over the grid of the last check.
    std::pair<bool, const std::vector<MatchGroup>&> doIt();

    /// The groups of the last check, in order: row fives, column fives, row groups, column groups.
    const std::vector<MatchGroup>& groups() const { return PriorityFive; }
    /// The flower and pail cells of the last check, in cell order.
    const CellList& getFlower() const { return firutePriorityCache; }
    /// The dirty-fruit cells of the last check, in cell order.
    const CellList& dirtyCells() const { return m_dirtyList; }
    /// The clean, non-iced fruits of a kind (1–6) in the last check, in cell order.
    const CellList& kindCells(int kind) const { return firutePosCache[static_cast<std::size_t>(kind)]; }
    /// The grid value at (row, column), row 1 the bottom, both 1–9.
    int gridValue(int row, int column) const {
        return mapArray[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    /// The piece value of a cell of the stored board.
    int getStatueByIndex(int cell) const;

    /// What a cell adds to a line: 0 for a block, an emptied cell, the pig's cell, a flower or a
    /// pail; a fruit its kind (a dirty fruit matches its clean kind); any other piece its value
    /// (eggs match equal eggs only, bombs only bombs).
    static int gridValueOf(const BoardCell& c);
    /// What a piece value contributes to a line: a fruit its kind (dirty or clean alike), an egg
    /// its own code, flowers and pails nothing (0). Equal non-zero values line up.
    static int lineValueOf(int value);
    /// Every cell's gridValueOf, by cell number (index 0 unused).
    using CellValues = std::array<int, 65>;
    static void gridValuesOf(const CellArray& cells, CellValues& out);
    /// Whether swapping the pieces of two neighbouring cells of a board without a line makes one:
    /// what a whole check after the swap would find, read from the lines through the two cells.
    static bool swapMakesLine(const CellValues& values, int a, int b);
    static bool swapMakesLine(const CellArray& cells, int a, int b);

    /// Cell of a grid place: (8 − row) × 8 + column; 0 for the sentinel row or column 9.
    static constexpr int getRealIndex(int row, int column) {
        return (row == 9 || column == 9) ? 0 : (8 - row) * 8 + column;
    }
    /// Grid place (row, column) of a cell; row 1 is the bottom row.
    static constexpr std::pair<int, int> get2_DIndex(int cell) {
        int column = cell % 8 == 0 ? 8 : cell % 8;
        int row = 9 - (cell + 7) / 8;
        return {row, column};
    }
    /// True for eggs of both families and the colour bomb (702 and above); false for no value.
    static constexpr bool isEgg(std::optional<int> value) { return value && *value >= Constants::chickenEgg; }
    /// True for the dirty fruits 7–12; false for no value.
    static constexpr bool isDirty(std::optional<int> value) { return value && *value >= 7 && *value <= 12; }

private:
    // A run of three or more along one line: `from`..`to` are columns of a row run, rows of a
    // column run.
    struct Run {
        int from = 0;
        int to = 0;
        int length() const { return to - from + 1; }
        bool holds(int at) const { return at >= from && at <= to; }
    };
    // The runs of one line; a line of 8 holds at most two runs of three.
    struct RunList {
        std::array<Run, 4> runs{};
        int count = 0;
        void push(Run r) {
            if (count < static_cast<int>(runs.size())) runs[static_cast<std::size_t>(count++)] = r;
        }
        void erase(int i) {
            for (int k = i; k + 1 < count; ++k)
                runs[static_cast<std::size_t>(k)] = runs[static_cast<std::size_t>(k + 1)];
            --count;
        }
        Run& operator[](int i) { return runs[static_cast<std::size_t>(i)]; }
    };

    void init();
    void initMissionFriut() {}
    void initMap();
    void saveFirute(int kind, int cell);
    void saveFlower(int cell);
    void iterateMapX();
    void iterateMapY();
    bool checkDirty(const CellList& cells) const;
    void closeRun(bool isRow, int line, int from, int to);
    void proccessPriorityFive();
    void proccessPriorityX();
    void proccessPriorityY();
    // (found, position) of a column run of `column` holding `row`.
    std::pair<bool, int> checkXinY(int row, int column);
    // (found, position) of a row run of `row` holding `column`.
    std::pair<bool, int> checkYinX(int row, int column);
    // The crossing rule: the run at `pos` of `list` loses the place `at` when it can keep a line
    // of three from one end; otherwise it leaves the list.
    void checkSelfIsTrible(RunList& list, int pos, int at);
    bool checkInDirtyArray(int cell) const { return dirtyArray[static_cast<std::size_t>(cell)]; }
    CellList rowRunCells(int row, const Run& run) const;
    CellList columnRunCells(int column, const Run& run) const;
    MatchGroup& getArrayByType(int ftype);
    void traceGrid() const;
    void traceGroups() const;

    const CellArray* m_cells = nullptr;

    std::array<std::array<int, 10>, 10> mapArray{};  // [row][column], 1-based, row 9 / column 9 zero
    std::array<CellList, 7> firutePosCache{};        // kind 1–6 -> clean, non-iced cells
    CellList firutePriorityCache;                    // flower and pail cells
    std::array<bool, 65> dirtyArray{};               // cell -> holds a dirty fruit
    CellList m_dirtyList;
    std::array<RunList, 10> eliminateFriuteX{};          // by row
    std::array<RunList, 10> eliminateFriuteY{};          // by column
    std::array<std::optional<Run>, 10> monsterComboX{};  // mx: a row's five run
    std::array<std::optional<Run>, 10> monsterComboY{};  // my: a column's five run
    std::vector<MatchGroup> PriorityFive;
};
