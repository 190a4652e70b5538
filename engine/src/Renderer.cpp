/*
 * Draws triangles given in design units, with y pointing up, through SDL into either a window or
 * an off-screen surface that can be read back or saved. A frame runs from beginFrame, which
 * refreshes the design-to-pixel mapping and drops old clips, through the draw calls to endFrame.
 * drawTriangles maps the corners into a shared buffer, tries to draw pairs of triangles as one
 * quad, and gathers the rest in a pending list that is flushed before a fast quad is drawn, so
 * painting order holds. Headless, SDL and the direct blitter write the same surface, so queued SDL
 * work must be flushed before the blitter or the postponed clear touches it.
 */
#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "QuadBlitter.h"
#include "SdlRenderer.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

// --- Texture ---------------------------------------------------------------------------------

Texture::Texture(std::unique_ptr<Impl> impl, int width, int height)
    : m_impl(std::move(impl)), m_width(width), m_height(height) {}

// Destroying m_impl needs the complete Impl type, which is known here.
Texture::~Texture() = default;

// --- Image -----------------------------------------------------------------------------------

Color4B Image::atDesign(float x, float y, Size design) const {
    // Rejecting empty sizes first keeps the divisions below away from zero; the answer is then
    // transparent black, as for a point outside.
    if (width <= 0 || height <= 0 || design.width <= 0.f || design.height <= 0.f) return {0, 0, 0, 0};
    // Floor, not truncation: a point just left of the image gives -0.5, which must become column
    // -1 and be rejected rather than column 0.
    const double px = std::floor(static_cast<double>(x) * width / design.width);
    // Design y grows upwards and rows grow downwards. With design height 100 and 200 rows, y = 100
    // gives row 0 and y = 0.5 gives row 199, while y = 0 gives row 200, which is outside.
    const double py = std::floor((static_cast<double>(design.height) - y) * height / design.height);
    // Compared as doubles, before the casts below, so a far-off point cannot overflow an integer.
    if (px < 0 || py < 0 || px >= width || py >= height) return {0, 0, 0, 0};
    // Rows lie one after another with four bytes per pixel: column 2 of row 1 in an image 10 wide
    // starts at byte (10 + 2) * 4 = 48.
    const size_t i = (static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 4;
    // Covers an rgba buffer shorter than width and height promise.
    if (i + 3 >= rgba.size()) return {0, 0, 0, 0};
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// --- Renderer (shared part) ------------------------------------------------------------------

namespace {
// Counts up from 1, so 0 is not handed out at the start, and atomically, so renderers made on
// different threads get different serials.
std::atomic<uint64_t> s_nextSerial{1};
}

Renderer::Renderer() : m_serial(s_nextSerial.fetch_add(1)) {}

// The corners must go round the outline in order, either way; the quad is split along the diagonal
// from corner 0 to corner 2.
void Renderer::drawQuad(const Texture* texture, const Vertex corners[4]) {
    // Both triangles name corners 0 and 2, which is the shared diagonal that fitQuad looks for.
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(texture, corners, 4, kIndices, 6);
}

void Renderer::fillQuad(const Vec2 corners[4], Color4B color) {
    Vertex v[4];
    // Without a texture the uv means nothing, but it must be equal at shared corners because
    // sameCorner compares it too.
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i], color, {0.f, 0.f}};
    drawQuad(nullptr, v);
}

// Null means not cached; it cannot mean a cached failure, since cacheTexture erases the key
// instead of storing null.
TexturePtr Renderer::cachedTexture(const std::string& key) const {
    auto it = m_textureCache.find(key);
    return it == m_textureCache.end() ? nullptr : it->second;
}

void Renderer::cacheTexture(const std::string& key, TexturePtr texture) {
    if (texture)
        m_textureCache[key] = std::move(texture);
    else
        m_textureCache.erase(key);
}

// --- SDL renderer ----------------------------------------------------------------------------

