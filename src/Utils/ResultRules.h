// The stage result rules (percent, score and stars from the collected targets), the price of a
// continue, the board row of a cell and two small list operations the board code leans on.
// Plain C++ with no engine, so the board model can use it at full speed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace CommonUtils {

/// What a finished (or running) stage earns.
struct StageSettlement {
    int stars = 0;                ///< 0 to 3
    int score = 0;                ///< percent × 100
    int percent = 0;              ///< collected share of the targets, floored; may pass 100
    std::vector<int> thresholds;  ///< the stage's three star thresholds in percent
};

/// floor(collected / required × 100), computed in that order in doubles so it matches the stage's
/// own display (29 of 100 is 28). A stage that asks for nothing counts as done: 100 (logged).
int settlePercent(long long required, long long collected);
/// Stars for a percent: 0 below t1, 1 up to t2, 2 up to t3, 3 above. A short list (logged) has t1
/// 100 when it lacks it and no higher star it does not name.
int starsForPercent(int percent, const std::vector<int>& thresholds);
/// Stars, score, percent and thresholds from the summed target amounts.
StageSettlement settleStageTotals(long long required, long long collected, const std::vector<int>& thresholds);

/// The rule over a stage definition (its level's itemTargets and starlevel) and the collected
/// rows (each with an amount).
template <class Stage, class Rows>
StageSettlement settleStageStarAndScore(const Stage& stage, const Rows& collected) {
    long long required = 0;
    for (const auto& row : stage.level.itemTargets)
        required += row.amount;
    long long got = 0;
    for (const auto& row : collected)
        got += row.amount;
    return settleStageTotals(required, got, stage.level.starlevel);
}

/// Diamonds for the next continue after `bought` continues: 9, 12, 15, 18, then 21; nothing for
/// a negative count.
std::optional<int> ConsumeGoldsCount(int bought);

/// The board row of a cell (1 to 8 for cells 1 to 64, 0 for 0; cell 72 is row 9, below the board).
int getRowWithIndex(int index);

/// The position of the first element equal to `value`, or nothing. Positions count from 0.
template <class List, class T>
std::optional<size_t> isExistIndexForTable(const List& list, const T& value) {
    size_t i = 0;
    for (const auto& v : list) {
        if (v == value) return i;
        ++i;
    }
    return std::nullopt;
}

/// Appends every value of `source` to `target`, then sorts `target` largest first (duplicates stay):
/// removal lists merged this way empty the board from the bottom up.
template <class T, class Source>
void InsertTableSort(std::vector<T>& target, const Source& source) {
    target.insert(target.end(), std::begin(source), std::end(source));
    std::stable_sort(target.begin(), target.end(), std::greater<>());
}

}  // namespace CommonUtils
