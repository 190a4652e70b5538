// The renderer over SDL: offscreen, into a window's surface (both drawn by the engine's quad
// filler, redrawing only what changed) or through SDL's accelerated renderer.
#include "SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_set>

#include "Damage.h"
#include "PictureReader.h"
#include "QuadBlitter.h"
#include "engine/Log.h"

namespace engine {

namespace {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

damage::Rect toDamage(const PixelRect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }
PixelRect fromDamage(const damage::Rect& r) { return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }

bool sameColor(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool sameCorner(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.tex_coord.x == b.tex_coord.x &&
           a.tex_coord.y == b.tex_coord.y && sameColor(a.color, b.color);
}

uint32_t floatBits(float f) {
    uint32_t u;
    static_assert(sizeof u == sizeof f);
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// More rectangles than this in one frame are joined: each one costs a pass over the draw list.
constexpr size_t kMaxDamageRects = 16;

class SdlRenderer final : public Renderer {
public:
    SdlRenderer(SDL_Renderer* renderer, SdlOutput output, SDL_Surface* surface, SDL_Window* window, Size design,
                std::string detail)
        : m_context(std::make_shared<SdlRenderContext>()),
          m_detail(std::move(detail)),
          m_output(output),
          m_target(output == SdlOutput::Offscreen ? surface : nullptr),
          m_window(window),
          m_design(design),
          m_reader(output != SdlOutput::Accelerated) {
        m_context->renderer = renderer;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, m_drawColor.r, m_drawColor.g, m_drawColor.b, m_drawColor.a);
        SDL_RendererInfo info;
        const bool sdlSoftware = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
        m_software = filler() || sdlSoftware;
        if (output == SdlOutput::WindowSurface) refreshTarget();
        updateMapping();
    }

    ~SdlRenderer() override {
        m_commands.clear();  // they hold textures, which must go while the SDL renderer is there
        clearTextureCache();
        SDL_Renderer* r = m_context->renderer;
        m_context->renderer = nullptr;  // textures still held elsewhere now leave the SDL side alone
        SDL_DestroyRenderer(r);
        if (m_output == SdlOutput::Offscreen && m_target) SDL_FreeSurface(m_target);
    }

    void beginFrame(Color4B clear) override {
        updateMapping();
        m_drawCalls = 0;
        m_clips.clear();
        setBlendMode(BlendMode::Normal);
        if (filler()) {
            if (m_output == SdlOutput::WindowSurface) refreshTarget();
            m_clearColor = clear;
            m_commands.clear();
            m_items.clear();
            m_frameVertices.clear();
            m_frameIndices.clear();
            m_recording = true;
            return;
        }
        SDL_Renderer* r = sdl();
        SDL_RenderSetClipRect(r, nullptr);
        // Letter-box bars stay black; only the design area takes the clear colour.
        setDrawState(SDL_BLENDMODE_NONE, Color4B{0, 0, 0, 255});
        SDL_RenderClear(r);
        setDrawState(SDL_BLENDMODE_NONE, clear);
        SDL_Rect area{m_viewport.x, m_viewport.y, m_viewport.w, m_viewport.h};
        SDL_RenderFillRect(r, &area);
        applyClip();
    }

    void endFrame() override {
        if (!filler()) {
            SDL_RenderPresent(sdl());
            return;
        }
        rasterize();
        if (m_output == SdlOutput::WindowSurface) present(m_damage);
    }

    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount) override {
        if (!vertices || vertexCount <= 0) return;
        Texture::Impl* impl = nullptr;
        if (texture) {
            impl = texture->impl();
            // A texture of another (or a gone) renderer cannot be drawn here.
            if (!impl || impl->context != m_context || (!impl->texture && !impl->pixels)) return;
        }
        const int count = indices ? indexCount : vertexCount;
        if (count < 0 || count % 3 != 0) {
            geometryError("the triangle list is not a multiple of three corners");
            return;
        }
        if (indices) {
            for (int i = 0; i < indexCount; ++i)
                if (indices[i] < 0 || indices[i] >= vertexCount) {
                    geometryError("a triangle corner index is out of range");
                    return;
                }
        }
        if (filler()) {
            record(texture, vertices, vertexCount, indices, count);
            ++m_drawCalls;
            return;
        }
        m_vertices.resize(static_cast<size_t>(vertexCount));
        toPixels(vertices, vertexCount, m_vertices.data());
        m_activeClip = currentClip();
        if (drawGeometry(texture, impl, m_vertices.data(), vertexCount, indices, count, blendMode())) ++m_drawCalls;
    }

    void pushClip(const Rect& worldRect) override {
        const float x0 = m_offsetX + worldRect.minX() * m_scaleX;
        const float x1 = m_offsetX + worldRect.maxX() * m_scaleX;
        const float y0 = m_offsetY + (m_design.height - worldRect.maxY()) * m_scaleY;
        const float y1 = m_offsetY + (m_design.height - worldRect.minY()) * m_scaleY;
        PixelRect r{static_cast<int>(std::lround(std::min(x0, x1))), static_cast<int>(std::lround(std::min(y0, y1))), 0,
                    0};
        r.w = std::max(0, static_cast<int>(std::lround(std::max(x0, x1))) - r.x);
        r.h = std::max(0, static_cast<int>(std::lround(std::max(y0, y1))) - r.y);
        m_clips.push_back(intersect(currentClip(), r));
        if (!filler()) applyClip();
    }

    void popClip() override {
        if (m_clips.empty()) {
            logWarning("popClip without a matching pushClip");
            return;
        }
        m_clips.pop_back();
        if (!filler()) applyClip();
    }

    TexturePtr loadTexture(const std::string& path) override {
        if (TexturePtr cached = cachedTexture(path)) return cached;
        if (m_failedPaths.count(path)) return nullptr;
        ReadPicture picture = m_reader.take(path);
        TexturePtr tex;
        if (!picture.surface) {
            logError("cannot load image '", path, "': ", picture.error);
        } else {
            tex = filler() ? fromPremultiplied(picture.surface) : fromSurface(picture.surface);
            if (!filler()) SDL_FreeSurface(picture.surface);
        }
        if (!tex) {
            m_failedPaths.insert(path);
            return nullptr;
        }
        cacheTexture(path, tex);
        return tex;
    }

    void prefetchTexture(const std::string& path) override {
        if (path.empty() || m_failedPaths.count(path) || cachedTexture(path)) return;
        m_reader.request(path);
    }
    bool isReadingAhead(const std::string& path) const override { return m_reader.requested(path); }

    TexturePtr createTexture(int width, int height, const uint8_t* rgba) override {
        if (width <= 0 || height <= 0 || !rgba) return nullptr;
        if (filler()) {
            SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!argb || argb->pitch != width * 4) {
                logError("cannot make a picture of ", width, "x", height, ": ", SDL_GetError());
                if (argb) SDL_FreeSurface(argb);
                return nullptr;
            }
            const auto* src = reinterpret_cast<const uint32_t*>(rgba);  // R, G, B, A bytes: ABGR8888 words
            blit::premultiplyRow(src, static_cast<uint32_t*>(argb->pixels), width * height, true);
            return fromPremultiplied(argb);
        }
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

    Image readPixels() override {
        if (filler()) rasterize();
        Image img;
        if (m_viewport.w <= 0 || m_viewport.h <= 0) return img;
        img.width = m_viewport.w;
        img.height = m_viewport.h;
        img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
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
                px *= static_cast<float>(m.outputW) / static_cast<float>(ww);
                py *= static_cast<float>(m.outputH) / static_cast<float>(wh);
            }
        }
        const float x = (px - m.offsetX) / m.scaleX;
        const float y = m_design.height - (py - m.offsetY) / m.scaleY;
        return {x, y};
    }

