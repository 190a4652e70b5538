// Helpers for the gravity, hint and shuffle tests: boards placed from text rows with cell centres
// and exits, recorders for the animation layer and the turn hooks, and random boards for the
// property tests.
#pragma once

#include "BoardTestSupport.h"

#include "BoardModel.h"
#include "BoardPlayHooks.h"
#include "EliminateLogic.h"
#include "FriuteEliminate.h"
#include "NullBoardAnimationLayer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace boardtest {

/// A stage whose refills draw the six plain fruits by equal weights.
inline StageRecord plainStage() {
    std::vector<SpawnableItem> spawn;
    for (int t = 1; t <= 6; ++t)
        spawn.push_back(SpawnableItem{t, 1, 0, 0});
    return makeStage(50, {}, spawn, {{10, 1}, {10, 2}});
}

/// Puts `rows` (makeCells tokens) on the board with every piece at its cell's centre; with
/// `topExits` every top-row cell that is no block spawns.
inline void placeRows(BoardModel& board, const std::vector<std::string>& rows, bool topExits = true) {
    board.cb_cgArray = makeCells(rows);
    for (int c = 1; c <= 64; ++c) {
        BoardCell& cell = board.cb_cgArray[c];
        const GoodsPosition at = board.getXYWithIndex(c);
        cell.item->setPosition(at.x, at.y);
        if (topExits && c <= 8 && !cell.isBlock()) cell.landtype[0] = Constants::TERRAIN_EXIT;
    }
}

/// Marks cells removed (CLEAR_STATUS) as a harvest would leave them.
inline void clearCells(BoardModel& board, std::initializer_list<int> cells) {
    for (int c : cells)
        board.cb_cgArray[c].item->cg_move_status = CLEAR_STATUS;
}

/// Records the animation layer calls.
class RecordingLayer final : public NullBoardAnimationLayer {
public:
    struct Flight {
        int value, count;
        float x, y;
        bool sound;
    };
    void updateIceLander(int cell, bool isUpdate) override { ice.emplace_back(cell, isUpdate); }
    void AddGainFruitSp(int value, float x, float y, int count, bool sound) override {
        flights.push_back({value, count, x, y, sound});
    }
    void GainFruitAnimation() override { ++gainCalls; }
    void AddEggAnimal(int animal, float x, float y) override { animals.push_back({animal, 1, x, y, false}); }
    void refreshChessAnim() override { ++refreshNotices; }
    void GoodsSpriteTipsAnim(int cell, int value, float, float, const std::string& name, int tag) override {
        wiggles.push_back({cell, value, name, tag});
    }
    void CleanPreTipsFruit(const std::vector<HintTag>& tags) override { cleaned.push_back(tags); }
    void AddFlowerSp(int cell, int pre, int curr, float, float) override { flowerMarks.push_back({cell, pre, curr}); }
    void AddPailSp(int cell, int pre, int curr, float, float) override { pailMarks.push_back({cell, pre, curr}); }
    void IceLanderAnimation() override { nodeAnimations.push_back("ice"); }
    void FlowerAnimation() override { nodeAnimations.push_back("flower"); }
    void PailAnimation() override { nodeAnimations.push_back("pail"); }
    struct Mark {
        int cell, pre, curr;
    };
    std::vector<Mark> flowerMarks, pailMarks;
    std::vector<std::string> nodeAnimations;

    struct Wiggle {
        int cell, value;
        std::string name;
        int tag;
    };
    std::vector<std::pair<int, bool>> ice;
    std::vector<Flight> flights, animals;
    std::vector<Wiggle> wiggles;
    std::vector<std::vector<HintTag>> cleaned;
    int gainCalls = 0;
    int refreshNotices = 0;
};

/// Records timers, piece moves and the tally; runAll fires the timers by due time, then by order.
class RecordingHooks final : public BoardTurnHooks {
public:
    struct Timer {
        float delay;
        std::function<void()> fn;
    };
    void scheduleOnce(float delay, std::function<void()> fn) override { timers.push_back({delay, std::move(fn)}); }
    void runGoodsMoveAction(int cell, const MoveKind& kind) override { moves.emplace_back(cell, kind); }
    void RefreshGoodsMoveAction(int cell) override { shuffleMoves.push_back(cell); }
    void collected(int value, int count) override { tally.emplace_back(value, count); }
    void runAll() {
        auto due = std::move(timers);
        timers.clear();
        std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.delay < b.delay; });
        for (auto& t : due)
            t.fn();
    }
    std::vector<float> delays() const {
        std::vector<float> out;
        for (const Timer& t : timers)
            out.push_back(t.delay);
        return out;
    }
    std::vector<Timer> timers;
    std::vector<std::pair<int, MoveKind>> moves;
    std::vector<int> shuffleMoves;
    std::vector<std::pair<int, int>> tally;
};

