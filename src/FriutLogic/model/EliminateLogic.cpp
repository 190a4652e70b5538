/*
 * Works on a board of eight columns whose cells are numbered 1 to 64 row by row, so neighbour and
 * edge tests are plain arithmetic on the cell number. doEliminate fetches the groups of one pass,
 * files them into the removal lists and task counts, then hands them to the host. createAnimation
 * later reads what that pass left behind (the groups, the set of removed cells, the bonus level)
 * to grow counts and soil fruit. The colour bomb and hero functions change counts on the same live
 * cells, outside a pass. The live cells must first be set by init or doEliminate; before that the
 * queries answer false or empty, and addCountToCgArray throws.
 */
#include "EliminateLogic.h"

#include "BoardLog.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

constexpr int kMaxCount = 10;

// The last column has remainder 0 and is mapped to 8: cell 16 gives 8, cell 17 gives 1.
int columnOf(int cell) { return cell % 8 == 0 ? 8 : cell % 8; }
// Rounds up, so cells 1 to 8 give row 1 and cell 9 gives row 2.
int rowOf(int cell) { return (cell + 7) / 8; }

// Orthogonal neighbours on the board (down, up, left, right), no wrap.
CellList neighbours(int cell) {
    CellList out;
    if (cell + 8 <= 64) out.push_back(cell + 8);
    if (cell - 8 >= 1) out.push_back(cell - 8);
    // The column tests stop a step across the side edge: without them, the left neighbour of cell
    // 9 would be cell 8, at the far end of another row.
    if (columnOf(cell) != 1) out.push_back(cell - 1);
    if (columnOf(cell) != 8) out.push_back(cell + 1);
    return out;
}

}  // namespace

void EliminateLogic::init(BoardModel& board) {
    if (!tmpFruitChessBox) tmpFruitChessBox = &board;
    source_cb_cgArray = &tmpFruitChessBox->cb_cgArray;
    cb_cgArray = *source_cb_cgArray;
}

bool EliminateLogic::isTargetType(int value) const { return tmpFruitChessBox && tmpFruitChessBox->isTargetType(value); }

bool EliminateLogic::isFriut(const BoardCell& c) const {
    const int v = c.item->getValue();
    // A removed piece keeps its last value in the record; an empty cell is no fruit.
    return !c.isBlock() && !c.isIced() && c.item->getGoodsMoveStatus() != CLEAR_STATUS &&
           v != Constants::GOODSTYPE_FLOWERS && v != Constants::GOODSTYPE_PAIL &&
           !BoardCode::isEggPiece(v) && !BoardCode::isDirtyFruit(v);
}

// isFriut only rules out certain codes, so the plain-fruit test is still needed to keep other
// values, such as a colour bomb, from counting as a target.
bool EliminateLogic::getMissionFriut(const BoardCell& c) const {
    const int v = c.item->getValue();
    return isFriut(c) && BoardCode::isPlainFruit(v) && isTargetType(v);
}

bool EliminateLogic::getMissionFriutByIndex(int cell) const {
    return source_cb_cgArray && CellArray::isCell(cell) && getMissionFriut((*source_cb_cgArray)[cell]);
}

// getOneFrituAround passes raw sums here, for example 60 + 8 = 68, so the range test has to come
// before the cell is indexed.
bool EliminateLogic::isClearFriut(int cell) const {
    if (!source_cb_cgArray || !CellArray::isCell(cell)) return false;
    const BoardCell& c = (*source_cb_cgArray)[cell];
    return !c.isBlock() && c.item->getGoodsMoveStatus() != CLEAR_STATUS && BoardCode::isPlainFruit(c.item->getValue());
}

void EliminateLogic::sortTable(std::vector<int>& list, int cell) {
    // With the greater-than order, this finds the first entry not above the cell. Inserting there
    // keeps the list descending: 20 goes into {40, 12} between the two. An equal entry at that
    // place means the cell is already listed.
    auto it = std::lower_bound(list.begin(), list.end(), cell, std::greater<int>());
    if (it != list.end() && *it == cell) return;
    list.insert(it, cell);
}

