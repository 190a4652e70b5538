// Single turns on the simulator: the colour bomb's blast, eggs advancing and hatching, flowers
// growing and being harvested, pails filling and spilling water, and the turn's bookkeeping (the
// charge, the swap back). Each case plays in the bottom two rows of a board sealed off by a row of
// blocks, so nothing refills there and the outcome is exact; the five rows above are a fixed
// board with one possible move of their own, so no shuffle follows.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BoardSimulator.h"
#include "StageTable.h"

namespace {

// Codes of one cell joined by '+': "601+1" a spawn cell holding an apple, "504" a block, "0" a
// random piece.
std::vector<int> codesOf(const std::string& token) {
    // The order of the codes is kept: "601+1" gives {601, 1} and "504" gives {504}. A part that is
    // not a number makes std::stoi throw, so a typing slip in a row stops the test.
    std::vector<int> codes;
    std::stringstream in(token);
    std::string code;
    while (std::getline(in, code, '+'))
        codes.push_back(std::stoi(code));
    return codes;
}

// Rows 1 to 5: kinds 1 to 4 and 5 with no line and one move (24 <-> 32 lines up three 5s in row 5).
const char* const kFiller[] = {
    "601+1 601+2 601+3 601+4 601+1 601+2 601+3 601+4",
    "3 4 1 2 3 4 1 2",
    "1 2 3 4 1 2 3 4",
    "3 4 1 2 3 4 1 5",
    "2 1 4 3 2 5 5 3",
};
// Fills cells 41 to 48. Pieces falling from the spawn cells in row 1 stop above it, which keeps
// rows 7 and 8 free of random refills.
const char* const kSeal = "504 504 504 504 504 504 504 504";

// Builds the record from text rows: five of filler, the seal and the two rows under test, 8 by 8
// cells read left to right and top to bottom. That order makes row7 cells 49 to 56 and row8 cells
// 57 to 64, the numbers the cases use.
StageRecord sealedStage(const std::string& row7, const std::string& row8, std::vector<ItemTarget> targets) {
    StageRecord r;
    r.id = 50;
    r.level.gameMode = Constants::FarmClassicMode;
    r.level.numberOfTurns = 20;
    r.level.starlevel = {100, 130, 160};
    // Kinds 1 to 5 get the same figures, so the upper board refills from the plain kinds the
    // filler is made of.
    for (int t = 1; t <= 5; ++t)
        r.level.spawnableItems.push_back(SpawnableItem{t, 100, 0, 0});
    std::vector<std::string> rows(std::begin(kFiller), std::end(kFiller));
    rows.push_back(kSeal);
    rows.push_back(row7);
    rows.push_back(row8);
    for (const std::string& row : rows) {
        std::stringstream in(row);
        std::string token;
        while (in >> token)
            r.level.boardState.push_back(codesOf(token));
    }
    r.level.itemTargets = std::move(targets);
    return r;
}

// The short readers below take a cell number from 1 to 64 and go through the const board, so an
// expectation cannot change the game it looks at.
int value(const BoardSimulator& s, int cell) { return s.board().cb_cgArray[cell].item->getValue(); }
int status(const BoardSimulator& s, int cell) { return s.board().cb_cgArray[cell].item->getGoodsMoveStatus(); }
int stageOf(const BoardSimulator& s, int cell) { return s.board().cb_cgArray[cell].item->getGoodsAnimStatus(); }
// A cleared cell keeps its item; it counts as empty by the item's move status, not by a missing
// piece or a value of 0.
bool empty(const BoardSimulator& s, int cell) { return status(s, cell) == CLEAR_STATUS; }

// Turns the piece already standing in the cell into a colour bomb, so the code written there in
// the row text is only a placeholder: the first case writes 1 at cell 51 and plays with a bomb. It
// has to run before the swap.
void putBomb(BoardSimulator& s, int cell) {
    CustomGoodsSprite& piece = *s.setUpBoard().cb_cgArray[cell].item;
    piece.setValue(Constants::colorfulFruit);
    piece.setGoodsMoveStatus(WAIT_STATUS);
}

// One row of the table: the two lower rows, the stage's targets, an optional change to the board,
// one swap, and what must hold after it. A target is written amount first, then type: {1, 704}
// asks for one piece of type 704.
struct TurnCase {
    const char* name;
    const char* row7;  // cells 49-56
    const char* row8;  // cells 57-64
    std::vector<ItemTarget> targets;
    // May be nullptr when the two rows already say everything; the test checks it before the call.
    // The expect function below is called unchecked, so each case must give one.
    std::function<void(BoardSimulator&)> setUp;
    int a, b;  // the swap
    // Whether the swap costs a move. The bomb swaps and the swap that goes back cost none here,
    // while those that make a line cost one.
    bool charged;
    std::function<void(const BoardSimulator&)> expect;
};

// The list is a static inside the function, so it is built on first use: the instantiation below
// asks for its size and the test later indexes the same entries. A new case added to the list is
// picked up without any other change.
const std::vector<TurnCase>& cases() {
    // Lines are made in row 7 (cells 49-56): nothing stands above it to fall in, so its removed
    // cells stay empty; row 8 holds what the line touches.
    static const std::vector<TurnCase> all = {
        {"the bomb clears itself and the clean fruits around it; a blasted target yields 3", "3 4 1 1 2 3 4 1",
         "1 2 7 702 3 4 1 2", {{10, 2}}, [](BoardSimulator& s) { putBomb(s, 51); }, 50, 51, false,
         [](const BoardSimulator& s) {
             // The bomb now at 50: 49, 51, 57 and 58 are clean fruits beside it, 59 a dirty one.
             for (int c : {50, 49, 51, 57, 58})
                 EXPECT_TRUE(empty(s, c)) << c;
             // Cell 59 touches the bomb diagonally, so it lies within the blast and stays because
             // of what it is, not because of where it is. The same goes for the egg at 60 only in
             // part: it stands two columns away from 50.
             EXPECT_EQ(value(s, 59), 7) << "a dirty fruit stays";
             EXPECT_EQ(value(s, 60), 702) << "an egg stays";
             EXPECT_EQ(value(s, 52), 1) << "two columns away";
             // One orange stood at 58; with the 2 it grew by, it counts as 1 + 2 = 3.
             EXPECT_EQ(s.collected(2), 3) << "the orange at 58 grew by 2 before it went";
         }},
        {"a bomb with nothing but dirt and eggs around it only moves", "1 8 702 1 2 3 4 1", "9 10 703 4 1 2 3 4",
         {{10, 1}}, [](BoardSimulator& s) { putBomb(s, 49); }, 49, 50, false,
         [](const BoardSimulator& s) {
             // The bomb went from 49 to 50 and the 8 came back the other way. The bomb's
             // neighbours are then 8, 702, 9, 10 and 703, none of which it can clear, so it is not
             // used up.
             EXPECT_EQ(value(s, 50), Constants::colorfulFruit);
             EXPECT_EQ(value(s, 49), 8);
             for (int c = 49; c <= 64; ++c)
                 EXPECT_FALSE(empty(s, c)) << c;
         }},
        {"three eggs: the anchor (a swapped cell) advances, the others go without yield", "702 702 5 702 1 2 3 4",
         "1 2 3 4 1 2 3 4", {{1, 704}}, nullptr, 51, 52, true,
         [](const BoardSimulator& s) {
             // The swap brings the egg from 52 to 51 and completes 49, 50, 51. Cell 51 is both in
             // the line and in the swap, so it is the one that moves on from 702 to 703.
             EXPECT_EQ(value(s, 51), 703);
             EXPECT_EQ(status(s, 51), WAIT_MERGER);
             EXPECT_TRUE(empty(s, 49));
             EXPECT_TRUE(empty(s, 50));
             EXPECT_EQ(value(s, 52), 5);
             // Nothing has hatched yet: the eggs are one stage short of the chicken.
             EXPECT_EQ(s.collected(704), 0);
         }},
        {"three broken chicken eggs hatch: the chicken is collected", "703 703 5 703 1 2 3 4", "1 2 3 4 1 2 3 4",
         {{1, 704}}, nullptr, 51, 52, true,
         [](const BoardSimulator& s) {
             // At the last egg stage the anchor goes too, unlike the case above, where it stays as
             // 703.
             EXPECT_TRUE(empty(s, 51));
             EXPECT_EQ(s.collected(704), 1);
             // The target is a single chicken, so this one hatch also wins the stage.
             EXPECT_EQ(s.outcome(), SimOutcome::Won);
         }},
        {"a dinosaur egg in grass becomes an egg", "712 712 5 712 1 2 3 4", "1 2 3 4 1 2 3 4", {{1, 715}}, nullptr, 51,
         52, true, [](const BoardSimulator& s) { EXPECT_EQ(value(s, 51), 713); }},
        {"three broken dinosaur eggs hatch", "714 714 5 714 1 2 3 4", "1 2 3 4 1 2 3 4", {{2, 715}}, nullptr, 51, 52,
         true,
         [](const BoardSimulator& s) {
             // Three eggs give one dinosaur, not three. The target asks for two, so one hatch does
             // not meet it.
             EXPECT_TRUE(empty(s, 51));
             EXPECT_EQ(s.collected(715), 1);
         }},
        {"a flower beside a line grows one stage", "3 3 6 3 1 2 4 1", "701 5 1 2 3 4 1 2", {{1, 701}}, nullptr, 51, 52,
         true,
         [](const BoardSimulator& s) {
             // The swap makes 3 3 3 in cells 49 to 51, and the flower at 57 lies right below 49.
             // It is not part of the line, so it stays in place and only its stage changes.
             EXPECT_EQ(value(s, 57), 701);
             EXPECT_EQ(stageOf(s, 57), SEMI_BUD_STATUS);
             EXPECT_EQ(s.collected(701), 0);
         }},
        {"a flower in bloom hit again is harvested for its target", "3 3 6 3 1 2 4 1", "701 5 1 2 3 4 1 2",
         {{1, 701}},
         [](BoardSimulator& s) {
             // Brings the flower up to bloom before the turn, stage by stage, so that the one hit
             // from the line is the one that harvests it.
             CustomGoodsSprite& f = *s.setUpBoard().cb_cgArray[57].item;
             f.setGoodsAnimStatus(SEMI_BUD_STATUS);
             f.setGoodsAnimStatus(BLOOM_STATUS);
         },
         51, 52, true,
         [](const BoardSimulator& s) {
             EXPECT_TRUE(empty(s, 57));
             EXPECT_EQ(s.collected(701), 1);
         }},
        {"a pail beside a line fills one stage", "2 2 6 2 1 3 4 1", "3 710 3 4 1 2 4 1", {{10, 6}}, nullptr, 51, 52,
         true, [](const BoardSimulator& s) { EXPECT_EQ(stageOf(s, 58), MIDDLEWATER_STATUS); }},
        {"a full pail hit spills: empty again, three cells picked for water", "2 2 6 2 1 3 4 1", "3 710 3 4 1 2 4 1",
         {{10, 6}},
         [](BoardSimulator& s) {
             // Fills the pail in advance, so the line's single hit finds it full and makes it
             // spill.
             CustomGoodsSprite& p = *s.setUpBoard().cb_cgArray[58].item;
             p.setGoodsAnimStatus(MIDDLEWATER_STATUS);
             p.setGoodsAnimStatus(HIGHWATER_STATUS);
         },
         51, 52, true,
         [](const BoardSimulator& s) {
             // The pail survives the spill: its stage starts over at empty while its value stays
             // that of a pail.
             EXPECT_EQ(stageOf(s, 58), EMPTY_STATUS);
             EXPECT_EQ(value(s, 58), Constants::GOODSTYPE_PAIL);
             const auto targets = s.board().cb_destinationWater.find(BoardModel::waterKey(58));
             ASSERT_NE(targets, s.board().cb_destinationWater.end());
             // The picked cells are random, so the case checks how many there are and which are
             // ruled out, not the exact cells.
             EXPECT_EQ(targets->second.size(), 3u);
             for (const WaterTarget& t : targets->second) {
                 EXPECT_FALSE(t.index >= 49 && t.index <= 51) << "never a cell the line emptied";
                 EXPECT_NE(t.index, 58);
             }
         }},
        {"a swap that makes no line goes back and costs nothing", "1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", {{10, 1}},
         nullptr, 49, 50, false,
         [](const BoardSimulator& s) {
             // Swapped, the row would start 2 1 3 4 and line up nothing, so both pieces must be
             // back where they began.
             EXPECT_EQ(value(s, 49), 1);
             EXPECT_EQ(value(s, 50), 2);
         }},
    };
    return all;
}

class SimulatorTurn : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SimulatorTurn, OneTurnDoesWhatTheRulesSay) {
    const TurnCase& c = cases()[GetParam()];
    SCOPED_TRACE(c.name);
    BoardSimulator sim(sealedStage(c.row7, c.row8, c.targets), 7);
    if (c.setUp) c.setUp(sim);
    // No value means the swap was refused. A swap that finds no line and goes back still answers
    // with a turn, only an uncharged one, so every case here must give a value.
    const std::optional<SimTurn> turn = sim.playSwap(c.a, c.b);
    ASSERT_TRUE(turn.has_value());
    EXPECT_EQ(turn->charged, c.charged);
    // sealedStage gives 20 moves, so a charged swap leaves 19.
    EXPECT_EQ(sim.movesLeft(), c.charged ? 19 : 20);
    // Cells 1 to 40 are the open board above the seal; they must be full again after the turn,
    // whatever happened below.
    for (int cell = 1; cell <= 40; ++cell)
        EXPECT_FALSE(empty(sim, cell)) << "the upper board refills: cell " << cell;
    c.expect(sim);
}

