// What the tutorial record needs of a tutorial overlay. The stage layer implements it (the overlay
// shown above a teaching stage) and hands the record a factory that makes one.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TeachInfo.h"

class TeachDataPlayer;

/// What an overlay is made from.
struct TeachOverlayConfig {
    TeachDataPlayer* parObj = nullptr;  ///< the tutorial record (outlives every overlay)
    std::string layoutName;
    std::vector<TeachStep> inf;  ///< the steps
    int stageId = 0;
};

class TeachOverlay {
public:
    virtual ~TeachOverlay() = default;
    /// Next step (answers its number), or the end of the tutorial after the last (answers nothing).
    virtual std::optional<int> addCurTeachStep() = 0;
    /// Blanks the current hint while the board plays.
    virtual void playKong() = 0;
    /// The current step's isMove (false when absent).
    virtual bool isMove() const = 0;
    /// The current step's taught cells, if any.
    virtual std::optional<std::array<int, 2>> getSDIndex() const = 0;
    /// Takes the overlay off the screen without ending its tutorial (an overlay that shows nothing
    /// has nothing to take off).
    virtual void dismiss() {}
};

/// Makes the overlay of the class an entry names ("TeachChanzi"); may answer null.
using TeachOverlayFactory =
    std::function<std::shared_ptr<TeachOverlay>(const std::string& overlayClass, const TeachOverlayConfig& config)>;
