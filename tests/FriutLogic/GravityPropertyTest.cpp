// Gravity over many random boards with blocks, ice and fixed pieces: records only move, every cell
// that a piece or an exit can reach is full afterwards, and no moved cell is empty.
#include "PlayTestSupport.h"

#include <map>
#include <set>

using namespace boardtest;

namespace {

constexpr int kBoards = 300;

// The state of a record after the harvest and before the drop, keyed by the record itself, so it
// can be compared wherever that record ends up.
struct Before {
    int value;
    int status;
};

TEST(GravityProperties, RandomRemovalsSettleIntoFullReachableCells) {
    int movedTotal = 0, spawnedTotal = 0, slidTotal = 0, leftEmptyTotal = 0, laterRounds = 0;
    for (int seed = 1; seed <= kBoards; ++seed) {
        SCOPED_TRACE("board seed " + std::to_string(seed));
        // The layout has its own generator, separate from the seed given to the board, and both
        // follow from the loop counter, so a failing board can be rebuilt from its traced seed.
        PcgBoardRandom shape(static_cast<std::uint64_t>(seed) * 7919);
        PlayBoard pb(static_cast<std::uint64_t>(seed));
        BoardModel& board = pb.board;
        randomBoard(board, shape);

        std::vector<int> removal;
        const int n = shape.nextInt(1, 14);
        for (int k = 0; k < n; ++k) {
            const int c = shape.nextInt(1, 64);
            // Blocks are skipped, but a cell drawn twice is listed twice, so duplicates in the
            // removal list are exercised too.
            if (!board.cb_cgArray[c].isBlock()) removal.push_back(c);
        }
        // Highest index first means the bottom row comes first, the same order the hand-written
        // gravity tests use.
        std::sort(removal.begin(), removal.end(), std::greater<int>());
        std::set<const CustomGoodsSprite*> records;
        for (int c = 1; c <= 64; ++c)
            records.insert(pb.record(c));
        board.cb_removelistIndex = removal;
        board.GroupDropSource();

        // This must be taken between the two calls: harvested records are already cleared here,
        // but nothing has moved yet.
        std::map<const CustomGoodsSprite*, Before> settled;  // records as the harvest left them
        std::array<const CustomGoodsSprite*, 65> at{};
        for (int c = 1; c <= 64; ++c) {
            settled[pb.record(c)] = {pb.value(c), pb.status(c)};
            at[static_cast<std::size_t>(c)] = pb.record(c);
        }
        board.dealDropDataUpdates();

        std::set<const CustomGoodsSprite*> after;
        for (int c = 1; c <= 64; ++c)
            after.insert(pb.record(c));
        // This stops the test on failure because settled[r] below would quietly insert a zeroed
        // entry for an unknown record.
        ASSERT_EQ(after, records) << "no record is made or lost";

        for (int c = 1; c <= 64; ++c) {
            const BoardCell& cell = board.cb_cgArray[c];
            const CustomGoodsSprite* r = pb.record(c);
            const Before was = settled[r];
            if (cell.isBlock() || cell.isIced() || was.status == UNABLE_MOVE_STATUS) {
                EXPECT_EQ(r, at[static_cast<std::size_t>(c)]) << "a stopper keeps its piece: cell " << c;
            }
            // A record that still held a piece keeps value and status. One that was cleared and
            // now holds a piece was reused for a spawn.
            if (was.status != CLEAR_STATUS) {
                EXPECT_EQ(r->getValue(), was.value) << "a piece keeps its value: cell " << c;
                EXPECT_EQ(r->getGoodsMoveStatus(), was.status) << "cell " << c;
            } else if (pb.status(c) != CLEAR_STATUS) {
                ++spawnedTotal;
                EXPECT_TRUE(BoardCode::isPlainFruit(r->getValue())) << "a spawn draws from the table: cell " << c;
                // A spawn outside an exit cell needs at least two path points, where it enters and
                // where it lands.
                EXPECT_TRUE(cell.isSpawn() || r->getMovePath().size() >= 2) << "cell " << c;
            }
            if (pb.status(c) != CLEAR_STATUS && !cell.isBlock()) {
                const GoodsPosition centre = board.getXYWithIndex(c);
                EXPECT_FLOAT_EQ(r->getPosition().x, centre.x) << "cell " << c;
                EXPECT_FLOAT_EQ(r->getPosition().y, centre.y) << "cell " << c;
            }
        }

        // The moved cells have to be read here, since playAllDropAnim empties this list.
        for (int c : board.cb_moveSortTag) {
            ++movedTotal;
            const CustomGoodsSprite& r = *board.cb_cgArray[c].item;
            EXPECT_NE(r.getGoodsMoveStatus(), CLEAR_STATUS) << "moved cell " << c << " is empty";
            ASSERT_FALSE(r.getMovePath().empty()) << "moved cell " << c;
            const GoodsPosition centre = board.getXYWithIndex(c);
            EXPECT_FLOAT_EQ(r.getMovePath().back().x, centre.x) << "path of " << c << " ends in its cell";
            EXPECT_FLOAT_EQ(r.getMovePath().back().y, centre.y) << "path of " << c << " ends in its cell";
            for (const MovePathPoint& p : r.getMovePath())
                if (p.isInflection) ++slidTotal;
        }

        // A piece or an exit straight above an empty cell always reaches it in the same drop.
        for (int c = 1; c <= 64; ++c) {
            if (!board.isEmptyCell(c)) continue;
            ++leftEmptyTotal;
            // The pair is (true, cell of the piece above) or (false, top cell of the empty run),
            // negated when the run reaches the top row. For example, -5 means the run ends in
            // top-row cell 5, hence the sign change below.
            auto [found, p] = board.JudgeColumnIsCrimp(c);
            EXPECT_FALSE(found) << "cell " << c << " is empty under the movable piece of " << p;
            const int top = p > 0 ? p : -p;
            EXPECT_FALSE(board.cb_cgArray[top].isSpawn()) << "cell " << c << " is empty under the exit " << top;
        }

        // A shadowed cell that a piece only passed through stays empty until the next removal takes
        // it in (the left-empty cells join it); drops of those cells settle the board for good.
        int rounds = 0;
        // Each round feeds the cells left empty by the last drop back in as the next removal and
        // ends when a drop moves nothing. The limit of 12 turns an endless cycle into a failure.
        for (;; ++rounds) {
            board.playAllDropAnim();
            ASSERT_LT(rounds, 12) << "left-empty cells never settle";
            board.cb_removelistIndex = board.cb_remainPreRemoveListIndex;
            std::sort(board.cb_removelistIndex.begin(), board.cb_removelistIndex.end(), std::greater<int>());
            board.GroupDropSource();
            board.dealDropDataUpdates();
            for (int c : board.cb_moveSortTag)
                EXPECT_NE(pb.status(c), CLEAR_STATUS) << "moved cell " << c << " is empty, round " << rounds;
            if (board.cb_moveSortTag.empty()) break;
        }
        if (rounds > 0) ++laterRounds;
        for (int c = 1; c <= 64; ++c) {
            if (!board.isShadowedCell(c)) continue;
            // The slide source is looked up from the top of the empty run, because a diagonal
            // piece enters there and then falls. A result of -1 means no piece can enter.
            const int top = board.JudgeColumnIsCrimp(c).second;
            EXPECT_EQ(board.treeTraversal(top), -1) << "cell " << c << " could still take the piece of "
                                                    << board.treeTraversal(top);
        }
    }
    // The boards must exercise every kind of move, or the properties prove little.
    EXPECT_GT(movedTotal, 1000);
    EXPECT_GT(spawnedTotal, 500);
    EXPECT_GT(slidTotal, 50);
    // Without empty cells the reachability loop above would skip all its checks and still pass.
    EXPECT_GT(leftEmptyTotal, 20);
    EXPECT_GT(laterRounds, 0) << "no board needed a second drop";
}

}  // namespace
