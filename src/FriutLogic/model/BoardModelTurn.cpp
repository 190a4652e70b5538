// The turn's steps in data: the swap and the swap back, the charge, the land effects of swaps,
// falls and shuffles, applying a pass's removal, the tally and the stage-end test. The turn driver
// (FruitChessBox) times each step and shows it; the simulator (BoardSimulator) runs them at once.
// Both call these, so the game and the bots play by one copy of each rule.
#include "BoardLog.h"
#include "BoardModel.h"
#include "FriuteEliminate.h"
#include "ResultRules.h"

#include <algorithm>
#include <functional>

namespace {

// These pieces keep their value on every ground. Both landing routines only record dirt or lawn on
// them, and on normal ground they leave the earlier record as it is.
bool isEggOrBomb(int v) { return BoardCode::isEggPiece(v) || v == Constants::colorfulFruit; }

bool refusesSwap(int status) {
    return status == UNABLE_MOVE_STATUS || status == FREEZE_STATUS || status == CLEAR_STATUS;
}

}  // namespace

// --- the swap -------------------------------------------------------------------------------

bool BoardModel::isSwappable(int cell) const {
    // The order of these tests matters: the range test guards the array access, and the block test
    // keeps the piece pointer from being followed on a block.
    if (!CellArray::isCell(cell)) return false;
    const BoardCell& c = cb_cgArray[cell];
    return !c.isBlock() && !refusesSwap(c.item->getGoodsMoveStatus());
}

// Looks only right and down from each cell, so each pair of neighbours is tested once and a is the
// smaller index in each result. Whatever the caller left in out is dropped first.
void BoardModel::legalSwaps(std::vector<BoardSwap>& out) const {
    out.clear();
    // One snapshot of the values serves the whole scan, because nothing in the loop changes the
    // board.
    FriuteEliminate::CellValues values;
    FriuteEliminate::gridValuesOf(cb_cgArray, values);
    for (int a = 1; a <= CellArray::kCells; ++a) {
        if (!isSwappable(a)) continue;
        const bool bombA = cb_cgArray[a].item->getValue() == Constants::colorfulFruit;
        for (int b : {a + 1, a + 8}) {
            // Keeps the pair on the board and in one row. From cell 8 the right neighbour would be
            // 9, which starts the next row, so it is skipped; from cell 60 the lower one would be
            // 68, past the last cell.
            if (b > CellArray::kCells || (b == a + 1 && a % 8 == 0)) continue;
            if (!isSwappable(b)) continue;
            // A swap with a bomb on either side is legal without a line, so the line test is not
            // run for it. The flag is handed on in the result.
            const bool bomb = bombA || cb_cgArray[b].item->getValue() == Constants::colorfulFruit;
            if (bomb || FriuteEliminate::swapMakesLine(values, a, b)) out.push_back(BoardSwap{a, b, bomb});
        }
    }
}

// Both cells must hold a piece, as neither pointer is checked. Only the pieces trade places; each
// ground stays with its cell, which is why a conversion has to follow on a forward swap. Calling
// this again with the same cells restores the arrangement, and swapPiecesBack relies on that.
void BoardModel::exchangePieces(int a, int b) {
    CustomGoodsSprite& pa = *cb_cgArray[a].item;
    CustomGoodsSprite& pb = *cb_cgArray[b].item;
    // Both positions are read before either piece is moved; otherwise the second piece would be
    // sent to the spot it already stands on.
    const GoodsPosition atA = getXYWithIndex(a), atB = getXYWithIndex(b);
    pa.cg_movePath.clear();
    pb.cg_movePath.clear();
    pa.addMovePath({atB.x, atB.y, false});
    pb.addMovePath({atA.x, atA.y, false});
    pa.setPosition(atB.x, atB.y);
    pb.setPosition(atA.x, atA.y);
    std::swap(cb_cgArray[a].item, cb_cgArray[b].item);
}

void BoardModel::convertSwappedGround(int cell) { convertSwappedGround(cb_cgArray, cell); }

