// Shared bits of the widget and particle tests: a renderer that records what it is asked to draw
// (no pixels), and pictures made in memory for frames.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "TestDesign.h"
#include "engine/Renderer.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture.h"

namespace widgettest {

/// Records every drawTriangles call; its textures (blank, of the size asked) come from a small
/// offscreen renderer it keeps.
class RecordingRenderer final : public engine::Renderer {
public:
    RecordingRenderer() : m_maker(engine::Renderer::createHeadless(8, 8, engine_test::kDesignSize)) {}

    struct Call {
        const engine::Texture* texture = nullptr;
        std::vector<engine::Vertex> vertices;
        std::vector<int> indices;
    };

    /// Images this renderer pretends to load, by path, and their size (128 × 128 when not listed).
    std::unordered_map<std::string, engine::Size> imageSizes;
    std::vector<Call> calls;
    int clipDepth = 0;
    int maxClipDepth = 0;
    std::vector<engine::Rect> clips;

    void beginFrame(engine::Color4B) override { calls.clear(); }
    void endFrame() override {}
    void drawTriangles(const engine::Texture* texture, const engine::Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount) override {
        Call c;
        c.texture = texture;
        c.vertices.assign(vertices, vertices + vertexCount);
        if (indices) c.indices.assign(indices, indices + indexCount);
        calls.push_back(std::move(c));
    }
    void pushClip(const engine::Rect& r) override {
        clips.push_back(r);
        maxClipDepth = std::max(maxClipDepth, ++clipDepth);
    }
    void popClip() override { --clipDepth; }
    engine::TexturePtr loadTexture(const std::string& path) override {
        if (auto t = cachedTexture(path)) return t;
        engine::Size s{128.f, 128.f};
        if (auto it = imageSizes.find(path); it != imageSizes.end()) s = it->second;
        auto t = createTexture(static_cast<int>(s.width), static_cast<int>(s.height), nullptr);
        cacheTexture(path, t);
        return t;
    }
    engine::TexturePtr createTexture(int width, int height, const uint8_t* rgba) override {
        if (rgba) return m_maker->createTexture(width, height, rgba);
        std::vector<uint8_t> blank(static_cast<size_t>(width * height * 4), 255);
        return m_maker->createTexture(width, height, blank.data());
    }
    engine::Image readPixels() override { return {}; }
    bool savePNG(const std::string&) override { return false; }
    engine::Size designSize() const override { return engine_test::kDesignSize; }
    engine::Vec2 windowToDesign(engine::Vec2 p) const override { return p; }
    int drawCallCount() const override { return static_cast<int>(calls.size()); }

private:
    std::unique_ptr<engine::Renderer> m_maker;
};

/// Adds a sheet frame `name` cut at `rect` from the image `imagePath` (a made-up path the
/// renderer is told about).
inline engine::SpriteFramePtr addFrame(const std::string& name, const std::string& imagePath, engine::Rect rect) {
    engine::SpriteFrame f;
    f.name = name;
    f.imagePath = imagePath;
    f.rect = rect;
    engine::SpriteFrameCache::instance().addFrame(f);
    return engine::SpriteFrameCache::instance().find(name);
}

/// RGBA pixels of a w × h picture whose every pixel comes from fn(x, y) (y down).
template <class F>
std::vector<uint8_t> makePixels(int w, int h, F fn) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color4B c = fn(x, y);
            uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    return px;
}

}  // namespace widgettest