INSTANTIATE_TEST_SUITE_P(Cases, SimulatorTurn, ::testing::Range<std::size_t>(0, cases().size()));

// --- copies, swaps and the game's end ----------------------------------------------------------

TEST(Simulator, ACopyPlaysOnExactlyAsTheOriginal) {
    // Uses a stage of the real table rather than a sealed one: its refills draw on the random
    // source, so a copy that did not carry that state along would soon part from the original.
    StageTable table;
    ASSERT_TRUE(table.loadDefault());
    BoardSimulator original(*table.stageInfoForId(50), 11);
    BoardSimulator copy = original;
    // Starts from another seed on purpose: after the assignment on turn 6, nothing of seed 99 may
    // show.
    BoardSimulator assigned(*table.stageInfoForId(50), 99);
    for (int turn = 0; turn < 12 && !original.isOver(); ++turn) {
        // Assigned before this turn's idle and swap, so the assigned game joins in from turn 6 and
        // plays the same steps as the other two.
        if (turn == 6) assigned = original;
        std::vector<BoardSwap> swaps = original.legalSwaps();
        ASSERT_FALSE(swaps.empty());
        // Picks by turn number instead of at random, so every run plays the same swaps.
        const BoardSwap s = swaps[static_cast<std::size_t>(turn) % swaps.size()];
        original.idle();
        copy.idle();
        original.playSwap(s.a, s.b);
        // The copy repeats the swap after the original has made it; pieces shared between the two
        // would be moved twice and show up in the comparison below.
        copy.playSwap(s.a, s.b);
        if (turn >= 6) {
            assigned.idle();
            assigned.playSwap(s.a, s.b);
        }
        for (int c = 1; c <= 64; ++c) {
            ASSERT_EQ(value(copy, c), value(original, c)) << "turn " << turn << " cell " << c;
            if (turn >= 6) {
                ASSERT_EQ(value(assigned, c), value(original, c)) << "turn " << turn << " cell " << c;
            }
        }
        EXPECT_EQ(copy.movesLeft(), original.movesLeft());
    }
}