// Takes the cells as an argument so that taughtStepPlayable can run the same rule on its copy.
// Count and land record are not set here: landAfterSwap settles them later, working from the value
// the piece had before this conversion.
void BoardModel::convertSwappedGround(CellArray& cells, int cell) {
    CustomGoodsSprite& piece = *cells[cell].item;
    const int v = piece.getValue();
    const int ground = cells[cell].ground();
    if (BoardCode::isFruit(v) && ground == Constants::TERRAIN_DIRT) {
        piece.setOnlyValue(BoardCode::dirtyForm(v));
    } else if (BoardCode::isFruit(v) && ground == Constants::TERRAIN_LAWN) {
        piece.setOnlyValue(BoardCode::cleanForm(v));
    } else {
        // No conversion: the previous value is still this value, so the land effect reads what the
        // piece was before this swap, not what an older change left behind.
        piece.setOnlyValue(v);
    }
}

void BoardModel::beginSwap(int sel, int dest) {
    cb_currentSelectitemIndex = sel;
    destItemIndex = dest;
    lockScreen(true);
    // While this is false, itemTargetsStatistics adds collected target units to the gain of the
    // turn.
    cb_turnOnceRound = false;
    // Must be read before the exchange and the conversions, which change what the cells hold. Slot
    // 0 belongs to the piece that starts on sel and slot 1 to the one on dest; swapPiecesBack
    // depends on this order.
    m_swapValues = {cb_cgArray[sel].item->getValue(), cb_cgArray[dest].item->getValue()};
    exchangePieces(sel, dest);
    convertSwappedGround(sel);
    convertSwappedGround(dest);
}

bool BoardModel::taughtStepPlayable(const std::array<int, 2>& cells, bool isMove) const {
    const auto [a, b] = cells;
    if (!isSwappable(a) || !isSwappable(b)) return false;
    // A step that is not a move looks at the piece on the first cell only, although both cells had
    // to pass the swappable test above. Board modes other than the two named here accept whatever
    // piece stands there.
    if (!isMove) {
        const int v = cb_cgArray[a].item->getValue();
        const std::string& mode = getChessModeStatus();
        if (mode == Constants::ChessStageMagicPropertyMode) return BoardCode::isFruit(v);
        if (mode == Constants::ChessStageEradicatePropertyMode) return v != Constants::colorfulFruit;
        return true;
    }
    // Adjacency is tested before the bomb shortcut, so even a bomb cannot make a swap of distant
    // cells playable.
    if (!CellArray::areNeighbours(a, b)) return false;
    if (cb_cgArray[a].item->getValue() == Constants::colorfulFruit ||
        cb_cgArray[b].item->getValue() == Constants::colorfulFruit)
        return true;
    // The swap on a copy, as the swap input makes it: the pieces change cells, then each new ground
    // converts its fruit (a dirty fruit cleaned on lawn may be what completes the line).
    CellArray copy = cb_cgArray;
    std::swap(copy[a].item, copy[b].item);
    convertSwappedGround(copy, a);
    convertSwappedGround(copy, b);
    FriuteEliminate finder;
    return finder.check(copy).first;
}

// Undoes the last beginSwap, from the two indices and the values it stored. The exchange comes
// first, so that each saved value meets its own piece again: a clean fruit that went from sel to
// dirt at dest was soiled there, is now back on sel, and gets its clean value from slot 0.
void BoardModel::swapPiecesBack() {
    const int sel = cb_currentSelectitemIndex, dest = destItemIndex;
    exchangePieces(sel, dest);
    // Each piece gets back exactly the value it had before the swap (its picture never changed):
    // converting by an old previous value could soil a fruit that a lawn had cleaned since.
    cb_cgArray[sel].item->setOnlyValue(m_swapValues[0]);
    cb_cgArray[dest].item->setOnlyValue(m_swapValues[1]);
}

std::optional<int> BoardModel::swappedBombCell() const {
    // The selected cell is tried first, so when both pieces are bombs its index is the answer. The
    // range test covers an index that is no cell.
    for (int cell : {cb_currentSelectitemIndex, destItemIndex})
        if (CellArray::isCell(cell) && cb_cgArray[cell].item->getValue() == Constants::colorfulFruit) return cell;
    return std::nullopt;
}

