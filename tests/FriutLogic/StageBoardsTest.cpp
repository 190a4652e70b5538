// The game's 160 stages on the real board model: every stage builds a start board without a line
// and with a move, and every tutorial step's taught cells and swaps hold on the built board,
// whatever the random pieces drew.
#include "BoardTestSupport.h"
#include "FriuteEliminate.h"
#include "StageTable.h"
#include "StageValidator.h"

#include <engine/Assets.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using boardtest::FakeHooks;
using boardtest::LogCapture;

// Random pieces differ from seed to seed, so each stage is built several times. For 160 stages
// this makes 640 boards in the line-free test.
constexpr int kSeeds = 4;

// Loads the table on the first call and shares it between the tests. If loading fails, the count
// check in the first test prints the table's last error.
const StageTable& gameTable() {
    static const StageTable table = [] {
        StageTable t;
        t.loadFromFile((engine::assets::sourceDir() / StageTable::kAssetName).string());
        return t;
    }();
    return table;
}

// One built board with what built it.
struct BuiltBoard {
    // The pending tutorial and the hooks are set before the board is built, because building is
    // what asks for them: the tests below find tutorial pieces and recorded thefts right after
    // construction.
    explicit BuiltBoard(const StageRecord& record, std::uint64_t seed, bool tutorialPending)
        : random(seed), board(random) {
        if (tutorialPending) hooks.pending.insert(record.id);
        board.setStageHooks(&hooks);
        BoardInitArgs args;
        args.stageId = record.id;
        args.stealType = record.level.stealType;
        args.NumberOfTurns = record.level.numberOfTurns;
        board.initData(args, record);
        board.initUI();
    }
    // The order of these members matters: `random` must exist when `board` is constructed from it,
    // and both it and `hooks` are destroyed after the board that uses them.
    PcgBoardRandom random;
    FakeHooks hooks;
    BoardModel board;
};

// Tells whether the player may take this cell's piece. Blocks and ice are ruled out by the cell
// before the status of the piece is read.
bool movable(const BoardCell& c) {
    if (c.isBlock() || c.isIced()) return false;
    int s = c.item->getGoodsMoveStatus();
    return s == WAIT_STATUS || s == WAIT_MERGER;
}

// Exchanges the pieces of two cells as a player's swap does, with the ground conversion: on dirt a
// fruit takes its dirty form, on lawn its clean form.
void swapPieces(CellArray& cells, int a, int b) {
    // Only the pieces trade places; the ground stays with its cell. The conversion below writes to
    // the piece records themselves, so callers work on a deep copy. An apple (1) moved onto dirt
    // becomes 7, while a flower or a bomb keeps its value.
    std::swap(cells[a].item, cells[b].item);
    for (int cell : {a, b}) {
        auto& piece = *cells[cell].item;
        int v = piece.getValue();
        if (!BoardCode::isFruit(v)) continue;
        if (cells[cell].ground() == Constants::TERRAIN_DIRT) piece.setOnlyValue(BoardCode::dirtyForm(v));
        if (cells[cell].ground() == Constants::TERRAIN_LAWN) piece.setOnlyValue(BoardCode::cleanForm(v));
    }
}

// Tries the swap on a deep copy, so the same board can be asked about many swaps in turn without
// having to undo any.
bool swapMakesLine(const CellArray& cells, int a, int b) {
    CellArray copy = cells.deepCopy();
    swapPieces(copy, a, b);
    FriuteEliminate finder;
    return finder.check(copy).first;
}

// Whether the player has a swap that makes a line (or a colour bomb to swap), as the possible-move
// check would answer; without one the board would shuffle at once.
bool hasMove(const CellArray& cells) {
    for (int cell = 1; cell <= 64; ++cell) {
        if (!movable(cells[cell])) continue;
        // Looking right and down is enough to meet each pair of neighbours once. From cell 8 the
        // right neighbour would be 9, which starts the next row, so the modulo test drops it. The
        // bound of 64 is tested first, before that cell is read.
        for (int other : {cell + 1, cell + 8}) {
            if (other > 64 || (other == cell + 1 && cell % 8 == 0) || !movable(cells[other])) continue;
            // A bomb next to a movable piece counts as a move even though the swap lines up
            // nothing.
            if (cells[cell].item->getValue() == Constants::colorfulFruit ||
                cells[other].item->getValue() == Constants::colorfulFruit)
                return true;
            if (swapMakesLine(cells, cell, other)) return true;
        }
    }
    return false;
}

