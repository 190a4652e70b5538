// The stealing pig on the board: layout "pig" with "pigeat" (it takes a cell), "pigyun" (stunned)
// and "pigrun" (it runs off; the end fires pigfleecallback, which finishes the run).
#pragma once

#include <memory>
#include <string>

#include "ScreenLayer.h"

class ChessBoxAnimLayer;

class PigNode : public ScreenLayer {
public:
    std::string layoutName() const override { return "pig"; }

    /// Stores the animation layer the pig reports to.
    void setCallbackListener(std::weak_ptr<ChessBoxAnimLayer> listener) { callbackObj = std::move(listener); }
    /// Runs a sequence of the layout.
    void PlayPigAnim(const std::string& sequence);
    /// Layout callback after "pigeat": nothing to do.
    void pigeatcallback() {}
    /// Layout callback at the end of "pigrun": the animation layer takes the pig off and the board
    /// refills its cell.
    void pigfleecallback();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    std::weak_ptr<ChessBoxAnimLayer> callbackObj;
};