void BoardModel::chargeMove() {
    PreTipsRandom = -1;
    --cb_remainNumberOfTurns;
    cb_PreTipsList.clear();
    // Arms pigRunsOff, which answers nothing while this flag is false.
    cb_isCanFleeStunPig = true;
}

// --- land effects ---------------------------------------------------------------------------

void BoardModel::leavingLawn(CustomGoodsSprite& piece, int cell) {
    // Reads the ground recorded at the last landing, so callers must run this before they record
    // the new one.
    if (piece.getPreCustomForLand() != Constants::TERRAIN_LAWN) return;
    // Takes 2 units off, but the count does not drop below 1: 5 becomes 3, while 2 would give 0
    // and becomes 1.
    const int count = piece.getGoodsCount() - 2;
    piece.setGoodsCount(count <= 0 ? 1 : count);
    if (m_presenter) m_presenter->addAnimation(cell, piece.getGoodsCount());
}

// Must be asked before lawn is recorded on the piece, since a piece already recorded on lawn gets
// no second bonus. With dirtyKindCounts a dirty fruit also qualifies when the kind it belongs to
// is a target, even if its dirty value is not.
bool BoardModel::lawnBonusTest(const CustomGoodsSprite& piece, bool dirtyKindCounts) const {
    if (piece.getPreCustomForLand() == Constants::TERRAIN_LAWN) return false;
    const int v = piece.getValue();
    if (isTargetType(v)) return true;
    return dirtyKindCounts && BoardCode::isFruit(v) && isTargetType(BoardCode::kindOf(v));
}

// Used where the count changes without a land animation, so the badge is shown at once. The other
// lawn branches raise the count themselves and report the bonus in their LanderChange.
void BoardModel::addLawnBonus(CustomGoodsSprite& piece, int cell) {
    piece.setGoodsCount(piece.getGoodsCount() + 2);
    if (m_presenter) m_presenter->addAnimation(cell, piece.getGoodsCount());
}

// A swap (by the value before its conversion, which the piece already carries) and a shuffle move:
// both change the piece at once on normal ground and for a plain fruit on lawn, and show soiling
// and cleaning with an animation.
LandEffect BoardModel::settleLanding(int cell, int v, bool refresh) {
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    const int ground = cb_cgArray[cell].ground();
    if (ground == Constants::TERRAIN_DIRT) {
        if (BoardCode::isPlainFruit(v)) {
            piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
            piece.setValue(BoardCode::dirtyForm(v));
            // Soiling discards whatever units the piece had gathered: a count of 5 goes back to 1.
            piece.setGoodsCount(1);
            return {Constants::dirtytime, "dirty", v, LanderChange{refresh, true, Constants::NormalToDirt, false}};
        }
        if (BoardCode::isDirtyFruit(v) || isEggOrBomb(v)) piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
        return {};
    }
    // Only a plain fruit is handled here. A dirty one keeps its earlier land record, whereas
    // landAfterFall records normal ground for it too.
    if (ground == Constants::TERRAIN_NORMAL) {
        if (BoardCode::isPlainFruit(v)) {
            leavingLawn(piece, cell);
            piece.setPreCustomForLand(Constants::TERRAIN_NORMAL);
        }
        return {};
    }
    if (ground == Constants::TERRAIN_LAWN) {
        if (BoardCode::isPlainFruit(v)) {
            // Tested before the next line records lawn; after it the answer would be false for
            // every piece.
            const bool bonus = lawnBonusTest(piece, false);
            piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
            if (bonus) addLawnBonus(piece, cell);
            return {};
        }
        if (BoardCode::isDirtyFruit(v)) {
            // A swapped piece is clean by now, a shuffled one still dirty: its kind decides.
            const bool bonus = lawnBonusTest(piece, true);
            piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
            piece.setValue(BoardCode::cleanForm(v));
            if (bonus) piece.setGoodsCount(piece.getGoodsCount() + 2);
            return {Constants::cleantime, "clear", v, LanderChange{refresh, true, Constants::DirtToLawn, bonus}};
        }
        if (isEggOrBomb(v)) piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
        return {};
    }
    return {};
}

