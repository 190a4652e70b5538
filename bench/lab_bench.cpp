// The stage lab's speed: whole games of the random and the greedy bot on the simulator, stage 50 of
// the game's table, one core (goals: at least 5,000 random-bot and 300 greedy-bot games a second;
// the greedy bot tries every legal swap each turn). Items per second are games per second.
#include "BoardLog.h"
#include "LabGame.h"
#include "StageTable.h"

#include <benchmark/benchmark.h>

namespace {

const StageRecord& stage50() {
    static const StageRecord stage = [] {
        StageTable table;
        table.loadDefault();
        return *table.stageInfoForId(50);
    }();
    return stage;
}

void playGames(benchmark::State& state, lab::Player& player) {
    BoardLog::setSink([](BoardLog::Level, const std::string&) {});  // shuffle notes are not timed
    std::uint64_t seed = 1;
    int wins = 0, games = 0;
    for (auto _ : state) {
        const lab::GameRecord r = lab::playGame(stage50(), seed++, player);
        benchmark::DoNotOptimize(r.won);
        wins += r.won ? 1 : 0;
        ++games;
    }
    state.SetItemsProcessed(games);
    state.counters["win_rate"] = games ? static_cast<double>(wins) / games : 0;
    BoardLog::setSink({});
}

void BM_RandomBotGame(benchmark::State& state) {
    lab::RandomPlayer player;
    playGames(state, player);
}
BENCHMARK(BM_RandomBotGame)->Unit(benchmark::kMicrosecond);

void BM_GreedyBotGame(benchmark::State& state) {
    lab::GreedyPlayer player;
    playGames(state, player);
}
BENCHMARK(BM_GreedyBotGame)->Unit(benchmark::kMillisecond);

void BM_PlannerBotGame(benchmark::State& state) {
    lab::PlannerPlayer player;
    playGames(state, player);
}
BENCHMARK(BM_PlannerBotGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