/// The stage scene's calls, recorded.
class RecordingListener final : public BoardListener {
public:
    void updateCurrFocusIndex(int cell) override { focus.push_back(cell); }
    void SetPropsController(bool enabled) override { props.push_back(enabled); }
    void updateNumOfTurns(int left) override { turns.push_back(left); }
    void heroModeStart() override {}
    std::vector<int> focus, turns;
    std::vector<bool> props;
};

/// A board of the plain stage with its random source, ready for rows.
struct PlayBoard {
    explicit PlayBoard(std::uint64_t seed = 1) : random(seed), board(random) {
        board.initData(BoardInitArgs{}, plainStage());
    }
    int value(int cell) const { return board.cb_cgArray[cell].item->getValue(); }
    int status(int cell) const { return board.cb_cgArray[cell].item->getGoodsMoveStatus(); }
    const CustomGoodsSprite* record(int cell) const { return board.cb_cgArray[cell].item.get(); }
    PcgBoardRandom random;
    BoardModel board;
};

/// Whether a legal swap of a and b (orthogonal neighbours) is refused by the swap input.
inline bool swappable(const BoardCell& c) {
    const int s = c.item->getGoodsMoveStatus();
    return !c.isBlock() && s != FREEZE_STATUS && s != UNABLE_MOVE_STATUS && s != CLEAR_STATUS;
}

/// Every legal swap (a < b) that makes a line by the match finder or sets off a colour bomb.
inline std::vector<std::pair<int, int>> bruteForceMoves(const CellArray& cells) {
    std::vector<std::pair<int, int>> out;
    FriuteEliminate finder;
    for (int a = 1; a <= 64; ++a) {
        for (int b : {a + 1, a + 8}) {
            if (b > 64 || (b == a + 1 && a % 8 == 0)) continue;
            if (!swappable(cells[a]) || !swappable(cells[b])) continue;
            if (cells[a].item->getValue() == Constants::colorfulFruit ||
                cells[b].item->getValue() == Constants::colorfulFruit) {
                out.emplace_back(a, b);
                continue;
            }
            CellArray copy = cells;
            std::swap(copy[a].item, copy[b].item);
            if (finder.check(copy).first) out.emplace_back(a, b);
        }
    }
    return out;
}

/// A random board: blocks, ice, fixed pieces (flowers, pails), eggs, dirty fruits and a few bombs
/// among fruits of `kinds` kinds, exits on every top-row cell that is no block. Lines may occur.
inline void randomBoard(BoardModel& board, BoardRandom& r, int kinds = 4, int blockPercent = 7) {
    std::vector<std::string> rows;
    for (int row = 0; row < 8; ++row) {
        std::string line;
        for (int col = 0; col < 8; ++col) {
            std::string tok;
            const int roll = r.nextInt(1, 100);
            if (r.nextInt(1, 100) <= blockPercent)
                tok = "#";
            else if (roll <= 3)
                tok = "F";
            else if (roll <= 5)
                tok = "P";
            else if (roll <= 7)
                tok = std::to_string(r.nextInt(0, 1) ? 702 : 712);
            else if (roll <= 8)
                tok = "*";
            else if (roll <= 16)
                tok = std::to_string(r.nextInt(1, kinds) + 6);
            else
                tok = std::to_string(r.nextInt(1, kinds));
            if (tok != "#" && tok != "F" && tok != "P" && r.nextInt(1, 100) <= 10) tok += "i";
            line += (col ? " " : "") + tok;
        }
        rows.push_back(line);
    }
    placeRows(board, rows);
}