namespace {

// Whole output pixels, y down from the top; the right and bottom edges, x + w and y + h, are
// outside.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// {0, 0, 100, 50} and {80, 10, 40, 20} give {80, 10, 20, 20}. Rectangles that do not meet give a
// zero width or height, not a negative one.
PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The factories set exactly one of m_target and m_window, and the methods branch on which one it
// is: a surface to draw into headless, or a window to present to.
class SdlRenderer final : public Renderer {
public:
    // Takes over renderer and target, which the destructor releases; the window stays the caller's
    // and must outlive this object.
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, SDL_Window* window, Size design)
        : m_context(std::make_shared<SdlRenderContext>()), m_target(target), m_window(window), m_design(design) {
        m_context->renderer = renderer;
        // SDL is given the starting values of m_drawBlend and m_drawColor, because setDrawState
        // skips the SDL call when the cached value already matches.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, m_drawColor.r, m_drawColor.g, m_drawColor.b, m_drawColor.a);
        SDL_RendererInfo info;
        // info is read only once SDL has filled it in successfully; with a target the answer is
        // known and SDL is not asked.
        m_software = m_target || (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE));
        // Sets the mapping now, so clips and drawing have valid scales even before the first
        // beginFrame.
        updateMapping();
    }

    ~SdlRenderer() override {
        // Textures held by the cache alone are released while the SDL renderer still exists.
        clearTextureCache();
        SDL_Renderer* r = m_context->renderer;
        m_context->renderer = nullptr;  // textures still held elsewhere now leave the SDL side alone
        // The software renderer draws into m_target, so it has to go before the surface does.
        SDL_DestroyRenderer(r);
        if (m_target) SDL_FreeSurface(m_target);
    }

    void beginFrame(Color4B clear) override {
        // The window may have been resized since the last frame; the mapping then stays fixed
        // until the next beginFrame.
        updateMapping();
        m_drawCalls = 0;
        // A pushClip left unpopped in the last frame must not cut this one.
        m_clips.clear();
        SDL_Renderer* r = sdl();
        // The last frame's clip would otherwise limit the fill of the design area below.
        SDL_RenderSetClipRect(r, nullptr);
        if (m_window) {
            // Letter-box bars stay black; only the design area takes the clear colour.
            setDrawState(SDL_BLENDMODE_NONE, Color4B{0, 0, 0, 255});
            SDL_RenderClear(r);
            // Without blending, a clear colour with alpha replaces the black instead of mixing
            // with it.
            setDrawState(SDL_BLENDMODE_NONE, clear);
            SDL_Rect area{m_viewport.x, m_viewport.y, m_viewport.w, m_viewport.h};
            SDL_RenderFillRect(r, &area);
        } else {
            // Headless the clear waits for the first drawing: a frame that starts with an opaque
            // full-screen layer (most do) never pays for it.
            m_clearPending = true;
            m_clearColor = clear;
        }
        // With no clips pushed this is the viewport, which keeps drawing off the letter-box bars.
        applyClip();
    }

    void endFrame() override {
        if (m_window) {
            SDL_RenderPresent(sdl());
        } else {
            // A frame in which nothing was drawn still owes its clear, or the surface would keep
            // the previous picture.
            settleClear();
            SDL_RenderFlush(sdl());
        }
    }

    // Without indices the vertices are taken three by three in order. The whole list is checked
    // before anything is drawn, so a bad list draws nothing.
    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount) override {
        if (!vertices || vertexCount <= 0) return;
        Texture::Impl* impl = nullptr;
        if (texture) {
            impl = texture->impl();
            // A texture of another (or a gone) renderer cannot be drawn here.
            if (!impl || !impl->texture || impl->context != m_context) return;
        }
        // The number of corners, not of triangles.
        const int count = indices ? indexCount : vertexCount;
        if (count < 0 || count % 3 != 0) {
            geometryError("the triangle list is not a multiple of three corners");
            return;
        }
        // Everything below indexes m_vertices with these numbers unchecked, so one bad index
        // refuses the whole call.
        if (indices) {
            for (int i = 0; i < indexCount; ++i)
                if (indices[i] < 0 || indices[i] >= vertexCount) {
                    geometryError("a triangle corner index is out of range");
                    return;
                }
        }
        m_vertices.resize(static_cast<size_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i) {
            const Vertex& v = vertices[i];
            SDL_Vertex& o = m_vertices[static_cast<size_t>(i)];
            // With design height 720, scale 1.5 and no offset, y = 720 lands on pixel row 0 and y
            // = 0 on row 1080.
            o.position.x = m_offsetX + v.pos.x * m_scaleX;
            o.position.y = m_offsetY + (m_design.height - v.pos.y) * m_scaleY;
            o.color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
            o.tex_coord.x = v.uv.x;
            o.tex_coord.y = v.uv.y;
        }
        // Flat colour always blends normally; a texture brings its own mode.
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        if (impl) SDL_GetTextureBlendMode(impl->texture, &mode);

        // Two triangles that make a parallelogram of one colour go through a fast path; the rest
        // is gathered, in order, for SDL's triangle filler.
        m_pending.clear();
        const int triangles = count / 3;
        auto corner = [indices](int k) { return indices ? indices[k] : k; };
        // When a pair does not fit, only its first triangle is put aside and the next pair starts
        // one further on. If triangles 1 and 2 form the quad, 0 goes to the pending list, 1 and 2
        // match on the second turn, and the flush inside the fast path draws 0 first.
        for (int t = 0; t < triangles;) {
            if (m_fastPaths && t + 1 < triangles) {
                const int a[3] = {corner(3 * t), corner(3 * t + 1), corner(3 * t + 2)};
                const int b[3] = {corner(3 * t + 3), corner(3 * t + 4), corner(3 * t + 5)};
                blit::Quad quad;
                // fitQuad decides on shape and colour alone; drawQuadFast can still decline, and
                // then both triangles stay open for the filler.
                if (fitQuad(a, b, texture, quad) && drawQuadFast(impl, texture, quad, mode)) {
                    t += 2;
                    continue;
                }
            }
            for (int k = 0; k < 3; ++k)
                m_pending.push_back(corner(3 * t + k));
            ++t;
        }
        // Draws what was gathered after the last fast quad.
        if (!flushPending(impl)) return;
        // Counts once per call that gets this far, however many SDL draws it took.
        ++m_drawCalls;
    }

    // Takes design units and stores pixels, worked out with the mapping of the moment. The y flip
    // makes maxY the top edge.
    void pushClip(const Rect& worldRect) override {
        const float x0 = m_offsetX + worldRect.minX() * m_scaleX;
        const float x1 = m_offsetX + worldRect.maxX() * m_scaleX;
        const float y0 = m_offsetY + (m_design.height - worldRect.maxY()) * m_scaleY;
        const float y1 = m_offsetY + (m_design.height - worldRect.minY()) * m_scaleY;
        PixelRect r{static_cast<int>(std::lround(std::min(x0, x1))), static_cast<int>(std::lround(std::min(y0, y1))), 0,
                    0};
        // The size comes from the rounded edges, not from a rounded size, so two clips that touch
        // in design units share one pixel edge. Edges 10.4 and 20.6 become 10 and 21, hence a
        // width of 11.
        r.w = std::max(0, static_cast<int>(std::lround(std::max(x0, x1))) - r.x);
        r.h = std::max(0, static_cast<int>(std::lround(std::max(y0, y1))) - r.y);
        // Intersected with the clip in force, so a nested clip can only shrink it, and popClip
        // needs nothing but the entry below.
        m_clips.push_back(intersect(currentClip(), r));
        applyClip();
    }

    void popClip() override {
        if (m_clips.empty()) {
            logWarning("popClip without a matching pushClip");
            return;
        }
        m_clips.pop_back();
        applyClip();
    }

    // The path is the cache key. Null means the picture could not be loaded or converted, and the
    // reason has been logged.
    TexturePtr loadTexture(const std::string& path) override {
        if (TexturePtr cached = cachedTexture(path)) return cached;
        // A path that failed once is not tried again by this renderer, so asking for a missing
        // file every frame costs one disk access and one log line.
        if (m_failedPaths.count(path)) return nullptr;
        SDL_Surface* surface = IMG_Load(path.c_str());
        if (!surface) {
            logError("cannot load image '", path, "': ", IMG_GetError());
            m_failedPaths.insert(path);
            return nullptr;
        }
        TexturePtr tex = fromSurface(surface);
        // fromSurface works on its own converted copy and leaves this surface to its caller, so it
        // is freed whether or not a texture came out.
        SDL_FreeSurface(surface);
        if (!tex) {
            m_failedPaths.insert(path);
            return nullptr;
        }
        cacheTexture(path, tex);
        return tex;
    }

    // rgba must hold width * height * 4 bytes, rows top first without padding. The result is not
    // cached.
    TexturePtr createTexture(int width, int height, const uint8_t* rgba) override {
        if (width <= 0 || height <= 0 || !rgba) return nullptr;
        // The surface only borrows the caller's pixels; fromSurface copies them while converting,
        // so the buffer need not outlive this call.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                                  width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) {
            logError("cannot wrap pixels in a surface: ", SDL_GetError());
            return nullptr;
        }
        TexturePtr tex = fromSurface(surface);
        SDL_FreeSurface(surface);
        return tex;
    }

    // An empty Image stands for failure. Windowed, call it before endFrame, since SDL does not
    // keep the back buffer defined after a present.
    Image readPixels() override {
        // Otherwise a frame with nothing drawn yet would give back the previous frame's pixels.
        settleClear();
        Image img;
        if (m_viewport.w <= 0 || m_viewport.h <= 0) return img;
        img.width = m_viewport.w;
        img.height = m_viewport.h;
        img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
        // Only the design area is read, so a windowed picture has no letter-box bars.
        SDL_Rect area{m_viewport.x, m_viewport.y, m_viewport.w, m_viewport.h};
        if (SDL_RenderReadPixels(sdl(), &area, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4) != 0) {
            logError("cannot read back the frame: ", SDL_GetError());
            return {};
        }
        return img;
    }

    bool savePNG(const std::string& path) override {
        Image img = readPixels();
        if (img.rgba.empty()) {
            logError("cannot save '", path, "': no pixels to save");
            return false;
        }
        // The surface borrows img.rgba, so img must stay alive until the surface has been freed.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                                  img.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) {
            logError("cannot save '", path, "': ", SDL_GetError());
            return false;
        }
        const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
        if (!ok) logError("cannot save '", path, "': ", IMG_GetError());
        SDL_FreeSurface(surface);
        return ok;
    }

    Size designSize() const override { return m_design; }

    // Undoes the mapping of drawTriangles. Headless, the input is taken as surface pixels.
    Vec2 windowToDesign(Vec2 windowPixels) const override {
        // Mapped with the window's size now, not at the last frame: a click may come in the same
        // batch of events as a resize.
        const Mapping m = currentMapping();
        float px = windowPixels.x, py = windowPixels.y;
        if (m_window) {
            // Mouse events come in window points; the output may have more pixels (high DPI).
            int ww = 0, wh = 0;
            SDL_GetWindowSize(m_window, &ww, &wh);
            if (ww > 0 && wh > 0) {
                // In a window 800 points wide with 1600 pixels of output, a click at 100 is pixel
                // 200.
                px *= static_cast<float>(m.outputW) / static_cast<float>(ww);
                py *= static_cast<float>(m.outputH) / static_cast<float>(wh);
            }
        }
        // A point on a bar is not clamped: pixel 40 with offset 50 and scale 2 gives x = -5,
        // outside the design area.
        const float x = (px - m.offsetX) / m.scaleX;
        const float y = m_design.height - (py - m.offsetY) / m.scaleY;
        return {x, y};
    }

    int drawCallCount() const override { return m_drawCalls; }

    // Switched off, every triangle goes through SDL's triangle filler.
    void setFastPaths(bool enabled) override { m_fastPaths = enabled; }

