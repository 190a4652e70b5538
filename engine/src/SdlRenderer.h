// The SDL_Renderer side of Texture: private to the engine's drawing code.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Texture.h"

namespace engine {

/// Shared by a renderer and all its textures, so a texture that outlives its renderer does not
/// touch the SDL renderer (which already freed it).
struct SdlRenderContext {
    SDL_Renderer* renderer = nullptr;
};

struct Texture::Impl {
    std::shared_ptr<SdlRenderContext> context;
    SDL_Texture* texture = nullptr;
    /// Premultiplied ARGB8888 copy of the pixels, top row first: only the headless renderer keeps
    /// one, since it draws quads into its surface itself.
    std::vector<uint32_t> premultiplied;
    /// For each texel rectangle drawn from it (packed u0, v0, u1, v1), the part that is not clear:
    /// a frame's clear margins are then never visited.
    std::unordered_map<uint64_t, std::array<int, 4>> visibleParts;
    /// Colour and alpha modulation last set on `texture` (RGBA, one byte each), so that an
    /// unchanged one is not set again on every draw.
    uint32_t modulation = 0xffffffffu;

    Impl(std::shared_ptr<SdlRenderContext> ctx, SDL_Texture* tex) : context(std::move(ctx)), texture(tex) {}
    ~Impl() {
        if (texture && context && context->renderer) SDL_DestroyTexture(texture);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

}  // namespace engine