TEST(StageBoards, EveryStageBuildsALineFreeBoard) {
    const StageTable& table = gameTable();
    ASSERT_EQ(table.getStageTotalCount(), 160) << table.lastError();
    for (const StageRecord& record : table.records()) {
        for (int seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE("stage " + std::to_string(record.id) + " seed " + std::to_string(seed));
            LogCapture log;
            // The stage number is part of the seed so that stages draw different sequences: stage
            // 2 with seed 3 uses 2 * 7717 + 3 = 15437.
            BuiltBoard built(record, static_cast<std::uint64_t>(record.id * 7717 + seed), false);
            const CellArray& cells = built.board.cb_cgArray;
            // A problem found while building is reported through the log, so an error line fails
            // the stage even if the board looks right.
            for (const auto& [level, text] : log.lines) EXPECT_NE(level, BoardLog::Level::Error) << text;
            EXPECT_EQ(boardtest::countLinesOfThree(cells), 0);
            for (int cell = 1; cell <= 64; ++cell) {
                const BoardCell& c = cells[cell];
                if (c.isBlock()) continue;
                int v = c.item->getValue();
                EXPECT_NE(v, 0) << "cell " << cell << " has no piece";
                // Fixed pieces stay as written (a plain fruit on dirt takes its dirty form).
                for (int code : record.level.boardState[static_cast<std::size_t>(cell - 1)]) {
                    bool piece = (code >= 1 && code <= 12) || code == 701 || code == 702 || code == 703 ||
                                 code == 710 || (code >= 712 && code <= 714);
                    if (!piece) continue;
                    // A plain fruit 1 to 6 on dirt is expected as its code plus 6, so 3 becomes 9.
                    // Codes 7 to 12 are dirty already and stay as they are.
                    int expected = (c.ground() == Constants::TERRAIN_DIRT && code <= 6) ? code + 6 : code;
                    EXPECT_EQ(v, expected) << "cell " << cell;
                }
            }
        }
    }
}

// A start board without a move is shuffled at once, as the rules allow; the designs keep that rare.
TEST(StageBoards, StartBoardsRarelyLackAMove) {
    constexpr int kBoards = 6;
    const StageTable& table = gameTable();
    int dead = 0, built = 0;
    for (const StageRecord& record : table.records()) {
        int deadHere = 0;
        for (int seed = 1; seed <= kBoards; ++seed) {
            BuiltBoard board(record, static_cast<std::uint64_t>(record.id * 104729 + seed), false);
            ++built;
            if (!hasMove(board.board.cb_cgArray)) ++deadHere;
        }
        // Bounds the single stage as well as the total: up to 3 of its 6 boards may lack a move.
        // Otherwise one bad design could hide behind 159 good ones.
        EXPECT_LE(deadHere, kBoards / 2) << "stage " << record.id << " often starts without a move";
        dead += deadHere;
    }
    // A limit of five percent in whole numbers: of 960 boards, 48 may be without a move.
    EXPECT_LE(dead * 100, built * 5) << dead << " of " << built << " start boards have no move";
}

// The board after some steps, as far as it is known: cells that a refill or a cascade may have
// changed are unknown and hold a removed piece, so they match nothing.
class KnownBoard {
public:
    // The deep copy lets the steps change and clear pieces while the built board stays as it was.
    explicit KnownBoard(const CellArray& cells) : m_cells(cells.deepCopy()) {}

    CellArray& cells() { return m_cells; }
    bool known(int cell) const { return !m_unknown.count(cell); }