// Writes the same capped count to the live piece and the snapshot so the two agree; a count of 9
// plus 3 becomes 10 in both. The cell is not range-checked here: callers in this class pass cells
// that getMissionFriutByIndex has accepted.
void EliminateLogic::addCountToCgArray(int cell, int amount) {
    if (!source_cb_cgArray) throw std::logic_error("addCountToCgArray: no live cells before init");
    CustomGoodsSprite& live = *(*source_cb_cgArray)[cell].item;
    const int count = std::min(live.getGoodsCount() + amount, kMaxCount);
    live.setGoodsCount(count);
    cb_cgArray[cell].item->setGoodsCount(count);
}

// --- the pass -------------------------------------------------------------------------------

bool EliminateLogic::doEliminate(CellArray& cells, bool firstPass) {
    source_cb_cgArray = &cells;
    TaskFruitList.clear();
    if (!friuteEliminate) friuteEliminate = std::make_unique<FriuteEliminate>(&cells);
    const std::vector<int>* moved = tmpFruitChessBox ? &tmpFruitChessBox->cb_moveTag : nullptr;
    auto [found, groups] = friuteEliminate->check(cells, moved);
    eliminateFriute = groups;
    groupEffects.clear();
    // Without a group the host gets a null pointer and the timeline is not emptied;
    // tmpEliminateFriuteArray still holds the lists of the last pass that found something.
    if (!found) return m_host ? m_host->DropCallbackFunctionByEliminate(false, nullptr) : false;
    if (m_host) m_host->initTimeLine();
    eliminateFriuteIndexArray(firstPass);
    // The host receives a pointer to a member that the next successful pass refills, so the lists
    // must be used or copied before then.
    return m_host ? m_host->DropCallbackFunctionByEliminate(true, &tmpEliminateFriuteArray) : true;
}

// Inverts the flower list so that the group scan can look up each of its cells directly: a flower
// on 20 is filed under 28, 12, 19 and 21, except where one of these is a block, flower or pail.
// Needs the finder, which doEliminate creates.
std::map<int, CellList> EliminateLogic::processFlowerAround() const {
    std::map<int, CellList> touching;  // neighbour cell -> flowers and pails it touches
    const CellArray& cells = *source_cb_cgArray;
    for (int flower : friuteEliminate->getFlower()) {
        for (int n : neighbours(flower)) {
            const BoardCell& c = cells[n];
            const int v = c.item->getValue();
            if (c.isBlock() || v == Constants::GOODSTYPE_PAIL || v == Constants::GOODSTYPE_FLOWERS) continue;
            touching[n].push_back(flower);
        }
    }
    return touching;
}

// Joins both arms of a cross and skips cells already in the first arm, so the shared cell appears
// once and its count is not added twice.
CellList EliminateLogic::cellsOf(const MatchGroup& g) const {
    CellList out = g.array;
    if (g.ftype == MATCH_CROSS)
        for (int c : g.cross)
            if (!g.array.contains(c)) out.push_back(c);
    return out;
}

// A five group grows its neighbours and totals its badge from fiveCombo alone, while its removal
// goes through cellsOf.
CellList EliminateLogic::runCellsOf(const MatchGroup& g) const { return g.ftype == MATCH_FIVE ? g.fiveCombo : cellsOf(g); }

int EliminateLogic::anchorOf(const MatchGroup& g, const CellList& moved) const {
    const CellArray& cells = *source_cb_cgArray;
    // Picks the highest-numbered candidate that moved; 0 can stand for none because cells start at
    // 1. A four group on 17 to 20 with 19 and 27 moved is anchored on 19. If nothing in it moved,
    // the first cell is taken, so a group must hold at least one cell.
    auto highestMoved = [&](const CellList& candidates) {
        int best = 0;
        for (int c : candidates)
            if (moved.contains(c) && c > best) best = c;
        return best;
    };
    if (g.isEgg) {
        if (g.ftype == MATCH_CROSS) return g.centre;
        const CellList all = cellsOf(g);
        int a = highestMoved(all);
        return a ? a : all[0];
    }
    if (g.ftype == MATCH_FIVE) {
        // Iced cells are passed over as anchors, unless the whole run is iced; then the full run
        // is used so that there is still a cell to choose.
        CellList run;
        for (int c : g.fiveCombo)
            if (!cells[c].isIced()) run.push_back(c);
        if (run.empty()) run = g.fiveCombo;
        int a = highestMoved(run);
        return a ? a : run[0];
    }
    if (g.ftype == MATCH_FOUR) {
        const CellList all = cellsOf(g);
        int a = highestMoved(all);
        return a ? a : all[0];
    }
    return 0;  // three groups and plain crosses use no anchor
}

