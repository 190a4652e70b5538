// Drawing over SDL_Renderer: textured and coloured triangles in design coordinates (y up),
// windowed or into an offscreen software surface (headless). No SDL type appears here.
#pragma once

#include <memory>
#include <string>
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

class Renderer {
public:
    virtual ~Renderer() = default;

    /// An offscreen software renderer of the given pixel size showing the design area.
    static std::unique_ptr<Renderer> createHeadless(int pixelWidth, int pixelHeight, Size design = kDesignSize);
    /// A renderer for an SDL window (passed as an opaque pointer so no SDL type leaks out);
    /// the design area is letter-boxed and scaled to fit the window.
    static std::unique_ptr<Renderer> createForWindow(void* sdlWindow, Size design = kDesignSize);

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
};

}  // namespace engine
