// The out-of-moves screen of boss stages: the boar's remaining life in percent, above the continue
// price and the three ways on.
#pragma once

#include <string>

#include "OutOfMovesLayer.h"

class FarmBossGiveUpLayer : public OutOfMovesLayer {
public:
    static constexpr const char* kLayoutName = "boss_fangqi";

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The boar's life, then the price and the touch priorities.
    void initUI() override;

    /// The boar's life text at a percent: "35%" at 65 (never below "0%").
    static std::string bossLifeText(int percent);

    engine::Node::Ptr lb_bosslifes;  ///< any label kind

protected:
    const char* who() const override { return "FarmBossGiveUpLayer"; }
};
