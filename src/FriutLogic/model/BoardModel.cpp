/*
 * Builds the 8 by 8 board of a stage and answers questions about piece draws, lines and cell
 * positions. initData has to run first: it copies the stage record, empties the lists and builds
 * the spawn table. initUI then makes the cells with provisional draws, redraws the random ones in
 * search of values that complete no line, and applies the start rules. The draw methods share the
 * running sums in cb_areaLevel and the tallies in cb_HadSpawnableItem, while the four link tests
 * share counters that wouldCompleteLine clears. The presenter and the hooks may be null, and calls
 * to them are skipped then.
 */
#include "BoardModel.h"

#include "BoardLog.h"

#include <algorithm>
#include <cmath>

namespace {

// A start fill that cannot succeed (stage data that forces a line) would otherwise refill forever;
// after this many whole-list refills the fill keeps the drawn piece and says so.
constexpr int kMaxFillRestarts = 16;
// A cell that has drawn this often without a fit counts as having tried every type, even when the
// random source never offered some of them.
constexpr int kMaxDrawsPerCell = 100;
constexpr int kColumnOf8 = 8;
// A refill draw that lands on full capped rows draws again; past this many tries it takes the
// first open row (a fair source finds an open row long before).
constexpr int kMaxRefillDraws = 1000;

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Cell numbers start at 1, so a remainder of 0 stands for the last column: 9 % 8 = 1 is column 1,
// while 8 % 8 = 0 is read as 8.
int columnOf(int cell) {
    int c = cell % kColumnOf8;
    return c == 0 ? kColumnOf8 : c;
}
// Rounds up, so that a row ends at its multiple of 8: cell 8 gives 15 / 8 = 1 and cell 9 gives 16
// / 8 = 2.
int rowOf(int cell) { return (cell + kColumnOf8 - 1) / kColumnOf8; }

// The final ground of a code list: the last ground code wins, as cells read their codes in order.
int finalGround(const std::vector<int>& codes) {
    // Normal ground is the default when the list has no block, lawn or dirt code; ice, entry and
    // piece codes do not affect the result.
    int ground = Constants::TERRAIN_NORMAL;
    for (int code : codes)
        if (code == Constants::TERRAIN_BLOCK || code == Constants::TERRAIN_LAWN || code == Constants::TERRAIN_DIRT)
            ground = code;
    return ground;
}

}  // namespace

// Only a reference to the random source is held, so the source must outlive the model.
BoardModel::BoardModel(BoardRandom& random) : m_random(random) {}

// --- construction ---------------------------------------------------------------------------

bool BoardModel::initData(const BoardInitArgs& args, const StageSource& stages) {
    const int id = args.effectiveStageId();
    std::optional<StageRecord> record = stages.stageInfoForId(id);
    if (!record) {
        // The members are still initialised, from a record without cell lists, so a following
        // initUI builds a board of blocks instead of working on an old stage. The false result is
        // how the caller learns of it.
        BoardLog::error("board: stage " + std::to_string(id) + " has no definition; the board stays empty");
        StageRecord empty;
        empty.id = id;
        initData(args, empty);
        return false;
    }
    initData(args, *record);
    return true;
}