// Uses the previous value because convertSwappedGround has already changed the current one. Judged
// by its current value, a fruit just soiled would count as an old dirty one and get neither the
// count reset nor the animation.
LandEffect BoardModel::landAfterSwap(int cell) { return settleLanding(cell, cb_cgArray[cell].item->getPreValue(), false); }

LandEffect BoardModel::landAfterShuffle(int cell) {
    const int v = cb_cgArray[cell].item->getValue();
    // A bomb leaves before its ground is recorded, unlike after a swap, where settleLanding
    // records dirt or lawn on it.
    if (v == Constants::colorfulFruit) return {};
    return settleLanding(cell, v, true);
}

// Unlike settleLanding, this answers a named animation for every fruit on the three grounds, even
// when nothing about it changes; eggs and bombs get an empty effect. The time is 0.57 where the
// fruit is soiled or cleaned and 0.3 otherwise.
LandEffect BoardModel::landAfterFall(int cell) {
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    const int ground = cb_cgArray[cell].ground();
    const int v = piece.getValue();
    if (ground == Constants::TERRAIN_DIRT) {
        if (BoardCode::isPlainFruit(v)) {
            piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
            piece.setValue(BoardCode::dirtyForm(v));
            piece.setGoodsCount(1);
            return {0.57f, "xialuo", v, LanderChange{false, true, Constants::NormalToDirt, false}};
        }
        if (BoardCode::isDirtyFruit(v)) {
            piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
            return {0.3f, "xialuo_copy", v, LanderChange{false, false, Constants::NonLandChange, false}};
        }
        if (isEggOrBomb(v)) piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
        return {};
    }
    if (ground == Constants::TERRAIN_NORMAL) {
        if (BoardCode::isPlainFruit(v)) {
            // Has to precede the new land record, which would hide that the fruit came from lawn.
            leavingLawn(piece, cell);
            piece.setPreCustomForLand(Constants::TERRAIN_NORMAL);
            return {0.3f, "xialuo", v, LanderChange{false, false, Constants::NonLandChange, false}};
        }
        if (BoardCode::isDirtyFruit(v)) {
            piece.setPreCustomForLand(Constants::TERRAIN_NORMAL);
            return {0.3f, "xialuo_copy", v, LanderChange{false, false, Constants::NonLandChange, false}};
        }
        return {};
    }
    if (ground == Constants::TERRAIN_LAWN) {
        if (BoardCode::isPlainFruit(v)) {
            const bool bonus = lawnBonusTest(piece, false);
            piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
            if (bonus) piece.setGoodsCount(piece.getGoodsCount() + 2);
            return {0.3f, "xialuo", v, LanderChange{false, true, Constants::NormalToLawn, bonus}};
        }
        if (BoardCode::isDirtyFruit(v)) {
            // The piece still has its dirty value here, so the test must also accept its kind. It
            // runs before both the land record and the cleaning.
            const bool bonus = lawnBonusTest(piece, true);
            piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
            piece.setValue(BoardCode::cleanForm(v));
            if (bonus) piece.setGoodsCount(piece.getGoodsCount() + 2);
            return {0.57f, "xialuo_copy", v, LanderChange{false, true, Constants::DirtToLawn, bonus}};
        }
        if (isEggOrBomb(v)) piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
        return {};
    }
    return {};
}

// --- a pass's removal -----------------------------------------------------------------------

