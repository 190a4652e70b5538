// The burst where a hero lands: its layout reports the moment of the burst (callBack1), when the
// hit piece should react, and its end (callBack), when the burst takes itself away.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "ScreenLayer.h"

class HeroModeBoom : public ScreenLayer {
public:
    HeroModeBoom() = default;
    /// A burst that runs `func` at its burst moment.
    explicit HeroModeBoom(std::function<void()> func_) : func(std::move(func_)) {}

    std::string layoutName() const override { return "jia"; }

    /// The burst moment: runs func when given.
    void callBack1();
    /// The end of the burst: removes its layer.
    void callBack();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    std::function<void()> func;
};
