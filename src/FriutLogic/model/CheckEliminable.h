// The possible-move checker: scans the board for every single swap that would make a line of
// three and answers the hint list. It only reads the cells it is given.
#pragma once

#include "BoardCell.h"
#include "HintSet.h"

#include <array>
#include <utility>
#include <vector>

/// The offsets of a cell's orthogonal neighbours that stay on the board, in the order down (+8),
/// up (−8), left (−1), right (+1).
std::vector<int> getUdlr(int cell);

/// The possible-move checker of one stage.
class CheckEliminable {
public:
    /// Rebuilds the grid from `cells` and scans it: (a move exists, the hint list). The list stays
    /// valid until the next check.
    std::pair<bool, const std::vector<HintSet>&> doCheckEliminable(const CellArray& cells);

    /// The hint list of the last check.
    const std::vector<HintSet>& hints() const { return randomTribleArray; }
    /// Grid value at (row, column) of the last check; row 1 is the bottom row, both 0–10.
    int gridValue(int row, int column) const {
        return m_grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    /// Whether the grid place (row, column) of the last check is iced.
    bool isIcedAt(int row, int column) const {
        return m_ice[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    /// The colour bomb that counted as a move in the last check, or 0.
    int bombCell() const { return m_bomb; }

private:
    void initGrid(const CellArray& cells);
    void tribleKillX();
    void tribleKillY();
    void scanLine(bool isRow, int line);
    void addHint(const CellList& cells);

    // [row][column], rows from the bottom; row and column 0 and 9, 10 stay 0 so every neighbour
    // lookup off the board reads an empty place.
    std::array<std::array<int, 11>, 11> m_grid{};
    std::array<std::array<bool, 11>, 11> m_ice{};
    CellList m_bombs;  // colour bombs not under ice, in cell order
    int m_bomb = 0;
    std::vector<HintSet> randomTribleArray;
};
