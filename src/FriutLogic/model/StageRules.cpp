/*
 * Checks a stage record against the rules its content must keep and returns a list of problems,
 * empty when none is found. The cell code lists are first decoded into one board that the checks
 * share; each check then appends its findings and lets the next one run. The tutorial check goes
 * further: it plays the taught steps on a grid of match keys, with a set of unknown cells for
 * pieces that chance decides. The JSON and file entry points hand on the same record check as a
 * callback.
 */
#include "StageRules.h"

#include "BoardCode.h"
#include "Constants.h"
#include "FriuteEliminate.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>

namespace {

using namespace StageVocabulary;

constexpr int kCells = 64;
constexpr int kSide = 8;

std::string cellName(int cell) { return "cell " + std::to_string(cell); }
// Cells count from 1 and the list from 0, so cell 1 is level.boardState[0].
std::string boardField(int cell) { return "level.boardState[" + std::to_string(cell - 1) + "]"; }
// Rows count from the top here, unlike the match finder's grid, where row 1 is the bottom. Cell 12
// is row 2, column 4, and cellAt(2, 4) gives 12 back.
int rowOf(int cell) { return (cell - 1) / kSide + 1; }
int colOf(int cell) { return (cell - 1) % kSide + 1; }
int cellAt(int row, int col) { return (row - 1) * kSide + col; }

// ------------------------------------------------------------------------------------------------
// One start cell, decoded from its code list.

struct StartCell {
    bool exit = false;
    bool ice = false;
    bool block = false;
    bool lawn = false;
    bool dirt = false;
    int piece = -1;  // -1: no piece code (a random piece unless blocked); 0: random; else the code

