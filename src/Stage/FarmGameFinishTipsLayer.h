// The short "Complete!" banner over a won stage. It takes every touch while it plays (the board
// must not be played under it); at the end of its own animation it removes itself and asks the
// board for the win screen.
#pragma once

#include <memory>
#include <string>

#include "ScreenLayer.h"
#include "SettlementBoard.h"
#include "engine/Node.h"

class FarmGameFinishTipsLayer : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "ui_level_tanchu";
    static constexpr const char* kTextKey = "FarmGameFinishTips";

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The board whose GameWin the banner's end calls.
    void setCallbackListener(std::shared_ptr<SettlementBoard> board) { callbackObj = std::move(board); }

    void initUI() override;
    /// The layout's animation ended: the banner goes and the win screen opens (once).
    void FinishTipsCallback();

    std::shared_ptr<SettlementBoard> callbackObj;
    engine::Node::Ptr lb_levelDone;  ///< any label kind

private:
    bool m_finished = false;
};