    // Removes `removed` and lets each column fall straight; a column with a stopper may take
    // diagonal slides, so it is unknown from its top down to its lowest removal. What the fall
    // itself lines up is matched in the next pass, before any cascade of the refill.
    void remove(const std::set<int>& removed) {
        for (int col = 1; col <= 8; ++col) {
            // Rows count from the top, so the last removal seen is the lowest. Cells below it
            // don't fall and stay known; 0 means that the column lost nothing.
            int lowest = 0;
            bool stopper = false;
            for (int row = 1; row <= 8; ++row) {
                int cell = (row - 1) * 8 + col;
                if (removed.count(cell)) lowest = row;
                const BoardCell& c = m_cells[cell];
                // Tested for the whole column, including cells that are being removed: an iced
                // cell in the removal makes the column uncertain too.
                if (c.isBlock() || c.isIced() || c.item->getGoodsMoveStatus() == UNABLE_MOVE_STATUS) stopper = true;
            }
            if (lowest == 0) continue;
            if (stopper) {
                for (int row = 1; row <= lowest; ++row) forget((row - 1) * 8 + col);
                continue;
            }
            // Each surviving piece is stored with whether its cell was known, because that
            // uncertainty falls along with it. It has to be read before the second loop rewrites
            // m_unknown.
            std::vector<std::pair<std::shared_ptr<CustomGoodsSprite>, bool>> kept;
            for (int row = 8; row >= 1; --row) {
                int cell = (row - 1) * 8 + col;
                if (!removed.count(cell)) kept.emplace_back(m_cells[cell].item, known(cell));
            }
            // Refills the column from the bottom. If 17 is removed from column 1, the cells from
            // 25 down keep their pieces, 9 falls to 17 and 1 falls to 9. Cell 1 is left for an
            // unknown refill.
            for (int row = 8, i = 0; row >= 1; --row, ++i) {
                int cell = (row - 1) * 8 + col;
                if (i < static_cast<int>(kept.size())) {
                    m_cells[cell].item = kept[static_cast<std::size_t>(i)].first;
                    if (kept[static_cast<std::size_t>(i)].second) m_unknown.erase(cell);
                    else forget(cell);
                } else {
                    // The old pointer of this cell may now also sit further down, since the pieces
                    // are shared. Forgetting the cell marks its piece as cleared, so without a
                    // fresh one the fallen piece would be marked too.
                    m_cells[cell].item = std::make_shared<CustomGoodsSprite>();
                    forget(cell);
                }
            }
        }
    }

    // A window of three in a line whose known pieces agree and which holds an unknown cell may
    // clear after a refill; the cells above it may then move. Forgets every cell that may change.
    void spreadCascades() {
        // Repeats until a pass forgets nothing, as each forgotten cell can make another window
        // uncertain. Cells only go from known to unknown here, so it must end.
        for (bool grown = true; grown;) {
            grown = false;
            for (int horizontal = 0; horizontal < 2; ++horizontal) {
                for (int line = 1; line <= 8; ++line) {
                    for (int p = 1; p <= 6; ++p) {
                        int w[3];
                        for (int i = 0; i < 3; ++i)
                            w[i] = horizontal ? (line - 1) * 8 + p + i : (p + i - 1) * 8 + line;
                        bool anyUnknown = false, possible = true;
                        int k = 0;
                        for (int cell : w) {
                            if (m_cells[cell].isBlock()) possible = false;
                            if (!known(cell)) {
                                anyUnknown = true;
                                continue;
                            }
                            // One known piece that can't line up, or two that differ, rule the
                            // window out whatever is drawn for the unknown cell. A window with two
                            // apples and an unknown cell stays possible.
                            if (key(cell) == 0 || (k != 0 && k != key(cell))) possible = false;
                            k = key(cell);
                        }
                        if (!possible || !anyUnknown) continue;
                        // If the window clears, everything above its cells may drop, so each
                        // column is forgotten from the window up to the top row. For cell 18 that
                        // is 18, 10 and 2.
                        for (int cell : w)
                            for (int up = cell; up >= 1; up -= 8)
                                if (known(up)) {
                                    forget(up);
                                    grown = true;
                                }
                    }
                }
            }
        }
    }

private:
    // Both steps are needed: the set answers known(), and the cleared status keeps the finder from
    // matching a piece that may no longer be there.
    void forget(int cell) {
        m_unknown.insert(cell);
        m_cells[cell].item->setGoodsMoveStatus(CLEAR_STATUS);
    }
    // Gives pieces that may line up together the same number and the rest 0. Fruit compares by
    // kind, a start egg by its own value; a block counts as 0 whatever piece it holds.
    int key(int cell) const {
        const BoardCell& c = m_cells[cell];
        int v = c.item->getValue();
        if (c.isBlock()) return 0;
        if (BoardCode::isFruit(v)) return BoardCode::kindOf(v);
        if (BoardCode::isStartEgg(v)) return v;
        return 0;
    }
    CellArray m_cells;
    std::set<int> m_unknown;
};

