// The possible-move check's answers: one hint is the cells of a swap that makes a line (or the bare
// cell of a colour bomb that can go off), and the record of a hint piece now wiggling.
#pragma once

#include "CellList.h"

/// One entry of the hint list: 3 to 5 cells whose one swap makes a line, or a bomb's bare cell.
struct HintSet {
    CellList cells;       // the cells, each once, in the order the scan met them
    bool isBomb = false;  // the entry is a colour bomb's bare cell number (cells holds just it)

    bool operator==(const HintSet& other) const {
        return isBomb == other.isBomb && cells.toVector() == other.cells.toVector();
    }
};

/// A hint piece now showing: its cell, its value when the hint started, its hint node's tag.
struct HintTag {
    int index = 0;
    int value = 0;
    int BaseTag = 0;

    bool operator==(const HintTag& other) const = default;
};