private:
    SDL_Renderer* sdl() const { return m_context->renderer; }

    // Makes a texture from a surface that stays the caller's. On failure it logs, frees its own
    // copy and returns null.
    TexturePtr fromSurface(SDL_Surface* surface) {
        // Textures take the target's pixel layout: every blit between unlike layouts converts
        // each pixel on the way.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!argb) {
            logError("cannot convert a picture for drawing: ", SDL_GetError());
            return nullptr;
        }
        // SDL copies the pixels into the texture, so argb is needed afterwards only for the
        // premultiplied copy and the size.
        SDL_Texture* t = SDL_CreateTextureFromSurface(sdl(), argb);
        if (!t) {
            logError("cannot make a texture: ", SDL_GetError());
            SDL_FreeSurface(argb);
            return nullptr;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        // A software renderer rotates and scales far faster sampling the nearest texel, and its
        // triangle filler samples that way too.
        SDL_SetTextureScaleMode(t, m_software ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        // The texture shares the context, which is how drawTriangles knows a texture of another
        // renderer, and how a texture can see that its renderer is gone.
        auto impl = std::make_unique<Texture::Impl>(m_context, t);
        // Only the headless blitter reads these pixels; windowed, the copy would be wasted memory.
        if (m_target) keepPremultiplied(*impl, argb);
        const int w = argb->w, h = argb->h;
        SDL_FreeSurface(argb);
        return std::make_shared<Texture>(std::move(impl), w, h);
    }

    static void keepPremultiplied(Texture::Impl& impl, SDL_Surface* argb) {
        // Giving up leaves the copy empty. drawQuadHeadless then sees that its size does not match
        // the texture and leaves the quad to the triangle filler.
        if (SDL_MUSTLOCK(argb) && SDL_LockSurface(argb) != 0) return;
        impl.premultiplied.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
        uint32_t* out = impl.premultiplied.data();
        // The pitch counts bytes and may include padding, so each row is found by bytes; the
        // output is packed without gaps.
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                static_cast<std::ptrdiff_t>(y) * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                // ARGB8888 holds alpha in the top byte: 0x80FF0000 is red 255 at alpha 128.
                const uint32_t p = row[x];
                *out++ = blit::premultiply(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                           static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24));
            }
        }
        if (SDL_MUSTLOCK(argb)) SDL_UnlockSurface(argb);
    }

    void geometryError(const char* what) {
        // Only the first failure of any kind is logged, or a broken mesh would fill the log every
        // frame.
        if (!m_geometryErrorLogged) {
            logError("drawing triangles failed: ", what);
            m_geometryErrorLogged = true;
        }
    }

    // --- quads that need no triangle filler ---

    static bool sameCorner(const SDL_Vertex& a, const SDL_Vertex& b) {
        // Exact comparison is enough: equal input corners go through the same mapping and come out
        // equal. A corner at the same place with another uv or colour is a seam and does not count
        // as shared.
        return a.position.x == b.position.x && a.position.y == b.position.y && a.tex_coord.x == b.tex_coord.x &&
               a.tex_coord.y == b.tex_coord.y && a.color.r == b.color.r && a.color.g == b.color.g &&
               a.color.b == b.color.b && a.color.a == b.color.a;
    }

    static bool sameColor(const SDL_Color& a, const SDL_Color& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }

    // Triangles a and b (corner indices) share a diagonal and make a parallelogram with one colour
    // and a texture mapping that is affine over it: then `quad` is that parallelogram.
    bool fitQuad(const int a[3], const int b[3], const Texture* texture, blit::Quad& quad) const {
        // The indices were checked in drawTriangles and refer to corners already mapped to output
        // pixels.
        const SDL_Vertex* va[3] = {&m_vertices[static_cast<size_t>(a[0])], &m_vertices[static_cast<size_t>(a[1])],
                                   &m_vertices[static_cast<size_t>(a[2])]};
        const SDL_Vertex* vb[3] = {&m_vertices[static_cast<size_t>(b[0])], &m_vertices[static_cast<size_t>(b[1])],
                                   &m_vertices[static_cast<size_t>(b[2])]};
        int inB[3] = {-1, -1, -1};  // for each corner of a, the equal corner of b
        // Each corner of b may be matched once, so a triangle with a repeated corner is not
        // counted twice.
        bool usedB[3] = {false, false, false};
        int shared = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (!usedB[j] && sameCorner(*va[i], *vb[j])) {
                    inB[i] = j;
                    usedB[j] = true;
                    ++shared;
                    break;
                }
        // Three shared corners are the same triangle twice, and fewer than two leave no common
        // edge.
        if (shared != 2) return false;
        // o is the corner only a has, far the one only b has, s1 and s2 the ends of the diagonal.
        // For drawQuad's triangles 0, 1, 2 and 0, 2, 3 that makes o = 1, s1 = 0, s2 = 2 and far =
        // 3.
        const SDL_Vertex *o = nullptr, *s1 = nullptr, *s2 = nullptr, *far = nullptr;
        for (int i = 0; i < 3; ++i) {
            if (inB[i] < 0)
                o = va[i];
            else if (!s1)
                s1 = va[i];
            else
                s2 = va[i];
        }
        for (int j = 0; j < 3; ++j)
            if (!usedB[j]) far = vb[j];
        if (!o || !s1 || !s2 || !far) return false;
        // A colour gradient needs interpolation between the corners, which the triangle filler
        // does.
        if (!sameColor(o->color, s1->color) || !sameColor(o->color, s2->color) || !sameColor(o->color, far->color))
            return false;
        // The diagonals o–far and s1–s2 halve each other.
        constexpr float kPixelSlack = 0.01f;
        // With o (0, 0), s1 (10, 0) and s2 (0, 5), far (10, 5) fits, as both sums are (10, 5). A
        // far corner at (12, 5) makes a trapezoid, misses by 2 and is refused.
        if (std::fabs(o->position.x + far->position.x - s1->position.x - s2->position.x) > kPixelSlack ||
            std::fabs(o->position.y + far->position.y - s1->position.y - s2->position.y) > kPixelSlack)
            return false;
        if (texture) {
            // A hundredth of a texel, in uv units: 0.01 / 256 for a texture 256 wide.
            const float slackU = 0.01f / static_cast<float>(std::max(1, texture->width()));
            const float slackV = 0.01f / static_cast<float>(std::max(1, texture->height()));
            if (std::fabs(o->tex_coord.x + far->tex_coord.x - s1->tex_coord.x - s2->tex_coord.x) > slackU ||
                std::fabs(o->tex_coord.y + far->tex_coord.y - s1->tex_coord.y - s2->tex_coord.y) > slackV)
                return false;
        }
        // The quad is kept as corner o with edges to s1 and s2. The far corner is not stored: it
        // is o + e1 + e2, which the test above has established.
        quad.ox = o->position.x;
        quad.oy = o->position.y;
        quad.e1x = s1->position.x - o->position.x;
        quad.e1y = s1->position.y - o->position.y;
        quad.e2x = s2->position.x - o->position.x;
        quad.e2y = s2->position.y - o->position.y;
        quad.u = o->tex_coord.x;
        quad.v = o->tex_coord.y;
        quad.du1 = s1->tex_coord.x - o->tex_coord.x;
        quad.dv1 = s1->tex_coord.y - o->tex_coord.y;
        quad.du2 = s2->tex_coord.x - o->tex_coord.x;
        quad.dv2 = s2->tex_coord.y - o->tex_coord.y;
        quad.r = o->color.r;
        quad.g = o->color.g;
        quad.b = o->color.b;
        quad.a = o->color.a;
        return true;
    }

    // Draws the quad without the triangle filler when a fast path fits; false leaves it to it.
    bool drawQuadFast(Texture::Impl* impl, const Texture* texture, const blit::Quad& quad, SDL_BlendMode mode) {
        if (m_target) return drawQuadHeadless(impl, texture, quad, mode);
        // The mode is not passed on: SDL copies with the texture's own blend mode, and a flat quad
        // always has plain blending here.
        return texture ? copyQuad(*impl, *texture, quad) : fillRectQuad(quad);
    }

    // Headless: the quad goes straight into the surface.
    bool drawQuadHeadless(Texture::Impl* impl, const Texture* texture, const blit::Quad& quad, SDL_BlendMode mode) {
        // Blend and Add are the modes handed to the blitter; others go to the triangle filler.
        if (mode != SDL_BLENDMODE_BLEND && mode != SDL_BLENDMODE_ADD) return false;
        if (impl && impl->premultiplied.size() !=
                        static_cast<size_t>(texture->width()) * static_cast<size_t>(texture->height()))
            return false;
        // Triangles gathered before this quad must lie beneath it. They belong to the same call
        // and so use the same texture.
        if (!flushPending(impl)) return false;
        // The blitter writes memory directly, so the clip is also held within the surface.
        const PixelRect clip = intersect(currentClip(), {0, 0, m_target->w, m_target->h});
        if (m_clearPending && !impl && quad.a == 255 && mode == SDL_BLENDMODE_BLEND && clip.x == 0 && clip.y == 0 &&
            clip.w == m_target->w && clip.h == m_target->h && blit::coversRect(quad, 0, 0, m_target->w, m_target->h))
            m_clearPending = false;  // this fill hides every pixel the clear would set
        settleClear();
        // SDL queues its drawing. Unflushed, earlier triangles would reach the surface after this
        // quad and cover it.
        if (m_sdlDrew) {
            SDL_RenderFlush(sdl());
            m_sdlDrew = false;
        }
        blit::Target target;
        target.pixels = static_cast<uint32_t*>(m_target->pixels);
        // SDL's pitch is in bytes and the blitter's in pixels of four bytes.
        target.pitch = m_target->pitch / 4;
        target.clipX0 = clip.x;
        target.clipY0 = clip.y;
        target.clipX1 = clip.x + clip.w;
        target.clipY1 = clip.y + clip.h;
        const blit::Mode how = mode == SDL_BLENDMODE_ADD ? blit::Mode::Add : blit::Mode::Blend;
        if (impl) {
            const blit::Picture picture{impl->premultiplied.data(), texture->width(), texture->height()};
            const blit::TexelRect sampled = blit::texelRect(quad, picture);
            const blit::TexelRect shown = visiblePart(*impl, picture, sampled);
            // True, because the quad is finished: handing it to the filler would only cost time.
            if (shown.empty()) return true;  // nothing but clear texels
            blit::Quad trimmed = quad;
            // Trimming shrinks the quad along with its texels, so the visible part stays where it
            // was on the screen.
            if (!(shown == sampled)) blit::trimQuad(trimmed, picture, shown);
            blit::textureQuad(target, picture, trimmed, how);
        } else {
            blit::fillQuad(target, quad, how);
        }
        return true;
    }

    // The part of `r` that is not clear, worked out once per rectangle a texture is drawn from.
    static blit::TexelRect visiblePart(Texture::Impl& impl, const blit::Picture& picture, const blit::TexelRect& r) {
        // Sixteen bits for each coordinate: u0 = 1, v0 = 2, u1 = 3, v1 = 4 give
        // 0x0001000200030004. The stored answer holds only while the texture's premultiplied
        // pixels stay unchanged.
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint16_t>(r.u0)) << 48) |
                             (static_cast<uint64_t>(static_cast<uint16_t>(r.v0)) << 32) |
                             (static_cast<uint64_t>(static_cast<uint16_t>(r.u1)) << 16) |
                             static_cast<uint64_t>(static_cast<uint16_t>(r.v1));
        auto it = impl.visibleParts.find(key);
        if (it == impl.visibleParts.end()) {
            // Starting over bounds the memory; the only price is scanning rectangles again.
            if (impl.visibleParts.size() >= 4096) impl.visibleParts.clear();  // odd rectangles without end
            const blit::TexelRect v = blit::visibleRect(picture, r);
            it = impl.visibleParts.emplace(key, std::array<int, 4>{v.u0, v.v0, v.u1, v.v1}).first;
        }
        blit::TexelRect v;
        v.u0 = it->second[0];
        v.v0 = it->second[1];
        v.u1 = it->second[2];
        v.v1 = it->second[3];
        return v;
    }

    // Windowed, a textured rectangle (upright or turned) whose texels form an upright rectangle
    // becomes one copy: the GPU and SDL's blitters do that directly.
    bool copyQuad(Texture::Impl& impl, const Texture& texture, const blit::Quad& q) {
        const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
        const float len1 = std::hypot(q.e1x, q.e1y), len2 = std::hypot(q.e2x, q.e2y);
        // An edge without length has no direction to take an angle from.
        if (len1 < 1e-3f || len2 < 1e-3f) return false;
        // The dot product over both lengths is the cosine of the angle between the edges, so they
        // may miss a right angle by about 0.06 degrees.
        if (std::fabs(q.e1x * q.e2x + q.e1y * q.e2y) > 1e-3f * len1 * len2) return false;  // skewed
        constexpr float kTexelSlack = 0.01f;
        float eux = 0, euy = 0, du = 0, evx = 0, evy = 0, dv = 0;  // the edges along which u and v run
        // Either u runs along e1 and v along e2, or the other way round; if both change along one
        // edge, the texels form a turned rectangle that a copy cannot take.
        if (std::fabs(q.dv1) * th < kTexelSlack && std::fabs(q.du2) * tw < kTexelSlack) {
            eux = q.e1x, euy = q.e1y, du = q.du1, evx = q.e2x, evy = q.e2y, dv = q.dv2;
        } else if (std::fabs(q.du1) * tw < kTexelSlack && std::fabs(q.dv2) * th < kTexelSlack) {
            eux = q.e2x, euy = q.e2y, du = q.du2, evx = q.e1x, evy = q.e1y, dv = q.dv1;
        } else {
            return false;
        }
        // A source without width or height is left to the triangle filler.
        if (std::fabs(du) * tw < kTexelSlack || std::fabs(dv) * th < kTexelSlack) return false;
        // The source must be whole texels: a copy takes an integer rectangle.
        const float sx0 = std::min(q.u, q.u + du) * tw, sx1 = std::max(q.u, q.u + du) * tw;
        const float sy0 = std::min(q.v, q.v + dv) * th, sy1 = std::max(q.v, q.v + dv) * th;
        // In a texture 64 wide, u from 0.25 to 0.5 is texels 16 to 32 and passes; a start at 0.26
        // is 16.64 and is refused.
        auto whole = [](float x) { return std::fabs(x - std::round(x)) < kTexelSlack; };
        if (!whole(sx0) || !whole(sx1) || !whole(sy0) || !whole(sy1)) return false;
        const SDL_Rect src{static_cast<int>(std::lround(sx0)), static_cast<int>(std::lround(sy0)),
                           static_cast<int>(std::lround(sx1 - sx0)), static_cast<int>(std::lround(sy1 - sy0))};
        // Unturned, u runs right and v down; the angle turns u's direction there, and v against
        // where that turn puts it is a vertical flip.
        const float sign = du > 0 ? 1.f : -1.f;
        // Output y points down, so a positive angle turns clockwise, as SDL_RenderCopyExF expects.
        // An edge (-10, 0) along which u falls counts as (10, 0): angle 0, not 180.
        double angle =
            std::atan2(static_cast<double>(euy * sign), static_cast<double>(eux * sign)) * 180.0 / std::numbers::pi;
        // Removes rounding noise, so 89.9995 becomes 90 and an upright picture meets the exact
        // comparison with 0 below.
        const double snapped = std::round(angle / 90.0) * 90.0;
        if (std::fabs(angle - snapped) < 1e-3) angle = snapped;
        const double rad = angle * std::numbers::pi / 180.0;
        // Where v points after the turn if nothing is mirrored: (0, 1), down, at angle 0 and (-1,
        // 0), left, at 90.
        const double vx = -std::sin(rad), vy = std::cos(rad);
        const float vsign = dv > 0 ? 1.f : -1.f;
        int flip = (evx * vsign * vx + evy * vsign * vy) < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        // Brings the angle from -180..180 into 0..360, so -90 becomes 270 and -180 meets the
        // half-turn test as 180.
        angle = std::fmod(angle + 360.0, 360.0);
        if (std::fabs(angle - 180.0) < 1e-9) {  // half a turn is both flips, which needs no rotation
            angle = 0.0;
            // The exclusive or adds both flips to the one already there: no flip becomes both, and
            // a vertical flip becomes a horizontal one.
            flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
        }
        // This comes before setModulation because flushing sets the texture's tint to white.
        if (!flushPending(&impl)) return false;
        setModulation(impl, {q.r, q.g, q.b, q.a});
        // SDL turns the rectangle about its centre, so it is laid unturned around the quad's
        // centre. With o (50, 10), u along e1 (0, 20) and v along e2 (-40, 0), the centre is (30,
        // 20), w is 20, h is 40, dst is (20, 0, 20, 40) and the angle is 90.
        const float cx = q.ox + (q.e1x + q.e2x) * 0.5f, cy = q.oy + (q.e1y + q.e2y) * 0.5f;
        const float w = std::hypot(eux, euy), h = std::hypot(evx, evy);
        const SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
        const int rc = angle == 0.0 && flip == SDL_FLIP_NONE
                           ? SDL_RenderCopyF(sdl(), impl.texture, &src, &dst)
                           : SDL_RenderCopyExF(sdl(), impl.texture, &src, &dst, angle, nullptr,
                                               static_cast<SDL_RendererFlip>(flip));
        if (rc != 0) geometryError(SDL_GetError());
        return true;
    }

    // Windowed, an upright flat rectangle is one fill; opaque, it needs no blending at all.
    bool fillRectQuad(const blit::Quad& q) {
        // One edge must be level and the other plumb; which of the two is e1 depends on how the
        // triangles were listed.
        const bool upright = (std::fabs(q.e1y) < 1e-3f && std::fabs(q.e2x) < 1e-3f) ||
                             (std::fabs(q.e1x) < 1e-3f && std::fabs(q.e2y) < 1e-3f);
        if (!upright) return false;
        if (!flushPending(nullptr)) return false;
        // o and the corner opposite give the bounds whatever the signs of the edges: o (10, 40)
        // with e1 (30, 0) and e2 (0, -20) spans x 10 to 40 and y 20 to 40.
        const float x0 = std::min(q.ox, q.ox + q.e1x + q.e2x), x1 = std::max(q.ox, q.ox + q.e1x + q.e2x);
        const float y0 = std::min(q.oy, q.oy + q.e1y + q.e2y), y1 = std::max(q.oy, q.oy + q.e1y + q.e2y);
        // A fully clear quad paints nothing and counts as drawn.
        if (q.a == 0) return true;
        setDrawState(q.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, SDL_Color{q.r, q.g, q.b, q.a});
        const SDL_FRect rect{x0, y0, x1 - x0, y1 - y0};
        if (SDL_RenderFillRectF(sdl(), &rect) != 0) geometryError(SDL_GetError());
        return true;
    }

    // Hands the gathered triangles to SDL's triangle filler; false (logged once) when it fails.
    bool flushPending(Texture::Impl* impl) {
        if (m_pending.empty()) return true;
        // The postponed clear must be on the surface before these triangles, or it would wipe
        // them.
        settleClear();
        // copyQuad may have left a tint on this texture.
        if (impl)
            setModulation(*impl, {255, 255, 255, 255});  // the corners carry the colour
        else
            setDrawState(SDL_BLENDMODE_BLEND, m_drawColor);
        // All vertices of the call are passed, but only the corners named in m_pending are drawn.
        const int rc = SDL_RenderGeometry(sdl(), impl ? impl->texture : nullptr, m_vertices.data(),
                                          static_cast<int>(m_vertices.size()), m_pending.data(),
                                          static_cast<int>(m_pending.size()));
        // Emptied before the result is looked at, so triangles that failed are not tried again.
        m_pending.clear();
        m_sdlDrew = true;
        if (rc != 0) {
            geometryError(SDL_GetError());
            return false;
        }
        return true;
    }

    void setModulation(Texture::Impl& impl, SDL_Color c) {
        const uint32_t packed = (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a;
        // Skips the SDL calls when nothing changes. This works only if the texture's tint is set
        // nowhere but here; otherwise the remembered value no longer matches SDL's.
        if (impl.modulation == packed) return;
        SDL_SetTextureColorMod(impl.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(impl.texture, c.a);
        impl.modulation = packed;
    }

    void setDrawState(SDL_BlendMode mode, SDL_Color c) {
        // Like setModulation, this relies on draw mode and colour being changed only through here
        // once the constructor has set them.
        if (mode != m_drawBlend) {
            SDL_SetRenderDrawBlendMode(sdl(), mode);
            m_drawBlend = mode;
        }
        if (!sameColor(c, m_drawColor)) {
            SDL_SetRenderDrawColor(sdl(), c.r, c.g, c.b, c.a);
            m_drawColor = c;
        }
    }
    void setDrawState(SDL_BlendMode mode, Color4B c) { setDrawState(mode, SDL_Color{c.r, c.g, c.b, c.a}); }

    // Headless: the frame's clear, done now that something is drawn or read.
    void settleClear() {
        // Does nothing windowed, where beginFrame clears at once. It may be called before every
        // draw, since only the first call in a frame finds the flag set.
        if (!m_clearPending || !m_target) return;
        m_clearPending = false;
        // Drawing still queued from before the clear has to land first, or it would appear on top
        // of the cleared surface.
        if (m_sdlDrew) {
            SDL_RenderFlush(sdl());
            m_sdlDrew = false;
        }
        // The clear covers the whole surface whatever the clip, like SDL_RenderClear.
        SDL_FillRect(m_target, nullptr,
                     SDL_MapRGBA(m_target->format, m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a));
    }

    // Design → render pixels. Headless the surface is the design area stretched to its size;
    // windowed the design area keeps its shape, centred, with bars on the longer side.
    // Where the design area sits in the output, for the output's size right now.
    struct Mapping {
        // The scales and offsets place corners; the viewport is the same area in whole pixels,
        // used for clipping, clearing and reading back.
        int outputW, outputH;
        float scaleX, scaleY, offsetX, offsetY;
        PixelRect viewport;
    };
    Mapping currentMapping() const {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(sdl(), &w, &h) != 0 || w <= 0 || h <= 0) {
            // If SDL gives no usable size, the design size stands in, so the scales stay positive
            // and windowToDesign can divide by them.
            w = std::max(1, static_cast<int>(m_design.width));
            h = std::max(1, static_cast<int>(m_design.height));
        }
        // The two scales may differ here, so a surface of another shape stretches the picture.
        if (!m_window)
            return {w, h, static_cast<float>(w) / m_design.width, static_cast<float>(h) / m_design.height, 0.f, 0.f,
                    {0, 0, w, h}};
        // The smaller scale lets the whole design area fit. A 1280x720 design in a 1600x720 window
        // gets min(1.25, 1) = 1, a viewport of 1280x720 and a bar of 160 pixels on each side.
        const float s = std::min(static_cast<float>(w) / m_design.width, static_cast<float>(h) / m_design.height);
        const int vw = std::max(1, static_cast<int>(std::lround(m_design.width * s)));
        const int vh = std::max(1, static_cast<int>(std::lround(m_design.height * s)));
        return {w, h, s, s, static_cast<float>((w - vw) / 2), static_cast<float>((h - vh) / 2),
                {(w - vw) / 2, (h - vh) / 2, vw, vh}};
    }
    void updateMapping() {
        const Mapping m = currentMapping();
        m_outputW = m.outputW;
        m_outputH = m.outputH;
        m_scaleX = m.scaleX;
        m_scaleY = m.scaleY;
        m_offsetX = m.offsetX;
        m_offsetY = m.offsetY;
        m_viewport = m.viewport;
    }

    // The blitter reads this too, so direct drawing and SDL's stop at the same edges.
    PixelRect currentClip() const { return m_clips.empty() ? m_viewport : m_clips.back(); }

    void applyClip() {
        const PixelRect c = currentClip();
        SDL_Rect r{c.x, c.y, c.w, c.h};
        SDL_RenderSetClipRect(sdl(), &r);
    }

    // Shared with the textures, which may outlive this renderer; the destructor sets its renderer
    // pointer to null.
    std::shared_ptr<SdlRenderContext> m_context;
    SDL_Surface* m_target = nullptr;  // headless: the surface drawn into (owned)
    SDL_Window* m_window = nullptr;   // windowed: not owned
    // Both sides are above zero, as the factories check; the mapping divides by them.
    Size m_design;
    float m_scaleX = 1.f, m_scaleY = 1.f, m_offsetX = 0.f, m_offsetY = 0.f;
    int m_outputW = 0, m_outputH = 0;
    PixelRect m_viewport;
    // Each entry is already cut to the one before it, so the last alone is the clip in force.
    std::vector<PixelRect> m_clips;
    std::vector<SDL_Vertex> m_vertices;  // reused: no allocation per draw
    std::vector<int> m_pending;          // corners of triangles waiting for the triangle filler
    // This and m_drawColor mirror what SDL was last told; setDrawState compares against them.
    SDL_BlendMode m_drawBlend = SDL_BLENDMODE_BLEND;
    SDL_Color m_drawColor{0, 0, 0, 255};
    Color4B m_clearColor{0, 0, 0, 255};
    // Set by beginFrame when headless, and dropped by settleClear or by an opaque fill that hides
    // the whole surface.
    bool m_clearPending = false;
    bool m_sdlDrew = false;  // SDL drew into the surface since it was last flushed
    bool m_fastPaths = true;
    bool m_software = false;  // the SDL renderer draws on the processor
    std::unordered_set<std::string> m_failedPaths;
    int m_drawCalls = 0;
    bool m_geometryErrorLogged = false;
};

