// What a cell's ground does to a piece that arrives by a charged swap, a fall or a shuffle: the
// board applies the change to the piece record at once (BoardModel::landAfterSwap and friends) and
// answers how the presentation shows it and how long the turn waits for that.
#pragma once

#include "Constants.h"

/// The land-change record handed to the animated fruit that shows a landing.
struct LanderChange {
    bool isRerfreshChess = false;  // the effect follows a reshuffle
    bool islandchange = false;     // the ground changes the piece's form or count
    int changeMode = Constants::NonLandChange;
    bool isNeedAddTwo = false;  // the lawn bonus: +2 to the count as the piece turns clean on lawn

    bool operator==(const LanderChange&) const = default;
};

/// How a landing shows: with a sequence, an animated fruit of `value`'s kind plays it over the cell
/// while the piece is hidden (the record already holds the result); without one the piece simply
/// shows. `delay` is the turn's wait before it goes on (0, 0.2, 0.23, 0.3 or 0.57 s).
struct LandEffect {
    float delay = 0;
    const char* sequence = nullptr;  // "dirty", "clear", "xialuo", "xialuo_copy", or none
    int value = 0;                   // the value the animation starts from
    LanderChange change;

    bool animates() const { return sequence != nullptr; }
};