bool BoardModel::applyRemoval(const EliminateLists& lists) {
    cb_removelistIndex = lists.removeListIndex;
    cb_removelistIndex.insert(cb_removelistIndex.end(), cb_remainPreRemoveListIndex.begin(),
                              cb_remainPreRemoveListIndex.end());
    // Highest cell first: 3 and 10 from this pass joined with a leftover 20 give 20, 10, 3.
    std::sort(cb_removelistIndex.begin(), cb_removelistIndex.end(), std::greater<int>());
    cb_soundIndexList = lists.soundListIndex;

    // Eggs and flowers are updated before the drop is computed, so their new state is in place for
    // it. Pails come after it, because their water must avoid cells that receive a piece.
    UpdateEggsStatus(lists.eggListIndex);
    UpdateFlower(lists.flowerListIndex);
    GroupDropSource();
    dealDropDataUpdates();
    UpdatePailStatus(lists.flowerListIndex);
    // hitStunPig is called only while rabbitIsFlee is false, and only once the rest of the removal
    // has been applied.
    return !rabbitIsFlee && hitStunPig();
}

// --- the tally and the stage end ------------------------------------------------------------

void BoardModel::itemTargetsStatistics(int type, int units) {
    if (!isTargetType(type)) return;
    // The turn's gain takes units of every target type, including those that the next test keeps
    // out of the stage tally.
    if (!cb_turnOnceRound) cb_turnOnceGainCount += units;
    const bool tallied = (type >= 1 && type <= 6) || type == Constants::GOODSTYPE_FLOWERS ||
                         type == Constants::chicken || type == Constants::dinosaur;
    if (!tallied) return;
    // A type without a row is ignored; no row is created for it here.
    auto row = cb_HadGetItemTargets.find(type);
    if (row != cb_HadGetItemTargets.end()) row->second.amount += units;
}

void BoardModel::collect(int value, int count) {
    // The tally is updated before the hook runs, so a listener that reads the board sees these
    // units included.
    itemTargetsStatistics(value, count);
    if (m_turnHooks) m_turnHooks->collected(value, count);
}

bool BoardModel::checkFinishMission() const {
    if (stageInfoData.level.gameMode == Constants::FarmBossMode) {
        std::vector<ItemTarget> rows;
        rows.reserve(cb_HadGetItemTargets.size());
        for (const auto& [type, row] : cb_HadGetItemTargets)
            rows.push_back(row);
        const CommonUtils::StageSettlement result = CommonUtils::settleStageStarAndScore(stageInfoData, rows);
        // Finished once the percentage reaches 100: 97 leaves 3 and plays on, while 100 and 120
        // both give 0.
        return std::max(0, 100 - result.percent) == 0;
    }
    for (const ItemTarget& need : stageInfoData.level.itemTargets) {
        // A target of zero needs no tally row, whereas a real target without one counts as unmet.
        // With no targets left to meet, the mission is finished.
        if (need.amount == 0) continue;
        auto got = cb_HadGetItemTargets.find(need.type);
        if (got == cb_HadGetItemTargets.end() || got->second.amount < need.amount) return false;
    }
    return true;
}

// The order of the tests decides the answer, and the call can change state: the first finished
// mission outside boss mode and tutorials sets the hero mode flag, so asking again gives
// HeroModePlaysOn instead of HeroModeStarts.
StageEnd BoardModel::stageEndTest(bool tutorialRunning) {
    // Being out of turns settles the stage whether or not the mission is finished, in every mode.
    if (cb_remainNumberOfTurns <= 0) return StageEnd::Settle;
    if (!checkFinishMission()) return StageEnd::PlayOn;
    if (stageInfoData.level.gameMode == Constants::FarmBossMode) return StageEnd::SettleAndPlayOn;
    if (cb_isEnterHeroMode) return StageEnd::HeroModePlaysOn;
    if (tutorialRunning) return StageEnd::Settle;
    cb_isEnterHeroMode = true;
    cb_isFlagTipsEnterHero = true;
    return StageEnd::HeroModeStarts;
}

std::optional<int> BoardModel::pigRunsOff() {
    if (rabbitIsFlee || !cb_isCanFleeStunPig) return std::nullopt;
    const int cell = cb_pigIndex;
    // The index is cleared to 0, which is no cell because cells start at 1; the old cell was saved
    // above to be returned.
    cb_pigIndex = 0;
    return cell;
}
