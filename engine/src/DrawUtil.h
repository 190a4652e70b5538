// Small helpers the drawing node kinds share.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Renderer.h"

namespace engine::drawutil {

/// Vertex colour of a node drawn with `state` (its displayed tint and opacity).
inline Color4B vertexColor(const DrawState& state) {
    const float a = std::clamp(state.opacity, 0.f, 1.f);
    return {state.color.r, state.color.g, state.color.b, static_cast<uint8_t>(std::lround(a * 255.f))};
}

/// Vertex colour of a colour multiplied by the node's displayed state.
inline Color4B vertexColor(const DrawState& state, Color4B own) {
    const float a = std::clamp(state.opacity, 0.f, 1.f) * static_cast<float>(own.a) / 255.f;
    auto mul = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
    return {mul(own.r, state.color.r), mul(own.g, state.color.g), mul(own.b, state.color.b),
            static_cast<uint8_t>(std::lround(a * 255.f))};
}

/// A textured quad over the local rectangle (x, y, w, h) with texture coordinates u0..u1 (left to
/// right) and v0..v1 (top to bottom of the picture).
inline void texturedRect(Renderer& r, const Texture* tex, const Affine& toWorld, float x, float y, float w, float h,
                         float u0, float v0, float u1, float v1, Color4B color) {
    const Vertex v[4] = {
        {toWorld.apply({x, y}), color, {u0, v1}},
        {toWorld.apply({x + w, y}), color, {u1, v1}},
        {toWorld.apply({x + w, y + h}), color, {u1, v0}},
        {toWorld.apply({x, y + h}), color, {u0, v0}},
    };
    r.drawQuad(tex, v);
}

}  // namespace engine::drawutil
