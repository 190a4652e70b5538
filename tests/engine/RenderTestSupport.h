// Shared bits of the drawing tests: an offscreen renderer, a frame drawn from a node tree, log
// capture and pixel counting.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "TestDesign.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace rendertest {

/// Collects log lines while alive.
class LogCapture {
public:
    LogCapture() {
        engine::setLogSink([this](engine::LogLevel level, const std::string& text) { m_lines.push_back({level, text}); });
    }
    ~LogCapture() { engine::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Lines that contain `part`.
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : m_lines)
            if (l.second.find(part) != std::string::npos) ++n;
        return n;
    }
    size_t size() const { return m_lines.size(); }
    std::string all() const {
        std::string s;
        for (const auto& l : m_lines) s += l.second + "\n";
        return s;
    }

private:
    std::vector<std::pair<engine::LogLevel, std::string>> m_lines;
};

/// Draws one frame of `root` (and its children) on `clear` and reads it back.
inline engine::Image drawFrame(engine::Renderer& r, engine::Node& root, engine::Color4B clear = {0, 0, 0, 255}) {
    r.beginFrame(clear);
    root.visit(r, engine::Affine::identity(), engine::DrawState{});
    r.endFrame();
    return r.readPixels();
}

/// A full-design-size root to hang test nodes on.
inline std::shared_ptr<engine::Node> makeRoot() {
    auto root = engine::Node::create();
    root->setContentSize(engine_test::kDesignSize);
    return root;
}

/// Five sprites of the sample sheet drawn every way a sprite can be: upright, turned a little and
/// a quarter, flipped, tinted, faded, scaled up and down.
inline void addSampleSprites(engine::Node& root) {
    struct Placed {
        const char* frame;
        engine::Vec2 at;
        float rotation;
        bool flipX;
        engine::Color3B tint;
        uint8_t opacity;
        float scale;
    };
    for (const Placed& p : {Placed{"panel.png", {320, 900}, 0, false, {255, 255, 255}, 255, 1},
                            Placed{"panel.png", {320, 600}, 30, false, {255, 255, 255}, 255, 1},
                            Placed{"panel.png", {200, 300}, 90, true, {255, 255, 255}, 255, 0.8f},
                            Placed{"sample_fruit_1.png", {500, 250}, 0, true, {120, 255, 120}, 180, 1.5f},
                            Placed{"sample_fruit_2.png", {480, 1050}, 200, false, {255, 255, 255}, 120, 1}}) {
        auto s = engine::Sprite::createWithFrameName(p.frame);
        s->setPosition(p.at.x, p.at.y);
        s->setRotation(p.rotation);
        s->setFlippedX(p.flipX);
        s->setColor(p.tint);
        s->setOpacity(p.opacity);
        s->setScale(p.scale);
        root.addChild(s);
    }
}

/// Colours equal within `tolerance` per channel.
inline bool within(engine::Color4B a, engine::Color4B b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}
/// Colours equal up to rounding and blending noise.
inline bool same(engine::Color4B a, engine::Color4B b) { return within(a, b, 8); }

/// Pixels (sampled every `step` design units) inside a design rectangle that satisfy `pred`.
inline int countPixels(const engine::Image& img, const engine::Rect& area,
                       const std::function<bool(engine::Color4B)>& pred, float step = 1.f) {
    int n = 0;
    for (float y = area.minY() + step * 0.5f; y < area.maxY(); y += step)
        for (float x = area.minX() + step * 0.5f; x < area.maxX(); x += step)
            if (pred(img.atDesign(x, y, engine_test::kDesignSize))) ++n;
    return n;
}

/// Pixels of the whole frame (sampled every `step`) outside a design rectangle that satisfy `pred`.
inline int countOutside(const engine::Image& img, const engine::Rect& box,
                        const std::function<bool(engine::Color4B)>& pred, float step = 1.f) {
    int n = 0;
    for (float y = step * 0.5f; y < engine_test::kDesignSize.height; y += step)
        for (float x = step * 0.5f; x < engine_test::kDesignSize.width; x += step)
            if (!box.containsPoint({x, y}) && pred(img.atDesign(x, y, engine_test::kDesignSize))) ++n;
    return n;
}

inline bool notBlack(engine::Color4B c) { return c.r > 24 || c.g > 24 || c.b > 24; }

}  // namespace rendertest

namespace engine {
// Readable colours in failure messages.
inline void PrintTo(const Color4B& c, std::ostream* os) {
    *os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace engine
