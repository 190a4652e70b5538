// A small list of cell numbers with room for the whole board and no heap use: the match finder
// builds several per pass, on every pass of a cascade.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

/// Up to 64 cell numbers in insertion order.
class CellList {
public:
    CellList() = default;
    CellList(std::initializer_list<int> cells) {
        for (int c : cells)
            push_back(c);
    }

    /// Appends a cell (the list holds at most 64; further cells are dropped).
    void push_back(int cell) {
        if (m_size < m_cells.size()) m_cells[m_size++] = static_cast<std::uint8_t>(cell);
    }
    /// Appends a cell unless it is already there (set semantics).
    void insert(int cell) {
        if (!contains(cell)) push_back(cell);
    }
    /// Whether the cell is in the list.
    bool contains(int cell) const {
        return std::find(m_cells.begin(), m_cells.begin() + m_size, static_cast<std::uint8_t>(cell)) !=
               m_cells.begin() + m_size;
    }
    /// Removes every cell.
    void clear() { m_size = 0; }
    /// Number of cells.
    std::size_t size() const { return m_size; }
    /// Whether the list is empty.
    bool empty() const { return m_size == 0; }
    /// The i-th cell (0-based).
    int operator[](std::size_t i) const { return m_cells[i]; }

    auto begin() const { return m_cells.begin(); }
    auto end() const { return m_cells.begin() + m_size; }

    /// The cells as a plain vector (tests, logs).
    std::vector<int> toVector() const { return std::vector<int>(begin(), end()); }
    /// The cells in ascending order.
    std::vector<int> sorted() const {
        auto v = toVector();
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    std::array<std::uint8_t, 64> m_cells{};
    std::uint8_t m_size = 0;
};