    int drawCallCount() const override { return m_drawCalls; }

    FrameDamage lastFrameDamage() const override { return m_lastDamage; }

    void invalidate() override { m_invalid = true; }

    bool presentAgain() override {
        if (m_output != SdlOutput::WindowSurface || !m_target || m_invalid) return false;
        return SDL_UpdateWindowSurface(m_window) == 0;
    }

    std::string describe() const override {
        switch (m_output) {
            case SdlOutput::Offscreen:
                return "offscreen (quad filler)";
            case SdlOutput::WindowSurface:
                return "software (quad filler into the window)";
            case SdlOutput::Accelerated:
                break;
        }
        return "accelerated (" + m_detail + ")";
    }

    void setFastPaths(bool enabled) override {
        m_fastPaths = enabled;
        m_invalid = true;
    }

private:
    // One recorded draw call of a software frame.
    struct Command {
        const Texture* texture = nullptr;
        TexturePtr holder;  // keeps a shared texture alive until the frame is drawn
        BlendMode blend = BlendMode::Normal;
        PixelRect clip;
        size_t firstVertex = 0;
        int vertexCount = 0;
        size_t firstIndex = 0;
        int indexCount = 0;
    };

    bool filler() const { return m_output != SdlOutput::Accelerated; }
    SDL_Renderer* sdl() const { return m_context->renderer; }

    // The window's surface, fetched again each frame: SDL makes a new one when the window is resized.
    void refreshTarget() {
        SDL_Surface* s = SDL_GetWindowSurface(m_window);
        if (!s) {
            if (!m_surfaceErrorLogged) logError("cannot draw into the window: ", SDL_GetError());
            m_surfaceErrorLogged = true;
        }
        if (s != m_target) m_invalid = true;
        m_target = s;
    }

