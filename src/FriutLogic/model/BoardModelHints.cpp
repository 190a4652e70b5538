// The possible-move check, the idle hint and the shuffle: the board asks the checker whether a move
// is left, wiggles one hint while idle, and rearranges a board without a move.
#include "BoardLog.h"
#include "BoardModel.h"
#include "FriuteEliminate.h"

#include <algorithm>

namespace {

// The hint node's tag starts here; each shown cell adds its cell number.
constexpr int kHintBaseTag = 5200;
constexpr float kHintDelayPerCell = 0.01f;
// Where every shuffled piece passes: the board layer's centre.
constexpr float kBoardCentre = 320;
// A board whose movable pieces admit no arrangement with a move would replan for ever; after this
// many plans the shuffle gives up and leaves the board as it is.
constexpr int kMaxShufflePlans = 24;
// Random draws of candidates for one cell before the rest are tried in order (a fair source tries
// them all long before; this only bounds a source that never offers some candidate).
constexpr int kDrawsPerCandidate = 8;

bool isPlanMovable(const BoardCell& c) {
    const int status = c.item->getGoodsMoveStatus();
    return !c.isBlock() && !c.isIced() && status != UNABLE_MOVE_STATUS && status != CLEAR_STATUS &&
           status != FREEZE_STATUS;
}

}  // namespace

// --- the check ------------------------------------------------------------------------------

bool BoardModel::CheckIsDied(const CellArray& cells) {
    auto [found, hints] = checkEliminable().doCheckEliminable(cells);
    cb_isChessboxDied = found;
    cb_PreTipsList = hints;
    return found;
}

void BoardModel::CheckChessStatus() {
    // The checker only reads the cells, so it scans the live board rather than a copy of it.
    if (!CheckIsDied(cb_cgArray)) RefreshChessBox();
}

bool BoardModel::isIdle() const { return cb_turnOnceRound && cb_chessboxStatus == Constants::ChessNormalMode; }

// --- the idle hint --------------------------------------------------------------------------

std::string BoardModel::hintSequenceName(int value) {
    static const char* const kFruit[] = {"apple", "orange", "grape", "strawberry", "lemon", "blueberry"};
    if (BoardCode::isPlainFruit(value)) return kFruit[value - 1];
    if (BoardCode::isDirtyFruit(value)) return std::string(kFruit[value - 7]) + "zang";
    switch (value) {
        case Constants::chickenEgg:
            return "chong";
        case Constants::chickenBrokenEgg:
            return "jian";
        case Constants::dinosaurGrassEgg:
            return "jianshui";
        case Constants::dinosaurEgg:
            return "chongg";
        case Constants::dinosaurBrokenEgg:
            return "jiang";
        default:
            return {};
    }
}

void BoardModel::UpdateRandomPreTipsFruit() {
    const int n = static_cast<int>(cb_PreTipsList.size());
    if (n == 0) return;
    cb_PreTipsTag.clear();
    // Which hint shows changes nothing on the board: it draws from the look stream.
    if (PreTipsRandom < 1 || PreTipsRandom > n) PreTipsRandom = lookRandom().nextInt(1, n);
    const HintSet& hint = cb_PreTipsList[static_cast<std::size_t>(PreTipsRandom - 1)];

    int tag = kHintBaseTag;
    for (int cell : hint.cells.sorted()) {
        if (!CellArray::isCell(cell)) continue;
        const CustomGoodsSprite& piece = *cb_cgArray[cell].item;
        const int value = piece.getValue();
        if (hintSequenceName(value).empty()) continue;  // bombs and hatched animals show nothing
        tag += cell;
        const HintTag entry{cell, value, tag};
        cb_PreTipsTag.push_back(entry);
        const GoodsPosition at = piece.getPosition();
        if (m_turnHooks)
            m_turnHooks->scheduleOnce(kHintDelayPerCell * static_cast<float>(cell - 1),
                                      [this, entry, at] { delayPreTips(entry, at); });
    }
}

void BoardModel::delayPreTips(const HintTag& tag, GoodsPosition position) {
    if (!isIdle() || !m_animLayer) return;
    const std::string name = hintSequenceName(tag.value);
    if (name.empty()) return;
    cb_cgArray[tag.index].item->setCustomGoodsVisible(false);
    m_animLayer->GoodsSpriteTipsAnim(tag.index, tag.value, position.x, position.y, name, tag.BaseTag);
}

