// The built-in tutorial table: for each of the 14 teaching stages, the overlay class and layout to
// show and its steps (which layout sequence, which pass-through outlet, which board cells).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// One step of a tutorial.
struct TeachStep {
    std::string aniName;                        ///< layout sequence that shows the step
    std::optional<std::string> boundBox;        ///< outlet whose area passes touches through; absent: next touch ends
    std::optional<bool> isMove;                 ///< true: teaches a swap; false: waits for a tap; absent: no cell
    std::optional<std::array<int, 2>> sdIndex;  ///< the taught cells (both equal for a tap)
    bool operator==(const TeachStep&) const = default;
};

/// The tutorial of one stage.
struct TeachEntry {
    std::string overlayClass;  ///< always "TeachChanzi"
    std::string layoutName;
    std::vector<TeachStep> steps;
};

/// Stage id to its tutorial.
const std::map<int, TeachEntry>& TeachInfo();