    void toPixels(const Vertex* vertices, int count, SDL_Vertex* out) const {
        for (int i = 0; i < count; ++i) {
            const Vertex& v = vertices[i];
            SDL_Vertex& o = out[i];
            o.position.x = m_offsetX + v.pos.x * m_scaleX;
            o.position.y = m_offsetY + (m_design.height - v.pos.y) * m_scaleY;
            o.color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
            o.tex_coord.x = v.uv.x;
            o.tex_coord.y = v.uv.y;
        }
    }

    // Software frames are drawn when they end: only then is it known what changed since the last.
    void record(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices, int count) {
        Command c;
        c.texture = texture;
        if (texture) c.holder = std::const_pointer_cast<Texture>(texture->weak_from_this().lock());
        c.blend = blendMode();
        c.clip = currentClip();
        c.firstVertex = m_frameVertices.size();
        c.vertexCount = vertexCount;
        c.firstIndex = m_frameIndices.size();
        c.indexCount = count;
        m_frameVertices.resize(c.firstVertex + static_cast<size_t>(vertexCount));
        SDL_Vertex* v = m_frameVertices.data() + c.firstVertex;
        toPixels(vertices, vertexCount, v);
        for (int i = 0; i < count; ++i)
            m_frameIndices.push_back(indices ? indices[i] : i);

        // Everything that decides the pixels goes into the key.
        uint64_t key = damage::mix(texture ? texture->id() : 0, static_cast<uint64_t>(c.blend));
        key = damage::mix(key, (uint64_t(uint32_t(c.clip.x)) << 32) | uint32_t(c.clip.y));
        key = damage::mix(key, (uint64_t(uint32_t(c.clip.w)) << 32) | uint32_t(c.clip.h));
        key = damage::mix(key, (uint64_t(uint32_t(vertexCount)) << 32) | uint32_t(count));
        float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
        for (int i = 0; i < vertexCount; ++i) {
            const SDL_Vertex& p = v[i];
            key = damage::mix(key, (uint64_t(floatBits(p.position.x)) << 32) | floatBits(p.position.y));
            key = damage::mix(key, (uint64_t(floatBits(p.tex_coord.x)) << 32) | floatBits(p.tex_coord.y));
            key = damage::mix(key, (uint64_t(p.color.r) << 24) | (uint64_t(p.color.g) << 16) |
                                       (uint64_t(p.color.b) << 8) | p.color.a);
            x0 = std::min(x0, p.position.x);
            x1 = std::max(x1, p.position.x);
            y0 = std::min(y0, p.position.y);
            y1 = std::max(y1, p.position.y);
        }
        if (indices)
            for (int i = 0; i < count; i += 2)
                key = damage::mix(key, (uint64_t(uint32_t(indices[i])) << 32) |
                                           (i + 1 < count ? uint32_t(indices[i + 1]) : 0u));
        // A pixel is drawn when its centre is inside: a pixel of margin covers any rounding.
        const damage::Rect reach{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
                                 static_cast<int>(std::ceil(x1)) + 1, static_cast<int>(std::ceil(y1)) + 1};
        m_items.push_back({key, damage::intersect(reach, toDamage(c.clip))});
        m_commands.push_back(std::move(c));
    }

    // Draws the recorded frame into the target: everything after a change of size, clear colour or
    // target, else only the rectangles that changed since the last frame drawn.
    void rasterize() {
        if (!m_recording) return;
        m_recording = false;
        m_damage.clear();
        m_sdlClipSet = false;  // SDL may have reset it (a resize)
        if (!m_target) {
            m_commands.clear();
            return;
        }
        const damage::Rect view = toDamage(m_viewport);
        const bool whole = m_invalid || !m_fastPaths || !m_drawnOnce || m_viewport != m_lastViewport ||
                           !sameColor(toSdl(m_clearColor), toSdl(m_lastClear)) || m_target->w != m_lastTargetW ||
                           m_target->h != m_lastTargetH;
        if (whole) {
            // Outside the design area (the letter-box bars) stays black.
            if (m_window && !(m_viewport == PixelRect{0, 0, m_target->w, m_target->h})) {
                SDL_FillRect(m_target, nullptr, SDL_MapRGBA(m_target->format, 0, 0, 0, 255));
                m_damage.push_back({0, 0, m_target->w, m_target->h});
            } else {
                m_damage.push_back(view);
            }
            drawRegion(view);
        } else {
            damage::changedAreas(m_lastItems, m_items, m_damage);
            for (auto& r : m_damage)
                r = damage::intersect(r, view);
            damage::simplify(m_damage, kMaxDamageRects);
            for (const auto& r : m_damage)
                drawRegion(r);
        }
        if (m_sdlDrew) {
            SDL_RenderFlush(sdl());
            m_sdlDrew = false;
        }
        m_lastDamage = {};
        for (const auto& r : m_damage) {
            ++m_lastDamage.rects;
            m_lastDamage.pixels += r.area();
        }
        m_lastItems.swap(m_items);
        m_items.clear();
        m_commands.clear();  // the textures may go now
        m_invalid = false;
        m_drawnOnce = true;
        m_lastViewport = m_viewport;
        m_lastClear = m_clearColor;
        m_lastTargetW = m_target->w;
        m_lastTargetH = m_target->h;
    }

