/*
 * Plays whole games on the simulator and sums them up per stage. playGame makes the tutorial's
 * taught swaps first when asked, then lets the player choose until the game is won, over, stuck or
 * at its swap limit. runGames spreads all stage and seed pairs over threads that take the next
 * game number from a shared counter, and adds up the records only after every thread has joined.
 */
#include "LabGame.h"

#include "TeachInfo.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace lab {

std::string fingerprintText(const StageRecord& stage) {
    const std::string text = stageRecordToJson(stage).dump();
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // Reading the bytes as unsigned keeps those above 127 from being sign-extended before the xor.
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 0x100000001b3ULL;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::vector<BoardSwap> taughtSwaps(int stageId) {
    std::vector<BoardSwap> out;
    auto entry = TeachInfo().find(stageId);
    if (entry == TeachInfo().end()) return out;
    // Steps that are not moves or have no indices are passed over. The lower index is put first,
    // so a step with 20 and 12 becomes 12, 20, the form looked up among the legal swaps.
    for (const TeachStep& step : entry->second.steps)
        if (step.isMove && *step.isMove && step.sdIndex)
            out.push_back(BoardSwap{std::min((*step.sdIndex)[0], (*step.sdIndex)[1]),
                                    std::max((*step.sdIndex)[0], (*step.sdIndex)[1]), false});
    return out;
}

// Weighs by units, where progress outside FarmBossMode weighs by rows: targets of 10 and 30 with
// 10 and 0 collected give 0.25 here, and 0.5 there before any board credit.
double targetReach(const BoardSimulator& sim) {
    double need = 0, got = 0;
    for (const ItemTarget& t : sim.stage().level.itemTargets) {
        if (t.amount == 0) continue;
        need += t.amount;
        got += std::min(sim.collected(t.type), t.amount);
    }
    return need > 0 ? got / need : 1.0;
}

GameRecord playGame(const StageRecord& stage, std::uint64_t seed, Player& player, const GameSettings& settings) {
    SimulatorOptions options;
    options.tutorialPending = settings.tutorial;
    BoardSimulator sim(stage, seed, options);
    GameRecord record;
    record.seed = seed;
    record.movesTotal = stage.level.numberOfTurns;

    // Every swap of the game goes through here, so record.swaps holds taught and chosen swaps in
    // the order played.
    auto play = [&](const BoardSwap& s) {
        sim.idle();
        record.swaps.push_back(s);
        sim.playSwap(s.a, s.b);
    };
    if (settings.tutorial) {
        for (const BoardSwap& taught : taughtSwaps(stage.id)) {
            sim.idle();
            std::vector<BoardSwap> legal = sim.legalSwaps();
            // Taught swaps carry a false bomb flag, so both forms are looked up. If neither is
            // legal, the rest of the lesson is dropped and the player takes over.
            if (std::find(legal.begin(), legal.end(), BoardSwap{taught.a, taught.b, false}) == legal.end() &&
                std::find(legal.begin(), legal.end(), BoardSwap{taught.a, taught.b, true}) == legal.end()) {
                record.lessonDone = false;
                break;
            }
            play(taught);
            if (sim.isOver() || sim.outcome() == SimOutcome::Won) break;
        }
    }
    std::vector<BoardSwap> swaps;
    int uncharged = 0;
    // Taught swaps count toward maxSwaps, since the limit is checked against the whole record.
    while (!sim.isOver() && sim.outcome() != SimOutcome::Won &&
           static_cast<int>(record.swaps.size()) < settings.maxSwaps) {
        sim.idle();
        sim.legalSwaps(swaps);
        // A run of free swaps (bombs) must end: past a few, only swaps that cost a move.
        if (uncharged >= 4)
            swaps.erase(std::remove_if(swaps.begin(), swaps.end(), [](const BoardSwap& s) { return s.bomb; }),
                        swaps.end());
        // The list can also be empty because the filter above removed the last bomb swaps; that
        // counts as stuck too.
        if (swaps.empty()) {
            record.stuck = true;
            break;
        }
        // Turns continue after the lesson: with two taught swaps played, the player's first choice
        // is turn 3.
        const BoardSwap pick = player.choose(sim, swaps, static_cast<int>(record.swaps.size()) + 1, seed);
        const int before = sim.movesLeft();
        play(pick);
        // Any swap that does not lower the moves left extends the run. After four in a row the
        // fifth must be a swap without a bomb.
        uncharged = sim.movesLeft() < before ? 0 : uncharged + 1;
    }
    record.won = sim.outcome() == SimOutcome::Won;
    record.movesUsed = sim.movesUsed();
    record.reach = targetReach(sim);
    for (const ItemTarget& t : stage.level.itemTargets)
        if (t.amount > 0) record.reachByType[t.type] = std::min(1.0, static_cast<double>(sim.collected(t.type)) / t.amount);
    return record;
}

std::vector<BotSummary> runGames(const std::vector<StageRecord>& stages, const std::string& playerName,
                                 std::uint64_t first, std::uint64_t last, const GameSettings& settings, int jobs,
                                 const std::function<void(int, int)>& progressLine) {
    if (last < first) throw std::invalid_argument("the last seed comes before the first");
    // Checked up front because the workers dereference the player they make without a test.
    if (!makePlayer(playerName)) throw std::invalid_argument("no player named '" + playerName + "'");
    const int perStage = static_cast<int>(last - first + 1);
    const int n = perStage * static_cast<int>(stages.size());
    // Sized before the threads start, so each game writes its own slot and needs no lock.
    std::vector<GameRecord> records(static_cast<std::size_t>(n));
    std::atomic<int> next{0}, done{0};
    std::mutex reporting;
    auto work = [&] {
        // Each thread has its own player, as the greedy and planner ones keep scratch simulators
        // between calls.
        std::unique_ptr<Player> player = makePlayer(playerName);
        for (int i = next++; i < n; i = next++) {
            // Games are numbered stage by stage: with 100 seeds from 1, game 250 is stage 2,
            // counted from 0, with seed 51.
            const StageRecord& stage = stages[static_cast<std::size_t>(i / perStage)];
            const std::uint64_t seed = first + static_cast<std::uint64_t>(i % perStage);
            records[static_cast<std::size_t>(i)] = playGame(stage, seed, *player, settings);
            const int d = ++done;
            if (progressLine) {
                // The lock keeps calls from overlapping, but the count is taken before it, so a
                // higher count may be reported first.
                std::lock_guard<std::mutex> lock(reporting);
                progressLine(d, n);
            }
        }
    };
    const int threads = std::max(1, std::min(jobs, n));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works as well: 8 jobs mean 7 extra threads.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();

    std::vector<BotSummary> out;
    for (std::size_t k = 0; k < stages.size(); ++k) {
        BotSummary s;
        s.games = perStage;
        double movesUsed = 0, share = 0, reach = 0;
        for (int j = 0; j < perStage; ++j) {
            GameRecord& r = records[k * static_cast<std::size_t>(perStage) + static_cast<std::size_t>(j)];
            reach += r.reach;
            for (const auto& [type, part] : r.reachByType)
                s.meanReachByType[type] += part / perStage;
            if (r.stuck) ++s.stuck;
            if (!r.lessonDone) s.lessonsDone = false;
            if (r.won) {
                ++s.wins;
                movesUsed += r.movesUsed;
                share += r.movesTotal ? static_cast<double>(r.movesUsed) / r.movesTotal : 0;
            }
            // Moving empties the record's containers, so this has to stay the last use of r.
            s.records.push_back(std::move(r));
        }
        s.meanReach = reach / perStage;
        // Without a win both means keep their 0 and the division is avoided.
        if (s.wins) {
            s.meanMovesUsedInWins = movesUsed / s.wins;
            s.meanMovesShareInWins = share / s.wins;
        }
        out.push_back(std::move(s));
    }
    return out;
}

BotSummary runGames(const StageRecord& stage, const std::string& playerName, std::uint64_t first, std::uint64_t last,
                    const GameSettings& settings, int jobs, const std::function<void(int, int)>& progressLine) {
    // One stage in gives exactly one summary, so front is valid; it is moved out before the
    // temporary vector is destroyed.
    return std::move(runGames(std::vector<StageRecord>{stage}, playerName, first, last, settings, jobs, progressLine).front());
}

}  // namespace lab