// Random boards at rest: the random pieces of a line change kind until no line is left, and a few
// cells lie empty as a drop that reached nothing leaves them.
inline void restBoard(BoardModel& board, BoardRandom& r, int blockPercent) {
    randomBoard(board, r, 4, blockPercent);
    FriuteEliminate finder;
    for (int round = 0; round < 50; ++round) {
        auto [found, groups] = finder.check(board.cb_cgArray);
        if (!found) break;
        for (const MatchGroup& g : groups) {
            std::vector<int> cells = g.ftype == MATCH_FIVE ? g.fiveCombo.toVector() : g.array.toVector();
            for (int c : g.cross)
                cells.push_back(c);
            const int c = cells[static_cast<std::size_t>(r.nextInt(0, static_cast<int>(cells.size()) - 1))];
            CustomGoodsSprite& p = *board.cb_cgArray[c].item;
            if (round > 40) {
                p.cg_move_status = CLEAR_STATUS;
            } else if (BoardCode::isFruit(p.cg_value) || p.cg_value == Constants::colorfulFruit) {
                p.cg_value = r.nextInt(1, 6);
                if (board.cb_cgArray[c].isIced()) p.cg_move_status = FREEZE_STATUS;
                else p.cg_move_status = WAIT_STATUS;
            } else {
                p.cg_value = p.cg_value == 702 ? 712 : 702;
            }
        }
    }
    for (int k = r.nextInt(0, 3); k > 0; --k) {
        const int c = r.nextInt(1, 64);
        if (!board.cb_cgArray[c].isBlock()) board.cb_cgArray[c].item->cg_move_status = CLEAR_STATUS;
    }
}

/// Gives flowers and pails placed from rows the stages a built board starts them at (bud, empty)
/// and lists the cells that may receive pail water as construction does (the movable pieces).
inline void startSpecials(BoardModel& board) {
    board.cb_avaiableRmList.clear();
    for (int c = 1; c <= 64; ++c) {
        CustomGoodsSprite& p = *board.cb_cgArray[c].item;
        if (board.cb_cgArray[c].isBlock()) continue;
        if (p.cg_value == Constants::GOODSTYPE_FLOWERS) p.cg_anim_status = {BUD_STATUS, BUD_STATUS};
        else if (p.cg_value == Constants::GOODSTYPE_PAIL) p.cg_anim_status = {EMPTY_STATUS, EMPTY_STATUS};
        else p.cg_anim_status = {DEFAULT_FRUIT_ANIM_STATUS, DEFAULT_FRUIT_ANIM_STATUS};
        if (p.cg_move_status == WAIT_STATUS) board.cb_avaiableRmList.push_back(c);
    }
}

/// Eight rows of plain fruits 3-6 and 1-2 with no line of three anywhere (each row shifts the
/// pattern by two), ready for a test to place its own pieces.
inline std::vector<std::string> quietRows() {
    std::vector<std::string> rows;
    for (int r = 0; r < 8; ++r) {
        std::string line;
        for (int c = 0; c < 8; ++c)
            line += (c ? " " : "") + std::to_string((c + 2 * r) % 6 + 1);
        rows.push_back(line);
    }
    return rows;
}

/// Sets one placed cell's piece (a plain value, movable; eggs WAIT_MERGER).
inline void putPiece(BoardModel& board, int cell, int value) {
    CustomGoodsSprite& p = *board.cb_cgArray[cell].item;
    p.cg_value = value;
    p.cg_move_status = BoardCode::isEggPiece(value) ? WAIT_MERGER : WAIT_STATUS;
}

/// Applies one pass's lists as the turn driver does (BoardModel::applyRemoval, then the node
/// animations). The moves are not started (cb_moveSortTag still shows the cells receiving a
/// piece); call playAllDropAnim after.
inline void applyRemoval(BoardModel& board, const EliminateLists& lists) {
    board.applyRemoval(lists);
    board.FlowerOrPailAnimation();
}

/// The hit list of a pass that touched each given flower or pail once.
inline std::map<int, FlowerHit> hitsOn(std::initializer_list<int> cells) {
    std::map<int, FlowerHit> hits;
    for (int c : cells)
        hits[c] = FlowerHit{1, c};
    return hits;
}

/// A resolution host that only answers: no bonus, and whether the pass found groups.
class QuietEliminateHost final : public EliminateHost {
public:
    int getBonusCount() override { return 0; }
    void addFruitNum(const std::map<int, int>&) override {}
    bool DropCallbackFunctionByEliminate(bool found, const EliminateLists*) override { return found; }
    void initTimeLine() override {}
};

}  // namespace boardtest
