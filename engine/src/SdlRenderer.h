// The SDL_Renderer side of Texture: private to the engine's drawing code.
#pragma once

#include <SDL.h>

#include <memory>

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

    Impl(std::shared_ptr<SdlRenderContext> ctx, SDL_Texture* tex) : context(std::move(ctx)), texture(tex) {}
    ~Impl() {
        if (texture && context && context->renderer) SDL_DestroyTexture(texture);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

}  // namespace engine