void BoardModel::CleanPreTipsFruit() {
    if (m_animLayer) m_animLayer->CleanPreTipsFruit(cb_PreTipsTag);
    cb_PreTipsTag.clear();
}

// --- the shuffle plan -----------------------------------------------------------------------

void BoardModel::exchangeCopyFruitItem(CellArray& copy, int a, int b) {
    if (a == b) return;
    std::swap(copy[a].item, copy[b].item);
    const GoodsPosition pa = copy[a].item->getPosition();
    copy[a].item->setPosition(copy[b].item->getPosition().x, copy[b].item->getPosition().y);
    copy[b].item->setPosition(pa.x, pa.y);
}

void BoardModel::bombPlannedPiece(CellArray& copy, const std::array<int, 65>& origin, int cell) {
    // The piece that the plan brings into `cell` is the real board's piece where it started, so
    // that is the one to turn into a bomb; the copy shows the bomb too, so later tests and the
    // final check see the board that the shuffle will really leave.
    const int real = origin[static_cast<std::size_t>(cell)];
    cb_cgArray[real].item->setColorfulValue(Constants::colorfulFruit);
    copy[cell].item->cg_value = Constants::colorfulFruit;
    BoardLog::info("board: shuffle turns the piece for cell " + std::to_string(cell) + " into a colour bomb");
}

bool BoardModel::fixUncheckedCell(CellArray& copy, std::array<int, 65>& origin, const std::array<bool, 65>& movable,
                                  std::vector<ShufflePlanEntry>& plan, int cell) {
    // A cell that no test has seen (64, a 63 whose only candidate was fixed, a cell with no
    // candidate left) may hold a line: trade its piece with a settled cell where both fit.
    if (!wouldCompleteLine(copy, cell, copy[cell].item->getValue())) return true;
    for (int k = 1; k <= CellArray::kCells; ++k) {
        if (k == cell || !movable[static_cast<std::size_t>(k)]) continue;
        exchangeCopyFruitItem(copy, k, cell);
        const bool fits = !wouldCompleteLine(copy, k, copy[k].item->getValue()) &&
                          !wouldCompleteLine(copy, cell, copy[cell].item->getValue());
        if (fits) {
            std::swap(origin[static_cast<std::size_t>(k)], origin[static_cast<std::size_t>(cell)]);
            plan.push_back({k, cell});
            return true;
        }
        exchangeCopyFruitItem(copy, k, cell);
    }
    if (!wouldCompleteLine(copy, cell, Constants::colorfulFruit)) {
        bombPlannedPiece(copy, origin, cell);
        return true;
    }
    return false;
}

