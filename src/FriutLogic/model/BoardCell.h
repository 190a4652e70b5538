// One board cell (its four ground slots and its piece record) and the board's 64 cells, indexed
// by cell number 1–64 row by row from the top left, as everywhere on the board.
#pragma once

#include "CustomGoodsSprite.h"

#include <array>
#include <memory>

/// One cell.
struct BoardCell {
    // Slot 1 (index 0): 601 on a spawn cell, else -1. Slot 2: 502 while iced, else -1.
    // Slot 3: the ground, 0, 504, 711 or 717. Slot 4: 0, never read.
    std::array<int, 4> landtype{-1, -1, Constants::TERRAIN_NORMAL, 0};
    std::shared_ptr<CustomGoodsSprite> item = std::make_shared<CustomGoodsSprite>();

    /// Whether new pieces enter here from above.
    bool isSpawn() const { return landtype[0] == Constants::TERRAIN_EXIT; }
    /// Whether ice covers the cell.
    bool isIced() const { return landtype[1] == Constants::TERRAIN_ICE; }
    /// The ground code (slot 3).
    int ground() const { return landtype[2]; }
    /// Whether the cell is blocked (holds no piece).
    bool isBlock() const { return landtype[2] == Constants::TERRAIN_BLOCK; }
};

/// The board's cells, indexed by cell number 1–64. A copy owns its own piece records (their sprites
/// are shared): it is a snapshot of the board. Assigning one board to another copies the records'
/// data into the records it already holds, so snapshots and the bots' copies allocate nothing once
/// they exist.
class CellArray {
public:
    static constexpr int kCells = 64;

    CellArray() = default;
    CellArray(const CellArray& other) { *this = other; }
    CellArray& operator=(const CellArray& other) {
        if (this == &other) return *this;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            BoardCell& mine = m_cells[i];
            const BoardCell& theirs = other.m_cells[i];
            mine.landtype = theirs.landtype;
            if (!theirs.item) {
                mine.item.reset();
            } else if (mine.item) {
                *mine.item = *theirs.item;
            } else {
                mine.item = std::make_shared<CustomGoodsSprite>(*theirs.item);
            }
        }
        return *this;
    }
    CellArray(CellArray&&) noexcept = default;
    CellArray& operator=(CellArray&&) noexcept = default;

    /// The cell with that number (1–64); the number must be on the board.
    BoardCell& operator[](int cell) { return m_cells[static_cast<std::size_t>(cell - 1)]; }
    const BoardCell& operator[](int cell) const { return m_cells[static_cast<std::size_t>(cell - 1)]; }
    /// Whether a number names a cell.
    static constexpr bool isCell(int cell) { return cell >= 1 && cell <= kCells; }
    /// Whether two cells share a side: one above the other, or side by side in one row (cells
    /// 8 and 9 end and start a row).
    static constexpr bool areNeighbours(int a, int b) {
        return b == a + 8 || b == a - 8 || (b == a + 1 && a % 8 != 0) || (b == a - 1 && b % 8 != 0);
    }

    auto begin() { return m_cells.begin(); }
    auto end() { return m_cells.end(); }
    auto begin() const { return m_cells.begin(); }
    auto end() const { return m_cells.end(); }

    /// A snapshot of the board (the same as a copy).
    CellArray deepCopy() const { return *this; }

private:
    std::array<BoardCell, kCells> m_cells;
};
