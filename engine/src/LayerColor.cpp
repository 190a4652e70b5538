/*
 * Fills its content rectangle with one quad in the displayed colour. The four-channel colour is
 * not stored here: it is split into the node's colour and opacity and put together again from
 * them, so a change to either one shows in getColor4B() too.
 */
#include "engine/LayerColor.h"

#include "DrawUtil.h"

namespace engine {

LayerColor::LayerColor() = default;  // a layer: the design area

LayerColor::Ptr LayerColor::create(Color4B color) {
    auto l = std::make_shared<LayerColor>();
    l->setColor4B(color);
    return l;
}

LayerColor::Ptr LayerColor::create(Color4B color, float width, float height) {
    auto l = std::make_shared<LayerColor>();
    l->setColor4B(color);
    l->setContentSize({width, height});
    return l;
}

void LayerColor::setColor4B(Color4B color) {
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
}

Color4B LayerColor::getColor4B() const {
    const Color3B c = getColor();
    return {c.r, c.g, c.b, getOpacity()};
}

void LayerColor::draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) {
    const Size cs = getContentSize();
    // A zero or negative side leaves no area, so nothing goes to the renderer.
    if (cs.width <= 0.f || cs.height <= 0.f) return;
    // The displayed state already carries this node's colour and opacity.
    const Vec2 corners[4] = {toWorld.apply({0, 0}), toWorld.apply({cs.width, 0}), toWorld.apply({cs.width, cs.height}),
                             toWorld.apply({0, cs.height})};
    renderer.fillQuad(corners, drawutil::vertexColor(state));
}

}  // namespace engine
