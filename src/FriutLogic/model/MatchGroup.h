// One line the match finder found, classified: five group, cross, four group or three group.
#pragma once

#include "CellList.h"

/// Group kinds (`ftype`).
inline constexpr int MATCH_EGG_COMBO = 1;  // has a layout, nothing makes one
inline constexpr int MATCH_FIVE = 2;
inline constexpr int MATCH_CROSS = 3;
inline constexpr int MATCH_FOUR = 4;
inline constexpr int MATCH_THREE = 5;

/// A classified match.
struct MatchGroup {
    int ftype = MATCH_THREE;
    // The cells the group removes. Five group: every clean, non-iced fruit of the run's kind, in
    // cell order (may be empty). Cross: the row run's cells (the column run is in `cross`).
    // Four and three groups: the run's cells.
    CellList array;
    CellList cross;         // cross only: the column run's cells; the centre is in both lists
    CellList fiveCombo;     // five group only: the run's own cells, iced ones included
    int centre = 0;         // cross only: where the two runs meet
    bool isEgg = false;     // the run is of eggs or colour bombs (never on a five group)
    bool isDirty = false;   // a cell of the group holds a dirty fruit (never on a five group)
    bool eggCombo = false;  // the egg-combo kind's key; nothing sets it
    int moveTag = 0;        // anchor cell, set by the match resolution
};