// Merges the three cell lists of each group. The set counts a cell shared by two arms or two
// groups once.
std::set<int> groupCells(const std::vector<MatchGroup>& groups) {
    std::set<int> cells;
    for (const MatchGroup& g : groups) {
        for (int c : g.array) cells.insert(c);
        for (int c : g.cross) cells.insert(c);
        for (int c : g.fiveCombo) cells.insert(c);
    }
    return cells;
}

// The modulo tests keep a neighbour from wrapping round the edge: cell 8 gives 7 and 16, but not
// 9.
std::vector<int> orthogonal(int cell) {
    std::vector<int> n;
    if (cell % 8 != 1) n.push_back(cell - 1);
    if (cell % 8 != 0) n.push_back(cell + 1);
    if (cell > 8) n.push_back(cell - 8);
    if (cell <= 56) n.push_back(cell + 8);
    return n;
}

// Looks for a plain target fruit next to the line but outside it. The pieces come from the tracked
// cells, while the board is asked what the stage's targets are.
bool targetFruitBeside(const BoardModel& board, const CellArray& cells, const std::set<int>& group) {
    for (int cell : group)
        for (int n : orthogonal(cell)) {
            if (group.count(n) || cells[n].isBlock() || cells[n].isIced()) continue;
            int v = cells[n].item->getValue();
            if (BoardCode::isPlainFruit(v) && board.isTargetType(v)) return true;
        }
    return false;
}