TEST(Simulator, RefusedSwapsAnswerNothingAndChangeNothing) {
    BoardSimulator sim(sealedStage("1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", {{10, 1}}), 3);
    EXPECT_FALSE(sim.playSwap(57, 59)) << "not neighbours";
    // Cells 8 and 9 have consecutive numbers, but 8 ends row 1 and 9 starts row 2.
    EXPECT_FALSE(sim.playSwap(8, 9)) << "not neighbours across the row's end";
    // Cell 41 belongs to the seal and stands right above 49, so only the block can be the reason
    // for the refusal.
    EXPECT_FALSE(sim.playSwap(41, 49)) << "a block";
    // Cells are numbered from 1, so 0 is no cell at all.
    EXPECT_FALSE(sim.playSwap(0, 1));
    EXPECT_EQ(sim.movesLeft(), 20);
}

TEST(Simulator, TheLastMoveSettlesTheStage) {
    StageRecord stage = sealedStage("1 2 3 4 1 2 3 4", "3 4 1 2 3 4 1 2", {{50, 5}});
    // Set before the simulator is built from the record, so the game starts with a single move.
    stage.level.numberOfTurns = 1;
    BoardSimulator sim(stage, 5);
    // Cell 32 holds a 5 and cell 40 a 3; exchanged, cells 38, 39 and 40 read 5 5 5. The target
    // asks for fifty 5s, far more than this line gives, so the only move is spent and the stage is
    // lost.
    ASSERT_TRUE(sim.playSwap(32, 40));  // the upper board's move
    EXPECT_TRUE(sim.isOver());
    EXPECT_EQ(sim.outcome(), SimOutcome::Lost);
    EXPECT_TRUE(sim.legalSwaps().empty());
    // The same cells were a legal swap a moment ago; once the game is over, the refusal no longer
    // depends on the board.
    EXPECT_FALSE(sim.playSwap(32, 40));
}

}  // namespace
