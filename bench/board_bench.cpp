// The match finder on full boards: it runs on every pass of a cascade (goal: under 2 µs a check).
#include "BoardModel.h"
#include "FriuteEliminate.h"

#include <benchmark/benchmark.h>

namespace {

// A full board of plain fruits without a line, as a start fill leaves it.
CellArray quietBoard() {
    PcgBoardRandom random(2024);
    BoardModel board(random);
    StageRecord stage;
    stage.id = 1;
    stage.level.numberOfTurns = 20;
    stage.level.starlevel = {100, 130, 160};
    for (int t = 1; t <= 6; ++t)
        stage.level.spawnableItems.push_back(SpawnableItem{t, 100, 0, 0});
    stage.level.boardState.assign(64, {0});
    stage.level.itemTargets = {{10, 1}};
    BoardInitArgs args;
    args.stageId = 1;
    board.initData(args, stage);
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

}  // namespace

BENCHMARK_MAIN();
