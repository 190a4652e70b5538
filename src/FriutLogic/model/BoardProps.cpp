/*
 * Turns the use of a prop into changes on a BoardModel or into lists of cells to remove. The
 * shovel carries out its whole action here through the model's egg, flower, pail and drop updates,
 * and it writes the removal list before any drop is computed. The cart and the wand only read the
 * board and leave the removal to the caller. The remaining props write the pieces directly and
 * return what changed, so that the caller can show it. Nothing is remembered between calls: the
 * board holds all the state.
 */
#include "BoardProps.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kRow = 8;

// Follows the piece pointer unchecked, so callers rule out a block first.
bool isRemoved(const BoardCell& c) { return c.item->getGoodsMoveStatus() == CLEAR_STATUS; }

// A clean or dirty fruit that stands on its cell: no block, not removed.
bool holdsFruit(const BoardCell& c) { return !c.isBlock() && !isRemoved(c) && BoardCode::isFruit(c.item->getValue()); }

// The eggs a hit moves on (the hatched animals have no next stage).
bool isAdvancingEgg(int v) {
    // The range test relies on the dinosaur egg stages having consecutive values. The hatched
    // animals, 704 and 715, match neither test.
    return v == Constants::chickenEgg || v == Constants::chickenBrokenEgg ||
           (v >= Constants::dinosaurGrassEgg && v <= Constants::dinosaurBrokenEgg);
}

// The shovel's removal: its cell and the cells the last drop left empty, highest first, once each.
void setShovelRemoval(BoardModel& board, int cell) {
    std::vector<int> list = board.cb_remainPreRemoveListIndex;
    list.push_back(cell);
    // Sorting has to come before unique, which drops only adjacent duplicates. With 5 and 12 left
    // over and cell 12 hit, the list becomes 12, 12, 5 and then 12, 5.
    std::sort(list.begin(), list.end(), std::greater<int>());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    board.cb_removelistIndex = std::move(list);
}

void harvestAndDrop(BoardModel& board) {
    board.GroupDropSource();
    board.dealDropDataUpdates();
}

}  // namespace