    bool open() const { return !block; }
    // A blocked cell is neither random nor fixed, so the line analysis treats it as known, with
    // match key 0.
    bool random() const { return !block && piece <= 0; }
    bool fixedPiece() const { return !block && piece > 0; }
    bool flower() const { return piece == Constants::GOODSTYPE_FLOWERS; }
    bool pail() const { return piece == Constants::GOODSTYPE_PAIL; }
    // Fixed pieces that never move: nothing falls through them.
    bool stopper() const { return block || flower() || pail(); }
    // The value the start board shows for a fixed piece (a plain fruit on dirt is dirty).
    int startValue() const {
        if (!fixedPiece()) return 0;
        // Piece 3 on dirt starts as 9. Its match key is 3 again, because lineValueOf folds 9 back.
        if (dirt && BoardCode::isPlainFruit(piece)) return piece + 6;
        return piece;
    }
};

// Does not judge the list: unknown codes are dropped and the last piece code wins. checkBoardCells
// reads the raw codes again to report such cells.
StartCell decode(const std::vector<int>& codes) {
    StartCell c;
    for (int code : codes) {
        if (code == Constants::TERRAIN_EXIT) c.exit = true;
        else if (code == Constants::TERRAIN_ICE) c.ice = true;
        else if (code == Constants::TERRAIN_BLOCK) c.block = true;
        else if (code == Constants::TERRAIN_LAWN) c.lawn = true;
        else if (code == Constants::TERRAIN_DIRT) c.dirt = true;
        else if (isPieceCode(code)) c.piece = code;
    }
    return c;
}

using Board = std::array<StartCell, kCells + 1>;  // index = cell 1..64

// A short list leaves the remaining cells open and random, and a long one is cut at 64, so the
// result can be indexed whatever the input. checkBoardCells reports the wrong size.
Board decodeBoard(const StageLevel& level) {
    Board b{};
    for (int i = 1; i <= kCells && i <= static_cast<int>(level.boardState.size()); ++i)
        b[i] = decode(level.boardState[i - 1]);
    return b;
}

// Match key of a known value: what the match finder lines it up by (0 never matches).
int matchKey(int value) { return FriuteEliminate::lineValueOf(value); }

// ------------------------------------------------------------------------------------------------
// Line analysis over a grid of match keys. Key 0 never matches; a cell in `unknown` is a wildcard.

using Keys = std::array<int, kCells + 1>;
using CellSet = std::set<int>;

// Random cells have start value 0 and so key 0, which keeps them out of every run. Blocks, flowers
// and pails get 0 as well, so code that must tell chance from certainty needs the `unknown` set
// besides the keys.
Keys fixedKeys(const Board& b) {
    Keys k{};
    for (int i = 1; i <= kCells; ++i) k[i] = matchKey(b[i].startValue());
    return k;
}

// Cells of the run of equal keys through `cell` along one direction (dr, dc), the cell included.
std::vector<int> runThrough(const Keys& k, int cell, int dr, int dc) {
    std::vector<int> run{cell};
    // Without this exit, neighbouring zeros would count as equal and form a run.
    if (k[cell] == 0) return run;
    for (int sign : {-1, 1}) {
        int r = rowOf(cell) + sign * dr, c = colOf(cell) + sign * dc;
        while (r >= 1 && r <= kSide && c >= 1 && c <= kSide && k[cellAt(r, c)] == k[cell]) {
            run.push_back(cellAt(r, c));
            r += sign * dr;
            c += sign * dc;
        }
    }
    // The cells were collected outwards from the middle. Sorting gives a run the same list from
    // whichever of its cells it was reached, which swapOutcome relies on to drop doubles.
    std::sort(run.begin(), run.end());
    return run;
}

// Every run of three or more equal keys on the grid (each as a sorted list of cells).
std::vector<std::vector<int>> allRuns(const Keys& k) {
    std::vector<std::vector<int>> runs;
    for (int horizontal = 0; horizontal < 2; ++horizontal) {
        for (int line = 1; line <= kSide; ++line) {
            std::vector<int> run;
            // Ends the current run, keeps it if it is long enough and starts afresh. It is called
            // when a run breaks and once more after the last cell, since a run may reach the edge.
            auto close = [&] {
                if (run.size() >= 3) runs.push_back(run);
                run.clear();
            };
            for (int p = 1; p <= kSide; ++p) {
                int cell = horizontal ? cellAt(line, p) : cellAt(p, line);
                if (k[cell] != 0 && !run.empty() && k[run.back()] == k[cell]) {
                    run.push_back(cell);
                } else {
                    close();
                    // A zero cell ends the run and starts none, so `run` is either empty or holds
                    // cells of one non-zero key.
                    if (k[cell] != 0) run.push_back(cell);
                }
            }
            close();
        }
    }
    return runs;
}

// What a swap makes on a key grid: the runs through either swapped cell.
struct SwapOutcome {
    std::vector<std::vector<int>> runs;
    bool cross = false;  // a row run and a column run meet
    size_t longest = 0;
    CellSet cells() const {
        CellSet s;
        for (const auto& r : runs) s.insert(r.begin(), r.end());
        return s;
    }
};

// Takes the grid by value, so the swap is tried on a copy and the caller's keys stay as they were.
SwapOutcome swapOutcome(Keys k, int a, int b) {
    std::swap(k[a], k[b]);
    SwapOutcome out;
    for (int cell : {a, b}) {
        auto h = runThrough(k, cell, 0, 1);
        auto v = runThrough(k, cell, 1, 0);
        if (h.size() >= 3) out.runs.push_back(h);
        if (v.size() >= 3) out.runs.push_back(v);
        // A cross needs both runs through the same swapped cell. A row run through a and a column
        // run through b are two runs but no cross.
        if (h.size() >= 3 && v.size() >= 3) out.cross = true;
    }
    // When both cells lie in one run it is found twice, and unique drops only adjacent equals,
    // hence the sort. With equal keys at 2, 3 and 4, swapping 3 and 4 yields {2, 3, 4} from each
    // cell.
    std::sort(out.runs.begin(), out.runs.end());
    out.runs.erase(std::unique(out.runs.begin(), out.runs.end()), out.runs.end());
    for (const auto& r : out.runs) out.longest = std::max(out.longest, r.size());
    return out;
}

// The column tests stop a wrap at the side edges: cell 8 has no right neighbour, although cell 9
// exists.
std::vector<int> neighbours(int cell) {
    std::vector<int> n;
    if (colOf(cell) > 1) n.push_back(cell - 1);
    if (colOf(cell) < kSide) n.push_back(cell + 1);
    if (cell > kSide) n.push_back(cell - kSide);
    if (cell <= kCells - kSide) n.push_back(cell + kSide);
    return n;
}

// Straight gravity after removing `removed`: each column's remaining pieces fall, new pieces come
// in unknown at the top. A column with a stopper and a removal is unknown from its top to its
// lowest removal, since diagonal slides may reach into it.
void applyStraightGravity(const Board& b, Keys& k, CellSet& unknown, const CellSet& removed) {
    for (int col = 1; col <= kSide; ++col) {
        int lowestRemoved = 0;
        bool stopper = false;
        for (int row = 1; row <= kSide; ++row) {
            int cell = cellAt(row, col);
            // Rows are visited from the top, so the last match is the lowest removal; 0 remains
            // when the column lost nothing.
            if (removed.count(cell)) lowestRemoved = row;
            // Ice counts as a stopper in this prediction, although StartCell::stopper leaves it
            // out.
            if (b[cell].stopper() || b[cell].ice) stopper = true;
        }
        if (lowestRemoved == 0) continue;
        if (stopper) {
            // The old keys stay in `k` here, so a key means something only once the cell is known
            // not to be in `unknown`. Rows below the lowest removal keep their state, as nothing
            // under them was taken away.
            for (int row = 1; row <= lowestRemoved; ++row) unknown.insert(cellAt(row, col));
            continue;
        }
        // Collects the surviving pieces from the bottom up and lays them back in that order. If
        // row 5 is removed, rows 6 to 8 keep their keys, rows 1 to 4 move to rows 2 to 5, and row
        // 1 is left for a new piece.
        std::vector<int> keys;
        std::vector<bool> unknownKeys;
        for (int row = kSide; row >= 1; --row) {
            int cell = cellAt(row, col);
            if (removed.count(cell)) continue;
            keys.push_back(k[cell]);
            unknownKeys.push_back(unknown.count(cell) != 0);
        }
        for (int row = kSide, i = 0; row >= 1; --row, ++i) {
            int cell = cellAt(row, col);
            if (i < static_cast<int>(keys.size())) {
                k[cell] = keys[i];
                // Uncertainty travels with the piece: a known piece that falls into a formerly
                // unknown cell makes that cell known.
                if (unknownKeys[i]) unknown.insert(cell);
                else unknown.erase(cell);
            } else {
                k[cell] = 0;
                unknown.insert(cell);
            }
        }
    }
}

// Grows `unknown` to every cell a cascade might still remove or move: a window of three in a line
// whose known keys agree and which holds an unknown cell may clear, and clearing moves the cells
// above it. Cells outside the result keep their keys whatever the refill draws.
void spreadCascades(const Board& b, const Keys& k, CellSet& unknown) {
    // Repeats until a whole pass adds nothing, because a cell that joins can turn another window
    // into a possible line. The set only grows and the board has 64 cells, so the loop ends.
    bool grown = true;
    while (grown) {
        grown = false;
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            for (int line = 1; line <= kSide; ++line) {
                for (int p = 1; p + 2 <= kSide; ++p) {
                    std::array<int, 3> w{};
                    for (int i = 0; i < 3; ++i) w[i] = horizontal ? cellAt(line, p + i) : cellAt(p + i, line);
                    bool anyUnknown = false, possible = true;
                    int key = 0;
                    for (int cell : w) {
                        if (b[cell].block) possible = false;
                        // Tested before the key is read, since an unknown cell's key may be stale
                        // or 0. Keys 3, unknown, 3 leave the window possible, while 3, unknown, 4
                        // rule it out.
                        if (unknown.count(cell)) {
                            anyUnknown = true;
                            continue;
                        }
                        if (k[cell] == 0 || (key != 0 && key != k[cell])) possible = false;
                        key = k[cell];
                    }
                    if (!possible || !anyUnknown) continue;
                    for (int cell : w) {
                        // The whole column above a cleared cell may fall, so it joins too: cell 20
                        // adds 20, 12 and 4.
                        for (int up = cell; up >= 1; up -= kSide) {
                            if (unknown.insert(up).second) grown = true;
                        }
                    }
                }
            }
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Content checks

class Checker {
public:
    // Keeps references to the record and the list, so both must outlive the checker. The board is
    // decoded once here and the checks do not change it.
    Checker(const StageRecord& r, std::vector<StageProblem>& out)
        : m_r(r), m_l(r.level), m_out(out), m_board(decodeBoard(r.level)) {}

    // No check stops the others, so one pass reports as much as it can. Several return early when
    // the board does not hold 64 cells; checkBoardCells alone reports that, so the problem appears
    // once.
    void run() {
        checkMode();
        checkStars();
        checkSpawn();
        checkBoardCells();
        checkTopRowAndRefill();
        checkFixedLines();
        checkTargets();
        checkSchedule();
        checkTutorial();
    }

private:
    void problem(const std::string& field, const std::string& message) {
        m_out.push_back({m_r.id, field, message});
    }

    bool boss() const { return m_l.gameMode == Constants::FarmBossMode; }
    // For ids outside this range, checkMode and checkSchedule skip their rules that depend on the
    // stage number.
    bool inWorld() const { return m_r.id >= 1 && m_r.id <= StageSchedule::kStageCount; }

    void checkMode() {
        const auto& m = m_l.gameMode;
        if (m != Constants::FarmClassicMode && m != Constants::FarmBossMode && m != Constants::FarmCollectionMode)
            problem("level.gameMode", "unknown mode \"" + m + "\"");
        const auto& conf = m_l.gameModeConfiguration;
        if (boss()) {
            const std::vector<std::tuple<std::string, int, int>> expected{
                {"hard", 0, 1}, {"medium", 1000, 2}, {"easy", 2000, 3}};
            // The sizes are compared first because the loop indexes both lists together. The first
            // mismatch ends the loop, and one problem covers the whole table.
            bool same = conf.levelSoftCurrencyInfos.size() == expected.size();
            for (size_t i = 0; same && i < expected.size(); ++i) {
                const auto& row = conf.levelSoftCurrencyInfos[i];
                same = row.id == std::get<0>(expected[i]) && row.input == std::get<1>(expected[i]) &&
                       row.multiplier == std::get<2>(expected[i]);
            }
            if (!same)
                problem("level.gameModeConfiguration.levelSoftCurrencyInfos",
                        "a boss stage needs the rows hard/0/1, medium/1000/2, easy/2000/3");
        } else {
            // Reached for every mode but the boss one, so a collection stage needs three outputs
            // too.
            if (conf.outputs.size() != 3)
                problem("level.gameModeConfiguration.outputs", "a classic stage needs 3 outputs");
            if (!conf.levelSoftCurrencyInfos.empty())
                problem("level.gameModeConfiguration.levelSoftCurrencyInfos", "only boss stages have bonus prices");
        }
        if (inWorld()) {
            bool bossId = StageSchedule::isBossStage(m_r.id);
            if (bossId && !boss()) problem("level.gameMode", "every tenth stage but 100 is a boss stage (plovenda_boss)");
            if (!bossId && boss()) problem("level.gameMode", "only every tenth stage (but 100) is a boss stage");
        }
    }

    void checkStars() {
        const auto& s = m_l.starlevel;
        if (s.size() != 3) {
            problem("level.starlevel", "must hold 3 thresholds");
            // The comparisons below index three entries, so a list of another size has to stop
            // here.
            return;
        }
        // Equal neighbours fail: 100, 150, 200 passes, while 100, 100, 200 does not.
        if (!(s[0] < s[1] && s[1] < s[2])) problem("level.starlevel", "thresholds must be strictly ascending");
        // A win collects at least 100 percent, so a first threshold above 100 could rate a win 0 stars.
        if (s[0] < 1 || s[0] > 100) problem("level.starlevel", "first threshold must be 1 to 100");
    }

    void checkSpawn() {
        const auto& rows = m_l.spawnableItems;
        if (rows.empty()) {
            problem("level.spawnableItems", "needs at least one row");
            return;
        }
        // Kinds are gathered in a set, so two uncapped rows whose types share a kind count once
        // towards the three that are needed.
        std::set<int> types, uncappedKinds;
        bool uncapped = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            const std::string field = "level.spawnableItems[" + std::to_string(i) + "]";
            if (!isSpawnType(row.type))
                problem(field + ".type", "type " + std::to_string(row.type) + " cannot spawn");
            if (!types.insert(row.type).second)
                problem(field + ".type", "type " + std::to_string(row.type) + " appears twice");
            if (row.weight <= 0) problem(field + ".weight", "must be above 0");
            if (row.maxOnBoard < 0) problem(field + ".maxOnBoard", "must not be negative");
            // A cap of 0 means no limit; a negative cap is reported above and does not count as
            // uncapped.
            if (row.maxOnBoard == 0) {
                uncapped = true;
                if (BoardCode::isFruit(row.type)) uncappedKinds.insert(BoardCode::kindOf(row.type));
            }
        }
        // With every row capped the refill draw would never end once the caps are reached.
        if (!uncapped) problem("level.spawnableItems", "needs a row without a cap so a draw always succeeds");
        // The start fill must find a kind that makes no line at every cell.
        if (uncappedKinds.size() < 3)
            problem("level.spawnableItems", "needs at least 3 uncapped fruit kinds so fills can avoid lines");
    }

    void checkBoardCells() {
        if (m_l.boardState.size() != kCells) {
            problem("level.boardState", "must hold 64 cell lists");
            return;
        }
        int open = 0;
        for (int cell = 1; cell <= kCells; ++cell) {
            const auto& codes = m_l.boardState[cell - 1];
            const std::string field = boardField(cell);
            // Starts empty for each cell. A repeated code is reported and still counted, so a cell
            // that lists the same piece twice gets the message for the repeat and the one for more
            // than one piece.
            std::set<int> seen;
            int pieces = 0, grounds = 0;
            for (int code : codes) {
                if (!isTerrainCode(code) && !isPieceCode(code)) {
                    problem(field, cellName(cell) + ": code " + std::to_string(code) + " is not a start code");
                    // An unknown code gets this one message and takes no part in the counts.
                    continue;
                }
                if (!seen.insert(code).second)
                    problem(field, cellName(cell) + ": code " + std::to_string(code) + " appears twice");
                if (isPieceCode(code)) ++pieces;
                if (code == Constants::TERRAIN_BLOCK || code == Constants::TERRAIN_LAWN ||
                    code == Constants::TERRAIN_DIRT)
                    ++grounds;
            }
            if (pieces > 1) problem(field, cellName(cell) + ": holds more than one piece code");
            if (grounds > 1) problem(field, cellName(cell) + ": holds more than one ground (block, lawn, dirt)");
            const StartCell& c = m_board[cell];
            if (c.block && codes.size() != 1) problem(field, cellName(cell) + ": a block stands alone in its cell");
            if (c.ice && (c.flower() || c.pail())) problem(field, cellName(cell) + ": ice over a flower or pail");
            if (c.ice && c.exit) problem(field, cellName(cell) + ": ice over a spawn cell");
            if (c.exit && (c.flower() || c.pail()))
                problem(field, cellName(cell) + ": a spawn cell cannot hold a fixed flower or pail");
            // The row test comes first and keeps cell - kSide at 1 or more. A spawn cell at 20,
            // for example, needs a block at 12.
            if (c.exit && rowOf(cell) > 1 && !m_board[cell - kSide].block)
                problem(field, cellName(cell) + ": a spawn cell below the top row must stand under a block");
            // Flower and pail cells count as open here, as open() asks only about blocks.
            if (c.open()) ++open;
        }
        if (open < 24) problem("level.boardState", "needs at least 24 open cells, has " + std::to_string(open));
    }

    void checkTopRowAndRefill() {
        if (m_l.boardState.size() != kCells) return;
        for (int cell = 1; cell <= kSide; ++cell) {
            if (!m_board[cell].exit && !m_board[cell].block)
                problem(boardField(cell), cellName(cell) + ": a top-row cell must be a spawn cell or a block");
        }
        // Which cells the refill keeps supplied, top row down: a spawn cell, a cell under a supplied
        // open cell, or a cell under a stopper with a supplied piece up-left or up-right.
        std::array<bool, kCells + 1> supplied{};
        // Ascending order matters: when a cell is looked at, the row above it is already settled.
        // Supply passes only downwards, so one pass is enough.
        for (int cell = 1; cell <= kCells; ++cell) {
            const StartCell& c = m_board[cell];
            // Stopper cells stay unsupplied: they pass nothing on, and the loop at the end does
            // not ask about them.
            if (c.stopper()) continue;
            if (c.exit) {
                supplied[cell] = true;
                continue;
            }
            if (rowOf(cell) == 1) continue;
            int up = cell - kSide;
            if (!m_board[up].stopper() && supplied[up]) {
                supplied[cell] = true;
                continue;
            }
            // The column tests keep the diagonal inside the board: for cell 17, `up` is 9, and up
            // - 1 would be 8, at the far end of the top row. For cell 20 under a block at 12, a
            // supplied piece at 11 or 13 is enough.
            bool left = colOf(cell) > 1 && !m_board[up - 1].stopper() && supplied[up - 1];
            bool right = colOf(cell) < kSide && !m_board[up + 1].stopper() && supplied[up + 1];
            // Also reached when the cell above is open but unsupplied; a diagonal supply then
            // counts in the same way.
            supplied[cell] = left || right;
        }
        for (int cell = 1; cell <= kCells; ++cell) {
            if (!m_board[cell].stopper() && !supplied[cell])
                problem(boardField(cell), cellName(cell) + ": no spawn cell can refill it");
        }
    }

    void checkFixedLines() {
        if (m_l.boardState.size() != kCells) return;
        // Works on start values folded to match keys, so a plain fruit and a dirty one of its kind
        // make a line together. The problem is filed under the run's lowest cell number.
        for (const auto& run : allRuns(fixedKeys(m_board))) {
            std::ostringstream s;
            s << "fixed pieces already make a line:";
            for (int cell : run) s << ' ' << cell;
            problem(boardField(run.front()), s.str());
        }
    }

    // Takes a plain function pointer, so the lambdas passed in cannot capture anything; the same
    // holds for spawns().
    int countOnBoard(bool (*pred)(const StartCell&)) const {
        int n = 0;
        for (int cell = 1; cell <= kCells; ++cell)
            if (pred(m_board[cell])) ++n;
        return n;
    }
    bool spawns(bool (*pred)(int)) const {
        return std::any_of(m_l.spawnableItems.begin(), m_l.spawnableItems.end(),
                           [&](const SpawnableItem& s) { return pred(s.type); });
    }

    void checkTargets() {
        const auto& rows = m_l.itemTargets;
        int active = 0, total = 0;
        std::set<int> types;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& t = rows[i];
            const std::string field = "level.itemTargets[" + std::to_string(i) + "]";
            if (!isTargetType(t.type)) problem(field + ".type", "type " + std::to_string(t.type) + " is no target kind");
            if (!types.insert(t.type).second) problem(field + ".type", "type " + std::to_string(t.type) + " appears twice");
            if (t.amount < 0) problem(field + ".amount", "must not be negative");
            // A row with amount 0 is inactive: its type is still checked, but it needs no source
            // in the stage and does not count towards the limit of four.
            if (t.amount > 0) {
                ++active;
                total += t.amount;
                checkTargetReachable(field, t);
            }
        }
        if (active > 4) problem("level.itemTargets", "at most 4 targets may have an amount, not " + std::to_string(active));
        if (total <= 0) problem("level.itemTargets", "the target amounts must add up to more than 0");
    }

    void checkTargetReachable(const std::string& field, const ItemTarget& t) {
        if (t.type >= 1 && t.type <= 6) {
            // Only the spawn rows are asked, so fruit fixed on the start board does not make a
            // target reachable. Fruit 6 has a second source: a pail on the board is accepted for
            // it.
            bool spawned = std::any_of(m_l.spawnableItems.begin(), m_l.spawnableItems.end(), [&](const SpawnableItem& s) {
                return BoardCode::isFruit(s.type) && BoardCode::kindOf(s.type) == t.type;
            });
            bool fromPails = t.type == 6 && countOnBoard([](const StartCell& c) { return c.pail(); }) > 0;
            if (!spawned && !fromPails)
                problem(field, "fruit " + std::to_string(t.type) + " is a target but never spawns");
        } else if (t.type == Constants::GOODSTYPE_FLOWERS) {
            // Flowers are compared by number with those on the start board: a target of 5 with 4
            // flowers is reported.
            int flowers = countOnBoard([](const StartCell& c) { return c.flower(); });
            if (t.amount > flowers)
                problem(field, "needs " + std::to_string(t.amount) + " flowers, the board has " + std::to_string(flowers));
        } else if (t.type == Constants::chicken) {
            // For eggs it is enough that one stands on the board or in a spawn row; the target's
            // amount is not compared.
            bool eggs = countOnBoard([](const StartCell& c) { return BoardCode::isChickenEgg(c.piece); }) > 0 ||
                        spawns([](int v) { return BoardCode::isChickenEgg(v); });
            if (!eggs) problem(field, "a chicken target needs chicken eggs");
        } else if (t.type == Constants::dinosaur) {
            bool eggs = countOnBoard([](const StartCell& c) { return BoardCode::isDinosaurEgg(c.piece); }) > 0 ||
                        spawns([](int v) { return BoardCode::isDinosaurEgg(v); });
            if (!eggs) problem(field, "a dinosaur target needs dinosaur eggs");
        }
    }

    // --- the feature schedule ---------------------------------------------------------------

    bool hasFlowers() const { return countOnBoard([](const StartCell& c) { return c.flower(); }) > 0; }
    bool hasPails() const { return countOnBoard([](const StartCell& c) { return c.pail(); }) > 0; }
    bool hasIce() const { return countOnBoard([](const StartCell& c) { return c.ice; }) > 0; }
    bool hasLawn() const { return countOnBoard([](const StartCell& c) { return c.lawn; }) > 0; }
    bool hasDirt() const { return countOnBoard([](const StartCell& c) { return c.dirt; }) > 0; }
    // Looks at the piece code, not the start value, so a plain fruit on dirt does not count as
    // dirty fruit; that case shows up through hasDirt.
    bool hasDirtyFruit() const {
        return countOnBoard([](const StartCell& c) { return BoardCode::isDirtyFruit(c.piece); }) > 0 ||
               spawns([](int v) { return BoardCode::isDirtyFruit(v); });
    }
    // An active chicken target counts as eggs being present, so such a target before the first egg
    // stage is reported as well.
    bool hasChickenEggs() const {
        return countOnBoard([](const StartCell& c) { return BoardCode::isChickenEgg(c.piece); }) > 0 ||
               spawns([](int v) { return BoardCode::isChickenEgg(v); }) || targets(Constants::chicken);
    }
    bool hasDinosaurEggs() const {
        return countOnBoard([](const StartCell& c) { return BoardCode::isDinosaurEgg(c.piece); }) > 0 ||
               spawns([](int v) { return BoardCode::isDinosaurEgg(v); }) || targets(Constants::dinosaur);
    }
    bool targets(int type) const {
        return std::any_of(m_l.itemTargets.begin(), m_l.itemTargets.end(),
                           [&](const ItemTarget& t) { return t.type == type && t.amount > 0; });
    }
    bool hasPig() const { return m_l.stealType.has_value(); }

    void checkSchedule() {
        if (m_l.stealType && *m_l.stealType != Constants::RabbitStealMode)
            problem("level.stealType", "the only steal type is \"rabbit\"");
        // Asks for the exact code 2, so a spawn row of its dirty form, 8, does not satisfy this.
        if (hasPig() && !spawns([](int v) { return v == 2; }))
            problem("level.stealType", "the pig steals radishes (2), which never spawn here");
        if (m_l.suggestedBooster.empty() || !boosterNames().count(m_l.suggestedBooster))
            problem("level.suggestedBooster", "unknown booster \"" + m_l.suggestedBooster + "\"");
        if (m_l.contextualBooster && !boosterNames().count(*m_l.contextualBooster))
            problem("level.contextualBooster", "unknown booster \"" + *m_l.contextualBooster + "\"");
        if (!m_l.tunnels.empty()) problem("level.tunnels", "no stage has tunnels");
        // What follows compares the id with the stages that introduce features, so ids outside the
        // world stop here.
        if (!inWorld()) return;

        struct Feature {
            const char* name;
            int first;
            bool present;
            const char* field;
        };
        // Each row pairs a feature's first stage with whether this stage has it and which field to
        // blame. A new feature needs a row here and a presence test.
        const Feature features[] = {
            {"flowers", StageSchedule::kFirstFlower, hasFlowers() || targets(Constants::GOODSTYPE_FLOWERS), "level.boardState"},
            {"chicken eggs", StageSchedule::kFirstChickenEgg, hasChickenEggs(), "level.boardState"},
            {"ice", StageSchedule::kFirstIce, hasIce(), "level.boardState"},
            {"dinosaur eggs", StageSchedule::kFirstDinosaurEgg, hasDinosaurEggs(), "level.boardState"},
            {"pails", StageSchedule::kFirstPail, hasPails(), "level.boardState"},
            {"dirty fruit", StageSchedule::kFirstDirtyFruit, hasDirtyFruit(), "level.boardState"},
            {"lawn", StageSchedule::kFirstLawn, hasLawn(), "level.boardState"},
            {"the pig", StageSchedule::kFirstPig, hasPig(), "level.stealType"},
            {"dirt", StageSchedule::kFirstDirt, hasDirt(), "level.boardState"},
        };
        // Before its first stage a feature must be absent, on that stage it must be present, and
        // afterwards it is optional. Dinosaur eggs are exempt from the second rule.
        for (const Feature& f : features) {
            if (f.present && m_r.id < f.first)
                problem(f.field, std::string(f.name) + " appear only from stage " + std::to_string(f.first));
            if (!f.present && m_r.id == f.first && f.first != StageSchedule::kFirstDinosaurEgg)
                problem(f.field, std::string("the stage that teaches ") + f.name + " must have them");
        }
        if (m_r.id < 10) {
            for (const auto& s : m_l.spawnableItems)
                if (!BoardCode::isPlainFruit(s.type)) problem("level.spawnableItems", "stages 1 to 9 spawn plain fruit only");
        }
        // The fifth prop slot shows the egg prop only without dirt or dirty kinds, and only when a
        // first-stage egg spawns: stage 27 teaches that prop.
        if (m_r.id == StageSchedule::kFirstChickenEgg) {
            // Only these two codes count, so a stage that spawns other egg codes alone is
            // reported.
            bool spawnsFirstEgg = spawns([](int v) { return v == Constants::chickenEgg || v == Constants::dinosaurGrassEgg; });
            if (!spawnsFirstEgg || hasDirt() || hasDirtyFruit())
                problem("level.spawnableItems", "the egg prop's stage must spawn eggs and have no dirt or dirty fruit");
        }
        if (m_r.id == StageSchedule::kFirstDirtyFruit && !(hasDirt() || hasDirtyFruit()))
            problem("level.boardState", "the clean-up prop's stage needs dirty fruit");
    }

    // --- tutorial stages ----------------------------------------------------------------------

    bool movablePiece(int cell) const {
        // Random cells pass: only blocks, ice, flowers and pails are refused.
        const StartCell& c = m_board[cell];
        return !c.block && !c.ice && !c.flower() && !c.pail();
    }
    // The value is passed in because a swap may just have brought it there, while block and ice
    // belong to the cell and come from the start board.
    bool targetFruitAt(int cell, int value) const {
        const StartCell& c = m_board[cell];
        if (c.block || c.ice || !BoardCode::isPlainFruit(value)) return false;
        return targets(BoardCode::kindOf(value));
    }

    void checkTutorial() {
        if (m_l.boardState.size() != kCells) return;
        if (m_r.id == StageSchedule::kPigTutorialStage && !movablePiece(StageSchedule::kPigTutorialCell))
            problem(boardField(StageSchedule::kPigTutorialCell),
                    cellName(StageSchedule::kPigTutorialCell) + " must hold a movable piece for the pig's first theft");
        // The keys and `unknown` carry the state from one step to the next. A random cell has key
        // 0 like a flower, but it may turn out to be a fruit, so it has to be in `unknown` as
        // well.
        Keys keys = fixedKeys(m_board);
        CellSet unknown;
        for (int cell = 1; cell <= kCells; ++cell)
            if (m_board[cell].random()) unknown.insert(cell);
        // Values as the board shows them, for lesson checks (fixed pieces only; 0 elsewhere).
        std::array<int, kCells + 1> values{};
        for (int cell = 1; cell <= kCells; ++cell) values[cell] = m_board[cell].startValue();

        bool first = true;
        for (const TaughtStep& s : taughtSteps()) {
            if (s.stageId != m_r.id) continue;
            const std::string field = boardField(s.cellA);
            const std::string stepName = "tutorial step " + std::to_string(s.step) + ": ";
            // Skipped before the first step, as nothing has moved yet. After a step the refill may
            // cascade, so the cells it could reach are given up before the next step is judged.
            if (!first) spreadCascades(m_board, keys, unknown);
            first = false;
            // Only a swap is rejected for unknown cells; tap and bomb steps go on to their own
            // checks below, which accept a random piece.
            if (unknown.count(s.cellA) || (s.action == TaughtAction::Swap && unknown.count(s.cellB))) {
                // Random or possibly moved pieces: the step cannot be relied on.
                if (s.action == TaughtAction::Swap) {
                    problem(field, stepName + "cells " + std::to_string(s.cellA) + " and " + std::to_string(s.cellB) +
                                       " must hold fixed pieces that no earlier step moves");
                    continue;
                }
            }
            switch (s.action) {
            case TaughtAction::ShovelTap:
            case TaughtAction::CartTap:
            case TaughtAction::WandTap: {
                if (!movablePiece(s.cellA)) {
                    problem(field, stepName + cellName(s.cellA) + " must hold a movable piece without ice");
                    break;
                }
                int v = m_board[s.cellA].piece;
                if (s.action == TaughtAction::WandTap && !(v <= 0 || BoardCode::isFruit(v)))
                    problem(field, stepName + cellName(s.cellA) + " must hold a fruit for the wand");
                CellSet removed;
                if (s.action == TaughtAction::CartTap) {
                    // The cart empties the tapped cell's row apart from blocks: tapping 20 removes
                    // 17 to 24.
                    for (int c = 1; c <= kSide; ++c) {
                        int cell = cellAt(rowOf(s.cellA), c);
                        if (!m_board[cell].block) removed.insert(cell);
                    }
                } else if (s.action == TaughtAction::WandTap) {
                    for (int cell = 1; cell <= kCells; ++cell)
                        if (!unknown.count(cell) && keys[cell] == keys[s.cellA] && !m_board[cell].ice) removed.insert(cell);
                    // The tapped cell may itself be unknown, and the loop passes unknown cells
                    // over, so it is added on its own.
                    removed.insert(s.cellA);
                } else {
                    removed.insert(s.cellA);
                }
                // Changes the keys and `unknown` in place, so both the lesson test below and the
                // next step see the board after the fall.
                applyStraightGravity(m_board, keys, unknown, removed);
                if (s.lesson == TaughtLesson::FiveAfter) {
                    bool five = false;
                    for (const auto& run : allRuns(keys)) {
                        // A column with a stopper keeps its old keys while its cells are marked
                        // unknown, so a run through them may only look like a line. A run made
                        // entirely of known cells is what proves the lesson.
                        bool known = std::none_of(run.begin(), run.end(), [&](int c) { return unknown.count(c) != 0; });
                        if (known && run.size() >= 5) five = true;
                    }
                    if (!five) problem(field, stepName + "removing " + cellName(s.cellA) + " must let a line of five fall into place");
                }
                break;
            }
            case TaughtAction::BombSwap: {
                if (!movablePiece(s.cellA))
                    problem(field, stepName + cellName(s.cellA) + " must hold a movable piece without ice");
                // A random cell (code 0 or less) is accepted here; a fixed piece has to be a
                // fruit.
                const StartCell& bomb = m_board[s.cellB];
                if (bomb.block || bomb.ice || !(bomb.piece <= 0 || BoardCode::isFruit(bomb.piece)))
                    problem(boardField(s.cellB), stepName + cellName(s.cellB) + " must hold a fruit without ice for the bomb");
                break;
            }
            case TaughtAction::Swap: {
                // Reads `values`, not the decoded codes, because an earlier step may have swapped
                // the pieces.
                if (!movablePiece(s.cellA) || !movablePiece(s.cellB) || !BoardCode::isFruit(values[s.cellA]) ||
                    !BoardCode::isFruit(values[s.cellB])) {
                    problem(field, stepName + "cells " + std::to_string(s.cellA) + " and " + std::to_string(s.cellB) +
                                       " must hold fixed fruits without ice");
                    break;
                }
                SwapOutcome out = swapOutcome(keys, s.cellA, s.cellB);
                // As a set it holds the centre of a cross once. It serves twice: as the line to
                // test and as the cells that gravity removes.
                CellSet lineCells = out.cells();
                if (out.runs.empty()) {
                    problem(field, stepName + "swapping " + std::to_string(s.cellA) + " and " + std::to_string(s.cellB) +
                                       " makes no line");
                    break;
                }
                // An unknown cell may carry a stale key, so a run can look complete without being
                // certain.
                if (std::any_of(lineCells.begin(), lineCells.end(), [&](int c) { return unknown.count(c) != 0; }))
                    problem(field, stepName + "the line must be made of fixed pieces only");
                checkLesson(s, out, values, field + "", stepName);
                // Values after the swap, for the next step's lessons.
                std::swap(values[s.cellA], values[s.cellB]);
                // The keys have to be swapped before the removal, since gravity moves them as they
                // stand. The lesson was judged earlier because checkLesson expects the values from
                // before the swap.
                std::swap(keys[s.cellA], keys[s.cellB]);
                applyStraightGravity(m_board, keys, unknown, lineCells);
                for (int cell = 1; cell <= kCells; ++cell)
                    if (unknown.count(cell)) values[cell] = 0;
                break;
            }
            }
        }
    }

    void checkLesson(const TaughtStep& s, const SwapOutcome& out, const std::array<int, kCells + 1>& values,
                     const std::string& field, const std::string& stepName) {
        CellSet cells = out.cells();
        // `values` still shows the board before the swap, while the runs describe it afterwards.
        // This lookup bridges the two: cell A answers with B's old value and B with A's.
        auto swappedValue = [&](int cell) {
            if (cell == s.cellA) return values[s.cellB];
            if (cell == s.cellB) return values[s.cellA];
            return values[cell];
        };
        auto targetNeighbour = [&] {
            // Cells of the line itself are left out, as the lesson needs a target fruit next to
            // the line and not in it.
            for (int cell : cells)
                for (int n : neighbours(cell))
                    if (!cells.count(n) && targetFruitAt(n, swappedValue(n))) return true;
            return false;
        };
        switch (s.lesson) {
        case TaughtLesson::None:
        case TaughtLesson::FiveAfter:
            break;
        case TaughtLesson::Three:
            // Two separate lines of three fail as well, because the run count must be one.
            if (out.runs.size() != 1 || out.longest != 3) problem(field, stepName + "must make one line of exactly three");
            break;
        case TaughtLesson::Four:
            if (out.runs.size() != 1 || out.longest != 4) problem(field, stepName + "must make one line of exactly four");
            else if (!targetNeighbour()) problem(field, stepName + "the line of four needs a target fruit beside it");
            break;
        case TaughtLesson::Cross:
            // A crossing that includes a run of five is refused; the match finder takes clean
            // fruit runs of that length as fives and not as crosses.
            if (!out.cross || out.longest >= 5) problem(field, stepName + "must make a cross of two lines");
            else if (!targetNeighbour()) problem(field, stepName + "the cross needs a target fruit beside it");
            break;
        case TaughtLesson::FlowerBeside: {
            bool flower = false;
            // Flowers do not fall, so the start board gives their places even after earlier steps
            // have moved other pieces.
            for (int cell : cells)
                for (int n : neighbours(cell))
                    if (m_board[n].flower()) flower = true;
            if (!flower) problem(field, stepName + "the line must stand next to a flower");
            break;
        }
        case TaughtLesson::LawnCleans: {
            // The ground stays with the cell while the pieces trade places, so A's lawn is paired
            // with the piece from B, and the other way round. The dirt test below pairs them in
            // the same way.
            bool cleans = (m_board[s.cellA].lawn && BoardCode::isDirtyFruit(values[s.cellB])) ||
                          (m_board[s.cellB].lawn && BoardCode::isDirtyFruit(values[s.cellA]));
            if (!cleans) problem(field, stepName + "the swap must move a dirty fruit onto lawn");
            break;
        }
        case TaughtLesson::DirtSoils: {
            bool soils = (m_board[s.cellA].dirt && BoardCode::isPlainFruit(values[s.cellB])) ||
                         (m_board[s.cellB].dirt && BoardCode::isPlainFruit(values[s.cellA]));
            if (!soils) problem(field, stepName + "the swap must move a plain fruit onto dirt");
            break;
        }
        }
    }

    const StageRecord& m_r;
    const StageLevel& m_l;
    std::vector<StageProblem>& m_out;
    Board m_board;
};

}  // namespace

std::vector<StageProblem> validateStageRecord(const StageRecord& record) {
    std::vector<StageProblem> out;
    // The temporary checker lives for this statement alone, well within the lifetime of the
    // `record` and `out` it refers to.
    Checker(record, out).run();
    return out;
}

// Hands validateStageRecord on as the content check, so JSON input is held to the same rules as a
// record built in code. The table and file variants do likewise.
std::vector<StageProblem> validateStageJson(const nlohmann::json& record) {
    return checkStageJson(record, validateStageRecord);
}

std::vector<StageProblem> validateStageTableJson(const nlohmann::json& table) {
    return checkStageTableJson(table, validateStageRecord);
}

std::vector<StageProblem> validateStageFile(const std::string& path) {
    return checkStageFile(path, validateStageRecord);
}