void BoardModel::initData(const BoardInitArgs& args, const StageRecord& stage) {
    stageId = args.effectiveStageId();
    stageInfoData = stage;
    callbackListener = args.callbackListener;
    stealType = args.stealType;

    // addNewCustomGoods and the loops below append to these lists, so a second initData on the
    // same model must empty them first, or cells and spawn rows of the previous stage would mix
    // with the new ones.
    cb_cgArray = CellArray{};
    cb_avaiableRmList.clear();
    cb_HadGetItemTargets.clear();
    cb_areaLevel.clear();
    cb_HadSpawnableItem.clear();
    cb_destinationWater.clear();
    cb_moveTag.clear();
    cb_cb_moveTag.clear();
    cb_moveSortTag.clear();
    cb_removelistIndex.clear();
    cb_remainPreRemoveListIndex.clear();
    cb_soundIndexList.clear();
    cb_dropdescendtogether.clear();
    cb_dropDirectBorrowlistIndex.clear();
    cb_dropSideByBorrowListIndex.clear();
    cb_dropexitlistIndex.clear();
    cb_PreTipsList.clear();
    cb_PreTipsTag.clear();
    cb_orangeIndexList.clear();
    cb_cornerEggList.clear();
    m_randomCells.clear();
    m_lawnCells.clear();
    m_dirtCells.clear();

    flagFirstClear = false;
    cb_pigIndex = 0;
    cb_isCanFleeStunPig = true;
    cb_isEnterHeroMode = false;
    cb_isFlagTipsEnterHero = false;
    maxWeight = 0;
    step = 1;
    cb_isChessboxDied = true;
    cb_isCleanFruitProps = false;
    cb_turnOnceRound = true;
    cb_turnOnceGainCount = 0;
    rabbitIsFlee = true;
    PreTipsRandom = -1;
    resetLinkCounters();
    cb_chessboxStatus = std::string(Constants::ChessNormalMode);
    cb_remainNumberOfTurns = args.NumberOfTurns;
    cb_IsUsedBomb = args.IsUsedBomb;

    // Targets: the types to collect, and a zero tally for every row (amount 0 rows included).
    tmpTargetList.clear();
    // A row with amount 0 gets a tally but adds nothing to tmpTargetList, so it does not make its
    // type a target for isTargetType.
    for (const ItemTarget& t : stageInfoData.level.itemTargets) {
        if (t.amount != 0) tmpTargetList.push_back(t.type);
        cb_HadGetItemTargets[t.type] = ItemTarget{0, t.type};
    }

    // Spawn table: running sums, total, and how many of each type the start board already holds.
    for (const SpawnableItem& s : stageInfoData.level.spawnableItems) {
        // Weights 10, 20 and 30 become the sums 10, 30 and 60, with maxWeight 60. Both lists grow
        // together, so one index names the same row in cb_areaLevel, cb_HadSpawnableItem and the
        // stage's spawnableItems.
        maxWeight += s.weight;
        cb_areaLevel.push_back(maxWeight);
        cb_HadSpawnableItem.push_back(SpawnTally{s.type, 0});
    }
    for (const std::vector<int>& codes : stageInfoData.level.boardState) {
        if (finalGround(codes) == Constants::TERRAIN_BLOCK) continue;  // a block holds no piece
        // Only the first fruit or egg code of a cell counts. A cell without one is skipped here;
        // its piece is tallied when fillRandomCell settles on a value.
        auto first = std::find_if(codes.begin(), codes.end(),
                                  [](int c) { return BoardCode::isFruit(c) || BoardCode::isEggPiece(c); });
        if (first == codes.end()) continue;
        auto row = std::find_if(cb_HadSpawnableItem.begin(), cb_HadSpawnableItem.end(),
                                [&](const SpawnTally& r) { return r.type == *first; });
        if (row != cb_HadSpawnableItem.end()) ++row->amount;
    }
}

void BoardModel::initUI() {
    cb_maxwidnum = Constants::MAXWIDNUM;
    cb_maxheinum = Constants::MAXHEINUM;
    lockScreen(true);
    // Has to be set before addNewCustomGoods, as getXYWithIndex works out the piece positions from
    // this size and cb_maxheinum.
    cb_GridSize = GridSize{};  // the size of the value-1 frame: 80 x 80

    // The order matters: the fill needs the list of random cells and a piece in each cell to
    // compare with, and the start rules need the final values, since they depend on what each cell
    // holds.
    addNewCustomGoods();
    initRandomFruit();
    applyStartRules();

    lockScreen(false);
}

void BoardModel::drawStartValue(int cell, int& status, CustomGoodsSprite& piece, float x, float y) {
    // A cell is listed once even when its codes ask for a random piece twice; otherwise one fill
    // pass would draw for it twice.
    if (!contains(m_randomCells, cell)) m_randomCells.push_back(cell);
    // This value is provisional and its row index is dropped, so no tally changes. It still
    // matters, because line tests of cells filled earlier read it from neighbours that are not yet
    // filled.
    int value = FruitProbabilityValueForPatch().first;
    // The status goes back to the caller by reference, and the caller writes it to the piece again
    // at the end. Ice keeps priority over the egg status.
    if (BoardCode::isEggPiece(value) && status != FREEZE_STATUS) status = WAIT_MERGER;
    piece.initData(value, x, y, status, cb_cgArray[cell].ground(), m_random.get(), m_presenter);
}

