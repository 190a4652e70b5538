// What the six board props do to the board, as data: which cells each one takes, what each cell
// becomes and what is collected. The stage's prop flow (confirm bar, effects, timing) calls these and
// only draws the result; bots and the harness apply props with the same functions.
#pragma once

#include "BoardModel.h"
#include "BoardRandom.h"
#include "EliminateLogic.h"

#include <optional>
#include <string_view>
#include <vector>

namespace BoardProps {

/// Whether a cell may be drawn as the random focus of the shovel, the cart and the wand: not a
/// block, not iced, and holding a clean or dirty fruit that is not removed.
bool isFocusCandidate(const BoardModel& board, int cell);
/// The random focus: a cell drawn uniformly among the candidates, or nothing when none qualifies
/// (every playable cell iced or holding an egg, flower, pail or bomb).
std::optional<int> drawFocusCell(const BoardModel& board, BoardRandom& random);

/// The board mode a prop's press sets ("ChessStageEradicatePropertyMode", ...; the +1, clean fruit
/// and egg evolution share "chessbox_StageProperty").
std::string_view boardModeOf(int type);
/// Whether a tap in board mode `mode` takes `cell` (its focus moves there): no block, and in the
/// wand's mode a fruit outside ice, in the shovel's no colour bomb.
bool acceptsTap(const BoardModel& board, std::string_view mode, int cell);

/// What the shovel finds on a cell.
enum class ShovelHit {
    Nothing,  ///< no piece it acts on: a block, a removed cell, a colour bomb, the pig's cell
    Fruit,    ///< a clean or dirty fruit (under ice: the ice breaks, the fruit stays)
    Flower,   ///< a flower that has not bloomed out
    Pail,     ///< a pail
    Egg,      ///< an egg outside ice: it moves one stage on
    IcedEgg,  ///< an egg under ice: the ice breaks, the egg stays
};

/// What a shovel did.
struct ShovelOutcome {
    ShovelHit hit = ShovelHit::Nothing;
    bool bloomed = false;  ///< a flower reached full bloom (it is harvested in this removal)
    bool poured = false;   ///< a pail overflowed (its water targets are written)
    int eggBefore = 0;     ///< an egg's value before and after its advance (704 / 715: hatched)
    int eggAfter = 0;
    bool moved = false;  ///< the drop computed moves pieces (falls or spawns wait for playAllDropAnim)
};

/// What the shovel finds on the cell.
ShovelHit shovelHitOf(const BoardModel& board, int cell);
/// The shovel on a cell, in data: the removal list is the cell with the cells still empty from the
/// last drop (cb_removelistIndex, highest first); then, by what stands there, the harvest and drop
/// (a fruit, or an iced egg after its egg update), the flower's growth before them, the pail's fill
/// after them, or the egg's advance alone (its animation's end refills a hatched egg's cell).
/// Nothing changes for ShovelHit::Nothing.
ShovelOutcome shovel(BoardModel& board, int cell);

/// The cart on the row of `cell`: every cell of that row, left to right, that is no block, not iced,
/// not removed and holds a clean or dirty fruit. Eggs, flowers, pails and bombs stay.
EliminateLists cartLists(const BoardModel& board, int cell);

/// The piece value the wand takes from a cell: a clean or dirty fruit outside ice (not removed).
std::optional<int> magicValue(const BoardModel& board, int cell);
/// The wand's removal of `value`: every cell from 64 down to 1, no block, not iced, not removed,
/// whose value is exactly `value` (a dirty apple and a clean one differ); the highest is the sound
/// cell.
EliminateLists magicLists(const BoardModel& board, int value);

/// A count that changed.
struct CountChange {
    int cell = 0;
    int count = 0;  ///< the new count

    bool operator==(const CountChange&) const = default;
};
/// The +1: every piece whose value is a target type (not a flower, iced ones included) and whose
/// count is below 10 gains one. Answers the changes, in cell order, for their badges.
std::vector<CountChange> fruitAddition(BoardModel& board);

/// A value that changed.
struct ValueChange {
    int cell = 0;
    int from = 0;
    int to = 0;

    bool operator==(const ValueChange&) const = default;
};
/// Clean fruit: every dirty fruit that is not iced, not on a block and not on dirt ground becomes
/// the clean fruit of its kind. The value is written at once (no re-skin: the cleaning animation
/// shows the change and then the piece). Answers the changes in cell order.
std::vector<ValueChange> cleanAllFruit(BoardModel& board);
/// Egg evolution: every first-stage egg (702, 712) that is not iced and not on a block moves one
/// stage on (703, 713); written at once and the piece hidden, as an egg update does (the egg
/// animation shows it again). Later stages do not change. Answers the changes in cell order.
std::vector<ValueChange> evolveAllEggs(BoardModel& board);

}  // namespace BoardProps
