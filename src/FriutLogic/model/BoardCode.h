// The board's integer vocabulary: what a code is (fruit, dirty fruit, egg, special piece), the piece
// statuses and animation statuses, and the frame name of a value. Pure functions, no engine.
#pragma once

#include "Constants.h"

#include <string>

// Piece statuses (a piece's cg_move_status).
inline constexpr int WAIT_STATUS = 0;         // movable piece; also a block cell's bare record
inline constexpr int CLEAR_STATUS = 1;        // removed: the cell counts as empty until refilled
inline constexpr int FREEZE_STATUS = 2;       // under ice: cannot be swapped
inline constexpr int UNABLE_MOVE_STATUS = 3;  // fixed: unbloomed flower, pail, the pig's cell
inline constexpr int WAIT_MERGER = 4;         // egg: swappable, matches only equal eggs

// Animation statuses (a piece's cg_anim_status). The two *_ANIM_STATUS names label the flower and
// pail families; their values are only ours.
inline constexpr int FLOWER_ANIM_STATUS = 701;
inline constexpr int BUD_STATUS = 7011;
inline constexpr int SEMI_BUD_STATUS = 7012;
inline constexpr int BLOOM_STATUS = 7013;
inline constexpr int PAIL_ANIM_STATUS = 710;
inline constexpr int EMPTY_STATUS = 7100;
inline constexpr int MIDDLEWATER_STATUS = 7101;
inline constexpr int HIGHWATER_STATUS = 7102;
inline constexpr int DEFAULT_FRUIT_ANIM_STATUS = 1234;

// Tag of the count badge on a piece's sprite (on a water drop it is 1244).
inline constexpr int COUNT_BADGE_TAG = 1243;
inline constexpr int WATER_DROP_BADGE_TAG = 1244;

namespace BoardCode {

/// True for a fruit, clean or dirty (1–12).
constexpr bool isFruit(int v) { return v >= 1 && v <= 12; }
/// True for a plain (clean) fruit (1–6).
constexpr bool isPlainFruit(int v) { return v >= 1 && v <= 6; }
/// True for a dirty fruit (7–12).
constexpr bool isDirtyFruit(int v) { return v >= 7 && v <= 12; }
/// True for an egg of the chicken family (702–704).
constexpr bool isChickenEgg(int v) { return v >= Constants::chickenEgg && v <= Constants::chicken; }
/// True for an egg of the dinosaur family (712–715).
constexpr bool isDinosaurEgg(int v) { return v >= Constants::dinosaurGrassEgg && v <= Constants::dinosaur; }
/// True for an egg of either family, hatched animals included.
constexpr bool isEggPiece(int v) { return isChickenEgg(v) || isDinosaurEgg(v); }
/// True for the egg codes a stage may start with or a draw may give (702, 703, 712–714).
constexpr bool isStartEgg(int v) {
    return v == Constants::chickenEgg || v == Constants::chickenBrokenEgg ||
           (v >= Constants::dinosaurGrassEgg && v <= Constants::dinosaurBrokenEgg);
}
/// Kind of a value: v mod 6 with 0 read as 6 (meant for fruits).
constexpr int kindOf(int v) {
    int k = v % 6;
    return k == 0 ? 6 : k;
}
/// Dirty form of a fruit: its kind + 6.
constexpr int dirtyForm(int v) { return kindOf(v) + 6; }
/// Clean form of a fruit: its kind.
constexpr int cleanForm(int v) { return kindOf(v); }
/// Whether two values join one line in the would-make-a-line tests: equal, or fruits of one kind.
constexpr bool linkMatches(int a, int b) { return a == b || (isFruit(a) && isFruit(b) && kindOf(a) == kindOf(b)); }
/// Sprite frame of a value: "fruit_type_<v>.png" (v + 12 falling, v + 24 selected).
inline std::string frameName(int v) { return "fruit_type_" + std::to_string(v) + ".png"; }

}  // namespace BoardCode