void BoardModel::addNewCustomGoods() {
    const auto& states = stageInfoData.level.boardState;
    for (int i = 1; i <= CellArray::kCells; ++i) {
        const GoodsPosition pos = getXYWithIndex(i);
        BoardCell& cell = cb_cgArray[i];
        cell = BoardCell{};
        int status = WAIT_STATUS;
        bool hasValue = false;
        // A record without its cell lists (no stage found) builds an empty board of blocks.
        static const std::vector<int> kBlock{Constants::TERRAIN_BLOCK};
        // The stage lists count from 0 and cells from 1; a cell beyond the end of the lists
        // becomes a block.
        const std::vector<int>& codes =
            static_cast<std::size_t>(i) <= states.size() ? states[static_cast<std::size_t>(i - 1)] : kBlock;

        // Tested before the codes are read one by one, because a piece code may stand ahead of the
        // block code and would otherwise already have made a piece.
        if (finalGround(codes) == Constants::TERRAIN_BLOCK) {
            // A block holds a bare record: no status, no piece, no sprite. Codes meant for a
            // piece or ice on a blocked cell cannot take effect, so they are reported and dropped.
            cell.landtype[2] = Constants::TERRAIN_BLOCK;
            for (int code : codes) {
                // The entry mark is the one other code that a block keeps, so isSpawn still
                // answers true for such a cell.
                if (code == Constants::TERRAIN_EXIT)
                    cell.landtype[0] = Constants::TERRAIN_EXIT;
                else if (code != Constants::TERRAIN_BLOCK)
                    BoardLog::warning("board: cell " + std::to_string(i) + " is blocked; code " + std::to_string(code) +
                                      " ignored");
            }
            cell.item->setPreCustomForLand(Constants::TERRAIN_BLOCK);
            continue;
        }

        CustomGoodsSprite& piece = *cell.item;
        for (int code : codes) {
            switch (code) {
                case Constants::TERRAIN_EXIT:
                    cell.landtype[0] = Constants::TERRAIN_EXIT;
                    break;
                case Constants::TERRAIN_ICE:
                    cell.landtype[1] = Constants::TERRAIN_ICE;
                    status = FREEZE_STATUS;
                    if (m_presenter) m_presenter->AddIceLander(i, pos.x, pos.y, false);
                    break;
                case Constants::TERRAIN_LAWN:
                    cell.landtype[2] = Constants::TERRAIN_LAWN;
                    break;
                case Constants::TERRAIN_DIRT:
                    cell.landtype[2] = Constants::TERRAIN_DIRT;
                    // Set by dirt ground here and by a dirty fruit code below, so either one alone
                    // is enough to turn the flag on.
                    cb_isCleanFruitProps = true;
                    break;
                case Constants::GOODSTYPE_PAIL:
                    status = UNABLE_MOVE_STATUS;
                    // initData comes before AddPailSp, which is handed the animation statuses read
                    // back from the piece. The pail gets -1 in place of a ground code.
                    piece.initData(Constants::GOODSTYPE_PAIL, pos.x, pos.y, status, -1, m_random.get(), m_presenter);
                    piece.setCustomGoodsVisible(false);
                    hasValue = true;
                    if (m_presenter)
                        m_presenter->AddPailSp(i, piece.getGoodsAnimPreStatus(), piece.getGoodsAnimStatus(), pos.x,
                                               pos.y);
                    break;
                case Constants::GOODSTYPE_FLOWERS:
                    status = UNABLE_MOVE_STATUS;
                    piece.initData(Constants::GOODSTYPE_FLOWERS, pos.x, pos.y, status, cell.ground(), m_random.get(),
                                   m_presenter);
                    hasValue = true;
                    break;
                case Constants::chickenEgg:
                case Constants::chickenBrokenEgg:
                case Constants::dinosaurGrassEgg:
                case Constants::dinosaurEgg:
                case Constants::dinosaurBrokenEgg:
                    // Ice wins in either order: an egg code after the ice code leaves the status
                    // frozen, and an ice code after the egg code freezes it again.
                    if (status != FREEZE_STATUS) status = WAIT_MERGER;
                    piece.initData(code, pos.x, pos.y, status, cell.ground(), m_random.get(), m_presenter);
                    hasValue = true;
                    break;
                case Constants::GOODSTYPE_RADOM:
                    drawStartValue(i, status, piece, pos.x, pos.y);
                    hasValue = true;
                    break;
                default:
                    if (BoardCode::isFruit(code)) {
                        if (BoardCode::isDirtyFruit(code)) cb_isCleanFruitProps = true;
                        piece.initData(code, pos.x, pos.y, status, cell.ground(), m_random.get(), m_presenter);
                        hasValue = true;
                    }
                    // Anything else (704, 715, 999, unknown codes) is no start code.
                    break;
            }
        }

        // The lists are filled only after the whole code list is read, since a later ground code
        // replaces an earlier one. applyStartRules walks them.
        if (cell.ground() == Constants::TERRAIN_LAWN) m_lawnCells.push_back(i);
        if (cell.ground() == Constants::TERRAIN_DIRT) m_dirtCells.push_back(i);

        if (status == WAIT_STATUS) cb_avaiableRmList.push_back(i);
        // A cell whose codes name no piece, such as one with only a lawn code, also gets a random
        // piece and joins the fill list.
        if (!hasValue) drawStartValue(i, status, piece, pos.x, pos.y);
        // The piece may have been initialised before the ice code was read. With a fruit code
        // followed by ice it still has WAIT_STATUS, and this line makes it FREEZE_STATUS.
        piece.setGoodsMoveStatus(status);

        if (status != FREEZE_STATUS && piece.getValue() == Constants::radish) cb_orangeIndexList.push_back(i);
        // Passes on the final ground, because a ground code standing after the piece code was not
        // yet known when the piece was initialised.
        piece.setPreCustomForLand(cell.ground());
        if (piece.cg_Sprite && m_presenter) m_presenter->addPieceToBoardLayer(piece.cg_Sprite, i);
    }
}

