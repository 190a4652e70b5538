// Gravity and refill: after a removal the board harvests, melts ice and computes every fall,
// diagonal slide and spawn in its cell records at once; the sprites catch up when the moves start.
#include "BoardLog.h"
#include "BoardModel.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kRow = 8;
// Chains move pieces strictly down and spawn at most one piece per empty cell, so a chain ends by
// itself; this cap only turns a broken invariant into a log line instead of a hang.
constexpr int kMaxChainSteps = 4096;
// Seconds between the starts of two falls, and from an empty fall to the possible-move check.
constexpr float DROP_DELAY_ANI_TIME = 0.01f;
constexpr float FLY_ANI_TIME = 0.38f;

// Cells are numbered from 1, so a multiple of 8 is the last column and not column 0: cell 16 gives
// 8, cell 17 gives 1. The diagonal steps rely on this to avoid wrapping round the board's sides.
int columnOf(int cell) { return cell % kRow == 0 ? kRow : cell % kRow; }

void addOnce(std::vector<int>& list, int cell) {
    if (!BoardModel::isExistDropSourceIndex(list, cell)) list.push_back(cell);
}

}  // namespace

// --- cell tests -----------------------------------------------------------------------------

bool BoardModel::isEmptyCell(int cell) const {
    const BoardCell& c = cb_cgArray[cell];
    // Ice is not looked at here, so a caller that needs an ice-free cell has to test isIced
    // itself, as the downward walks do.
    return !c.isBlock() && c.item->getGoodsMoveStatus() == CLEAR_STATUS;
}

bool BoardModel::isStopperCell(int cell) const {
    const BoardCell& c = cb_cgArray[cell];
    return c.isBlock() || c.isIced() || c.item->getGoodsMoveStatus() == UNABLE_MOVE_STATUS;
}

bool BoardModel::isMovableCell(int cell) const {
    const BoardCell& c = cb_cgArray[cell];
    // The piece is read before the block test, so block cells need a piece record too.
    const int status = c.item->getGoodsMoveStatus();
    return !c.isBlock() && !c.isIced() && status != CLEAR_STATUS && status != UNABLE_MOVE_STATUS;
}

bool BoardModel::isShadowedCell(int cell) const {
    if (!isEmptyCell(cell)) return false;
    // The sign of p carries the answer: positive is the topmost empty cell under a stopper,
    // negative means the column is open to the top row. With 20 empty and 12 a block, p is 20, so
    // 20 is shadowed unless it is a spawn cell, which refills itself.
    auto [found, p] = JudgeColumnIsCrimp(cell);
    return !found && p > 0 && !cb_cgArray[p].isSpawn();
}

bool BoardModel::isExistDropSourceIndex(const std::vector<int>& list, int cell) {
    return std::find(list.begin(), list.end(), cell) != list.end();
}

// --- searches -------------------------------------------------------------------------------

std::pair<bool, int> BoardModel::JudgeColumnIsCrimp(int cell) const {
    // Only the cells above are examined, never the start cell's own state. From 28 with 20 empty:
    // a movable piece on 12 gives (true, 12), a block on 12 gives (false, 20), and empty cells up
    // to the top row give (false, -4).
    int c = cell;
    for (;;) {
        const int u = c - kRow;
        if (u < 1) return {false, -c};
        const BoardCell& above = cb_cgArray[u];
        if (above.isBlock() || above.isIced()) return {false, c};
        if (above.item->getGoodsMoveStatus() == CLEAR_STATUS) {
            c = u;
            continue;
        }
        if (above.item->getGoodsMoveStatus() != UNABLE_MOVE_STATUS) return {true, u};
        return {false, c};
    }
}

int BoardModel::treeTraversalLeftUpWard(int cell) const {
    // Up-left is cell - 9 and wins over up-right whenever both hold a movable piece. Without the
    // column test, cell 17 would take cell 8 from the opposite side of the board.
    if (cell > kRow && columnOf(cell) != 1 && isMovableCell(cell - 9)) return cell - 9;
    return treeTraversalRightUpWard(cell);
}

int BoardModel::treeTraversalRightUpWard(int cell) const {
    // Up-right is cell - 7; the column test stops cell 16 from reaching 9, the first cell of its
    // own row.
    if (cell > kRow && columnOf(cell) != kRow && isMovableCell(cell - 7)) return cell - 7;
    return -1;
}

