// A hero of the hero bonus: a flyer turned toward its target piece that sweeps there from beside
// the board and reports its arrival.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ScreenLayer.h"
#include "engine/Action.h"
#include "engine/Node.h"

class HeroFly : public ScreenLayer {
public:
    /// What a flyer is made with; every field is optional.
    struct Args {
        std::function<void()> func;     ///< called on arrival
        std::optional<float> roration;  ///< heading in degrees, clockwise from straight up
    };

    HeroFly() = default;
    explicit HeroFly(Args args) : func(std::move(args.func)), roration(args.roration) {}

    /// A flyer at (x0, y0) turned toward (x1, y1) and its flight there (HERO_FLAY_TIME, eased in by
    /// EASE_RATE); on arrival the layer is taken away 0.03 s later and fn runs. The caller adds
    /// the layer and runs the action. Null layer and action when the layout does not load.
    static std::pair<engine::Node::Ptr, engine::ActionPtr> create(float x0, float y0, float x1, float y1,
                                                                   std::function<void()> fn);

    /// How long a flyer's layer stays after its arrival.
    static constexpr float kRemoveDelay = 0.03f;

    std::string layoutName() const override { return "herofly"; }
    /// Turns the layer to the flyer's heading.
    void initUI() override;
    /// The layout's loop callback; the flight is made by code, so it has nothing to do.
    void callBack() {}

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    std::function<void()> func;
    std::optional<float> roration;
};