// Plays one stage's taught steps on a built board and checks that each holds.
void checkTaughtSteps(const StageRecord& record, std::uint64_t seed) {
    BuiltBoard built(record, seed, true);
    KnownBoard known(built.board.cb_cgArray);
    FriuteEliminate finder;
    bool first = true;
    for (const TaughtStep& s : taughtSteps()) {
        if (s.stageId != record.id) continue;
        SCOPED_TRACE("step " + std::to_string(s.step));
        // Cascades are spread just before the next step and not right after a removal, so that a
        // five falling into place is judged on the board as it stands after the fall.
        if (!first) known.spreadCascades();
        first = false;
        CellArray& cells = known.cells();
        ASSERT_TRUE(known.known(s.cellA) && known.known(s.cellB)) << "an earlier step may move the taught cells";
        ASSERT_TRUE(movable(cells[s.cellA])) << "cell " << s.cellA;
        switch (s.action) {
        case TaughtAction::BombSwap:
            // In a bomb step the second cell holds the bomb, and the first is the piece it is
            // swapped with.
            EXPECT_EQ(cells[s.cellB].item->getValue(), Constants::colorfulFruit);
            EXPECT_TRUE(movable(cells[s.cellB]));
            break;
        case TaughtAction::ShovelTap:
        case TaughtAction::CartTap:
        case TaughtAction::WandTap: {
            int v = cells[s.cellA].item->getValue();
            std::set<int> removed;
            if (s.action == TaughtAction::ShovelTap) {
                EXPECT_NE(v, Constants::colorfulFruit);
                removed.insert(s.cellA);
            } else if (s.action == TaughtAction::CartTap) {
                // The row counts from zero: a tap on cell 20 gives row 2, which is cells 17 to 24.
                int row = (s.cellA - 1) / 8;
                for (int c = row * 8 + 1; c <= row * 8 + 8; ++c)
                    if (!cells[c].isBlock()) removed.insert(c);
            } else {
                ASSERT_TRUE(BoardCode::isFruit(v)) << "the wand takes fruit only";
                // Only the value of the piece is compared, so the wand also takes fruit of the
                // same kind that is under ice.
                for (int c = 1; c <= 64; ++c)
                    if (BoardCode::isFruit(cells[c].item->getValue()) &&
                        BoardCode::kindOf(cells[c].item->getValue()) == BoardCode::kindOf(v))
                        removed.insert(c);
            }
            known.remove(removed);
            if (s.lesson == TaughtLesson::FiveAfter) {
                // Unknown cells match nothing, so a five found here is made of known pieces and
                // doesn't depend on the refill.
                auto [found, groups] = finder.check(known.cells());
                EXPECT_TRUE(found && std::any_of(groups.begin(), groups.end(),
                                                 [](const MatchGroup& g) { return g.ftype == MATCH_FIVE; }))
                    << "the removal must let a five fall into place";
            }
            break;
        }
        case TaughtAction::Swap: {
            ASSERT_TRUE(movable(cells[s.cellB])) << "cell " << s.cellB;
            // Read before the swap, because swapPieces may rewrite the values to suit the ground,
            // and the lawn and dirt lessons need to know what the piece was.
            const int beforeA = cells[s.cellA].item->getValue(), beforeB = cells[s.cellB].item->getValue();
            swapPieces(cells, s.cellA, s.cellB);
            auto [found, groups] = finder.check(cells);
            ASSERT_TRUE(found) << "swapping " << s.cellA << " and " << s.cellB << " makes no line";
            std::set<int> group = groupCells(groups);
            // The line has to run through one of the swapped cells; a line elsewhere would not be
            // the effect of this swap.
            EXPECT_TRUE(group.count(s.cellA) || group.count(s.cellB));
            switch (s.lesson) {
            case TaughtLesson::Three:
                // Asserting a single group keeps the lesson unambiguous and makes groups[0] valid
                // to read.
                ASSERT_EQ(groups.size(), 1u);
                EXPECT_EQ(groups[0].ftype, MATCH_THREE);
                break;
            case TaughtLesson::Four:
                ASSERT_EQ(groups.size(), 1u);
                EXPECT_EQ(groups[0].ftype, MATCH_FOUR);
                EXPECT_TRUE(targetFruitBeside(built.board, cells, group));
                break;
            case TaughtLesson::Cross:
                EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [](const MatchGroup& g) { return g.ftype == MATCH_CROSS; }));
                EXPECT_TRUE(targetFruitBeside(built.board, cells, group));
                break;
            case TaughtLesson::FlowerBeside:
                EXPECT_TRUE(std::any_of(group.begin(), group.end(), [&](int c) {
                    auto n = orthogonal(c);
                    return std::any_of(n.begin(), n.end(), [&](int m) {
                        return cells[m].item->getValue() == Constants::GOODSTYPE_FLOWERS;
                    });
                })) << "no flower beside the line";
                break;
            case TaughtLesson::LawnCleans: {
                // The dirty fruit now stands on lawn, clean, in the line.
                int lawnCell = cells[s.cellA].ground() == Constants::TERRAIN_LAWN ? s.cellA : s.cellB;
                // The piece now on the lawn came from the other cell of the swap, so its earlier
                // value is the one read there. If neither cell is lawn, cellB is chosen and the
                // ground check below fails.
                int came = lawnCell == s.cellA ? beforeB : beforeA;
                EXPECT_EQ(cells[lawnCell].ground(), Constants::TERRAIN_LAWN);
                EXPECT_TRUE(BoardCode::isDirtyFruit(came));
                EXPECT_TRUE(BoardCode::isPlainFruit(cells[lawnCell].item->getValue()));
                EXPECT_TRUE(group.count(lawnCell));
                break;
            }
            case TaughtLesson::DirtSoils: {
                int dirtCell = cells[s.cellA].ground() == Constants::TERRAIN_DIRT ? s.cellA : s.cellB;
                // Mirrors the lawn case: what stands on the dirt cell came from the other cell,
                // where it must have been plain before it got dirty.
                int came = dirtCell == s.cellA ? beforeB : beforeA;
                EXPECT_EQ(cells[dirtCell].ground(), Constants::TERRAIN_DIRT);
                EXPECT_TRUE(BoardCode::isPlainFruit(came));
                EXPECT_TRUE(BoardCode::isDirtyFruit(cells[dirtCell].item->getValue()));
                EXPECT_TRUE(group.count(dirtCell));
                break;
            }
            case TaughtLesson::None:
            case TaughtLesson::FiveAfter:
                break;
            }
            // Takes the matched cells off the tracked board, so that the next step starts from the
            // fallen pieces.
            known.remove(group);
            break;
        }
        }
    }
}

