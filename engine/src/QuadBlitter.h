// Draws flat and textured parallelograms straight into a 32-bit ARGB pixel buffer. The software
// renderers (offscreen and a window without a GPU) use it for every quad that is a rectangle,
// rotated or skewed on screen: SDL's software triangle filler is generic per pixel, and its
// modulated and rotated blits allocate and convert.
//
// A pixel's colour never depends on the clip: only the pixels drawn do. Redrawing a changed
// rectangle of a frame therefore gives exactly the pixels the whole frame would have there.
#pragma once

#include <cstdint>

namespace engine::blit {

/// Where to draw: ARGB8888 pixels and the clip (pixel bounds, end exclusive).
struct Target {
    uint32_t* pixels = nullptr;
    int pitch = 0;  // in pixels
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
};

/// A picture to sample: premultiplied ARGB8888, top row first, tightly packed.
struct Picture {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

/// A parallelogram in pixel space (y down): corner `o`, edges `e1` and `e2`; texture coordinates
/// (0..1) at `o` and their change along each edge; one colour for the whole quad (straight alpha).
struct Quad {
    float ox = 0, oy = 0, e1x = 0, e1y = 0, e2x = 0, e2y = 0;
    float u = 0, v = 0, du1 = 0, dv1 = 0, du2 = 0, dv2 = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

/// How source pixels combine with what is there (SDL's BLEND and ADD).
enum class Mode { Blend, Add };

/// Premultiplies a straight-alpha colour into one ARGB8888 word.
uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
/// Premultiplies n straight-alpha pixels into ARGB8888 (`dst` may be `src`). The source is ARGB8888,
/// or with `swapRedBlue` ABGR8888 (the byte order R, G, B, A that image files decode to).
void premultiplyRow(const uint32_t* src, uint32_t* dst, int n, bool swapRedBlue);
/// Back to straight alpha (ARGB8888), as near as the premultiplied word allows.
uint32_t unpremultiply(uint32_t premultiplied);

/// Fills the quad with its colour, blended over the target. Covers the pixels whose centres lie
/// inside (left and top edges in, right and bottom out, so neighbours neither gap nor overlap).
void fillQuad(const Target& target, const Quad& quad, Mode mode = Mode::Blend);

/// Draws the picture mapped onto the quad (nearest texel, clamped to the texels the quad's
/// coordinates span), multiplied by the quad's colour.
void textureQuad(const Target& target, const Picture& picture, const Quad& quad, Mode mode);

/// The texels a quad may sample: [u0, u1] × [v0, v1], ends included.
struct TexelRect {
    int u0 = 0, v0 = 0, u1 = -1, v1 = -1;
    bool empty() const { return u1 < u0 || v1 < v0; }
    bool operator==(const TexelRect&) const = default;
};

/// The texels `quad` samples from `picture`.
TexelRect texelRect(const Quad& quad, const Picture& picture);

/// The smallest rectangle inside `rect` holding every texel that is not fully clear (empty when
/// all are).
TexelRect visibleRect(const Picture& picture, const TexelRect& rect);

/// Shrinks an upright-textured quad to the part that shows `keep` (a rectangle inside what it
/// samples, with a texel of margin so rounding at the new edges loses nothing); the pixels it
/// drops would only show clear texels. Quads with turned texture coordinates stay as they are.
void trimQuad(Quad& quad, const Picture& picture, const TexelRect& keep);

/// True when the quad covers `x0..x1` × `y0..y1` (pixel bounds, end exclusive) entirely.
bool coversRect(const Quad& quad, int x0, int y0, int x1, int y1);

}  // namespace engine::blit
