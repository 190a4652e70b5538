// Drawing textured and coloured triangles in design coordinates (y up), windowed or into an
// offscreen surface (headless). No SDL type appears here.
//
// Three ways to draw:
//  - offscreen (headless): the engine's own quad filler draws into a surface kept in memory;
//  - a window without a GPU (no accelerated renderer, or only a software OpenGL such as
//    llvmpipe): the same filler draws into the window's own surface, which is then shown;
//  - a window with a GPU: SDL's accelerated renderer.
// The two software ways keep what they drew and redraw only the rectangles that changed since the
// last frame (see Damage.h); the accelerated one redraws every frame it is asked to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

/// One corner of a triangle: position in design space, colour (tint × opacity), texture coordinate 0..1.
struct Vertex {
    Vec2 pos;
    Color4B color;
    Vec2 uv;
};

/// Pixels read back from the render target, RGBA8, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    /// Pixel at design coordinates (x, y up); transparent black outside.
    Color4B atDesign(float x, float y, Size design) const;
};

/// How colours land on what is drawn already.
enum class BlendMode {
    Normal,    ///< over, by the source's alpha
    Additive,  ///< added (light): particles that glow
};

/// Which way a window draws (see the top of this file).
enum class WindowDrawing {
    Automatic,    ///< software when there is no GPU, else accelerated; PLOVENDA_RENDERER may choose
    Software,     ///< the engine's quad filler into the window's surface
    Accelerated,  ///< SDL's accelerated renderer (whatever SDL finds when there is none)
};

/// What the last frame redrew.
struct FrameDamage {
    int rects = 0;       ///< rectangles redrawn (1 for a whole frame)
    int64_t pixels = 0;  ///< pixels inside them
};

class Renderer {
public:
    /// Gives the renderer its serial number.
    Renderer();
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// An offscreen software renderer of the given pixel size showing the design area.
    static std::unique_ptr<Renderer> createHeadless(int pixelWidth, int pixelHeight, Size design);
    /// A renderer for an SDL window (passed as an opaque pointer so no SDL type leaks out);
    /// the design area is letter-boxed and scaled to fit the window. With `Automatic`, the
    /// environment variable PLOVENDA_RENDERER (software or accelerated) decides when set.
    static std::unique_ptr<Renderer> createForWindow(void* sdlWindow, Size design,
                                                     WindowDrawing how = WindowDrawing::Automatic);

    virtual void beginFrame(Color4B clear) = 0;
    virtual void endFrame() = 0;

    /// Triangles with an optional texture (null: flat colour).
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                               int indexCount) = 0;
    /// Clips drawing to a world-space rectangle until the matching pop (nested clips intersect).
    virtual void pushClip(const Rect& worldRect) = 0;
    virtual void popClip() = 0;

    /// Loads a PNG (or any SDL_image format) as a texture; null with a log line on failure.
    virtual TexturePtr loadTexture(const std::string& path) = 0;
    /// Starts reading the picture at `path` in the background, so that a later loadTexture of it
    /// finds it ready; nothing when it is loaded already (or the renderer does not read ahead).
    virtual void prefetchTexture(const std::string& path) { (void)path; }
    /// True while the picture at `path` is being read ahead, or was and is not loaded yet.
    virtual bool isReadingAhead(const std::string& path) const {
        (void)path;
        return false;
    }
    /// Makes a texture from RGBA8 pixels (top row first).
    virtual TexturePtr createTexture(int width, int height, const uint8_t* rgba) = 0;

    /// Reads back the last drawn frame.
    virtual Image readPixels() = 0;
    /// Saves the last drawn frame as PNG; false (logged) on failure.
    virtual bool savePNG(const std::string& path) = 0;

    virtual Size designSize() const = 0;
    /// Window pixels → design coordinates (y up), through the letter-box.
    virtual Vec2 windowToDesign(Vec2 windowPixels) const = 0;
    /// Draw calls issued since beginFrame.
    virtual int drawCallCount() const = 0;
    /// What the last finished frame redrew.
    virtual FrameDamage lastFrameDamage() const { return {}; }
    /// The next frame redraws everything, whatever changed (the picture was lost or is suspect).
    virtual void invalidate() {}
    /// Shows the last finished frame again without drawing it (an exposed window); false when
    /// this renderer cannot, and the frame has to be drawn again.
    virtual bool presentAgain() { return false; }
    /// Which way it draws, for logs and benchmarks ("software", "accelerated (opengl, ...)").
    virtual std::string describe() const { return "custom"; }
    /// Lets quads that are rectangles (or, headless, any parallelogram) on screen skip the generic
    /// triangle filler; on by default. Off draws every triangle as a triangle (tests compare both).
    virtual void setFastPaths(bool enabled) { (void)enabled; }

    /// Blending of what is drawn from now on, until changed (beginFrame sets it back to Normal).
    void setBlendMode(BlendMode mode) { m_blendMode = mode; }
    BlendMode blendMode() const { return m_blendMode; }

    /// Two triangles over four corners given in the order bottom-left, bottom-right, top-right, top-left.
    void drawQuad(const Texture* texture, const Vertex corners[4]);
    /// A flat-coloured quad over four world-space corners (same order as drawQuad).
    void fillQuad(const Vec2 corners[4], Color4B color);

    /// A number no other renderer of this process has: lets caches tell renderers apart.
    uint64_t serial() const { return m_serial; }
    /// A texture stored under `key` (a path or a made-up name) for this renderer; null when none.
    TexturePtr cachedTexture(const std::string& key) const;
    /// Keeps a texture under `key` for this renderer's lifetime (null removes the entry).
    void cacheTexture(const std::string& key, TexturePtr texture);

protected:
    /// Drops every cached texture (a renderer does it before its SDL renderer goes).
    void clearTextureCache() { m_textureCache.clear(); }

private:
    uint64_t m_serial;
    BlendMode m_blendMode = BlendMode::Normal;
    std::unordered_map<std::string, TexturePtr> m_textureCache;
};

}  // namespace engine
