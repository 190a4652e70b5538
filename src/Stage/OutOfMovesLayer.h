// What the two out-of-moves screens share: the board's table, the continue price, and the three
// buttons. Continue buys five more moves for diamonds (the price grows with every continue of the
// stage), Retry goes back to the stage-start popup (or to the heart refill when no heart is left),
// Give up goes back to the map.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ScreenLayer.h"
#include "SettlementBoard.h"
#include "engine/Node.h"
#include "engine/PushButton.h"

class OutOfMovesLayer : public ScreenLayer {
public:
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The board that continues, counts the continues and stops its timers.
    void setCallbackListener(std::shared_ptr<SettlementBoard> board) { callbackObj = std::move(board); }
    /// Takes the board's table (its moves-left entry is not used here).
    void initData(const SettlementData& data);

    void OnContinueClick();
    void onRetryClick();
    void onGiveUpClick();

    /// The price of the next continue after `revivalCount` continues (9, 12, 15, 18, then 21).
    static int continuePrice(int revivalCount);

    StageRecord stageInfoData;
    WeakLink<std::map<int, ItemTarget>> gg_HadGetItemTargets;
    std::shared_ptr<SettlementBoard> callbackObj;
    /// The continue price shown and paid.
    int consumeGolds = 0;

    engine::Node::Ptr lb_beans;  ///< any label kind
    engine::PushButton::Ptr btn_giveup, btn_continue, btn_retry;

protected:
    /// The price, its label and the touch priorities (the last steps of both builds).
    void initPriceAndTouch();
    /// Name for log lines.
    virtual const char* who() const = 0;

private:
    /// True the first time: the screen is being left now.
    bool leave();

    bool m_left = false;
};
