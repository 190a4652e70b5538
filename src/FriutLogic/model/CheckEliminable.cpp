#include "CheckEliminable.h"

#include "FriuteEliminate.h"

namespace {

int columnOf(int cell) { return cell % 8 == 0 ? 8 : cell % 8; }

// A colour bomb's grid value: equal to no fruit or egg code, only to another bomb.
constexpr int kBombGrid = Constants::colorfulFruit;

}  // namespace

std::vector<int> getUdlr(int cell) {
    std::vector<int> out;
    out.reserve(4);
    if (cell <= 56) out.push_back(8);
    if (cell > 8) out.push_back(-8);
    if (columnOf(cell) != 1) out.push_back(-1);
    if (columnOf(cell) != 8) out.push_back(1);
    return out;
}

void CheckEliminable::initGrid(const CellArray& cells) {
    for (auto& row : m_grid)
        row.fill(0);
    for (auto& row : m_ice)
        row.fill(false);
    m_bombs.clear();
    m_bomb = 0;
    for (int cell = 1; cell <= CellArray::kCells; ++cell) {
        const BoardCell& c = cells[cell];
        const CustomGoodsSprite& piece = *c.item;
        const int status = piece.getGoodsMoveStatus();
        const int value = piece.getValue();
        auto [row, column] = FriuteEliminate::get2_DIndex(cell);
        int grid = 0;
        if (c.isBlock() || status == CLEAR_STATUS || status == UNABLE_MOVE_STATUS) {
            grid = 0;  // the pig's hidden bomb is a fixed piece and lands here too
        } else if (BoardCode::isPlainFruit(value)) {
            grid = value;
        } else if (BoardCode::isDirtyFruit(value)) {
            grid = value - 6;
        } else if (value == Constants::colorfulFruit) {
            grid = kBombGrid;
            // A bomb under ice cannot be swapped, so it never counts as a move of its own.
            if (!c.isIced()) m_bombs.push_back(cell);
        } else {
            grid = value;
        }
        m_grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = grid;
        m_ice[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = c.isIced();
    }
}

void CheckEliminable::addHint(const CellList& cells) {
    randomTribleArray.push_back(HintSet{cells, false});
}

// One row (left to right) or one column (bottom to top). Positions are 1–9; across a position lie
// its first side (below a row, left of a column) and its second side (above, right).
void CheckEliminable::scanLine(bool isRow, int line) {
    auto at = [&](int pos, int side) -> int {
        const std::size_t p = static_cast<std::size_t>(pos);
        return isRow ? m_grid[static_cast<std::size_t>(line + side)][p] : m_grid[p][static_cast<std::size_t>(line + side)];
    };
    auto icedAt = [&](int pos, int side) -> bool {
        const std::size_t p = static_cast<std::size_t>(pos);
        return isRow ? m_ice[static_cast<std::size_t>(line + side)][p] : m_ice[p][static_cast<std::size_t>(line + side)];
    };
    auto cellAt = [&](int pos, int side) -> int {
        return isRow ? FriuteEliminate::getRealIndex(line + side, pos) : FriuteEliminate::getRealIndex(pos, line + side);
    };

    for (int s = 1; s <= 9; ++s) {
        const int g = at(s, 0);
        if (g == 0) continue;

        // Read forward to the second mismatch (or past position 9).
        int gap = 0;
        int e = 10;
        int beyond = 0;  // the first equal position past s + 4 (a line already on the board)
        CellList S{cellAt(s, 0)};
        for (int p = s + 1; p <= 9; ++p) {
            if (at(p, 0) != g) {
                if (gap == 0) {
                    gap = p;
                    continue;
                }
                e = p;
                break;
            }
            if (p <= s + 4)
                S.push_back(cellAt(p, 0));
            else if (beyond == 0)
                beyond = p;
        }
        if (e <= s + 2) continue;

        CellList sets[2] = {S, S};
        const int setCount = beyond ? 2 : 1;
        if (beyond) sets[1].push_back(cellAt(beyond, 0));

        for (int k = 0; k < setCount; ++k) {
            const CellList& T = sets[k];
            // 1. In line: a piece of the line steps into the gap.
            const bool inLine = isRow ? e == s + 4 : e >= s + 4;
            if (inLine && at(gap, 0) != 0 && !icedAt(gap, 0)) {
                const int mover = gap >= s + 2 ? gap + 1 : s;
                if (!icedAt(mover, 0)) addHint(T);
            }
            // 2. Pair and corner: a piece from across the place before the pair steps into it.
            if (at(s + 1, 0) == g) {
                const int before = s - 1;
                if (before >= 1 && at(before, 0) != 0 && !icedAt(before, 0)) {
                    if (at(before, -1) == g && !icedAt(before, -1)) {
                        const int across = cellAt(before, -1);
                        if (!isRow) {
                            CellList withAcross = T;
                            withAcross.insert(across);
                            addHint(withAcross);
                        }
                        addHint(CellList{across, cellAt(s, 0), cellAt(s + 1, 0)});
                    }
                    if (at(before, 1) == g && !icedAt(before, 1))
                        addHint(CellList{cellAt(before, 1), cellAt(s, 0), cellAt(s + 1, 0)});
                }
            }
            // 3. Gap and side: a piece from across the gap steps into it.
            if (gap >= 1 && gap <= 9 && at(gap, 0) != 0 && !icedAt(gap, 0)) {
                for (int side : {-1, 1}) {
                    if (at(gap, side) != g || icedAt(gap, side)) continue;
                    CellList withAcross = T;
                    withAcross.insert(cellAt(gap, side));
                    addHint(withAcross);
                }
            }
        }
    }
}

void CheckEliminable::tribleKillX() {
    for (int row = 1; row <= 9; ++row)
        scanLine(true, row);
}

void CheckEliminable::tribleKillY() {
    for (int column = 1; column <= 9; ++column)
        scanLine(false, column);
}

std::pair<bool, const std::vector<HintSet>&> CheckEliminable::doCheckEliminable(const CellArray& cells) {
    randomTribleArray.clear();
    initGrid(cells);
    tribleKillX();
    tribleKillY();
    bool found = !randomTribleArray.empty();

    // A bomb goes off when swapped with any neighbour that can move. The last such bomb in cell
    // order stands for all of them (one boxed-in bomb must not hide another that is free).
    for (std::size_t i = m_bombs.size(); i-- > 0 && m_bomb == 0;) {
        const int bomb = m_bombs[i];
        for (int offset : getUdlr(bomb)) {
            auto [row, column] = FriuteEliminate::get2_DIndex(bomb + offset);
            if (gridValue(row, column) != 0 && !isIcedAt(row, column)) {
                m_bomb = bomb;
                break;
            }
        }
    }
    if (m_bomb) {
        randomTribleArray.push_back(HintSet{CellList{m_bomb}, true});
        found = true;
    }
    return {found, randomTribleArray};
}