TEST(StageBoards, TaughtCellsAndSwapsHoldOnTheBuiltBoard) {
    const StageTable& table = gameTable();
    std::set<int> stages;
    for (const TaughtStep& s : taughtSteps()) stages.insert(s.stageId);
    // Pins the stages that have taught steps. A change to the steps that adds or drops a stage
    // must change this list as well.
    ASSERT_EQ(stages, (std::set<int>{1, 2, 3, 5, 6, 12, 74, 158}));
    for (int id : stages) {
        const StageRecord* record = table.find(id);
        ASSERT_NE(record, nullptr);
        for (int seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE("stage " + std::to_string(id) + " seed " + std::to_string(seed));
            // Seed and stage are combined so that the stages draw differently: seed 2 on stage 12
            // gives 74.
            checkTaughtSteps(*record, static_cast<std::uint64_t>(seed * 31 + id));
        }
    }
}

// Builds each tutorial stage twice from the same seed, with the tutorial pending and without, so
// the differences come from that flag and not from the random draws.
TEST(StageBoards, TutorialPiecesAppearOnlyWhileTheTutorialIsDue) {
    const StageTable& table = gameTable();
    for (int seed = 1; seed <= kSeeds; ++seed) {
        BuiltBoard bombDue(*table.find(StageSchedule::kBombTutorialStage), seed, true);
        EXPECT_EQ(bombDue.board.cb_cgArray[StageSchedule::kBombTutorialCell].item->getValue(), Constants::colorfulFruit);
        BuiltBoard bombDone(*table.find(StageSchedule::kBombTutorialStage), seed, false);
        EXPECT_TRUE(BoardCode::isPlainFruit(bombDone.board.cb_cgArray[StageSchedule::kBombTutorialCell].item->getValue()));

        BuiltBoard pigDue(*table.find(StageSchedule::kPigTutorialStage), seed, true);
        // Comparing the whole list shows that the theft is reported once and for the right cell.
        // The piece there must still be movable.
        EXPECT_EQ(pigDue.hooks.stolen, (std::vector<int>{StageSchedule::kPigTutorialCell}));
        EXPECT_TRUE(movable(pigDue.board.cb_cgArray[StageSchedule::kPigTutorialCell]));
        BuiltBoard pigDone(*table.find(StageSchedule::kPigTutorialStage), seed, false);
        EXPECT_TRUE(pigDone.hooks.stolen.empty());
    }
}

TEST(StageBoards, FeatureStagesOfferTheirFifthProp) {
    // The fifth prop slot shows the egg prop when a first-stage egg spawns and nothing is dirty,
    // the clean-up prop when anything is dirty: stages 27 and 71 teach those props.
    const StageTable& table = gameTable();
    BuiltBoard eggs(*table.find(StageSchedule::kFirstChickenEgg), 1, true);
    EXPECT_FALSE(eggs.board.cb_isCleanFruitProps);
    const auto& spawn = table.find(StageSchedule::kFirstChickenEgg)->level.spawnableItems;
    EXPECT_TRUE(std::any_of(spawn.begin(), spawn.end(), [](const SpawnableItem& s) { return s.type == Constants::chickenEgg; }));

    const StageRecord& dirty = *table.find(StageSchedule::kFirstDirtyFruit);
    BuiltBoard cleanUp(dirty, 1, true);
    bool dirtySpawns = std::any_of(dirty.level.spawnableItems.begin(), dirty.level.spawnableItems.end(),
                                   [](const SpawnableItem& s) { return BoardCode::isDirtyFruit(s.type); });
    // Either condition is enough: the board may have something dirty from the start, or dirty
    // fruit may arrive later through the stage's spawn list.
    EXPECT_TRUE(cleanUp.board.cb_isCleanFruitProps || dirtySpawns);
}

}  // namespace