int BoardModel::treeTraversal(int cell) const {
    int c = cell;
    for (;;) {
        // A top-row cell names itself as its source. dealData then makes it current again, and if
        // it is an empty spawn cell the next pass drops a new piece into it.
        if (c <= kRow) return c;
        const int u = c - kRow;
        // Under a stopper a spawn cell answers -1 because it makes its own pieces; other cells
        // have to borrow diagonally.
        if (isStopperCell(u)) return cb_cgArray[c].isSpawn() ? -1 : treeTraversalLeftUpWard(c);
        if (isEmptyCell(u)) {
            c = u;
            continue;
        }
        return u;
    }
}

int BoardModel::treeTraversalLeftDownWard(int cell) {
    const int d = cell + 7;
    // The column test is needed besides the upper limit: 57 + 7 is 64, a valid cell, but at the
    // far end of the same row.
    if (columnOf(cell) == 1 || d > CellArray::kCells) return cell;
    if (cb_cgArray[d].isBlock() || cb_cgArray[d].isIced() || !isShadowedCell(d)) return cell;
    const GoodsPosition at = getXYWithIndex(d);
    // The waypoint goes to the piece still stored at the chain's source, since the records are
    // exchanged only after the whole walk is done.
    cb_cgArray[cb_currSourceDropIndex].item->addMovePath({at.x, at.y, true});
    return d;
}

int BoardModel::treeTraversalRightDownWard(int cell) {
    const int d = cell + 9;
    if (columnOf(cell) == kRow || d > CellArray::kCells) return cell;
    if (cb_cgArray[d].isBlock() || cb_cgArray[d].isIced() || !isShadowedCell(d)) return cell;
    const GoodsPosition at = getXYWithIndex(d);
    cb_cgArray[cb_currSourceDropIndex].item->addMovePath({at.x, at.y, true});
    return d;
}

int BoardModel::treeTraversalDownWard(int cell) {
    int c = cell;
    for (;;) {
        const int b = c + kRow;
        if (b > CellArray::kCells) return c;
        // Straight down is tried again after every diagonal step, so a piece slides sideways only
        // where it can fall no further.
        if (!cb_cgArray[b].isBlock() && !cb_cgArray[b].isIced() && isEmptyCell(b)) {
            const GoodsPosition at = getXYWithIndex(b);
            cb_cgArray[cb_currSourceDropIndex].item->addMovePath({at.x, at.y, false});
            c = b;
            continue;
        }
        int d = treeTraversalLeftDownWard(c);
        if (d == c) d = treeTraversalRightDownWard(c);
        if (d == c) return c;
        c = d;
    }
}

// --- harvest, melting and sources -----------------------------------------------------------

void BoardModel::GroupDropSource(const std::optional<std::string>& mode) {
    // A cell listed twice (the cells left empty by the last drop are appended to the removal) is
    // settled once: a second visit would harvest the piece that its ice was protecting.
    std::vector<int> cells;
    for (int c : cb_removelistIndex)
        if (CellArray::isCell(c)) addOnce(cells, c);

    for (int c : cells) {
        BoardCell& cell = cb_cgArray[c];
        CustomGoodsSprite& piece = *cell.item;
        if (cell.isBlock()) continue;
        const bool anchor = isExistDropSourceIndex(cb_cornerEggList, c);
        if (cell.isIced()) {
            cell.landtype[1] = -1;
            if (m_animLayer) m_animLayer->updateIceLander(c, true);
            if (BoardCode::isEggPiece(piece.getValue())) {
                piece.setGoodsMoveStatus(WAIT_MERGER);
                if (!anchor) {
                    piece.setGoodsMoveStatus(CLEAR_STATUS);
                    piece.setCustomGoodsVisible(false);
                }
            } else {
                piece.setGoodsMoveStatus(WAIT_STATUS);
                cb_avaiableRmList.push_back(c);
            }
            continue;
        }
        const int status = piece.getGoodsMoveStatus();
        if (status == WAIT_STATUS) {
            if (!mode) {
                const bool sound = isExistDropSourceIndex(cb_soundIndexList, c);
                if (m_animLayer)
                    m_animLayer->AddGainFruitSp(piece.getValue(), piece.getPosition().x, piece.getPosition().y,
                                                piece.getGoodsCount(), sound);
                collect(piece.getValue(), piece.getGoodsCount());
            }
            piece.setGoodsMoveStatus(CLEAR_STATUS);
            piece.setCustomGoodsVisible(false);
        } else if (status == WAIT_MERGER) {
            if (!anchor) {
                piece.setGoodsMoveStatus(CLEAR_STATUS);
                piece.setCustomGoodsVisible(false);
            }
        }
        // Empty cells and fixed pieces stay as they are.
    }

    for (int c : cells) {
        auto [found, p] = JudgeColumnIsCrimp(c);
        if (found) {
            addOnce(cb_dropDirectBorrowlistIndex, p);
        } else if (p > 0) {
            if (cb_cgArray[p].isSpawn()) {
                addOnce(cb_dropexitlistIndex, p);
            } else {
                const int side = treeTraversalLeftUpWard(c);
                if (side > 0) addOnce(cb_dropSideByBorrowListIndex, side);
            }
        } else {
            const int top = -p;
            if (cb_cgArray[top].item->getGoodsMoveStatus() != UNABLE_MOVE_STATUS) addOnce(cb_dropexitlistIndex, top);
        }
    }
}

