#include "ResultRules.h"

#include <cmath>
#include <limits>

#include "engine/Log.h"

namespace CommonUtils {

int settlePercent(long long required, long long collected) {
    if (required <= 0) {
        // Nothing to collect: a division would give infinity (or NaN), and a stage no one can ever
        // finish would stop the map for good. Count it as done.
        engine::logWarning("settleStageStarAndScore: the stage's targets add up to ", required,
                           "; counted as 100 percent");
        return 100;
    }
    const double quotient = static_cast<double>(collected) / static_cast<double>(required);
    const double percent = std::floor(quotient * 100.0);
    // Counts grow past the targets but never near these bounds; clamp rather than overflow.
    constexpr int kMaxPercent = std::numeric_limits<int>::max() / 100;  // score = percent × 100 fits too
    constexpr double kMax = kMaxPercent;
    if (percent > kMax) return static_cast<int>(kMax);
    if (percent < 0) return 0;
    return static_cast<int>(percent);
}

int starsForPercent(int percent, const std::vector<int>& thresholds) {
    if (thresholds.size() < 3) {
        engine::logWarning("settleStageStarAndScore: ", thresholds.size(),
                           " star thresholds instead of 3; completion earns one star, missing ones none");
    }
    auto threshold = [&](size_t i) {
        if (i < thresholds.size()) return thresholds[i];
        return i == 0 ? 100 : std::numeric_limits<int>::max();
    };
    if (percent < threshold(0)) return 0;
    if (percent <= threshold(1)) return 1;
    if (percent <= threshold(2)) return 2;
    return 3;
}

StageSettlement settleStageTotals(long long required, long long collected, const std::vector<int>& thresholds) {
    StageSettlement s;
    s.percent = settlePercent(required, collected);
    s.score = s.percent * 100;
    s.stars = starsForPercent(s.percent, thresholds);
    s.thresholds = thresholds;
    return s;
}

std::optional<int> ConsumeGoldsCount(int bought) {
    if (bought < 0) return std::nullopt;
    if (bought == 0) return 9;
    return 9 + 3 * std::min(bought, 4);
}

int getRowWithIndex(int index) {
    if (index == 0) return 0;
    if (index % 8 == 0) return index / 8;
    // Floor, not truncation, so the rule is the same on both sides of 0.
    return static_cast<int>(std::floor(static_cast<double>(index) / 8.0)) + 1;
}

}  // namespace CommonUtils