// Gives the distinct types, as several rows may share one. fillRandomCell compares its count of
// failed types with this size, so a repeated type would make it wait for a failure that cannot be
// recorded.
std::vector<int> BoardModel::spawnTypes() const {
    std::vector<int> types;
    for (const SpawnTally& row : cb_HadSpawnableItem)
        if (!contains(types, row.type)) types.push_back(row.type);
    if (types.empty()) types = {1, 2, 3, 4, 5, 6};  // see FruitProbabilityValueForPatch
    return types;
}

void BoardModel::initRandomFruit() {
    // Starts a new restart budget for this fill; the nested passes below draw on the same one.
    m_fillRestarts = 0;
    fillAllRandomCells();
}

void BoardModel::fillAllRandomCells() {
    for (int cell : m_randomCells)
        fillRandomCell(cell);
}

// Draws until a value completes no line with the neighbours, then stores it. With spawn types 1
// and 2, a miss with each fills `failed`, and the next miss starts a refill of the whole list.
// Once the restarts are used up, the drawn value is kept even though it makes a line.
void BoardModel::fillRandomCell(int cell) {
    BoardCell& c = cb_cgArray[cell];
    CustomGoodsSprite& piece = *c.item;
    const std::vector<int> types = spawnTypes();
    std::vector<int> failed;
    for (int draws = 1;; ++draws) {
        auto [t, k] = FruitProbabilityValueForPatch();
        // The test reads only the neighbours, so the provisional value still in this cell has no
        // influence on it.
        bool fits = !wouldCompleteLine(cb_cgArray, cell, t);
        if (!fits) {
            if (failed.size() < types.size() && draws < kMaxDrawsPerCell) {
                if (!contains(failed, t)) failed.push_back(t);
                continue;
            }
            if (m_fillRestarts < kMaxFillRestarts) {
                // Counted before the recursive call and shared by the nested calls, which limits
                // both the number of restarts and the depth of the recursion to kMaxFillRestarts.
                ++m_fillRestarts;
                fillAllRandomCells();
                continue;  // this cell draws again; one more miss refills the whole list again
            }
            BoardLog::error("board: start fill found no piece for cell " + std::to_string(cell) +
                            " without a line; keeping " + std::to_string(t));
        }

        if (BoardCode::isEggPiece(t)) {
            // The status is written anew on each fill, since an earlier pass or the provisional
            // draw may have left an egg's status where a fruit now goes, or the reverse.
            piece.setGoodsMoveStatus(c.isIced() ? FREEZE_STATUS : WAIT_MERGER);
        } else {
            piece.setGoodsMoveStatus(c.isIced() ? FREEZE_STATUS : WAIT_STATUS);
            // Made dirty after the line test, which stays valid: linkMatches compares kinds, so 3
            // and its dirty form 9 join the same lines.
            if (c.ground() == Constants::TERRAIN_DIRT && BoardCode::isFruit(t)) t = BoardCode::dirtyForm(t);
        }
        // Counts by row index and not by value, so a 3 that became 9 on dirt is still tallied in
        // the row it was drawn from.
        ConfrimFruitProbability(k);
        piece.setValue(t);
        piece.setOnlyValue(t);
        // The provisional draw or an earlier pass may have put this cell in the list. It is added
        // only when absent and removed when the new value no longer belongs, so the list neither
        // repeats the cell nor keeps it wrongly.
        auto it = std::find(cb_orangeIndexList.begin(), cb_orangeIndexList.end(), cell);
        if (t == Constants::radish && !c.isIced()) {
            if (it == cb_orangeIndexList.end()) cb_orangeIndexList.push_back(cell);
        } else if (it != cb_orangeIndexList.end()) {
            cb_orangeIndexList.erase(it);
        }
        return;
    }
}