// --- the drop -------------------------------------------------------------------------------

void BoardModel::recordMoved(int cell) {
    // A cell can receive several pieces during one drop as chains pass through it, but only the
    // last one rests there, so it must count as one move.
    if (isExistDropSourceIndex(cb_moveTag, cell)) return;
    cb_moveTag.push_back(cell);
    cb_moveSortTag.push_back(cell);
}

void BoardModel::spawnInto(int cell, bool resting) {
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    // The k-th piece of this exit in the drop enters k cells above the exit's centre and its path
    // starts k - 1 cells above it, so it follows the previous one even when that one has rested
    // and slid away since (its record then no longer tells where the last one entered).
    const GoodsPosition centre = getXYWithIndex(cell);
    const int k = ++cb_spawnedInDrop[static_cast<std::size_t>(cell)];
    const float first = centre.y + cb_GridSize.height * static_cast<float>(k - 1);
    const int value = FruitProbabilityValue();
    const int status = BoardCode::isEggPiece(value) ? WAIT_MERGER : WAIT_STATUS;
    piece.initData(value, centre.x, first + cb_GridSize.height, status, Constants::TERRAIN_NORMAL, m_random.get(),
                   m_presenter);
    piece.setCustomGoodsVisible(false);
    piece.addMovePath({centre.x, first, false});
    if (resting) {
        piece.addMovePath({centre.x, centre.y, false});
        piece.setPosition(centre.x, centre.y);
        recordMoved(cell);
    }
}

void BoardModel::exchangeItem(int dest) {
    const int from = cb_currSourceDropIndex;
    // Only the pieces change places; ice, block and spawn marks stay with their cells. The
    // positions are swapped back as well, so the faller takes over the destination's logical
    // position while its path keeps the route to animate.
    std::swap(cb_cgArray[from].item, cb_cgArray[dest].item);
    CustomGoodsSprite& moved = *cb_cgArray[dest].item;
    CustomGoodsSprite& left = *cb_cgArray[from].item;
    const GoodsPosition movedAt = moved.getPosition();
    moved.setPosition(left.getPosition().x, left.getPosition().y);
    left.setPosition(movedAt.x, movedAt.y);
    recordMoved(dest);
}

bool BoardModel::dealData() {
    bool movedAny = false;
    for (int steps = 0;; ++steps) {
        if (steps == kMaxChainSteps) {
            BoardLog::error("board: drop chain from cell " + std::to_string(cb_currSourceDropIndex) +
                            " did not end; stopped");
            return movedAny;
        }
        const int c = cb_currSourceDropIndex;
        const BoardCell& cell = cb_cgArray[c];
        const bool emptyExit = cell.isSpawn() && isEmptyCell(c);
        // A source that an earlier chain emptied (and nothing refilled) hands its refill source on
        // but does not move itself: an empty record carried down would be a ghost piece.
        const bool emptySource = !cell.isSpawn() && isEmptyCell(c);
        if (!emptyExit && !emptySource && !isMovableCell(c)) return movedAny;

        if (emptySource) {
            // The walk only tells whether the chain goes on; the record keeps no path from it.
            std::vector<MovePathPoint>& path = cell.item->cg_movePath;
            const std::size_t kept = path.size();
            const int t = treeTraversalDownWard(c);
            path.resize(kept);
            // A top-row cell without an exit is its own refill source: nothing comes to it.
            if (t == c || c <= kRow) return movedAny;
        } else {
            int t = treeTraversalDownWard(c);
            if (t == c) {
                if (emptyExit) {
                    spawnInto(c, true);
                    movedAny = true;
                }
                return movedAny;
            }
            if (emptyExit) {
                spawnInto(c, false);
                t = treeTraversalDownWard(c);
            }
            exchangeItem(t);
            movedAny = true;
        }

        const int n = treeTraversal(c);
        if (n < 0) {
            if (!cell.isSpawn()) return movedAny;
            continue;  // the exit stays current and spawns next
        }
        cb_currSourceDropIndex = n;
    }
}