void EliminateLogic::eliminateFriuteIndexArray(bool firstPass) {
    BoardModel* board = tmpFruitChessBox;
    const CellArray& cells = *source_cb_cgArray;
    // The record is refilled in place: a pass allocates nothing it can reuse from the last one.
    EliminateLists& lists = tmpEliminateFriuteArray;
    lists.removeListIndex.clear();
    lists.flowerListIndex.clear();
    lists.eggListIndex.clear();
    lists.soundListIndex.clear();
    lists.bonusCount = 0;
    lists.flagArgsWay.reset();
    allEliminateFriute.clear();

    const std::map<int, CellList> touching = processFlowerAround();

    CellList moved;
    // Right after a swap the moved cells are the two swapped ones; on later passes they come from
    // the board's move tags. They only steer the choice of anchor.
    if (firstPass && board) {
        moved.insert(board->cb_currentSelectitemIndex);
        moved.insert(board->destItemIndex);
        first_moveTag = std::set<int>{board->cb_currentSelectitemIndex, board->destItemIndex};
    } else {
        first_moveTag.reset();
        if (board)
            for (int c : board->cb_cb_moveTag)
                moved.insert(c);
    }

    // Kept in a member because calculateCountAndPos adds it to the badge numbers when
    // createAnimation runs later.
    bonusCount = m_host ? m_host->getBonusCount() : 0;

    std::array<bool, 65> counted{};  // each cell's fruit counts once toward the tasks per pass
    int plainGroups = 0;
    for (MatchGroup& g : eliminateFriute) {
        // Gathered as a set per group, so one group hits a flower at most once: a flower on 20
        // beside cells 12 and 19 of the same cross gets one hit. A second group touching it raises
        // the count to 2.
        CellList flowers;
        bool haveSound = false;
        for (int cell : cellsOf(g)) {
            allEliminateFriute.insert(cell);
            sortTable(lists.removeListIndex, cell);
            const int v = cells[cell].item->getValue();
            if (BoardCode::isPlainFruit(v) && !counted[static_cast<std::size_t>(cell)]) {
                counted[static_cast<std::size_t>(cell)] = true;
                ++TaskFruitList[v];
            }
            // Cells of a five group outside its fiveCombo are removed but do not hit flowers.
            const bool flowerSource = g.ftype != MATCH_FIVE || g.fiveCombo.contains(cell);
            if (flowerSource) {
                auto t = touching.find(cell);
                if (t != touching.end())
                    for (int f : t->second)
                        flowers.insert(f);
            }
            // The first cell not under ice sounds for the group. A fully iced group adds no sound,
            // and two groups that pick the same cell list it once.
            if (!g.isEgg && !haveSound && !cells[cell].isIced()) {
                sortTable(lists.soundListIndex, cell);
                haveSound = true;
            }
        }
        g.moveTag = anchorOf(g, moved);
        // The flowers and pails in cell order, as a set would give them.
        for (int f : flowers.sorted()) {
            auto it = lists.flowerListIndex.find(f);
            if (it == lists.flowerListIndex.end()) {
                // The first hit also puts the flower or pail itself on the removal list; later
                // hits only raise its count.
                lists.flowerListIndex[f] = FlowerHit{1, f};
                sortTable(lists.removeListIndex, f);
            } else {
                ++it->second.count;
            }
        }
        // Only real eggs advance: a line of colour bombs is an egg group too, but a bomb has no
        // next code, so it is removed like any piece and never listed to evolve.
        if (g.isEgg && g.moveTag > 0 && BoardCode::isEggPiece(cells[g.moveTag].item->getValue()))
            sortTable(lists.eggListIndex, g.moveTag);
        if (!g.isEgg && !g.isDirty) ++plainGroups;
    }
    lists.bonusCount = bonusCount * plainGroups;

    if (firstPass && board) board->resetChessBoxGoods(allEliminateFriute);
    // Taken before createAnimation runs, whose growth then reaches both copies through
    // addCountToCgArray.
    cb_cgArray = *source_cb_cgArray;
    if (m_host) m_host->addFruitNum(TaskFruitList);
}

// --- growth and soiling ---------------------------------------------------------------------

