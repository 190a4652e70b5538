#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

#include "SdlRenderer.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

// --- Texture ---------------------------------------------------------------------------------

Texture::Texture(std::unique_ptr<Impl> impl, int width, int height)
    : m_impl(std::move(impl)), m_width(width), m_height(height) {}

Texture::~Texture() = default;

// --- Image -----------------------------------------------------------------------------------

Color4B Image::atDesign(float x, float y, Size design) const {
    if (width <= 0 || height <= 0 || design.width <= 0.f || design.height <= 0.f) return {0, 0, 0, 0};
    const double px = std::floor(static_cast<double>(x) * width / design.width);
    const double py = std::floor((static_cast<double>(design.height) - y) * height / design.height);
    if (px < 0 || py < 0 || px >= width || py >= height) return {0, 0, 0, 0};
    const size_t i = (static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 4;
    if (i + 3 >= rgba.size()) return {0, 0, 0, 0};
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// --- Renderer (shared part) ------------------------------------------------------------------

namespace {
std::atomic<uint64_t> s_nextSerial{1};
}

Renderer::Renderer() : m_serial(s_nextSerial.fetch_add(1)) {}

void Renderer::drawQuad(const Texture* texture, const Vertex corners[4]) {
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(texture, corners, 4, kIndices, 6);
}

void Renderer::fillQuad(const Vec2 corners[4], Color4B color) {
    Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {corners[i], color, {0.f, 0.f}};
    drawQuad(nullptr, v);
}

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

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

class SdlRenderer final : public Renderer {
public:
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, SDL_Window* window, Size design)
        : m_context(std::make_shared<SdlRenderContext>()), m_target(target), m_window(window), m_design(design) {
        m_context->renderer = renderer;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        updateMapping();
    }

    ~SdlRenderer() override {
        clearTextureCache();
        SDL_Renderer* r = m_context->renderer;
        m_context->renderer = nullptr;  // textures still held elsewhere now leave the SDL side alone
        SDL_DestroyRenderer(r);
        if (m_target) SDL_FreeSurface(m_target);
    }

    void beginFrame(Color4B clear) override {
        updateMapping();
        m_drawCalls = 0;
        m_clips.clear();
        SDL_Renderer* r = sdl();
        SDL_RenderSetClipRect(r, nullptr);
        if (m_window) {
            // Letter-box bars stay black; only the design area takes the clear colour.
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderClear(r);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, clear.r, clear.g, clear.b, clear.a);
            SDL_Rect area{m_viewport.x, m_viewport.y, m_viewport.w, m_viewport.h};
            SDL_RenderFillRect(r, &area);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        } else {
            SDL_SetRenderDrawColor(r, clear.r, clear.g, clear.b, clear.a);
            SDL_RenderClear(r);
        }
        applyClip();
    }

    void endFrame() override {
        if (m_window)
            SDL_RenderPresent(sdl());
        else
            SDL_RenderFlush(sdl());
    }

    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount) override {
        if (!vertices || vertexCount <= 0) return;
        SDL_Texture* tex = nullptr;
        if (texture) {
            const Texture::Impl* impl = texture->impl();
            // A texture of another (or a gone) renderer cannot be drawn here.
            if (!impl || !impl->texture || impl->context != m_context) return;
            tex = impl->texture;
        }
        m_vertices.resize(static_cast<size_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i) {
            const Vertex& v = vertices[i];
            SDL_Vertex& o = m_vertices[static_cast<size_t>(i)];
            o.position.x = m_offsetX + v.pos.x * m_scaleX;
            o.position.y = m_offsetY + (m_design.height - v.pos.y) * m_scaleY;
            o.color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
            o.tex_coord.x = v.uv.x;
            o.tex_coord.y = v.uv.y;
        }
        if (SDL_RenderGeometry(sdl(), tex, m_vertices.data(), vertexCount, indices, indices ? indexCount : 0) != 0) {
            if (!m_geometryErrorLogged) {
                logError("drawing triangles failed: ", SDL_GetError());
                m_geometryErrorLogged = true;
            }
            return;
        }
        ++m_drawCalls;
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

    TexturePtr loadTexture(const std::string& path) override {
        if (TexturePtr cached = cachedTexture(path)) return cached;
        if (m_failedPaths.count(path)) return nullptr;
        SDL_Surface* surface = IMG_Load(path.c_str());
        if (!surface) {
            logError("cannot load image '", path, "': ", IMG_GetError());
            m_failedPaths.insert(path);
            return nullptr;
        }
        TexturePtr tex = fromSurface(surface);
        SDL_FreeSurface(surface);
        if (!tex) {
            m_failedPaths.insert(path);
            return nullptr;
        }
        cacheTexture(path, tex);
        return tex;
    }

    TexturePtr createTexture(int width, int height, const uint8_t* rgba) override {
        if (width <= 0 || height <= 0 || !rgba) return nullptr;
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
        float px = windowPixels.x, py = windowPixels.y;
        if (m_window) {
            // Mouse events come in window points; the output may have more pixels (high DPI).
            int ww = 0, wh = 0;
            SDL_GetWindowSize(m_window, &ww, &wh);
            if (ww > 0 && wh > 0) {
                px *= static_cast<float>(m_outputW) / static_cast<float>(ww);
                py *= static_cast<float>(m_outputH) / static_cast<float>(wh);
            }
        }
        const float x = (px - m_offsetX) / m_scaleX;
        const float y = m_design.height - (py - m_offsetY) / m_scaleY;
        return {x, y};
    }

    int drawCallCount() const override { return m_drawCalls; }

private:
    SDL_Renderer* sdl() const { return m_context->renderer; }

    TexturePtr fromSurface(SDL_Surface* surface) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(sdl(), surface);
        if (!t) {
            logError("cannot make a texture: ", SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return std::make_shared<Texture>(std::make_unique<Texture::Impl>(m_context, t), surface->w, surface->h);
    }

    // Design → render pixels. Headless the surface is the design area stretched to its size;
    // windowed the design area keeps its shape, centred, with bars on the longer side.
    void updateMapping() {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(sdl(), &w, &h) != 0 || w <= 0 || h <= 0) {
            w = std::max(1, static_cast<int>(m_design.width));
            h = std::max(1, static_cast<int>(m_design.height));
        }
        m_outputW = w;
        m_outputH = h;
        if (!m_window) {
            m_scaleX = static_cast<float>(w) / m_design.width;
            m_scaleY = static_cast<float>(h) / m_design.height;
            m_offsetX = m_offsetY = 0.f;
            m_viewport = {0, 0, w, h};
            return;
        }
        const float s = std::min(static_cast<float>(w) / m_design.width, static_cast<float>(h) / m_design.height);
        m_scaleX = m_scaleY = s;
        const int vw = std::max(1, static_cast<int>(std::lround(m_design.width * s)));
        const int vh = std::max(1, static_cast<int>(std::lround(m_design.height * s)));
        m_offsetX = static_cast<float>((w - vw) / 2);
        m_offsetY = static_cast<float>((h - vh) / 2);
        m_viewport = {(w - vw) / 2, (h - vh) / 2, vw, vh};
    }

    PixelRect currentClip() const { return m_clips.empty() ? m_viewport : m_clips.back(); }

    void applyClip() {
        const PixelRect c = currentClip();
        SDL_Rect r{c.x, c.y, c.w, c.h};
        SDL_RenderSetClipRect(sdl(), &r);
    }

    std::shared_ptr<SdlRenderContext> m_context;
    SDL_Surface* m_target = nullptr;  // headless: the surface drawn into (owned)
    SDL_Window* m_window = nullptr;   // windowed: not owned
    Size m_design;
    float m_scaleX = 1.f, m_scaleY = 1.f, m_offsetX = 0.f, m_offsetY = 0.f;
    int m_outputW = 0, m_outputH = 0;
    PixelRect m_viewport;
    std::vector<PixelRect> m_clips;
    std::vector<SDL_Vertex> m_vertices;  // reused: no allocation per draw
    std::unordered_set<std::string> m_failedPaths;
    int m_drawCalls = 0;
    bool m_geometryErrorLogged = false;
};

bool validDesign(Size design) { return design.width > 0.f && design.height > 0.f; }

}  // namespace

std::unique_ptr<Renderer> Renderer::createHeadless(int pixelWidth, int pixelHeight, Size design) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || !validDesign(design)) {
        logError("offscreen renderer: bad size ", pixelWidth, "x", pixelHeight);
        return nullptr;
    }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, pixelWidth, pixelHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) {
        logError("offscreen renderer: cannot make a ", pixelWidth, "x", pixelHeight, " surface: ", SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    if (!r) {
        logError("offscreen renderer: ", SDL_GetError());
        SDL_FreeSurface(target);
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(r, target, nullptr, design);
}

std::unique_ptr<Renderer> Renderer::createForWindow(void* sdlWindow, Size design) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (!window || !validDesign(design)) {
        logError("window renderer: no window");
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!r) {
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