void BoardModel::dealDropDataUpdates() {
    cb_spawnedInDrop.fill(0);
    cb_dropdescendtogether.clear();
    for (const auto* list : {&cb_dropDirectBorrowlistIndex, &cb_dropSideByBorrowListIndex, &cb_dropexitlistIndex})
        for (int c : *list)
            addOnce(cb_dropdescendtogether, c);
    std::sort(cb_dropdescendtogether.begin(), cb_dropdescendtogether.end(), std::greater<int>());
    for (int source : cb_dropdescendtogether) {
        cb_currSourceDropIndex = source;
        dealData();
    }
}

// --- starting the moves ---------------------------------------------------------------------

void BoardModel::playAllDropAnim() {
    cb_removelistIndex.clear();
    cb_soundIndexList.clear();
    cb_dropdescendtogether.clear();
    cb_dropDirectBorrowlistIndex.clear();
    cb_dropSideByBorrowListIndex.clear();
    cb_dropexitlistIndex.clear();
    cb_remainPreRemoveListIndex.clear();
    // Cells that the drop could not fill are remembered here, after the old list was cleared.
    for (int c = 1; c <= CellArray::kCells; ++c)
        if (isEmptyCell(c)) cb_remainPreRemoveListIndex.push_back(c);

    step = 1;
    animAccount = static_cast<int>(cb_moveSortTag.size());
    // Sorted on a copy, bottom cell first, because the tag lists are emptied before the moves
    // start.
    std::vector<int> moved = cb_moveSortTag;
    std::sort(moved.begin(), moved.end(), std::greater<int>());

    cb_cb_moveTag = cb_moveTag;
    cb_moveTag.clear();
    cb_moveSortTag.clear();

    if (moved.empty()) {
        // A true answer means the hook has taken over the end of the drop, so neither the unlock
        // nor the check below runs.
        if (m_turnHooks && m_turnHooks->dropEndedWithoutMoves()) return;
        if (getLockScreen()) {
            lockScreen(false);
            SetEveryRoundFinish(true);
            if (callbackListener) callbackListener->SetPropsController(true);
        }
        if (m_turnHooks) m_turnHooks->scheduleOnce(FLY_ANI_TIME, [this] { CheckChessStatus(); });
        return;
    }
    for (std::size_t k = 0; k < moved.size(); ++k) {
        const int cell = moved[k];
        // The starts are staggered by 0.01 s: with 20 moves the last begins at 0.19 s. The cell is
        // captured by value because the moved list is gone by then.
        if (m_turnHooks)
            m_turnHooks->scheduleOnce(static_cast<float>(k) * DROP_DELAY_ANI_TIME, [this, cell] { dropMoveAnimStart(cell); });
        else
            dropMoveAnimStart(cell);
    }
}

void BoardModel::dropMoveAnimStart(int cell) {
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    piece.setCustomGoodsVisible(true);
    const int value = piece.getValue();
    const bool keepsPicture = value == Constants::colorfulFruit || BoardCode::isEggPiece(value);
    if (!keepsPicture) piece.setFruitUI(value + 12);
    if (m_turnHooks) {
        m_turnHooks->runGoodsMoveAction(cell, MoveKind{"droptype", Constants::FocusTypeDrop});
        return;
    }
    // Headless: the move is over as soon as it starts, and the piece lands.
    piece.cleanMovePath();
    piece.setFruitUI(value);
    landAfterFall(cell);
}

// Without a layer the moves start inside this call, so the drop has to be computed beforehand.
void BoardModel::GainFruitAnimation() {
    if (m_animLayer)
        m_animLayer->GainFruitAnimation();
    else
        playAllDropAnim();
}

void BoardModel::AddEggAnimal(int animal, int cell) {
    const GoodsPosition at = getXYWithIndex(cell);
    if (m_animLayer) m_animLayer->AddEggAnimal(animal, at.x, at.y);
}

void BoardModel::SetEveryRoundFinish(bool finished) {
    cb_turnOnceRound = finished;
    // Going busy leaves the gain count alone, so it keeps adding up until the board is idle again.
    if (finished) cb_turnOnceGainCount = 0;
}
