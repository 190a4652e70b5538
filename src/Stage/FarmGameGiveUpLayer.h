// The out-of-moves screen of classic and collection stages: each target's picture, its count
// "collected/needed" (red while short, green when met) and a tick or a cross, above the continue
// price and the three ways on.
#pragma once

#include <string>
#include <vector>

#include "OutOfMovesLayer.h"
#include "engine/Sprite.h"

class FarmGameGiveUpLayer : public OutOfMovesLayer {
public:
    static constexpr const char* kLayoutName = "jiesuan_fangqi";
    static constexpr int kTargetSlots = 4;

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Fills the target rows, then the price and the touch priorities.
    void initUI() override;

    engine::Sprite::Ptr sp_targetitem1, sp_targetitem2, sp_targetitem3, sp_targetitem4;
    engine::Node::Ptr lb_targetitem1, lb_targetitem2, lb_targetitem3, lb_targetitem4;  ///< any label kind
    engine::Sprite::Ptr sp_target_status1, sp_target_status2, sp_target_status3, sp_target_status4;

    /// The four slots' parts, slot 1 first.
    std::vector<engine::Sprite::Ptr> tabSP_targetitemList;
    std::vector<engine::Node::Ptr> tabLB_targetitemList;
    std::vector<engine::Sprite::Ptr> tabSP_target_statusList;

protected:
    const char* who() const override { return "FarmGameGiveUpLayer"; }

private:
    void centreShownSlots(size_t shown);
};
