/*
 * Chooses a way to draw, builds the renderer for it, and holds the parts of Texture, Image and
 * Renderer that need no drawing backend. A window request passes through the environment setting,
 * a GPU check and a trial accelerated renderer, and falls back to software drawing when one of
 * these rules acceleration out. Offscreen requests go straight to a software renderer over a
 * surface in memory. Both ways end in makeSdlRenderer, which receives the SDL objects created
 * here, and both return null after logging when creation fails.
 */
#include "engine/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "SdlRenderer.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

// --- Texture ---------------------------------------------------------------------------------

namespace {
// Counting starts at 1, which leaves 0 free, and the atomic increment gives textures made on
// different threads different ids.
std::atomic<uint64_t> s_nextTextureId{1};
}

Texture::Texture(std::unique_ptr<Impl> impl, int width, int height)
    : m_impl(std::move(impl)), m_id(s_nextTextureId.fetch_add(1)), m_width(width), m_height(height) {}

// Defaulted here because destroying the unique_ptr needs the complete Impl type.
Texture::~Texture() = default;

// --- Image -----------------------------------------------------------------------------------

Color4B Image::atDesign(float x, float y, Size design) const {
    // Design coordinates have y pointing up while rows are stored from the top, hence the flip
    // below. With a 200x100 image and a 100x50 design, the point (10, 40) gives px = 20 and py =
    // (50 - 40) * 100 / 50 = 20, so i = (20 * 200 + 20) * 4 = 16080.
    if (width <= 0 || height <= 0 || design.width <= 0.f || design.height <= 0.f) return {0, 0, 0, 0};
    const double px = std::floor(static_cast<double>(x) * width / design.width);
    const double py = std::floor((static_cast<double>(design.height) - y) * height / design.height);
    // Tested as doubles, before the casts: a negative value must not reach size_t. The range is
    // half-open, so y = 0 gives py == height and counts as outside.
    if (px < 0 || py < 0 || px >= width || py >= height) return {0, 0, 0, 0};
    const size_t i = (static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 4;
    // Covers an image whose buffer is shorter than its width and height promise.
    if (i + 3 >= rgba.size()) return {0, 0, 0, 0};
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// --- Renderer (shared part) ------------------------------------------------------------------

namespace {
std::atomic<uint64_t> s_nextSerial{1};
}

Renderer::Renderer() : m_serial(s_nextSerial.fetch_add(1)) {}

void Renderer::drawQuad(const Texture* texture, const Vertex corners[4]) {
    // Two triangles share the diagonal from corner 0 to corner 2, so the corners must follow the
    // outline in order, not row by row.
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(texture, corners, 4, kIndices, 6);
}

void Renderer::fillQuad(const Vec2 corners[4], Color4B color) {
    Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i], color, {0.f, 0.f}};
    // A null texture means plain colour, which is why the texture coordinates above can all be
    // zero.
    drawQuad(nullptr, v);
}

TexturePtr Renderer::cachedTexture(const std::string& key) const {
    auto it = m_textureCache.find(key);
    return it == m_textureCache.end() ? nullptr : it->second;
}

// Storing null removes the entry, so a null from cachedTexture means that the key has no texture.
void Renderer::cacheTexture(const std::string& key, TexturePtr texture) {
    if (texture)
        m_textureCache[key] = std::move(texture);
    else
        m_textureCache.erase(key);
}

// --- choosing how to draw ----------------------------------------------------------------

namespace {

// Also turns down NaN sizes, since both comparisons are then false.
bool validDesign(Size design) { return design.width > 0.f && design.height > 0.f; }

// A GPU shows as a render node (or, with some drivers, their own device file). Without one there
// is nothing to accelerate with: the window draws in software at once, and no OpenGL driver is
// ever loaded (a software one costs tens of megabytes and a dozen threads).
bool gpuDevicePresent() {
#if defined(__linux__)
    // Passing ec makes a missing /dev/dri an empty listing instead of an exception, so the check
    // goes on to the device file below.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    // Elsewhere a GPU is assumed; createForWindow still copes when creating the accelerated
    // renderer fails.
    return true;
#endif
}

// The SDL renderer's name and, for OpenGL ones, what the driver says it draws with.
std::string rendererDetail(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name) return "?";
    std::string detail = info.name;
    // A prefix match, so that the OpenGL ES drivers ("opengles2") are asked as well. Other drivers
    // return their bare name.
    if (detail.rfind("opengl", 0) != 0) return detail;
    // The renderer's context is current once it is made.
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time through SDL, so the engine itself need not link to OpenGL. If the
    // lookup or the call gives null, the detail stays the driver name alone.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    if (const unsigned char* name = getString ? getString(kGlRenderer) : nullptr)
        detail += std::string(", ") + reinterpret_cast<const char*>(name);
    return detail;
}