    static SDL_Color toSdl(Color4B c) { return {c.r, c.g, c.b, c.a}; }

    // Clears one rectangle and draws every recorded call that reaches it, clipped to it. Drawing
    // is the same whatever the clip, so the pixels match those of a whole frame.
    void drawRegion(const damage::Rect& region) {
        if (region.empty()) return;
        if (m_sdlDrew) {
            SDL_RenderFlush(sdl());
            m_sdlDrew = false;
        }
        // What an opaque call covers wholly, nothing before it shows: neither the clear nor the
        // calls under it (most frames start with a full-screen background picture).
        const size_t first = lastOpaqueCover(region);
        if (first == kNone) {
            SDL_Rect fill{region.x0, region.y0, region.x1 - region.x0, region.y1 - region.y0};
            SDL_FillRect(m_target, &fill,
                         SDL_MapRGBA(m_target->format, m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a));
        }
        for (size_t i = first == kNone ? 0 : first; i < m_commands.size(); ++i) {
            const damage::Rect reach = damage::intersect(m_items[i].bounds, region);
            if (reach.empty()) continue;
            const Command& c = m_commands[i];
            m_activeClip = fromDamage(damage::intersect(toDamage(c.clip), region));
            setSdlClip(m_activeClip);
            Texture::Impl* impl = c.texture ? c.texture->impl() : nullptr;
            drawGeometry(c.texture, impl, m_frameVertices.data() + c.firstVertex, c.vertexCount,
                         m_frameIndices.data() + c.firstIndex, c.indexCount, c.blend);
        }
    }

    static constexpr size_t kNone = static_cast<size_t>(-1);

    // The last recorded call that paints every pixel of `region` opaquely, or kNone.
    size_t lastOpaqueCover(const damage::Rect& region) {
        if (!m_fastPaths) return kNone;  // SDL's filler may round an edge otherwise
        for (size_t i = m_commands.size(); i-- > 0;) {
            if (!(damage::intersect(m_items[i].bounds, region) == region)) continue;
            if (coversOpaquely(m_commands[i], region)) return i;
        }
        return kNone;
    }

    bool coversOpaquely(const Command& c, const damage::Rect& region) {
        if (c.blend != BlendMode::Normal || c.indexCount != 6 || !(damage::intersect(toDamage(c.clip), region) == region))
            return false;
        const int* idx = m_frameIndices.data() + c.firstIndex;
        const int a[3] = {idx[0], idx[1], idx[2]}, b[3] = {idx[3], idx[4], idx[5]};
        m_geometry = m_frameVertices.data() + c.firstVertex;
        m_geometryCount = c.vertexCount;
        blit::Quad q;
        if (!fitQuad(a, b, c.texture, q) || q.a != 255 ||
            !blit::coversRect(q, region.x0, region.y0, region.x1, region.y1))
            return false;
        if (!c.texture) return true;
        Texture::Impl* impl = c.texture->impl();
        if (!impl || !impl->pixels) return false;
        const blit::Picture picture{impl->premultiplied(), c.texture->width(), c.texture->height()};
        return opaquePart(*impl, picture, blit::texelRect(q, picture));
    }

    // Whether every texel of `r` is opaque, worked out once per rectangle a texture is drawn from.
    static bool opaquePart(Texture::Impl& impl, const blit::Picture& picture, const blit::TexelRect& r) {
        if (r.empty()) return false;
        const uint64_t key = texelKey(r);
        if (auto it = impl.opaqueParts.find(key); it != impl.opaqueParts.end()) return it->second;
        if (impl.opaqueParts.size() >= 4096) impl.opaqueParts.clear();  // odd rectangles without end
        bool opaque = true;
        for (int v = r.v0; v <= r.v1 && opaque; ++v) {
            const uint32_t* row = picture.pixels + static_cast<std::ptrdiff_t>(v) * picture.width;
            for (int u = r.u0; u <= r.u1 && opaque; ++u)
                opaque = (row[u] >> 24) == 255u;
        }
        impl.opaqueParts.emplace(key, opaque);
        return opaque;
    }

