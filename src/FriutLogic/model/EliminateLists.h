// The removal lists one pass hands the board: what to remove, which flowers, pails and eggs were
// hit, which harvests sound. The match resolution, the colour bomb and the props make them; the
// board applies them (BoardModel::applyRemoval).
#pragma once

#include <map>
#include <optional>
#include <vector>

/// A flower or pail hit in a pass: by how many groups, and its cell.
struct FlowerHit {
    int count = 0;
    int index = 0;
};

/// What the board needs to remove pieces and credit targets after a pass.
struct EliminateLists {
    std::vector<int> removeListIndex;          // descending, no repeats
    std::map<int, FlowerHit> flowerListIndex;  // flower or pail cell -> hits
    std::vector<int> eggListIndex;             // egg groups' anchors, descending
    std::vector<int> soundListIndex;           // one harvest-sound cell per non-egg group, descending
    int bonusCount = 0;                        // boss bonus level x plain groups; nothing reads it
    std::optional<int> flagArgsWay;            // flagArgs.way; absent reads as NormalEliminate
};