void BoardModel::applyStartRules() {
    // Target pieces on lawn start with a bonus: a count of 1 becomes 3, the same number that
    // resetChessBoxGoods gives them later. Eggs get none, even when they are targets.
    for (int cell : m_lawnCells) {
        CustomGoodsSprite& piece = *cb_cgArray[cell].item;
        if (BoardCode::isEggPiece(piece.getValue()) || !isTargetType(piece.getValue())) continue;
        piece.setGoodsCount(piece.getGoodsCount() + 2);
        if (m_presenter) m_presenter->addAnimation(cell, piece.getGoodsCount());
    }
    // This covers fruits placed by a stage code, for example 2 becoming 8. Those drawn by the fill
    // are already dirty, and the plain-fruit test leaves them alone.
    for (int cell : m_dirtCells) {
        CustomGoodsSprite& piece = *cb_cgArray[cell].item;
        if (BoardCode::isPlainFruit(piece.getValue())) piece.setValue(BoardCode::dirtyForm(piece.getValue()));
    }
    // Cell 36 is row 5, column 4. The piece is replaced after the fill, so no later draw can
    // overwrite it.
    if (m_hooks && stageId == 6 && m_hooks->isTutorialPending(6) && !cb_cgArray[36].isBlock())
        cb_cgArray[36].item->setValue(Constants::colorfulFruit);
    if (m_hooks && stageId == 138 && m_hooks->isTutorialPending(138)) m_hooks->rabbitStealStart(38);
    // Only cells filled at random are candidates, which leaves pieces fixed by the stage data in
    // place. When the rest are all iced or on lawn, no piece is changed.
    if (cb_IsUsedBomb) {
        std::vector<int> candidates;
        for (int cell : m_randomCells)
            if (!cb_cgArray[cell].isIced() && cb_cgArray[cell].ground() != Constants::TERRAIN_LAWN)
                candidates.push_back(cell);
        if (!candidates.empty()) {
            // The draw runs from 1 to the number of candidates, so 1 is taken off to get an index.
            int pick =
                candidates[static_cast<std::size_t>(m_random.get().nextInt(1, static_cast<int>(candidates.size())) - 1)];
            cb_cgArray[pick].item->setValue(Constants::colorfulFruit);
        }
    }
}

// --- weighted draws -------------------------------------------------------------------------

std::pair<int, int> BoardModel::FruitProbabilityValueForPatch() {
    // The index -1 tells callers that no spawn row was used; ConfrimFruitProbability ignores it
    // and FruitProbabilityValue reads it as uncapped.
    if (maxWeight <= 0 || cb_areaLevel.empty()) {
        // A stage without spawn rows still needs pieces: plain fruits, uncounted.
        if (!m_warnedNoSpawnRows) BoardLog::warning("board: the stage has no spawn weights; drawing plain fruits");
        // initData does not clear this flag, so one model gives the warning once, even across
        // several stages.
        m_warnedNoSpawnRows = true;
        return {m_random.get().nextInt(1, 6), -1};
    }
    // Takes the first row whose running sum reaches r. With sums 10, 30 and 60, r = 10 gives the
    // first row, 11 to 30 the second and 31 to 60 the third. A row of weight 0 repeats the sum
    // before it and is not picked.
    const int r = m_random.get().nextInt(1, maxWeight);
    for (std::size_t k = 0; k < cb_areaLevel.size(); ++k)
        if (cb_areaLevel[k] >= r) return {cb_HadSpawnableItem[k].type, static_cast<int>(k)};
    // The last sum equals maxWeight, so this is reached only if the random source returns a number
    // above its upper bound.
    return {cb_HadSpawnableItem.back().type, static_cast<int>(cb_HadSpawnableItem.size() - 1)};
}