void EliminateLogic::addFriutAround(const CellList& run, int amount, CellList& grown, std::vector<CountGrowth>& out) {
    for (int cell : run)
        for (int n : neighbours(cell)) {
            // Cells leaving in this pass are skipped, even those of other groups. The grown list
            // belongs to one group, so a neighbour touching two cells of a run grows once, but it
            // can grow again from another group.
            if (allEliminateFriute.contains(n) || !getMissionFriutByIndex(n) || grown.contains(n)) continue;
            grown.push_back(n);
            addCountToCgArray(n, amount);
            // The amount is what was asked, while the count is read back after the cap: a piece at
            // 9 given 2 is recorded with amount 2 and newCount 10.
            out.push_back(CountGrowth{n, amount, (*source_cb_cgArray)[n].item->getGoodsCount(), 0});
        }
}

std::optional<CountBadge> EliminateLogic::calculateCountAndPos(const MatchGroup& g) const {
    if (g.isEgg) return std::nullopt;
    const CellList cellsCounted = runCellsOf(g);
    if (cellsCounted.empty()) return std::nullopt;
    int n = 0, s = 0;
    int lowest = 65, highest = 0;
    for (int c : cellsCounted) {
        ++n;
        s += (*source_cb_cgArray)[c].item->getGoodsCount();
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
    }
    // With counts of at least 1, the sum exceeds the number of cells only when some piece carries
    // more than one unit. Counts 1, 2, 1 at bonus level 2 show 4 + 2 = 6; counts 1, 1, 1 show
    // nothing, since the bonus alone makes no badge. A dirty group is let through to show 0.
    if (!(n < s || g.isDirty)) return std::nullopt;
    GoodsPosition a{}, b{};
    if (tmpFruitChessBox) {
        a = tmpFruitChessBox->getXYWithIndex(lowest);
        b = tmpFruitChessBox->getXYWithIndex(highest);
    }
    return CountBadge{g.isDirty ? 0 : s + bonusCount, (a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Call once per pass, after doEliminate: each call adds to the live counts again, although the
// records start afresh.
const std::vector<GroupEffects>& EliminateLogic::createAnimation() {
    groupEffects.clear();
    if (!source_cb_cgArray) return groupEffects;
    CellArray& cells = *source_cb_cgArray;
    for (const MatchGroup& g : eliminateFriute) {
        GroupEffects fx;
        CellList grown;
        const CellList run = runCellsOf(g);
        switch (g.ftype) {
            case MATCH_FIVE:
                addFriutAround(run, 1, grown, fx.around);
                break;
            case MATCH_FOUR:
                addFriutAround(run, 2, grown, fx.around);
                break;
            case MATCH_THREE:
                addFriutAround(run, 1, grown, fx.around);
                break;
            case MATCH_CROSS: {
                addFriutAround(run, 1, grown, fx.around);
                const int row = rowOf(g.centre), column = columnOf(g.centre);
                // Comes on top of the neighbour growth: with the centre on 28 the lines are cells
                // 25 to 32 and 4, 12 up to 60, so a target on 29 with count 1 goes to 2 and then
                // 5. Cell 32 is recorded at distance 4.
                auto bonus = [&](int cell, int distance) {
                    if (allEliminateFriute.contains(cell) || !getMissionFriutByIndex(cell)) return;
                    addCountToCgArray(cell, 3);
                    fx.lineBonus.push_back(CountGrowth{cell, 3, cells[cell].item->getGoodsCount(), distance});
                };
                for (int c = 1; c <= 8; ++c)
                    bonus((row - 1) * 8 + c, std::abs(c - column));
                for (int r = 1; r <= 8; ++r)
                    bonus((r - 1) * 8 + column, std::abs(r - row));
                break;
            }
            default:
                break;
        }
        if (g.isDirty && g.ftype != MATCH_FIVE) {
            for (int cell : cellsOf(g)) {
                CustomGoodsSprite& piece = *cells[cell].item;
                if (!BoardCode::isPlainFruit(piece.getValue())) continue;  // dirty already (or no fruit)
                // Turns a clean code into its dirty one, for example 2 into 8. A cell shared by
                // two dirty groups is no longer a plain fruit the second time, so the 6 is added
                // once.
                piece.setValue(piece.getValue() + 6);
                fx.soiled.push_back(cell);
            }
        }
        fx.badge = calculateCountAndPos(g);
        groupEffects.push_back(std::move(fx));
    }
    return groupEffects;
}

// --- the colour bomb's blast ----------------------------------------------------------------

namespace {

// Tried in this order; the order sets the visiting order of the blast cells.
constexpr int kBlastOffsets[] = {8, -8, -1, 1, -9, 9, -7, 7};

}  // namespace

void EliminateLogic::getEliminatedFriut(std::vector<std::pair<int, int>>& blast, const std::vector<int>& offsets) {
    // Matches on the offset, not the cell, because whether a step wraps depends on its direction.
    blast.erase(std::remove_if(blast.begin(), blast.end(),
                               [&](const std::pair<int, int>& e) {
                                   return std::find(offsets.begin(), offsets.end(), e.first) != offsets.end();
                               }),
                blast.end());
}

std::vector<int> EliminateLogic::getOneFrituAround(int bombCell) const {
    std::vector<std::pair<int, int>> blast;  // offset -> cell, in the order tried
    for (int offset : kBlastOffsets)
        if (isClearFriut(bombCell + offset)) blast.emplace_back(offset, bombCell + offset);
    // Offsets that would wrap to the next or previous row, or leave the board.
    if (bombCell % 8 == 0) getEliminatedFriut(blast, {-7, 1, 9});
    // For a bomb on 9, offsets -1 and 7 give 8 and 16, valid numbers on the opposite edge that
    // pass the range test in isClearFriut, so they have to be struck out here.
    if (bombCell % 8 == 1) getEliminatedFriut(blast, {-9, -1, 7});
    if (bombCell < 9) getEliminatedFriut(blast, {-9, -8, -7});
    if (bombCell > 56) getEliminatedFriut(blast, {7, 8, 9});
    std::vector<int> cells;
    cells.reserve(blast.size());
    for (const auto& [offset, cell] : blast)
        cells.push_back(cell);
    return cells;
}

std::optional<EliminateLists> EliminateLogic::boom9Lists(int bombCell, std::vector<int>* visitOrder) {
    // Cleared before the checks, so a caller gets an empty order whenever no lists are answered.
    if (visitOrder) visitOrder->clear();
    if (!source_cb_cgArray) {
        BoardLog::error("board: colour bomb blast before the resolution knows its board");
        return std::nullopt;
    }
    if (!CellArray::isCell(bombCell)) {
        BoardLog::error("board: colour bomb blast on cell " + std::to_string(bombCell) + ", off the board");
        return std::nullopt;
    }
    const std::vector<int> blast = getOneFrituAround(bombCell);
    // A bomb with no clean fruit around it is not listed for removal either.
    if (blast.empty()) return std::nullopt;
    // A blasted target fruit is removed in this same pass and yields its grown count.
    for (int cell : blast)
        if (getMissionFriutByIndex(cell)) addCountToCgArray(cell, 2);
    // The removal list is kept descending while visitOrder keeps the order tried. For a bomb on 28
    // amid clean fruits the list runs 37, 36, 35, 29, 28, 27, 21, 20, 19 and the visits 36, 20,
    // 27, 29, 19, 37, 21, 35.
    EliminateLists lists;
    sortTable(lists.removeListIndex, bombCell);
    for (int cell : blast)
        sortTable(lists.removeListIndex, cell);
    lists.flagArgsWay = Constants::BombBrokenEliminate;
    if (visitOrder) *visitOrder = blast;
    return lists;
}

std::vector<int> EliminateLogic::heroTargetCells() const {
    std::vector<int> cells;
    for (int cell = 1; cell <= CellArray::kCells; ++cell)
        if (getMissionFriutByIndex(cell)) cells.push_back(cell);
    return cells;
}

std::vector<int> EliminateLogic::heroBonus() {
    const std::vector<int> targets = heroTargetCells();
    std::vector<int> landed;
    // Returns before drawing, so a board without targets leaves the random stream untouched, and
    // the index range below is never empty.
    if (targets.empty() || !tmpFruitChessBox) return landed;
    BoardRandom& random = tmpFruitChessBox->random();
    // The number of heroes is drawn first, then one cell per hero; changing this order changes
    // what the shared stream gives to later draws. With two targets, a draw of 5 still sends only
    // two heroes.
    const int n = std::min<int>(random.nextInt(3, 5), static_cast<int>(targets.size()));
    for (int i = 0; i < n; ++i) {
        const int cell = targets[static_cast<std::size_t>(random.nextInt(0, static_cast<int>(targets.size()) - 1))];
        addCountToCgArray(cell, 1);
        // A cell drawn twice is listed twice, even when the cap stopped its count from rising.
        landed.push_back(cell);
    }
    return landed;
}