// A NaN side fails as well, since it compares false.
bool validDesign(Size design) { return design.width > 0.f && design.height > 0.f; }

}  // namespace

std::unique_ptr<Renderer> Renderer::createHeadless(int pixelWidth, int pixelHeight, Size design) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || !validDesign(design)) {
        logError("offscreen renderer: bad size ", pixelWidth, "x", pixelHeight);
        return nullptr;
    }
    // Four bytes per pixel in ARGB order, the same layout fromSurface converts textures to and the
    // one the blitter writes.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, pixelWidth, pixelHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) {
        logError("offscreen renderer: cannot make a ", pixelWidth, "x", pixelHeight, " surface: ", SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    if (!r) {
        logError("offscreen renderer: ", SDL_GetError());
        // Until the SdlRenderer exists nothing else owns the surface, so this path frees it;
        // afterwards the destructor does.
        SDL_FreeSurface(target);
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(r, target, nullptr, design);
}

// sdlWindow must point to an SDL_Window; the cast cannot check that.
std::unique_ptr<Renderer> Renderer::createForWindow(void* sdlWindow, Size design) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (!window || !validDesign(design)) {
        logError("window renderer: no window");
        return nullptr;
    }
    // Tries acceleration with vertical sync, then without, then software; null comes back only
    // when all three fail.
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!r) {
        // The reason is logged before the next attempt, which could replace SDL's error text.
        logInfo("no accelerated renderer (", SDL_GetError(), "); drawing in software");
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        logError("window renderer: ", SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(r, nullptr, window, design);
}

}  // namespace engine
