/*
 * Finds the lines on a board by copying it into a grid of match values and sorting the runs of
 * equal values into groups. A check clears the old results, fills the grid and its side lists,
 * scans rows and then columns, and turns the runs into groups in a fixed order: fives, row runs
 * with their crosses, leftover column runs. The run lists are shared working state: a stage trims
 * or erases runs that a later stage would otherwise use again. The static swap test works apart
 * from that state, on a flat array of values indexed by cell.
 */
#include "FriuteEliminate.h"

#include "BoardLog.h"

#include <sstream>

// Clearing must come before filling, because initMap appends to the caches rather than replacing
// them. The address of `cells` is kept after the call, so the array has to stay alive for as long
// as getStatueByIndex may be asked.
std::pair<bool, const std::vector<MatchGroup>&> FriuteEliminate::check(const CellArray& cells,
                                                                       const std::vector<int>*) {
    m_cells = &cells;
    init();
    initMap();
    return doIt();
}

// Reads the live board through the stored pointer, not the grid, so it gives the raw value: a
// dirty fruit of kind 3 answers 9 here and 3 in the grid. With no board, or a number that is no
// cell, it answers 0.
int FriuteEliminate::getStatueByIndex(int cell) const {
    return m_cells && CellArray::isCell(cell) ? (*m_cells)[cell].item->getValue() : 0;
}

// Dereferences the piece before asking whether the cell is a block, so a block's cell must carry a
// piece record too. The status is tested as well as the value, so a cleared piece counts as empty
// whatever value it still carries.
int FriuteEliminate::gridValueOf(const BoardCell& c) {
    const CustomGoodsSprite& piece = *c.item;
    const int value = piece.getValue();
    if (c.isBlock() || piece.getGoodsMoveStatus() == CLEAR_STATUS) return 0;
    // The pig's cell: its hidden bomb value is no piece that can join a line.
    if (value == Constants::colorfulFruit && piece.getGoodsMoveStatus() == UNABLE_MOVE_STATUS) return 0;
    return lineValueOf(value);
}

// Folds a dirty fruit onto its clean kind, so 9 gives 3 and lines up with a clean 3. Values
// outside the listed cases pass through unchanged, so 0 stays 0 and an egg code matches only
// itself.
int FriuteEliminate::lineValueOf(int value) {
    if (value == Constants::GOODSTYPE_FLOWERS || value == Constants::GOODSTYPE_PAIL) return 0;
    if (value >= 7 && value <= 12) return value - 6;
    return value;
}

void FriuteEliminate::gridValuesOf(const CellArray& cells, CellValues& out) {
    // A caller may pass an uninitialised array, as swapMakesLine does, so every slot is written,
    // the unused one included.
    out[0] = 0;
    for (int c = 1; c <= CellArray::kCells; ++c)
        out[static_cast<std::size_t>(c)] = gridValueOf(cells[c]);
}

// Testing the lines through the two cells is enough because the board has no line before the swap.
// The cells must be real neighbours: a pair that is not a and a + 1 is treated as vertical.
// Example: a = 3, b = 4 with equal pieces at 1, 2 and 4. The piece from 4 lands on 3, run(3, va,
// -1) counts 2, and the answer is true.
bool FriuteEliminate::swapMakesLine(const CellValues& values, int a, int b) {
    if (a > b) std::swap(a, b);
    const int va = values[static_cast<std::size_t>(b)];  // what stands at a after the swap
    const int vb = values[static_cast<std::size_t>(a)];
    if (va == vb) return false;  // the same pieces: nothing changes
    auto at = [&](int cell) { return values[static_cast<std::size_t>(cell)]; };
    // Equal pieces in a row from `cell` stepping `step` (at most two, stopping at the edge): only
    // cells the swap left alone are read.
    auto run = [&](int cell, int v, int step) {
        int n = 0;
        for (int k = 1; k <= 2; ++k) {
            const int c = cell + k * step;
            if (c < 1 || c > CellArray::kCells) break;
            // A sideways step must stay in its row: from cell 8, stepping +1 gives 9, whose (9 -
            // 1) / 8 is 1 and not 0. Up and down, the range test alone finds the edge.
            if ((step == 1 || step == -1) && (c - 1) / 8 != (cell - 1) / 8) break;
            if (at(c) != v) break;
            ++n;
        }
        return n;
    };
    // Each cell looks away from its partner, which holds a different value after the swap and
    // would end the run at once. In the crossing direction both sides are added, so one equal
    // piece above and one below also make a line.
    if (b == a + 1) {  // side by side: a's line runs left, b's right; both run up and down
        if (va != 0 && (run(a, va, -1) >= 2 || run(a, va, -8) + run(a, va, 8) >= 2)) return true;
        return vb != 0 && (run(b, vb, 1) >= 2 || run(b, vb, -8) + run(b, vb, 8) >= 2);
    }
    // One above the other: a's line runs up, b's down; both run left and right.
    if (va != 0 && (run(a, va, -8) >= 2 || run(a, va, -1) + run(a, va, 1) >= 2)) return true;
    return vb != 0 && (run(b, vb, 8) >= 2 || run(b, vb, -1) + run(b, vb, 1) >= 2);
}