    static uint64_t texelKey(const blit::TexelRect& r) {
        return (static_cast<uint64_t>(static_cast<uint16_t>(r.u0)) << 48) |
               (static_cast<uint64_t>(static_cast<uint16_t>(r.v0)) << 32) |
               (static_cast<uint64_t>(static_cast<uint16_t>(r.u1)) << 16) |
               static_cast<uint64_t>(static_cast<uint16_t>(r.v1));
    }

    // Shows the changed rectangles of the window's surface.
    void present(const std::vector<damage::Rect>& rects) {
        if (!m_target || rects.empty()) return;
        m_presentRects.clear();
        for (const auto& r : rects)
            m_presentRects.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
        if (SDL_UpdateWindowSurfaceRects(m_window, m_presentRects.data(), static_cast<int>(m_presentRects.size())) !=
                0 &&
            !m_surfaceErrorLogged) {
            logError("cannot show the window's picture: ", SDL_GetError());
            m_surfaceErrorLogged = true;
        }
    }

    void setSdlClip(const PixelRect& c) {
        if (m_sdlClipSet && c == m_sdlClip) return;
        if (m_sdlDrew) {
            SDL_RenderFlush(sdl());
            m_sdlDrew = false;
        }
        SDL_Rect r{c.x, c.y, c.w, c.h};
        SDL_RenderSetClipRect(sdl(), &r);
        m_sdlClip = c;
        m_sdlClipSet = true;
    }

    // Draws triangles given in pixels: two that make a parallelogram of one colour go through a
    // fast path, the rest is gathered, in order, for SDL's triangle filler. False when SDL failed.
    bool drawGeometry(const Texture* texture, Texture::Impl* impl, const SDL_Vertex* vertices, int vertexCount,
                      const int* indices, int count, BlendMode blend) {
        m_geometry = vertices;
        m_geometryCount = vertexCount;
        const SDL_BlendMode mode = blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        m_pending.clear();
        const int triangles = count / 3;
        auto corner = [indices](int k) { return indices ? indices[k] : k; };
        for (int t = 0; t < triangles;) {
            if (m_fastPaths && t + 1 < triangles) {
                const int a[3] = {corner(3 * t), corner(3 * t + 1), corner(3 * t + 2)};
                const int b[3] = {corner(3 * t + 3), corner(3 * t + 4), corner(3 * t + 5)};
                blit::Quad quad;
                if (fitQuad(a, b, texture, quad) && drawQuadFast(impl, texture, quad, mode)) {
                    t += 2;
                    continue;
                }
            }
            for (int k = 0; k < 3; ++k)
                m_pending.push_back(corner(3 * t + k));
            ++t;
        }
        return flushPending(texture, impl, mode);
    }

    // Takes over a surface of premultiplied ARGB8888 with packed rows.
    TexturePtr fromPremultiplied(SDL_Surface* argb) {
        const int w = argb->w, h = argb->h;
        auto impl = std::make_unique<Texture::Impl>(m_context, nullptr);
        impl->pixels = argb;
        return std::make_shared<Texture>(std::move(impl), w, h);
    }

