// A filled rectangle of its content size (the design area by default) in one colour and opacity.
#pragma once

#include <memory>

#include "engine/Node.h"

namespace engine {

class LayerColor : public Layer {
public:
    using Ptr = std::shared_ptr<LayerColor>;

    /// A white layer of the design size (as Layer).
    LayerColor();

    /// A layer of the design size in the colour (alpha becomes the node's opacity).
    static Ptr create(Color4B color);
    /// A layer of the given size in the colour.
    static Ptr create(Color4B color, float width, float height);

    /// Sets colour and opacity at once.
    void setColor4B(Color4B color);
    /// The colour with the node's opacity as alpha.
    Color4B getColor4B() const;

    /// Fills the content box.
    void draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) override;
};

}  // namespace engine