std::vector<ShufflePlanEntry> BoardModel::ResetChessBoxList() {
    FriuteEliminate lines;
    for (int attempt = 1; attempt <= kMaxShufflePlans; ++attempt) {
        CellArray copy = cb_cgArray.deepCopy();
        std::array<int, 65> origin{};  // copy cell -> the real cell its piece came from
        std::array<bool, 65> movable{};
        for (int c = 1; c <= CellArray::kCells; ++c) {
            origin[static_cast<std::size_t>(c)] = c;
            movable[static_cast<std::size_t>(c)] = isPlanMovable(copy[c]);
            if (movable[static_cast<std::size_t>(c)]) copy[c].item->setCustomGoodsVisible(true);
        }

        std::vector<ShufflePlanEntry> plan;
        std::vector<int> unchecked;
        for (int i = 1; i <= 63; ++i) {
            if (!movable[static_cast<std::size_t>(i)]) continue;
            const int candidates = CellArray::kCells - i;
            std::array<bool, 65> tried{};
            int triedCount = 0;
            int lastRefused = 0;
            for (int draws = 0;; ++draws) {
                int j = 0;
                if (draws < kDrawsPerCandidate * candidates) {
                    j = m_random.get().nextInt(i + 1, CellArray::kCells);
                } else {
                    for (j = i + 1; tried[static_cast<std::size_t>(j)]; ++j) {
                    }
                }
                if (!tried[static_cast<std::size_t>(j)]) {
                    tried[static_cast<std::size_t>(j)] = true;
                    ++triedCount;
                }
                if (movable[static_cast<std::size_t>(j)]) {
                    if (!wouldCompleteLine(copy, i, copy[j].item->getValue())) {
                        plan.push_back({i, j});
                        exchangeCopyFruitItem(copy, i, j);
                        std::swap(origin[static_cast<std::size_t>(i)], origin[static_cast<std::size_t>(j)]);
                        break;
                    }
                    lastRefused = j;
                } else if (i == 63) {
                    unchecked.push_back(i);  // 64 is fixed: 63 keeps its piece
                    break;
                }
                if (triedCount == candidates) {
                    if (lastRefused) {
                        plan.push_back({i, lastRefused});
                        exchangeCopyFruitItem(copy, i, lastRefused);
                        std::swap(origin[static_cast<std::size_t>(i)], origin[static_cast<std::size_t>(lastRefused)]);
                        bombPlannedPiece(copy, origin, i);
                    } else {
                        plan.push_back({i, i});
                        unchecked.push_back(i);
                    }
                    break;
                }
            }
        }
        if (movable[64]) unchecked.push_back(64);
        bool clean = true;
        for (int cell : unchecked)
            clean = fixUncheckedCell(copy, origin, movable, plan, cell) && clean;

        // The tests above look at one cell at a time; the finder has the last word on lines.
        if (clean && lines.check(copy).first) clean = false;
        if (clean && CheckIsDied(copy)) return plan;
    }
    BoardLog::error("board: no shuffle of this board leaves a move after " + std::to_string(kMaxShufflePlans) +
                    " plans; the board stays as it is");
    CheckIsDied(cb_cgArray);
    return {};
}

// --- the shuffle ----------------------------------------------------------------------------

void BoardModel::exchangeFruitItem(int a, int b, int planPosition) {
    (void)planPosition;  // only numbers the exchange in the plan
    std::swap(cb_cgArray[a].item, cb_cgArray[b].item);
    CustomGoodsSprite& toA = *cb_cgArray[a].item;
    CustomGoodsSprite& toB = *cb_cgArray[b].item;
    if (a != b) {
        const GoodsPosition pa = toB.getPosition();
        toB.setPosition(toA.getPosition().x, toA.getPosition().y);
        toA.setPosition(pa.x, pa.y);
    }
    // Paths start afresh: a piece that a later exchange moves on flies from where it stands.
    toB.cg_movePath.clear();
    toA.cg_movePath.clear();
    const GoodsPosition at = getXYWithIndex(a);
    toA.addMovePath({kBoardCentre, kBoardCentre, false});
    toA.addMovePath({at.x, at.y, false});
}

void BoardModel::RefreshChessBox() { startShuffle(ResetChessBoxList()); }

void BoardModel::startShuffle(const std::vector<ShufflePlanEntry>& plan) {
    if (plan.empty()) return;  // nothing to move (the plan logged why)

    if (m_animLayer) m_animLayer->refreshChessAnim();
    setChessModeStatus(std::string(Constants::ChessRefreshMode));
    step = 1;
    lockScreen(true);

    std::vector<int> named;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        exchangeFruitItem(plan[k].itemSelect, plan[k].itemDest, static_cast<int>(k) + 1);
        named.push_back(plan[k].itemSelect);
        named.push_back(plan[k].itemDest);
    }
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    // The piece that ends a chain of exchanges (in 64, or 63 when 64 takes no part) has no path.
    for (int cell : named) {
        CustomGoodsSprite& piece = *cb_cgArray[cell].item;
        if (piece.getMovePath().empty()) {
            const GoodsPosition at = getXYWithIndex(cell);
            piece.addMovePath({at.x, at.y, false});
        }
    }

    animAccount = static_cast<int>(named.size());
    for (int cell : named) {
        if (m_turnHooks) {
            m_turnHooks->RefreshGoodsMoveAction(cell);
        } else {
            cb_cgArray[cell].item->cleanMovePath();
            landAfterShuffle(cell);
        }
    }
    if (!m_turnHooks) ResetChessModeStatus();  // headless: every move is over already
}

void BoardModel::ResetChessModeStatus() {
    if (getLockScreen()) lockScreen(false);
    setChessModeStatus(std::string(Constants::ChessNormalMode));
}
