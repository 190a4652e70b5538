/*
 * Builds the flight of one hero as a node and an action. The flyer gets its heading from the two
 * points, its layer is placed at the start, and an eased move is chained to an arrival call.
 * Nothing moves until the caller runs the action.
 */
#include "HeroFly.h"

#include "ATC.h"
#include "EliminateAnimation.h"
#include "Schedulers.h"
#include "engine/Actions.h"
#include "engine/Log.h"

const LayoutOwnerInfo& HeroFly::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<HeroFly>({{"callBack", &HeroFly::callBack}});
    return info;
}

void HeroFly::initUI() {
    if (roration && layer) layer->setRotation(*roration);
}

std::pair<engine::Node::Ptr, engine::ActionPtr> HeroFly::create(float x0, float y0, float x1, float y1,
                                                                std::function<void()> fn) {
    auto flyer = std::make_shared<HeroFly>(Args{std::move(fn), EliminateAnimation::getRotionValue(x0, y0, x1, y1)});
    engine::Node::Ptr node = flyer->createLayer();
    if (!node) {
        engine::logError("HeroFly: no flyer layer; the hero from (", x0, ", ", y0, ") is not shown");
        return {nullptr, nullptr};
    }
    node->setPosition(x0, y0);

    std::weak_ptr<engine::Node> weakNode = node;
    // The arrival holds the flyer until it lands: before the caller adds the layer to the scene,
    // nothing else keeps it.
    auto arrive = engine::CallFunc::create([flyer, weakNode] {
        // The layer leaves a moment after func has been called. Only a weak node is held for that
        // time, so a layer that is already gone is skipped.
        schedulers().performWithDelay(kRemoveDelay, [weakNode] {
            if (auto n = weakNode.lock()) n->removeFromParent(true);
        });
        if (auto f = flyer->func) f();
    });
    engine::ActionPtr flight = engine::Sequence::create(
        engine::EaseIn::create(engine::MoveBy::create(ATC::HERO_FLAY_TIME, {x1 - x0, y1 - y0}), ATC::EASE_RATE),
        arrive);
    return {node, flight};
}