// An OpenGL that draws on the processor: slower here than the engine's own filler.
bool softwareRasterizer(const std::string& detail) {
    // Compared in lower case and by substring, because drivers add versions and other text around
    // the name. The cast to unsigned char matters: tolower is undefined for negative values.
    std::string d = detail;
    std::transform(d.begin(), d.end(), d.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "lavapipe"})
        if (d.find(name) != std::string::npos) return true;
    return false;
}

// A choice made in code wins; the environment variable is read only for Automatic. An unknown
// value is logged and leaves the choice automatic.
WindowDrawing fromEnvironment(WindowDrawing how) {
    if (how != WindowDrawing::Automatic) return how;
    const char* env = std::getenv("PLOVENDA_RENDERER");
    if (!env || !*env) return how;
    const std::string v = env;
    if (v == "software") return WindowDrawing::Software;
    if (v == "accelerated") return WindowDrawing::Accelerated;
    if (v != "auto") logWarning("PLOVENDA_RENDERER=", v, " is not software, accelerated or auto; choosing by itself");
    return how;
}

int softwareDriverIndex() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::string(info.name) == "software") return i;
    }
    // SDL_CreateRenderer reads -1 as "the first driver that supports the flags", so the caller can
    // pass this on unchecked.
    return -1;
}

// The filler writes 32-bit pixels with red, green and blue where ARGB8888 has them.
bool fillerCanDrawInto(SDL_Surface* s) {
    return s && s->format && s->format->BytesPerPixel == 4 && s->format->Rmask == 0x00ff0000u &&
           s->format->Gmask == 0x0000ff00u && s->format->Bmask == 0x000000ffu;
}

SDL_Renderer* createAccelerated(SDL_Window* window) {
    // Vertical sync is preferred but not required: a driver that refuses it gets a second try
    // without.
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    return r;
}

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
        // The surface is still owned here until makeSdlRenderer receives it, so this early return
        // has to free it.
        SDL_FreeSurface(target);
        return nullptr;
    }
    return makeSdlRenderer(r, SdlOutput::Offscreen, target, nullptr, design);
}

std::unique_ptr<Renderer> Renderer::createForWindow(void* sdlWindow, Size design, WindowDrawing how) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (!window || !validDesign(design)) {
        logError("window renderer: no window");
        return nullptr;
    }
    how = fromEnvironment(how);
    if (how == WindowDrawing::Accelerated || (how == WindowDrawing::Automatic && gpuDevicePresent())) {
        if (SDL_Renderer* r = createAccelerated(window)) {
            const std::string detail = rendererDetail(r);
            SDL_RendererInfo info;
            const bool sdlSoftware = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
            // An explicit request for Accelerated is met even by an OpenGL that runs on the
            // processor. Automatic keeps the renderer only if neither SDL's flag nor the driver's
            // name points to software.
            if (how == WindowDrawing::Accelerated || !(sdlSoftware || softwareRasterizer(detail)))
                return makeSdlRenderer(r, SdlOutput::Accelerated, nullptr, window, design, detail);
            logInfo("the accelerated renderer draws in software (", detail, "); the engine draws itself");
            // SDL allows one renderer per window, so this one must go before the software one is
            // created below.
            SDL_DestroyRenderer(r);
        } else if (how == WindowDrawing::Accelerated) {
            logInfo("no accelerated renderer (", SDL_GetError(), "); drawing in software");
        }
    }
    // The window's surface must be the plain one in memory, not one SDL emulates with a texture
    // of an (OpenGL) renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Must come after the hint above, which SDL consults when it sets up the window's surface.
    SDL_Renderer* r = SDL_CreateRenderer(window, softwareDriverIndex(), SDL_RENDERER_SOFTWARE);
    if (!r) {
        logError("window renderer: ", SDL_GetError());
        return nullptr;
    }
    if (!fillerCanDrawInto(SDL_GetWindowSurface(window))) {
        // An unusual pixel layout (a 16-bit display): SDL's own software drawing copes with any.
        logInfo("the window's pixels are not 32-bit RGB; drawing through SDL's software renderer");
        // Nothing is accelerated here; this output kind is passed so that drawing goes through
        // SDL's renderer and the engine's filler leaves these pixels alone.
        return makeSdlRenderer(r, SdlOutput::Accelerated, nullptr, window, design, "software, SDL");
    }
    return makeSdlRenderer(r, SdlOutput::WindowSurface, nullptr, window, design);
}

}  // namespace engine