bool FriuteEliminate::swapMakesLine(const CellArray& cells, int a, int b) {
    CellValues values;
    gridValuesOf(cells, values);
    return swapMakesLine(values, a, b);
}

void FriuteEliminate::init() {
    for (auto& row : mapArray)
        row.fill(0);
    for (auto& list : firutePosCache)
        list.clear();
    firutePriorityCache.clear();
    dirtyArray.fill(false);
    m_dirtyList.clear();
    // Resetting the count is enough: old runs stay in the array, but the readers stop at count.
    for (auto& l : eliminateFriuteX)
        l.count = 0;
    for (auto& l : eliminateFriuteY)
        l.count = 0;
    monsterComboX.fill(std::nullopt);
    monsterComboY.fill(std::nullopt);
    PriorityFive.clear();
    initMissionFriut();
}

void FriuteEliminate::saveFirute(int kind, int cell) { firutePosCache[static_cast<std::size_t>(kind)].push_back(cell); }

void FriuteEliminate::saveFlower(int cell) { firutePriorityCache.push_back(cell); }

// Iced fruit goes into the grid, so it can form a line, but not into its kind's list, so a five
// group does not collect it through `array`. Eggs and bombs get a grid value and no list.
void FriuteEliminate::initMap() {
    if (!m_cells) return;
    const CellArray& cells = *m_cells;
    for (int cell = 1; cell <= CellArray::kCells; ++cell) {
        const BoardCell& c = cells[cell];
        const CustomGoodsSprite& piece = *c.item;
        const int value = piece.getValue();
        // Cell numbers run from the top left, grid rows from the bottom: cell 1 is (8, 1) and cell
        // 64 is (1, 8).
        auto [row, column] = get2_DIndex(cell);
        const int grid = gridValueOf(c);
        if (grid == 0) {
            // A zero grid value has several causes, so the block and cleared cases are ruled out
            // again before the cell is listed as a flower or pail.
            if (!c.isBlock() && piece.getGoodsMoveStatus() != CLEAR_STATUS &&
                (value == Constants::GOODSTYPE_FLOWERS || value == Constants::GOODSTYPE_PAIL))
                saveFlower(cell);
        } else if (value >= 1 && value <= 6) {
            if (!c.isIced()) saveFirute(value, cell);
        } else if (value >= 7 && value <= 12) {
            dirtyArray[static_cast<std::size_t>(cell)] = true;
            m_dirtyList.push_back(cell);
        }
        mapArray[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = grid;
    }
    // These zeros are sentinels: a zero never continues a run, so stepping onto index 9 closes a
    // run that reaches the board's edge.
    for (int k = 1; k <= 9; ++k) {
        mapArray[9][static_cast<std::size_t>(k)] = 0;
        mapArray[static_cast<std::size_t>(k)][9] = 0;
    }
    if (BoardLog::traceEnabled()) traceGrid();
}

bool FriuteEliminate::checkDirty(const CellList& cells) const {
    for (int cell : cells)
        if (checkInDirtyArray(cell)) return true;
    return false;
}

CellList FriuteEliminate::rowRunCells(int row, const Run& run) const {
    CellList out;
    for (int column = run.from; column <= run.to; ++column)
        out.push_back(getRealIndex(row, column));
    return out;
}

CellList FriuteEliminate::columnRunCells(int column, const Run& run) const {
    CellList out;
    for (int row = run.from; row <= run.to; ++row)
        out.push_back(getRealIndex(row, column));
    return out;
}

// A clean fruit run of five or more takes the line's single five slot. One of that length with
// eggs or a dirty cell goes to the ordinary list and is later grouped as a four or a cross. In a
// column the order matters: a three at rows 1–3 is dropped when a five at 4–8 closes, while a
// three at 6–8 above a five at 1–5 is added afterwards.
void FriuteEliminate::closeRun(bool isRow, int line, int from, int to) {
    const Run run{from, to};
    if (run.length() < 3) return;
    const std::size_t l = static_cast<std::size_t>(line);
    const int start = isRow ? mapArray[l][static_cast<std::size_t>(from)] : mapArray[static_cast<std::size_t>(from)][l];
    const CellList cells = isRow ? rowRunCells(line, run) : columnRunCells(line, run);
    if (run.length() >= 5 && !isEgg(start) && !checkDirty(cells)) {
        if (isRow) {
            monsterComboX[l] = run;
        } else {
            // A column's five drops the runs found below it in this pass.
            eliminateFriuteY[l].count = 0;
            monsterComboY[l] = run;
        }
        return;
    }
    (isRow ? eliminateFriuteX[l] : eliminateFriuteY[l]).push(run);
}

// For a row 2 2 2 5 5 5 5 1, column 4 closes 1–3, column 8 closes 4–7, and the sentinel column 9
// closes 8–8, which is too short to keep.
void FriuteEliminate::iterateMapX() {
    for (int row = 1; row <= 9; ++row) {
        const auto& line = mapArray[static_cast<std::size_t>(row)];
        int start = 1;
        for (int column = 2; column <= 9; ++column) {
            const int v = line[static_cast<std::size_t>(column)];
            if (v != 0 && v == line[static_cast<std::size_t>(start)]) continue;
            closeRun(true, row, start, column - 1);
            start = column;
        }
    }
}

void FriuteEliminate::iterateMapY() {
    for (int column = 1; column <= 9; ++column) {
        const std::size_t c = static_cast<std::size_t>(column);
        int start = 1;
        for (int row = 2; row <= 9; ++row) {
            const int v = mapArray[static_cast<std::size_t>(row)][c];
            if (v != 0 && v == mapArray[static_cast<std::size_t>(start)][c]) continue;
            closeRun(false, column, start, row - 1);
            start = row;
        }
    }
}

// The position is an index into the list as it stands. An erase shifts the later runs down, so it
// must be used before the list changes.
std::pair<bool, int> FriuteEliminate::checkXinY(int row, int column) {
    RunList& list = eliminateFriuteY[static_cast<std::size_t>(column)];
    for (int i = 0; i < list.count; ++i)
        if (list[i].holds(row)) return {true, i};
    return {false, -1};
}

std::pair<bool, int> FriuteEliminate::checkYinX(int row, int column) {
    RunList& list = eliminateFriuteX[static_cast<std::size_t>(row)];
    for (int i = 0; i < list.count; ++i)
        if (list[i].holds(column)) return {true, i};
    return {false, -1};
}

// A run 2–5 crossed at 2 becomes 3–5, and crossed at 5 becomes 2–4. A run of three, or one crossed
// away from its ends, goes entirely.
void FriuteEliminate::checkSelfIsTrible(RunList& list, int pos, int at) {
    Run& run = list[pos];
    if (run.length() >= 4 && run.from == at) {
        ++run.from;
    } else if (run.length() >= 4 && run.to == at) {
        --run.to;
    } else {
        list.erase(pos);
    }
}

// The reference points into the vector, and the next call may move its elements, so a caller must
// finish with one group before it asks for another.
MatchGroup& FriuteEliminate::getArrayByType(int ftype) {
    PriorityFive.emplace_back();
    PriorityFive.back().ftype = ftype;
    return PriorityFive.back();
}

// Fives are not in the run lists, so a row five and a column five that cross both stay whole; only
// ordinary runs lose the shared cell. The kind indexes a cache of seven lists, and closeRun keeps
// eggs and higher values out of the five slots.
void FriuteEliminate::proccessPriorityFive() {
    for (int row = 1; row <= 8; ++row) {
        const auto& five = monsterComboX[static_cast<std::size_t>(row)];
        if (!five) continue;
        const int kind = mapArray[static_cast<std::size_t>(row)][static_cast<std::size_t>(five->from)];
        for (int column = five->from; column <= five->to; ++column) {
            auto [found, pos] = checkXinY(row, column);
            if (found) checkSelfIsTrible(eliminateFriuteY[static_cast<std::size_t>(column)], pos, row);
        }
        MatchGroup& g = getArrayByType(MATCH_FIVE);
        g.fiveCombo = rowRunCells(row, *five);
        g.array = firutePosCache[static_cast<std::size_t>(kind)];
    }
    for (int column = 1; column <= 8; ++column) {
        const auto& five = monsterComboY[static_cast<std::size_t>(column)];
        if (!five) continue;
        const int kind = mapArray[static_cast<std::size_t>(five->from)][static_cast<std::size_t>(column)];
        for (int row = five->from; row <= five->to; ++row) {
            auto [found, pos] = checkYinX(row, column);
            if (found) checkSelfIsTrible(eliminateFriuteX[static_cast<std::size_t>(row)], pos, column);
        }
        MatchGroup& g = getArrayByType(MATCH_FIVE);
        g.fiveCombo = columnRunCells(column, *five);
        g.array = firutePosCache[static_cast<std::size_t>(kind)];
    }
}

// The lowest row that meets a column run claims it for a cross and erases it, so later rows and
// proccessPriorityY no longer see it. If one row run meets two column runs, both leave their lists
// and the rightmost sets `centre` and `cross`.
void FriuteEliminate::proccessPriorityX() {
    for (int row = 1; row <= 8; ++row) {
        RunList& runs = eliminateFriuteX[static_cast<std::size_t>(row)];
        for (int i = 0; i < runs.count; ++i) {
            const Run run = runs[i];
            MatchGroup& g = getArrayByType(MATCH_THREE);
            g.isEgg = isEgg(getStatueByIndex(getRealIndex(row, run.from)));
            bool isCross = false;
            for (int column = run.from; column <= run.to; ++column) {
                const int cell = getRealIndex(row, column);
                auto [found, pos] = checkXinY(row, column);
                if (found) {
                    RunList& columnRuns = eliminateFriuteY[static_cast<std::size_t>(column)];
                    const Run crossing = columnRuns[pos];
                    isCross = true;
                    g.centre = cell;
                    g.cross = columnRunCells(column, crossing);
                    // Other row runs through the column run give up that cell (or their line).
                    for (int r = crossing.from; r <= crossing.to; ++r) {
                        if (r == row) continue;
                        auto [other, otherPos] = checkYinX(r, column);
                        if (other) checkSelfIsTrible(eliminateFriuteX[static_cast<std::size_t>(r)], otherPos, column);
                    }
                    columnRuns.erase(pos);
                }
                g.array.push_back(cell);
            }
            // Dirty when a cell of what the group removes is dirty: its row run and its (last) cross.
            g.isDirty = checkDirty(g.array) || (isCross && checkDirty(g.cross));
            // Crossing outranks length: a row run of four with a crossing is a cross, not a four.
            if (isCross)
                g.ftype = MATCH_CROSS;
            else if (g.array.size() > 3)
                g.ftype = MATCH_FOUR;
        }
    }
}

// Takes the column runs that no row run claimed, some of them already shortened by a five: a
// column of four that lost its end cell there counts as a three here.
void FriuteEliminate::proccessPriorityY() {
    for (int column = 1; column <= 8; ++column) {
        RunList& runs = eliminateFriuteY[static_cast<std::size_t>(column)];
        for (int i = 0; i < runs.count; ++i) {
            MatchGroup& g = getArrayByType(MATCH_THREE);
            g.array = columnRunCells(column, runs[i]);
            g.isEgg = isEgg(getStatueByIndex(g.array[0]));
            g.isDirty = checkDirty(g.array);
            if (g.array.size() > 3) g.ftype = MATCH_FOUR;
        }
    }
}

// Both scans must finish before the first stage, because a row five looks up column runs and a
// column five looks up row runs. The returned pair refers to the member vector and copies nothing.
std::pair<bool, const std::vector<MatchGroup>&> FriuteEliminate::doIt() {
    iterateMapX();
    iterateMapY();
    PriorityFive.clear();
    proccessPriorityFive();
    proccessPriorityX();
    proccessPriorityY();
    if (BoardLog::traceEnabled()) traceGroups();
    return {!PriorityFive.empty(), PriorityFive};
}

void FriuteEliminate::traceGrid() const {
    std::ostringstream s;
    s << "match grid (top row first):";
    // Starts at the sentinel row, so the first printed line shows zeros on both sides of the bar;
    // below it, the right side gives the cell number of each grid place.
    for (int row = 9; row >= 1; --row) {
        s << "\n";
        for (int column = 1; column <= 9; ++column)
            s << ' ' << mapArray[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        s << "   |";
        for (int column = 1; column <= 9; ++column)
            s << ' ' << getRealIndex(row, column);
    }
    BoardLog::info(s.str());
}

void FriuteEliminate::traceGroups() const {
    std::ostringstream s;
    s << "match groups: " << PriorityFive.size();
    for (const MatchGroup& g : PriorityFive) {
        s << "\n ftype " << g.ftype << " cells";
        for (int c : g.array)
            s << ' ' << c;
        if (g.ftype == MATCH_CROSS) {
            s << " cross";
            for (int c : g.cross)
                s << ' ' << c;
            s << " centre " << g.centre;
        }
        if (g.ftype == MATCH_FIVE) {
            s << " run";
            for (int c : g.fiveCombo)
                s << ' ' << c;
        }
        if (g.isEgg) s << " egg";
        if (g.isDirty) s << " dirty";
    }
    BoardLog::info(s.str());
}
