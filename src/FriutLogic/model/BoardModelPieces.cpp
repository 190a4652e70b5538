// Pieces that change by being hit rather than matched away (eggs, flowers, pails), and the pig
// that steals a radish while the board waits. Data only: the nodes that show each change are the
// animation layer's, asked for through BoardAnimationLayer.
#include "BoardLog.h"
#include "BoardModel.h"

#include <algorithm>
#include <set>

namespace {

constexpr int kRow = 8;
constexpr int kWaterTargetsPerPail = 3;
// Random draws per listed cell before a water pick walks the undrawn cells in list order: a fair
// source meets every cell long before, and a stuck one cannot keep the pick going for ever.
constexpr int kWaterDrawsPerCell = 8;

int columnOf(int cell) { return cell % kRow == 0 ? kRow : cell % kRow; }

bool contains(const std::vector<int>& list, int cell) { return std::find(list.begin(), list.end(), cell) != list.end(); }

// An egg that a hit moves on: the hatched animals (704, 715) have no next code.
bool canAdvanceEgg(int value) {
    return value == Constants::chickenEgg || value == Constants::chickenBrokenEgg ||
           (value >= Constants::dinosaurGrassEgg && value <= Constants::dinosaurBrokenEgg);
}

}  // namespace

// --- eggs -----------------------------------------------------------------------------------

void BoardModel::UpdateEggsStatus(const std::vector<int>& eggCells) {
    for (int c : eggCells) {
        if (!CellArray::isCell(c) || cb_cgArray[c].isBlock()) {
            BoardLog::warning("board: egg update names cell " + std::to_string(c) + ", which holds no piece");
            continue;
        }
        BoardCell& cell = cb_cgArray[c];
        if (cell.isIced()) continue;  // its ice breaks in the harvest; the egg stays as it is
        CustomGoodsSprite& piece = *cell.item;
        const int value = piece.getValue();
        if (!canAdvanceEgg(value) || piece.getGoodsMoveStatus() == CLEAR_STATUS) {
            BoardLog::warning("board: egg update on cell " + std::to_string(c) + " holding " + std::to_string(value) +
                              "; left as it is");
            continue;
        }
        const int next = value + 1;
        piece.setValue(next);
        piece.setCustomGoodsVisible(false);  // the egg layer shows the change, then the piece again
        if (next == Constants::chicken || next == Constants::dinosaur) {
            piece.setGoodsMoveStatus(CLEAR_STATUS);
            collect(next, 1);
        }
    }
    cb_cornerEggList = eggCells;
}

// --- flowers --------------------------------------------------------------------------------

bool BoardModel::UpdateFlower(const std::map<int, FlowerHit>& hits) {
    bool bloomedOut = false;
    for (const auto& [key, hit] : hits) {
        const int c = hit.index;
        if (!CellArray::isCell(c)) {
            BoardLog::warning("board: flower hit names cell " + std::to_string(c) + "; ignored");
            continue;
        }
        BoardCell& cell = cb_cgArray[c];
        CustomGoodsSprite& piece = *cell.item;
        if (cell.isBlock() || piece.getValue() != Constants::GOODSTYPE_FLOWERS ||
            piece.getGoodsMoveStatus() == CLEAR_STATUS)
            continue;
        int stage = piece.getGoodsAnimStatus();
        // A flower past bloom waits for its harvest in this pass; it has no further stage.
        if (stage == DEFAULT_FRUIT_ANIM_STATUS) continue;
        if (stage < BUD_STATUS || stage > BLOOM_STATUS) {
            BoardLog::warning("board: flower on cell " + std::to_string(c) + " had stage " + std::to_string(stage) +
                              "; read as a bud");
            stage = BUD_STATUS;
        }
        int next = stage + 1;
        if (next > BLOOM_STATUS) {
            next = DEFAULT_FRUIT_ANIM_STATUS;
            piece.setGoodsMoveStatus(WAIT_STATUS);  // movable now: the harvest takes it as 701
            cb_avaiableRmList.push_back(c);
            bloomedOut = true;
        }
        piece.setGoodsAnimStatus(next);
        piece.setCustomGoodsVisible(false);  // from its first hit on, the flower's node stands in
        const GoodsPosition at = getXYWithIndex(c);
        if (m_animLayer) m_animLayer->AddFlowerSp(c, piece.getGoodsAnimPreStatus(), next, at.x, at.y);
    }
    return bloomedOut;
}