namespace BoardProps {

std::string_view boardModeOf(int type) {
    switch (type) {
        case Constants::PropsNameEradicate: return Constants::ChessStageEradicatePropertyMode;
        case Constants::PropsNameClearRow: return Constants::ChessStageCartPropertyMode;
        case Constants::PropsNameClearMagic: return Constants::ChessStageMagicPropertyMode;
        default: return Constants::ChessStagePropertyMode;
    }
}

// Looser than shovelHitOf: in the shovel's mode a tap on a bloomed-out flower is accepted,
// although the shovel then finds nothing to act on.
bool acceptsTap(const BoardModel& board, std::string_view mode, int cell) {
    if (!CellArray::isCell(cell)) return false;
    const BoardCell& c = board.cb_cgArray[cell];
    if (c.isBlock()) return false;
    const int v = c.item->getValue();
    if (mode == Constants::ChessStageMagicPropertyMode && (c.isIced() || !BoardCode::isFruit(v))) return false;
    if (mode == Constants::ChessStageEradicatePropertyMode && v == Constants::colorfulFruit) return false;
    return true;
}

bool isFocusCandidate(const BoardModel& board, int cell) {
    if (!CellArray::isCell(cell)) return false;
    const BoardCell& c = board.cb_cgArray[cell];
    return !c.isIced() && holdsFruit(c);
}

std::optional<int> drawFocusCell(const BoardModel& board, BoardRandom& random) {
    // Uniform among the candidates: what drawing a cell again until one qualifies gives, without
    // the endless draw on a board where none does.
    std::vector<int> candidates;
    for (int cell = 1; cell <= CellArray::kCells; ++cell)
        if (isFocusCandidate(board, cell)) candidates.push_back(cell);
    if (candidates.empty()) return std::nullopt;
    const int pick = random.nextInt(1, static_cast<int>(candidates.size()));
    // The draw starts at 1 and the vector at 0: with candidates 4, 9 and 20, a draw of 3 reads
    // index 2 and gives cell 20.
    return candidates[static_cast<std::size_t>(pick - 1)];
}

ShovelHit shovelHitOf(const BoardModel& board, int cell) {
    if (!CellArray::isCell(cell)) return ShovelHit::Nothing;
    const BoardCell& c = board.cb_cgArray[cell];
    if (c.isBlock() || isRemoved(c)) return ShovelHit::Nothing;
    const CustomGoodsSprite& piece = *c.item;
    const int v = piece.getValue();
    // Ice is not looked at here, so an iced fruit is still a Fruit; among the kinds told apart
    // below, only eggs are split by ice.
    if (BoardCode::isFruit(v)) return ShovelHit::Fruit;
    if (v == Constants::GOODSTYPE_FLOWERS && piece.getGoodsAnimStatus() != DEFAULT_FRUIT_ANIM_STATUS)
        return ShovelHit::Flower;
    if (v == Constants::GOODSTYPE_PAIL) return ShovelHit::Pail;
    if (isAdvancingEgg(v)) return c.isIced() ? ShovelHit::IcedEgg : ShovelHit::Egg;
    return ShovelHit::Nothing;
}

ShovelOutcome shovel(BoardModel& board, int cell) {
    ShovelOutcome out;
    out.hit = shovelHitOf(board, cell);
    // Leaves before the removal list is written, so a miss does not disturb the list already on
    // the board.
    if (out.hit == ShovelHit::Nothing) return out;
    setShovelRemoval(board, cell);
    // A single hit on the cell, in the map form that both UpdateFlower and UpdatePailStatus take.
    const std::map<int, FlowerHit> hit{{cell, FlowerHit{1, cell}}};
    switch (out.hit) {
        case ShovelHit::Fruit:
            harvestAndDrop(board);
            break;
        case ShovelHit::Flower:
            // Growth comes before the harvest, so a flower that reaches full bloom now is
            // collected in this same removal.
            out.bloomed = board.UpdateFlower(hit);
            harvestAndDrop(board);
            break;
        case ShovelHit::Pail:
            // After the drop, as in a match pass: the water avoids cells that receive a piece.
            harvestAndDrop(board);
            out.poured = board.UpdatePailStatus(hit);
            break;
        case ShovelHit::IcedEgg:
            // The egg does not advance; as the anchor of its list it stays when its ice breaks.
            board.UpdateEggsStatus({cell});
            harvestAndDrop(board);
            break;
        case ShovelHit::Egg:
            // Has to be read before the update, which replaces the value. No drop is computed in
            // this case.
            out.eggBefore = board.cb_cgArray[cell].item->getValue();
            board.UpdateEggsStatus({cell});
            out.eggAfter = board.cb_cgArray[cell].item->getValue();
            break;
        case ShovelHit::Nothing:
            break;
    }
    out.moved = !board.cb_moveSortTag.empty();
    return out;
}

EliminateLists cartLists(const BoardModel& board, int cell) {
    EliminateLists lists;
    if (!CellArray::isCell(cell)) return lists;
    // Rows count from 1. Cell 20 gives 19 / 8 + 1 = 3, so the loop runs from 24 - 7 = 17 to 24.
    const int row = (cell - 1) / kRow + 1;
    for (int c = kRow * row - (kRow - 1); c <= kRow * row; ++c)
        if (isFocusCandidate(board, c)) lists.removeListIndex.push_back(c);
    return lists;
}

std::optional<int> magicValue(const BoardModel& board, int cell) {
    if (!isFocusCandidate(board, cell)) return std::nullopt;
    return board.cb_cgArray[cell].item->getValue();
}

EliminateLists magicLists(const BoardModel& board, int value) {
    EliminateLists lists;
    // Runs downwards so that the first match, which becomes the only sound cell, is the highest
    // one.
    for (int c = CellArray::kCells; c >= 1; --c) {
        const BoardCell& cell = board.cb_cgArray[c];
        if (cell.isBlock() || cell.isIced() || isRemoved(cell) || cell.item->getValue() != value) continue;
        lists.removeListIndex.push_back(c);
        if (lists.soundListIndex.empty()) lists.soundListIndex.push_back(c);
    }
    return lists;
}

std::vector<CountChange> fruitAddition(BoardModel& board) {
    std::vector<CountChange> changes;
    for (int c = 1; c <= CellArray::kCells; ++c) {
        BoardCell& cell = board.cb_cgArray[c];
        if (cell.isBlock() || isRemoved(cell)) continue;
        CustomGoodsSprite& piece = *cell.item;
        const int v = piece.getValue();
        // The test uses the exact value, so a dirty fruit gains only if its dirty value is itself
        // a target type.
        if (v == Constants::GOODSTYPE_FLOWERS || !board.isTargetType(v)) continue;
        const int count = piece.getGoodsCount();
        // A count of 9 rises to 10; one of 10 or more stays and is not reported. Lawn bonuses add
        // 2 without this limit.
        if (count >= 10) continue;
        piece.setGoodsCount(count + 1);
        changes.push_back({c, count + 1});
    }
    return changes;
}

std::vector<ValueChange> cleanAllFruit(BoardModel& board) {
    std::vector<ValueChange> changes;
    for (int c = 1; c <= CellArray::kCells; ++c) {
        BoardCell& cell = board.cb_cgArray[c];
        if (cell.isBlock() || cell.isIced() || cell.ground() == Constants::TERRAIN_DIRT || isRemoved(cell)) continue;
        CustomGoodsSprite& piece = *cell.item;
        const int v = piece.getValue();
        if (!BoardCode::isDirtyFruit(v)) continue;
        piece.setOnlyValue(BoardCode::cleanForm(v));
        // The old value comes from v, read before the write, and the new one is read back from the
        // piece.
        changes.push_back({c, v, piece.getValue()});
    }
    return changes;
}

std::vector<ValueChange> evolveAllEggs(BoardModel& board) {
    std::vector<ValueChange> changes;
    for (int c = 1; c <= CellArray::kCells; ++c) {
        BoardCell& cell = board.cb_cgArray[c];
        if (cell.isBlock() || cell.isIced() || isRemoved(cell)) continue;
        CustomGoodsSprite& piece = *cell.item;
        const int v = piece.getValue();
        // Each cell is visited once and only first stages pass, so an egg moves a single stage per
        // call: 702 becomes 703 and stays there.
        if (v != Constants::chickenEgg && v != Constants::dinosaurGrassEgg) continue;
        piece.setValue(v + 1);
        piece.setCustomGoodsVisible(false);
        changes.push_back({c, v, v + 1});
    }
    return changes;
}

}  // namespace BoardProps
