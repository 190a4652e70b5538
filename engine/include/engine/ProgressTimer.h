// A progress display cut from a sprite's picture: radial (a clock hand sweeping clockwise from
// 12 o'clock around the midpoint: recovery timers) or bar (a rectangle growing from the midpoint
// along the axes the change rate names: health and completion bars). Drawn as textured triangles
// whose texture coordinates are cut from the sprite's frame, with the sprite's and the node's
// tint and opacity. Anchor at the centre; the content size is the sprite's.
#pragma once

#include <memory>
#include <vector>

#include "engine/Action.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace engine {

enum class ProgressType { Radial, Bar };

class ProgressTimer : public Node {
public:
    using Ptr = std::shared_ptr<ProgressTimer>;

    ProgressTimer();

    /// A radial timer at 0 % showing `sprite`'s picture (the sprite itself is not added anywhere).
    static Ptr create(Sprite::Ptr sprite);

    /// The picture; the content size becomes the sprite's.
    void setSprite(Sprite::Ptr sprite);
    const Sprite::Ptr& getSprite() const { return m_sprite; }
    void setType(ProgressType type) { m_type = type; }
    ProgressType getType() const { return m_type; }
    /// 0–100; values outside are clamped.
    void setPercentage(float percent);
    float getPercentage() const { return m_percent; }
    /// Radial: the centre of the sweep. Bar: where the bar grows from. Normalised, (0.5, 0.5) by default.
    void setMidpoint(Vec2 midpoint);
    Vec2 getMidpoint() const { return m_midpoint; }
    /// Bar only: how much each axis follows the percentage (0: always full, 1: grows with it);
    /// (1, 0) is a horizontal bar, (0, 1) a vertical one.
    void setBarChangeRate(Vec2 rate);
    Vec2 getBarChangeRate() const { return m_changeRate; }
    /// Radial only: sweep counter-clockwise instead.
    void setReverseDirection(bool reverse) { m_reverse = reverse; }
    bool isReverseDirection() const { return m_reverse; }

    /// The shape for the current state in local space: a triangle fan (radial) or one quad (bar),
    /// with texture coordinates mapped into u0..u1 / v0..v1 (v0 at the picture's top). Empty when
    /// nothing shows (0 %).
    void buildGeometry(float u0, float v0, float u1, float v1, std::vector<Vec2>& positions, std::vector<Vec2>& uvs,
                       std::vector<int>& indices) const;

    void draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) override;

private:
    void buildRadial(float u0, float v0, float u1, float v1, std::vector<Vec2>& positions, std::vector<Vec2>& uvs,
                     std::vector<int>& indices) const;
    void buildBar(float u0, float v0, float u1, float v1, std::vector<Vec2>& positions, std::vector<Vec2>& uvs,
                  std::vector<int>& indices) const;

    Sprite::Ptr m_sprite;
    ProgressType m_type = ProgressType::Radial;
    float m_percent = 0.f;
    Vec2 m_midpoint{0.5f, 0.5f};
    Vec2 m_changeRate{1.f, 1.f};
    bool m_reverse = false;
    // Reused by every draw.
    std::vector<Vertex> m_vertices;
    std::vector<Vec2> m_positions, m_uvs;
    std::vector<int> m_indices;
};

/// Runs a ProgressTimer's percentage from one value to another (ends exactly on `to`).
class ProgressFromTo : public ActionInterval {
public:
    ProgressFromTo(float duration, float from, float to);
    /// From `from` % to `to` % over `duration` seconds.
    static std::shared_ptr<ProgressFromTo> create(float duration, float from, float to);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float m_from;
    float m_to;
    ProgressTimer* m_timer = nullptr;
};

/// Runs a ProgressTimer's percentage from where it stands to a value (ends exactly on it).
class ProgressTo : public ProgressFromTo {
public:
    ProgressTo(float duration, float to);
    /// To `to` % over `duration` seconds, from the percentage at start.
    static std::shared_ptr<ProgressTo> create(float duration, float to);
    void startWithTarget(Node* target) override;
};

}  // namespace engine