    TexturePtr fromSurface(SDL_Surface* surface) {
        // Textures take the target's pixel layout: every blit between unlike layouts converts
        // each pixel on the way.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!argb) {
            logError("cannot convert a picture for drawing: ", SDL_GetError());
            return nullptr;
        }
        const int w = argb->w, h = argb->h;
        SDL_Texture* t = makeSdlTexture(argb);
        SDL_FreeSurface(argb);
        if (!t) return nullptr;
        return std::make_shared<Texture>(std::make_unique<Texture::Impl>(m_context, t), w, h);
    }

    SDL_Texture* makeSdlTexture(SDL_Surface* argb) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(sdl(), argb);
        if (!t) {
            logError("cannot make a texture: ", SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        // A software renderer rotates and scales far faster sampling the nearest texel, and its
        // triangle filler samples that way too.
        SDL_SetTextureScaleMode(t, m_software ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        return t;
    }

    // The software renderers keep only the premultiplied pixels; SDL's triangle filler gets its
    // straight-alpha texture the first time it draws from the picture.
    bool ensureSdlTexture(Texture::Impl& impl, const Texture& texture) {
        if (impl.texture) return true;
        const uint32_t* src = impl.premultiplied();
        if (!src) return false;
        const int w = texture.width(), h = texture.height();
        SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!argb) return false;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) +
                                                    static_cast<std::ptrdiff_t>(y) * argb->pitch);
            for (int x = 0; x < w; ++x)
                row[x] = blit::unpremultiply(src[static_cast<size_t>(y) * static_cast<size_t>(w) + x]);
        }
        impl.texture = makeSdlTexture(argb);
        SDL_FreeSurface(argb);
        impl.blend = SDL_BLENDMODE_BLEND;
        impl.modulation = 0xffffffffu;
        return impl.texture != nullptr;
    }

    void geometryError(const char* what) {
        if (!m_geometryErrorLogged) {
            logError("drawing triangles failed: ", what);
            m_geometryErrorLogged = true;
        }
    }

    // --- quads that need no triangle filler ---

    // Triangles a and b (corner indices) share a diagonal and make a parallelogram with one colour
    // and a texture mapping that is affine over it: then `quad` is that parallelogram.
    bool fitQuad(const int a[3], const int b[3], const Texture* texture, blit::Quad& quad) const {
        const SDL_Vertex* va[3] = {&m_geometry[a[0]], &m_geometry[a[1]], &m_geometry[a[2]]};
        const SDL_Vertex* vb[3] = {&m_geometry[b[0]], &m_geometry[b[1]], &m_geometry[b[2]]};
        int inB[3] = {-1, -1, -1};  // for each corner of a, the equal corner of b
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
        if (shared != 2) return false;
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
        if (!sameColor(o->color, s1->color) || !sameColor(o->color, s2->color) || !sameColor(o->color, far->color))
            return false;
        // The diagonals o–far and s1–s2 halve each other.
        constexpr float kPixelSlack = 0.01f;
        if (std::fabs(o->position.x + far->position.x - s1->position.x - s2->position.x) > kPixelSlack ||
            std::fabs(o->position.y + far->position.y - s1->position.y - s2->position.y) > kPixelSlack)
            return false;
        if (texture) {
            const float slackU = 0.01f / static_cast<float>(std::max(1, texture->width()));
            const float slackV = 0.01f / static_cast<float>(std::max(1, texture->height()));
            if (std::fabs(o->tex_coord.x + far->tex_coord.x - s1->tex_coord.x - s2->tex_coord.x) > slackU ||
                std::fabs(o->tex_coord.y + far->tex_coord.y - s1->tex_coord.y - s2->tex_coord.y) > slackV)
                return false;
        }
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
        if (filler()) return fillQuadIntoTarget(impl, texture, quad, mode);
        return texture ? copyQuad(*impl, *texture, quad, mode) : fillRectQuad(quad, mode);
    }

    // Software: the quad goes straight into the target's pixels.
    bool fillQuadIntoTarget(Texture::Impl* impl, const Texture* texture, const blit::Quad& quad, SDL_BlendMode mode) {
        if (!m_target) return false;
        if (impl && !impl->pixels) return false;
        if (!flushPending(texture, impl, mode)) return false;
        if (m_sdlDrew) {
            SDL_RenderFlush(sdl());
            m_sdlDrew = false;
        }
        const PixelRect clip = intersect(m_activeClip, {0, 0, m_target->w, m_target->h});
        blit::Target target;
        target.pixels = static_cast<uint32_t*>(m_target->pixels);
        target.pitch = m_target->pitch / 4;
        target.clipX0 = clip.x;
        target.clipY0 = clip.y;
        target.clipX1 = clip.x + clip.w;
        target.clipY1 = clip.y + clip.h;
        const blit::Mode how = mode == SDL_BLENDMODE_ADD ? blit::Mode::Add : blit::Mode::Blend;
        if (impl) {
            const blit::Picture picture{impl->premultiplied(), texture->width(), texture->height()};
            const blit::TexelRect sampled = blit::texelRect(quad, picture);
            const blit::TexelRect shown = visiblePart(*impl, picture, sampled);
            if (shown.empty()) return true;  // nothing but clear texels
            blit::Quad trimmed = quad;
            if (!(shown == sampled)) blit::trimQuad(trimmed, picture, shown);
            blit::textureQuad(target, picture, trimmed, how);
        } else {
            blit::fillQuad(target, quad, how);
        }
        return true;
    }

    // The part of `r` that is not clear, worked out once per rectangle a texture is drawn from.
    static blit::TexelRect visiblePart(Texture::Impl& impl, const blit::Picture& picture, const blit::TexelRect& r) {
        const uint64_t key = texelKey(r);
        auto it = impl.visibleParts.find(key);
        if (it == impl.visibleParts.end()) {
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

    // Accelerated, a textured rectangle (upright or turned) whose texels form an upright rectangle
    // becomes one copy: the GPU does that directly.
    bool copyQuad(Texture::Impl& impl, const Texture& texture, const blit::Quad& q, SDL_BlendMode mode) {
        const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
        const float len1 = std::hypot(q.e1x, q.e1y), len2 = std::hypot(q.e2x, q.e2y);
        if (len1 < 1e-3f || len2 < 1e-3f) return false;
        if (std::fabs(q.e1x * q.e2x + q.e1y * q.e2y) > 1e-3f * len1 * len2) return false;  // skewed
        constexpr float kTexelSlack = 0.01f;
        float eux = 0, euy = 0, du = 0, evx = 0, evy = 0, dv = 0;  // the edges along which u and v run
        if (std::fabs(q.dv1) * th < kTexelSlack && std::fabs(q.du2) * tw < kTexelSlack) {
            eux = q.e1x, euy = q.e1y, du = q.du1, evx = q.e2x, evy = q.e2y, dv = q.dv2;
        } else if (std::fabs(q.du1) * tw < kTexelSlack && std::fabs(q.dv2) * th < kTexelSlack) {
            eux = q.e2x, euy = q.e2y, du = q.du2, evx = q.e1x, evy = q.e1y, dv = q.dv1;
        } else {
            return false;
        }
        if (std::fabs(du) * tw < kTexelSlack || std::fabs(dv) * th < kTexelSlack) return false;
        // The source must be whole texels: a copy takes an integer rectangle.
        const float sx0 = std::min(q.u, q.u + du) * tw, sx1 = std::max(q.u, q.u + du) * tw;
        const float sy0 = std::min(q.v, q.v + dv) * th, sy1 = std::max(q.v, q.v + dv) * th;
        auto whole = [](float x) { return std::fabs(x - std::round(x)) < kTexelSlack; };
        if (!whole(sx0) || !whole(sx1) || !whole(sy0) || !whole(sy1)) return false;
        const SDL_Rect src{static_cast<int>(std::lround(sx0)), static_cast<int>(std::lround(sy0)),
                           static_cast<int>(std::lround(sx1 - sx0)), static_cast<int>(std::lround(sy1 - sy0))};
        // Unturned, u runs right and v down; the angle turns u's direction there, and v against
        // where that turn puts it is a vertical flip.
        const float sign = du > 0 ? 1.f : -1.f;
        double angle =
            std::atan2(static_cast<double>(euy * sign), static_cast<double>(eux * sign)) * 180.0 / std::numbers::pi;
        const double snapped = std::round(angle / 90.0) * 90.0;
        if (std::fabs(angle - snapped) < 1e-3) angle = snapped;
        const double rad = angle * std::numbers::pi / 180.0;
        const double vx = -std::sin(rad), vy = std::cos(rad);
        const float vsign = dv > 0 ? 1.f : -1.f;
        int flip = (evx * vsign * vx + evy * vsign * vy) < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        angle = std::fmod(angle + 360.0, 360.0);
        if (std::fabs(angle - 180.0) < 1e-9) {  // half a turn is both flips, which needs no rotation
            angle = 0.0;
            flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
        }
        if (!flushPending(&texture, &impl, mode)) return false;
        setModulation(impl, {q.r, q.g, q.b, q.a});
        setTextureBlend(impl, mode);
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

    // Accelerated, an upright flat rectangle is one fill; opaque, it needs no blending at all.
    bool fillRectQuad(const blit::Quad& q, SDL_BlendMode mode) {
        const bool upright = (std::fabs(q.e1y) < 1e-3f && std::fabs(q.e2x) < 1e-3f) ||
                             (std::fabs(q.e1x) < 1e-3f && std::fabs(q.e2y) < 1e-3f);
        if (!upright) return false;
        if (!flushPending(nullptr, nullptr, mode)) return false;
        const float x0 = std::min(q.ox, q.ox + q.e1x + q.e2x), x1 = std::max(q.ox, q.ox + q.e1x + q.e2x);
        const float y0 = std::min(q.oy, q.oy + q.e1y + q.e2y), y1 = std::max(q.oy, q.oy + q.e1y + q.e2y);
        if (q.a == 0) return true;
        const SDL_BlendMode how = mode == SDL_BLENDMODE_ADD ? mode : q.a == 255 ? SDL_BLENDMODE_NONE : mode;
        setDrawState(how, SDL_Color{q.r, q.g, q.b, q.a});
        const SDL_FRect rect{x0, y0, x1 - x0, y1 - y0};
        if (SDL_RenderFillRectF(sdl(), &rect) != 0) geometryError(SDL_GetError());
        return true;
    }

    // Hands the gathered triangles to SDL's triangle filler; false (logged once) when it fails.
    bool flushPending(const Texture* texture, Texture::Impl* impl, SDL_BlendMode mode) {
        if (m_pending.empty()) return true;
        if (impl) {
            if (!impl->texture) {
                if (!texture || !ensureSdlTexture(*impl, *texture)) {
                    m_pending.clear();
                    geometryError("a picture could not be handed to the triangle filler");
                    return false;
                }
            }
            setModulation(*impl, {255, 255, 255, 255});  // the corners carry the colour
            setTextureBlend(*impl, mode);
        } else {
            setDrawState(mode, m_drawColor);
        }
        const int rc = SDL_RenderGeometry(sdl(), impl ? impl->texture : nullptr, m_geometry, m_geometryCount,
                                          m_pending.data(), static_cast<int>(m_pending.size()));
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
        if (impl.modulation == packed) return;
        SDL_SetTextureColorMod(impl.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(impl.texture, c.a);
        impl.modulation = packed;
    }

    void setTextureBlend(Texture::Impl& impl, SDL_BlendMode mode) {
        if (impl.blend == mode) return;
        SDL_SetTextureBlendMode(impl.texture, mode);
        impl.blend = mode;
    }

    void setDrawState(SDL_BlendMode mode, SDL_Color c) {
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

    // Design → render pixels. Offscreen the surface is the design area stretched to its size; in
    // a window the design area keeps its shape, centred, with bars on the longer side.
    struct Mapping {
        int outputW, outputH;
        float scaleX, scaleY, offsetX, offsetY;
        PixelRect viewport;
    };
    Mapping currentMapping() const {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(sdl(), &w, &h) != 0 || w <= 0 || h <= 0) {
            w = std::max(1, static_cast<int>(m_design.width));
            h = std::max(1, static_cast<int>(m_design.height));
        }
        if (!m_window)
            return {w, h, static_cast<float>(w) / m_design.width, static_cast<float>(h) / m_design.height, 0.f, 0.f,
                    {0, 0, w, h}};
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

    PixelRect currentClip() const { return m_clips.empty() ? m_viewport : m_clips.back(); }

    void applyClip() {
        const PixelRect c = currentClip();
        SDL_Rect r{c.x, c.y, c.w, c.h};
        SDL_RenderSetClipRect(sdl(), &r);
    }

    std::shared_ptr<SdlRenderContext> m_context;
    std::string m_detail;  // the SDL renderer and what drives it, for describe()
    SdlOutput m_output;
    SDL_Surface* m_target = nullptr;  // the surface the filler draws into (owned offscreen)
    SDL_Window* m_window = nullptr;   // not owned
    Size m_design;
    float m_scaleX = 1.f, m_scaleY = 1.f, m_offsetX = 0.f, m_offsetY = 0.f;
    int m_outputW = 0, m_outputH = 0;
    PixelRect m_viewport;
    std::vector<PixelRect> m_clips;
    PixelRect m_activeClip;              // the clip of the quad being filled
    std::vector<SDL_Vertex> m_vertices;  // accelerated: the call being drawn, reused
    const SDL_Vertex* m_geometry = nullptr;  // the corners the triangles being drawn index
    int m_geometryCount = 0;
    std::vector<int> m_pending;  // corners of triangles waiting for the triangle filler
    SDL_BlendMode m_drawBlend = SDL_BLENDMODE_BLEND;
    SDL_Color m_drawColor{0, 0, 0, 255};
    Color4B m_clearColor{0, 0, 0, 255};
    bool m_sdlDrew = false;  // SDL drew into the target since it was last flushed
    bool m_fastPaths = true;
    bool m_software = false;  // drawing happens on the processor
    std::unordered_set<std::string> m_failedPaths;
    PictureReader m_reader;  // pictures read ahead
    int m_drawCalls = 0;
    bool m_geometryErrorLogged = false;
    bool m_surfaceErrorLogged = false;

    // Software frames: what this frame asks for, and what the last one drew.
    std::vector<Command> m_commands;
    std::vector<damage::Item> m_items;  // one per command
    std::vector<SDL_Vertex> m_frameVertices;
    std::vector<int> m_frameIndices;
    std::vector<damage::Item> m_lastItems;
    std::vector<damage::Rect> m_damage;
    std::vector<SDL_Rect> m_presentRects;
    FrameDamage m_lastDamage;
    bool m_recording = false;
    bool m_invalid = true;
    bool m_drawnOnce = false;
    PixelRect m_lastViewport;
    Color4B m_lastClear{0, 0, 0, 255};
    int m_lastTargetW = 0, m_lastTargetH = 0;
    PixelRect m_sdlClip;
    bool m_sdlClipSet = false;
};

}  // namespace

std::unique_ptr<Renderer> makeSdlRenderer(SDL_Renderer* renderer, SdlOutput output, SDL_Surface* surface,
                                          SDL_Window* window, Size design, std::string detail) {
    return std::make_unique<SdlRenderer>(renderer, output, surface, window, design, std::move(detail));
}

}  // namespace engine
