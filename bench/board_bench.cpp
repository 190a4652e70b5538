// The board model at full speed: the match finder runs on every pass of a cascade (goal: under
// 2 µs a check), the possible-move check whenever the board comes to rest (goal: under 10 µs), and
// a swap's whole data pass — matches, resolution, gravity and refill, the cascade and the final
// check — must stay under 20 µs.
#include "BoardModel.h"
#include "CheckEliminable.h"
#include "EliminateLogic.h"
#include "FriuteEliminate.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// A full board of plain fruits without a line, as a start fill leaves it.
StageRecord plainStage() {
    StageRecord stage;
    stage.id = 1;
    stage.level.numberOfTurns = 20;
    stage.level.starlevel = {100, 130, 160};
    for (int t = 1; t <= 6; ++t)
        stage.level.spawnableItems.push_back(SpawnableItem{t, 100, 0, 0});
    stage.level.boardState.assign(64, {0});
    stage.level.itemTargets = {{10, 1}};
    return stage;
}

CellArray quietBoard() {
    PcgBoardRandom random(2024);
    BoardModel board(random);
    BoardInitArgs args;
    args.stageId = 1;
    board.initData(args, plainStage());
    board.initUI();
    return board.cb_cgArray;
}

// The same board with a five, a cross, a four and threes in it, some dirty, some iced.
CellArray busyBoard() {
    CellArray cells = quietBoard();
    auto set = [&](int cell, int value) { cells[cell].item->cg_value = value; };
    for (int c = 1; c <= 5; ++c)
        set(c, 1);  // row five
    for (int c : {17, 25, 33})
        set(c, 2);  // column three ...
    for (int c : {34, 35})
        set(c, 2);  // ... crossed at 33
    for (int c : {44, 45, 46, 47})
        set(c, 3);  // row four
    set(46, 9);     // a dirty one in it
    for (int c : {40, 48, 56})
        set(c, 4);  // column three
    cells[56].landtype[1] = Constants::TERRAIN_ICE;
    for (int c : {58, 59, 60})
        set(c, 5);  // bottom three
    return cells;
}

void BM_CheckQuietBoard(benchmark::State& state) {
    CellArray cells = quietBoard();
    FriuteEliminate finder;
    for (auto _ : state) {
        auto result = finder.check(cells);
        benchmark::DoNotOptimize(result.first);
    }
}
BENCHMARK(BM_CheckQuietBoard);

void BM_CheckBusyBoard(benchmark::State& state) {
    CellArray cells = busyBoard();
    FriuteEliminate finder;
    for (auto _ : state) {
        auto result = finder.check(cells);
        benchmark::DoNotOptimize(result.second.size());
    }
    state.counters["groups"] = static_cast<double>(finder.groups().size());
}
BENCHMARK(BM_CheckBusyBoard);

void BM_BuildStartBoard(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(quietBoard());
}
BENCHMARK(BM_BuildStartBoard);

void BM_PossibleMoveCheck(benchmark::State& state) {
    CellArray cells = quietBoard();
    CheckEliminable checker;
    for (auto _ : state) {
        auto result = checker.doCheckEliminable(cells);
        benchmark::DoNotOptimize(result.first);
    }
    state.counters["hints"] = static_cast<double>(checker.hints().size());
}
BENCHMARK(BM_PossibleMoveCheck);

// The board of stage 1 built from a seed, with its resolution; every top-row cell spawns.
struct PlayedBoard {
    PlayedBoard() : random(2024), board(random) {
        BoardInitArgs args;
        args.stageId = 1;
        StageRecord stage = plainStage();
        for (int c = 0; c < 8; ++c)
            stage.level.boardState[static_cast<std::size_t>(c)] = {Constants::TERRAIN_EXIT};
        board.initData(args, stage);
        board.initUI();
        logic.setHost(&host);
        logic.init(board);
        start = board.cb_cgArray.deepCopy();
    }
    void restore() {
        for (int c = 1; c <= CellArray::kCells; ++c) {
            board.cb_cgArray[c].landtype = start[c].landtype;
            *board.cb_cgArray[c].item = start[c].item->dataCopy();
        }
        board.cb_remainPreRemoveListIndex.clear();
        board.cb_cb_moveTag.clear();
    }
    struct Host final : EliminateHost {
        int getBonusCount() override { return 0; }
        void addFruitNum(const std::map<int, int>&) override {}
        bool DropCallbackFunctionByEliminate(bool found, const EliminateLists*) override { return found; }
        void initTimeLine() override {}
    } host;
    PcgBoardRandom random;
    BoardModel board;
    EliminateLogic logic;
    CellArray start;
};

void BM_GravityAndRefillPass(benchmark::State& state) {
    PlayedBoard p;
    const std::vector<int> removal{60, 59, 58, 52, 44, 36, 27, 19};  // a row of three, a column, two more
    for (auto _ : state) {
        state.PauseTiming();
        p.restore();
        state.ResumeTiming();
        p.board.cb_removelistIndex = removal;
        p.board.GroupDropSource();
        p.board.dealDropDataUpdates();
        p.board.playAllDropAnim();
        benchmark::DoNotOptimize(p.board.cb_cb_moveTag.size());
    }
}
BENCHMARK(BM_GravityAndRefillPass);

// A swap that makes a line, carried through every pass of its cascade and the final check.
void BM_WholeSwapDataPass(benchmark::State& state) {
    PlayedBoard p;
    int a = 0, b = 0;
    FriuteEliminate finder;
    for (int c = 1; c <= 64 && !a; ++c)
        for (int o : {c + 1, c + 8}) {
            if (o > 64 || (o == c + 1 && c % 8 == 0)) continue;
            CellArray copy = p.board.cb_cgArray;
            std::swap(copy[c].item, copy[o].item);
            if (finder.check(copy).first) {
                a = c, b = o;
                break;
            }
        }
    std::size_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.restore();
        state.ResumeTiming();
        BoardModel& board = p.board;
        std::swap(board.cb_cgArray[a].item, board.cb_cgArray[b].item);
        board.cb_currentSelectitemIndex = a;
        board.destItemIndex = b;
        for (bool first = true; p.logic.doEliminate(board.cb_cgArray, first); first = false) {
            p.logic.createAnimation();
            const EliminateLists& lists = p.logic.tmpEliminateFriuteArray;
            board.cb_removelistIndex = lists.removeListIndex;
            board.cb_removelistIndex.insert(board.cb_removelistIndex.end(), board.cb_remainPreRemoveListIndex.begin(),
                                            board.cb_remainPreRemoveListIndex.end());
            std::sort(board.cb_removelistIndex.begin(), board.cb_removelistIndex.end(), std::greater<int>());
            board.cb_soundIndexList = lists.soundListIndex;
            board.cb_cornerEggList = lists.eggListIndex;
            board.GroupDropSource();
            board.dealDropDataUpdates();
            board.playAllDropAnim();
            ++passes;
        }
        benchmark::DoNotOptimize(board.CheckIsDied(board.cb_cgArray));
    }
    state.counters["passes"] = benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeSwapDataPass);

}  // namespace

BENCHMARK_MAIN();
