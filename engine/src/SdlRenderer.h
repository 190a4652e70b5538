// The SDL side of drawing: private to the engine's drawing code.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace engine {

/// Shared by a renderer and all its textures, so a texture that outlives its renderer does not
/// touch the SDL renderer (which already freed it).
struct SdlRenderContext {
    SDL_Renderer* renderer = nullptr;
};

struct Texture::Impl {
    std::shared_ptr<SdlRenderContext> context;
    /// What SDL draws from. The accelerated renderer makes it at once; the software ones, which
    /// draw nearly everything with the quad filler, only when SDL's triangle filler first needs it.
    SDL_Texture* texture = nullptr;
    /// The software renderers' pixels: premultiplied ARGB8888, top row first, rows packed (owned;
    /// a surface only as the holder of the memory, whatever its format field says). They draw
    /// from it and keep no other copy.
    SDL_Surface* pixels = nullptr;
    /// For each texel rectangle drawn from it (packed u0, v0, u1, v1), the part that is not clear:
    /// a frame's clear margins are then never visited.
    std::unordered_map<uint64_t, std::array<int, 4>> visibleParts;
    /// Likewise, whether the rectangle is opaque all over: what it covers needs no clear.
    std::unordered_map<uint64_t, bool> opaqueParts;
    /// Colour and alpha modulation last set on `texture` (RGBA, one byte each), so that an
    /// unchanged one is not set again on every draw.
    uint32_t modulation = 0xffffffffu;
    /// Blending last set on `texture`.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;

    Impl(std::shared_ptr<SdlRenderContext> ctx, SDL_Texture* tex) : context(std::move(ctx)), texture(tex) {}
    ~Impl() {
        if (texture && context && context->renderer) SDL_DestroyTexture(texture);
        if (pixels) SDL_FreeSurface(pixels);
    }
    /// The premultiplied pixels; null when there are none.
    const uint32_t* premultiplied() const { return pixels ? static_cast<const uint32_t*>(pixels->pixels) : nullptr; }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

/// Where an SDL renderer's pictures go.
enum class SdlOutput {
    Offscreen,      ///< a surface in memory (headless); the quad filler draws
    WindowSurface,  ///< the window's own surface, shown rectangle by rectangle; the quad filler draws
    Accelerated,    ///< SDL's renderer for the window draws and presents
};

/// A renderer over `renderer` (taken over). Offscreen, `surface` is the target (taken over);
/// otherwise `window` is the window drawn into (not owned). `detail` names what draws, for
/// describe() of an accelerated one.
std::unique_ptr<Renderer> makeSdlRenderer(SDL_Renderer* renderer, SdlOutput output, SDL_Surface* surface,
                                          SDL_Window* window, Size design, std::string detail = {});

}  // namespace engine
