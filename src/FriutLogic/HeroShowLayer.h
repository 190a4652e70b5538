// The hero-mode banner: the moves left and a line saying the hero bonus is coming. It plays once by
// itself and then hands back to the board (func), which goes on with the turn's end.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ScreenLayer.h"
#include "engine/Label.h"

class HeroShowLayer : public ScreenLayer {
public:
    /// What the banner is made with.
    struct Args {
        int leftStep = 0;            ///< moves left, shown on the banner
        std::function<void()> func;  ///< called once the banner is gone
    };

    explicit HeroShowLayer(Args args) : leftStep(args.leftStep), func(std::move(args.func)) {}

    /// The text key of the banner's description.
    static constexpr const char* kDescriptionKey = "HeroShowDescription";
    /// Tallest the description may stand on the ribbon (two lines).
    static constexpr float kDescriptionMaxHeight = 72.f;

    std::string layoutName() const override { return "HeroShowLayer"; }
    /// Fills the moves number and the description.
    void initUI() override;

    /// End of the banner's animation: removes the banner, then calls func when given.
    void callBack();
    /// Would move the effect timeline on; the banner's layout leaves it unbound.
    void callBack1();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    int leftStep = 0;
    std::function<void()> func;

    engine::Label::Ptr lb_leftStep;
    engine::Label::Ptr lb_descrip;
};