// --- pails and their water ------------------------------------------------------------------

bool BoardModel::isUnsuitableWaterTarget(int c, const std::vector<WaterTarget>& picked) const {
    if (!CellArray::isCell(c)) return true;
    const BoardCell& cell = cb_cgArray[c];
    const CustomGoodsSprite& piece = *cell.item;
    // A cell without a piece to turn (blocked, emptied and not refilled, or fixed) would get a drop
    // of water that nothing on the board shows or keeps.
    if (cell.isBlock() || piece.getGoodsMoveStatus() == CLEAR_STATUS ||
        piece.getGoodsMoveStatus() == UNABLE_MOVE_STATUS)
        return true;
    if (contains(cb_moveSortTag, c) || contains(cb_remainPreRemoveListIndex, c)) return true;
    if (std::any_of(picked.begin(), picked.end(), [c](const WaterTarget& t) { return t.index == c; })) return true;
    const int v = piece.getValue();
    return v == Constants::water || v == Constants::colorfulFruit || BoardCode::isEggPiece(v);
}

std::optional<int> BoardModel::pickWaterTarget(const std::vector<WaterTarget>& picked) {
    const std::vector<int>& list = cb_avaiableRmList;
    if (list.empty()) return std::nullopt;
    const std::set<int> distinct(list.begin(), list.end());
    std::set<int> drawn;
    const int n = static_cast<int>(list.size());
    for (int draws = 0; draws < n * kWaterDrawsPerCell; ++draws) {
        const int c = list[static_cast<std::size_t>(m_random.get().nextInt(1, n) - 1)];
        drawn.insert(c);
        if (!isUnsuitableWaterTarget(c, picked)) return c;
        if (drawn.size() == distinct.size()) return std::nullopt;
    }
    for (int c : list) {
        if (!drawn.insert(c).second) continue;
        if (!isUnsuitableWaterTarget(c, picked)) return c;
    }
    return std::nullopt;
}

void BoardModel::pickWaterTargets(int pailCell) {
    std::vector<WaterTarget>& targets = cb_destinationWater[waterKey(pailCell)];
    targets.clear();
    for (int k = 0; k < kWaterTargetsPerPail; ++k) {
        const std::optional<int> c = pickWaterTarget(targets);
        if (!c) break;  // every listed cell is unsuitable: the pail sprays what it found
        const GoodsPosition at = getXYWithIndex(*c);
        targets.push_back(WaterTarget{*c, at.x, at.y});
        // The piece is water from now on, before its drop lands, so the next match check sees it.
        CustomGoodsSprite& piece = *cb_cgArray[*c].item;
        const bool dirt = cb_cgArray[*c].ground() == Constants::TERRAIN_DIRT;
        piece.setOnlyValue(dirt ? Constants::dirty_water : Constants::water);
    }
}

bool BoardModel::UpdatePailStatus(const std::map<int, FlowerHit>& hits) {
    bool overflowed = false;
    for (const auto& [key, hit] : hits) {
        const int c = hit.index;
        if (!CellArray::isCell(c)) {
            BoardLog::warning("board: pail hit names cell " + std::to_string(c) + "; ignored");
            continue;
        }
        BoardCell& cell = cb_cgArray[c];
        CustomGoodsSprite& piece = *cell.item;
        if (cell.isBlock() || piece.getValue() != Constants::GOODSTYPE_PAIL) continue;
        int stage = piece.getGoodsAnimStatus();
        if (stage < EMPTY_STATUS || stage > HIGHWATER_STATUS) {
            BoardLog::warning("board: pail on cell " + std::to_string(c) + " had stage " + std::to_string(stage) +
                              "; read as empty");
            stage = EMPTY_STATUS;
        }
        int next = stage + 1;
        if (next > HIGHWATER_STATUS) {
            next = EMPTY_STATUS;
            overflowed = true;
            pickWaterTargets(c);
        }
        piece.setGoodsAnimStatus(next);
        piece.setCustomGoodsVisible(false);
        const GoodsPosition at = getXYWithIndex(c);
        if (m_animLayer) m_animLayer->AddPailSp(c, piece.getGoodsAnimPreStatus(), next, at.x, at.y);
    }
    return overflowed;
}