void BoardModel::ConfrimFruitProbability(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < cb_HadSpawnableItem.size())
        ++cb_HadSpawnableItem[static_cast<std::size_t>(index)].amount;
}

// Draws a piece while respecting each row's maxOnBoard. Unlike the start fill, it raises the tally
// only for rows with a cap; a cap of 0 or less means no limit, and such a draw is returned
// uncounted.
int BoardModel::FruitProbabilityValue() {
    const auto& rows = stageInfoData.level.spawnableItems;
    auto capOf = [&](int k) {
        // An index of -1 turns into a huge unsigned number, fails the range test and so gets cap
        // 0, meaning no limit.
        return static_cast<std::size_t>(k) < rows.size() ? rows[static_cast<std::size_t>(k)].maxOnBoard : 0;
    };
    // When every row is capped and full the draw could never end; then caps are ignored for it.
    bool anyOpen = cb_HadSpawnableItem.empty();
    // Stops at the first row that can still give a piece, whether uncapped or below its cap.
    for (std::size_t k = 0; k < cb_HadSpawnableItem.size() && !anyOpen; ++k) {
        int cap = capOf(static_cast<int>(k));
        anyOpen = cap <= 0 || cb_HadSpawnableItem[k].amount < cap;
    }
    if (!anyOpen) {
        auto [type, k] = FruitProbabilityValueForPatch();
        BoardLog::error("board: every spawn row is at its cap; drawing " + std::to_string(type) + " past it");
        (void)k;
        return type;
    }
    for (int draws = 0; draws < kMaxRefillDraws; ++draws) {
        auto [type, k] = FruitProbabilityValueForPatch();
        int cap = capOf(k);
        if (k < 0 || cap <= 0) return type;
        // A full row costs one try and the draw is repeated, so the open rows keep their weights
        // relative to each other.
        if (cb_HadSpawnableItem[static_cast<std::size_t>(k)].amount >= cap) continue;
        ConfrimFruitProbability(k);
        return type;
    }
    // The source kept landing on full rows: take the first open row in list order instead.
    for (std::size_t k = 0; k < cb_HadSpawnableItem.size(); ++k) {
        int cap = capOf(static_cast<int>(k));
        if (cap > 0 && cb_HadSpawnableItem[k].amount >= cap) continue;
        BoardLog::warning("board: refill draw kept hitting full spawn rows; taking row " + std::to_string(k + 1));
        if (cap > 0) ConfrimFruitProbability(static_cast<int>(k));
        return cb_HadSpawnableItem[k].type;
    }
    return FruitProbabilityValueForPatch().first;  // unreachable: an open row exists
}

// --- would-make-a-line tests ----------------------------------------------------------------

bool BoardModel::isLinkFruitItemForLHorizontal(const CellArray& cells, int cell, int value) {
    // Walks left from the neighbour, so the cell's own value is not read, and stops at the first
    // mismatch or at column 1. HorizontalLinkCount is shared with the walk to the right: one match
    // on each side makes 2, a line of three with the cell in the middle. The counters are left as
    // they are, so the caller has to clear them.
    for (int c = cell; columnOf(c) != 1;) {
        --c;
        if (!BoardCode::linkMatches(cells[c].item->getValue(), value)) break;
        ++HorizontalLinkCount;
        ++LHorizontalLinkCount;
        if (HorizontalLinkCount >= 2 || LHorizontalLinkCount >= 2) return true;
    }
    return false;
}

bool BoardModel::isLinkFruitItemForTVertical(const CellArray& cells, int cell, int value) {
    // Cells one row apart differ by 8. The row test comes before the step, so the index does not
    // drop below 1.
    for (int c = cell; rowOf(c) != 1;) {
        c -= kColumnOf8;
        if (!BoardCode::linkMatches(cells[c].item->getValue(), value)) break;
        ++VerticalLinkCount;
        ++TVerticalLinkCount;
        if (VerticalLinkCount >= 2 || TVerticalLinkCount >= 2) return true;
    }
    return false;
}

