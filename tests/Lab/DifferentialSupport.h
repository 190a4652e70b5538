// What the differential tests compare between the game's real turn driver (DriverGame) and the
// simulator (BoardSimulator): every cell's value, status, count, ice and stage, the tallies, the
// moves left and the end; and a readable list of the differences when they part.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BoardSimulator.h"
#include "DriverGame.h"
#include "StageTable.h"

namespace differential {

// One resting board in plain values, so driver and simulator can be compared without sharing any
// object. Each vector holds 64 entries in cell order, entry i standing for cell i + 1.
struct Snapshot {
    std::vector<int> values, status, counts, anim;
    std::vector<bool> ice;
    std::map<int, int> tallies;
    int movesLeft = 0;
    std::string end;

    // The defaulted comparison covers every member, so a field added here is checked by all the
    // tests at once; describeDifference needs its own line for it, or a mismatch prints no cause.
    bool operator==(const Snapshot&) const = default;
};

// The board has to be at rest when this is taken: the callers run idle() on both sides first.
inline Snapshot snapshotOf(const BoardModel& board, const std::string& end) {
    Snapshot s;
    for (int c = 1; c <= 64; ++c) {
        const BoardCell& cell = board.cb_cgArray[c];
        // A block reports TERRAIN_BLOCK in place of its item's value, so whatever value lies under
        // a block is not compared. Its item is still read for status, count and stage, so a block
        // needs an item too.
        s.values.push_back(cell.isBlock() ? Constants::TERRAIN_BLOCK : cell.item->getValue());
        s.status.push_back(cell.item->getGoodsMoveStatus());
        s.counts.push_back(cell.item->getGoodsCount());
        s.anim.push_back(cell.item->getGoodsAnimStatus());
        s.ice.push_back(cell.isIced());
    }
    for (const auto& [type, row] : board.cb_HadGetItemTargets)
        s.tallies[type] = row.amount;
    s.movesLeft = board.cb_remainNumberOfTurns;
    s.end = end;
    return s;
}

// The end comes before the mode: hero mode is reported only while the game is neither won nor
// lost. The words must match those of simEnd letter for letter, since snapshots compare them as
// text.
inline std::string driverEnd(DriverGame& g) {
    if (g.won()) return "won";
    if (g.lost()) return "lost";
    return g.board().cb_isEnterHeroMode ? "hero" : "playing";
}

inline std::string simEnd(const BoardSimulator& s) {
    if (s.isOver()) return s.outcome() == SimOutcome::Won ? "won" : "lost";
    return s.heroMode() ? "hero" : "playing";
}

// Prints only what differs, with cells numbered from 1. A tally the simulator has no row for shows
// as -1, which sets it apart from a row that stands at 0.
inline std::string describeDifference(const Snapshot& real, const Snapshot& sim) {
    std::ostringstream out;
    auto cells = [&](const char* what, const auto& a, const auto& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) out << " " << what << "@" << i + 1 << ": driver " << a[i] << ", simulator " << b[i] << ";";
    };
    cells("value", real.values, sim.values);
    cells("status", real.status, sim.status);
    cells("count", real.counts, sim.counts);
    cells("stage", real.anim, sim.anim);
    cells("ice", real.ice, sim.ice);
    for (const auto& [type, n] : real.tallies)
        if (sim.tallies.count(type) == 0 || sim.tallies.at(type) != n)
            out << " tally " << type << ": driver " << n << ", simulator "
                << (sim.tallies.count(type) ? sim.tallies.at(type) : -1) << ";";
    if (real.movesLeft != sim.movesLeft) out << " moves left " << real.movesLeft << " vs " << sim.movesLeft << ";";
    if (real.end != sim.end) out << " end " << real.end << " vs " << sim.end << ";";
    return out.str();
}

inline const StageTable& table() {
    static StageTable t = [] {
        StageTable loaded;
        loaded.loadDefault();
        return loaded;
    }();
    return t;
}

}  // namespace differential