void BoardModel::FlowerOrPailAnimation() {
    if (!m_animLayer) return;
    m_animLayer->IceLanderAnimation();
    m_animLayer->FlowerAnimation();
    m_animLayer->PailAnimation();
}

// --- the pig thief --------------------------------------------------------------------------

std::optional<int> BoardModel::stealCell(std::optional<int> cell) {
    if (!rabbitIsFlee) return std::nullopt;  // one pig at a time
    int taken = 0;
    if (cell) {
        if (!CellArray::isCell(*cell) || cb_cgArray[*cell].isBlock()) {
            BoardLog::warning("board: the pig cannot take cell " + std::to_string(*cell));
            return std::nullopt;
        }
        taken = *cell;
    } else {
        // The list is only rebuilt at a turn end: a listed cell that a shuffle has filled with
        // another piece since is taken all the same, but a cell left empty holds nothing to take.
        std::vector<int> candidates;
        for (int c : cb_orangeIndexList) {
            if (c == cb_currentSelectitemIndex || !CellArray::isCell(c)) continue;
            if (!isMovableCell(c)) continue;
            if (!contains(candidates, c)) candidates.push_back(c);
        }
        if (candidates.empty()) return std::nullopt;
        taken = candidates[static_cast<std::size_t>(m_random.get().nextInt(1, static_cast<int>(candidates.size())) - 1)];
    }
    rabbitIsFlee = false;
    cb_pigIndex = taken;
    CustomGoodsSprite& piece = *cb_cgArray[taken].item;
    piece.setCustomGoodsVisible(false);
    piece.setValue(Constants::colorfulFruit);
    piece.setGoodsMoveStatus(UNABLE_MOVE_STATUS);
    return taken;
}

std::optional<int> BoardModel::stealWhileIdle() {
    const std::optional<int> taken = stealCell(std::nullopt);
    if (taken && !getLockScreen()) CheckChessStatus();
    return taken;
}

bool BoardModel::hitStunPig() {
    const int pig = cb_pigIndex;
    if (!CellArray::isCell(pig)) return false;
    std::vector<int> around;
    if (columnOf(pig) != 1) around.push_back(pig - 1);
    if (pig - kRow >= 1) around.push_back(pig - kRow);
    if (columnOf(pig) != kRow) around.push_back(pig + 1);
    if (pig + kRow <= CellArray::kCells) around.push_back(pig + kRow);
    for (int n : around)
        if (contains(cb_removelistIndex, n)) {
            cb_isCanFleeStunPig = false;
            return true;
        }
    return false;
}

void BoardModel::pigFleeRefill(int cell) {
    rabbitIsFlee = true;
    if (cb_pigIndex == cell) cb_pigIndex = 0;
    if (!CellArray::isCell(cell) || cb_cgArray[cell].isBlock()) {
        BoardLog::warning("board: the pig left cell " + std::to_string(cell) + ", which holds no piece");
        return;
    }
    cb_cgArray[cell].item->setGoodsMoveStatus(WAIT_STATUS);
    cb_removelistIndex = {cell};
    GroupDropSource(std::string(Constants::RabbitStealMode));
    dealDropDataUpdates();
    playAllDropAnim();
}

void BoardModel::rebuildOrangeIndexList() {
    cb_orangeIndexList.clear();
    for (int c = 1; c <= CellArray::kCells; ++c) {
        const BoardCell& cell = cb_cgArray[c];
        if (cell.isBlock() || cell.isIced() || cell.item->getGoodsMoveStatus() == CLEAR_STATUS) continue;
        if (cell.item->getValue() == Constants::radish) cb_orangeIndexList.push_back(c);
    }
}