bool BoardModel::isLinkFruitItemForRHorizontal(const CellArray& cells, int cell, int value) {
    // Continues the horizontal count left by the left walk, so a single match here is enough when
    // that walk found one.
    for (int c = cell; columnOf(c) != kColumnOf8;) {
        ++c;
        if (!BoardCode::linkMatches(cells[c].item->getValue(), value)) break;
        ++HorizontalLinkCount;
        ++RHorizontalLinkCount;
        if (HorizontalLinkCount >= 2 || RHorizontalLinkCount >= 2) return true;
    }
    return false;
}

bool BoardModel::isLinkFruitItemForBVertical(const CellArray& cells, int cell, int value) {
    // Adds to the vertical count of the upward walk; the test for the last row keeps the index on
    // the board.
    for (int c = cell; rowOf(c) != Constants::MAXHEINUM;) {
        c += kColumnOf8;
        if (!BoardCode::linkMatches(cells[c].item->getValue(), value)) break;
        ++VerticalLinkCount;
        ++BVerticalLinkCount;
        if (VerticalLinkCount >= 2 || BVerticalLinkCount >= 2) return true;
    }
    return false;
}

bool BoardModel::wouldCompleteLine(const CellArray& cells, int cell, int value) {
    // The tests stop at the first that succeeds, and horizontal and vertical matches are counted
    // apart: one match to the left and one above do not make a line.
    bool line = isLinkFruitItemForLHorizontal(cells, cell, value) || isLinkFruitItemForTVertical(cells, cell, value) ||
                isLinkFruitItemForRHorizontal(cells, cell, value) || isLinkFruitItemForBVertical(cells, cell, value);
    // Needed after success as well as failure, because counts left over would make the next cell's
    // test report a line too early.
    resetLinkCounters();
    return line;
}

void BoardModel::resetLinkCounters() {
    HorizontalLinkCount = VerticalLinkCount = 0;
    LHorizontalLinkCount = RHorizontalLinkCount = 0;
    TVerticalLinkCount = BVerticalLinkCount = 0;
}

// --- geometry -------------------------------------------------------------------------------

GoodsPosition BoardModel::getXYWithIndex(int cell) const {
    const float w = cb_GridSize.width;
    const float h = cb_GridSize.height;
    const float layerHeight = h * static_cast<float>(cb_maxheinum);
    const int c = columnOf(cell);
    const int r = rowOf(cell);
    return {w / 2 + w * static_cast<float>(c - 1), layerHeight - (h / 2 + h * static_cast<float>(r - 1))};
}

// Inverse of getXYWithIndex: on the same board, (120, 520) gives row offset 1 and column offset 1,
// so 1 * 8 + 1 + 1 = 10. The point must lie inside the board, as nothing is clamped: x = 640 in
// the top row would give 9, a cell of the second row.
int BoardModel::getIndexWithXY(float x, float y) const {
    const float w = cb_GridSize.width;
    const float h = cb_GridSize.height;
    const float layerHeight = h * static_cast<float>(cb_maxheinum);
    return static_cast<int>(std::floor((layerHeight - y) / h)) * cb_maxwidnum + static_cast<int>(std::floor(x / w)) + 1;
}

// Puts the counts back to their base outside the given group: 3 for a target piece on lawn that is
// not an egg, 1 for the other cells that are not blocked.
void BoardModel::resetChessBoxGoods(const CellList& groupCells) {
    if (cb_isEnterHeroMode) return;  // in hero mode counts keep growing
    for (int cell = 1; cell <= CellArray::kCells; ++cell) {
        if (groupCells.contains(cell)) continue;
        BoardCell& c = cb_cgArray[cell];
        CustomGoodsSprite& piece = *c.item;
        if (c.ground() == Constants::TERRAIN_LAWN && isTargetType(piece.getValue()) &&
            !BoardCode::isEggPiece(piece.getValue())) {
            // The selected cell and the destination keep their present count, but only in this
            // branch; off the lawn they go back to 1 like the rest.
            if (cell == cb_currentSelectitemIndex || cell == destItemIndex) continue;
            piece.setGoodsCount(3);
            if (m_presenter) m_presenter->addAnimation(cell, 3);
        } else if (!c.isBlock()) {
            piece.setGoodsCount(1);
            if (m_presenter) m_presenter->addAnimation(cell, 1);
        }
    }
}

// Looks only at types with a non-zero amount in the stage. The match is exact, so a dirty 9 does
// not count as a target of type 3.
bool BoardModel::isTargetType(int value) const { return contains(tmpTargetList, value); }
