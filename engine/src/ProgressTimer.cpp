/*
 * Shows a sprite's picture partly, either as a pie swept around a midpoint or as a bar, according
 * to a percentage. On each draw the sprite supplies the texture and its uv rectangle,
 * buildGeometry turns the percentage into triangles in the node's own space, and draw moves these
 * to world space and tints them. The two actions animate the percentage through setPercentage, and
 * the layout registration at the end builds and configures timers from layout properties.
 */
#include "engine/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DrawUtil.h"
#include "engine/Layout.h"
#include "LayoutWidgetKinds.h"
#include "engine/Log.h"

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318530718f;

/// Clockwise angle from 12 o'clock of the direction d, in [0, 2π).
float clockAngle(Vec2 d) {
    // Passing x before y measures from the +y axis towards +x: (0, 1) gives 0 and (1, 0) gives
    // π/2. The left half comes out negative, so (-1, 0) goes from -π/2 to 3π/2 on the next line.
    float a = std::atan2(d.x, d.y);
    if (a < 0.f) a += kTwoPi;
    return a;
}

/// Where the ray from `c` (inside or on the box 0..w × 0..h) along `d` leaves the box.
Vec2 rayExit(Vec2 c, Vec2 d, float w, float h) {
    // t ends as the smallest multiple of d that reaches a wall d is heading for. From (50, 50)
    // along (1, 0) in a 100 × 100 box only the right wall counts, so t = 50 and the exit is (100,
    // 50). Components within 1e-7 of zero are skipped, which avoids dividing by almost nothing.
    float t = 1e30f;
    if (d.x > 1e-7f) t = std::min(t, (w - c.x) / d.x);
    if (d.x < -1e-7f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-7f) t = std::min(t, (h - c.y) / d.y);
    if (d.y < -1e-7f) t = std::min(t, -c.y / d.y);
    // A direction of zero length meets no wall; the result is then c itself.
    if (t > 1e29f) t = 0.f;
    Vec2 p = c + d * std::max(t, 0.f);
    // Clamping removes rounding overshoot, so uvs derived from the point stay within the picture.
    return {std::clamp(p.x, 0.f, w), std::clamp(p.y, 0.f, h)};
}
}  // namespace

ProgressTimer::ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }

ProgressTimer::Ptr ProgressTimer::create(Sprite::Ptr sprite) {
    auto p = std::make_shared<ProgressTimer>();
    p->setSprite(std::move(sprite));
    return p;
}

// The content size is taken from the sprite here and not again in draw, so a later change of the
// sprite's size needs another setSprite. A null sprite gives an empty size.
void ProgressTimer::setSprite(Sprite::Ptr sprite) {
    m_sprite = std::move(sprite);
    setContentSize(m_sprite ? m_sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percent) { m_percent = std::clamp(percent, 0.f, 100.f); }

void ProgressTimer::setMidpoint(Vec2 midpoint) {
    m_midpoint = {std::clamp(midpoint.x, 0.f, 1.f), std::clamp(midpoint.y, 0.f, 1.f)};
}

void ProgressTimer::setBarChangeRate(Vec2 rate) {
    m_changeRate = {std::clamp(rate.x, 0.f, 1.f), std::clamp(rate.y, 0.f, 1.f)};
}

// The output vectors are cleared first, so the caller can pass the same ones again, and empty
// indices mean there is nothing to draw. The size check also protects the divisions by width and
// height in buildRadial.
void ProgressTimer::buildGeometry(float u0, float v0, float u1, float v1, std::vector<Vec2>& positions,
                                  std::vector<Vec2>& uvs, std::vector<int>& indices) const {
    positions.clear();
    uvs.clear();
    indices.clear();
    const Size cs = getContentSize();
    if (m_percent <= 0.f || cs.width <= 0.f || cs.height <= 0.f) return;
    if (m_type == ProgressType::Radial)
        buildRadial(u0, v0, u1, v1, positions, uvs, indices);
    else
        buildBar(u0, v0, u1, v1, positions, uvs, indices);
}

// Builds a triangle fan: the centre, then rim points from 12 o'clock to the hand. With a 100 × 100
// size, a central midpoint and 25 percent, the rim is (50, 100), the corner (100, 100) and the
// hand's exit (100, 50), which makes two triangles.
void ProgressTimer::buildRadial(float u0, float v0, float u1, float v1, std::vector<Vec2>& positions,
                                std::vector<Vec2>& uvs, std::vector<int>& indices) const {
    const Size cs = getContentSize();
    const float w = cs.width, h = cs.height;
    // Worked out clockwise; a reversed sweep is the mirror image, mirrored back at the end.
    const float mx = m_reverse ? 1.f - m_midpoint.x : m_midpoint.x;
    const Vec2 c{mx * w, m_midpoint.y * h};
    const float sweep = kTwoPi * m_percent / 100.f;

    std::vector<Vec2> rim;
    rim.push_back(rayExit(c, {0.f, 1.f}, w, h));  // 12 o'clock
    // Corners passed before the hand, in clockwise order from 12 o'clock.
    struct Corner {
        Vec2 p;
        float angle;
    };
    Corner corners[4] = {{{w, h}, 0.f}, {{w, 0.f}, 0.f}, {{0.f, 0.f}, 0.f}, {{0.f, h}, 0.f}};
    // The corner angles depend on where the midpoint lies, so they are measured from c and sorted
    // rather than taken in a fixed order. The epsilons below drop corners that coincide with the
    // start, the hand or the centre.
    for (auto& k : corners) k.angle = clockAngle(k.p - c);
    std::sort(std::begin(corners), std::end(corners), [](const Corner& a, const Corner& b) { return a.angle < b.angle; });
    for (const auto& k : corners)
        if (k.angle > 1e-6f && k.angle < sweep - 1e-6f && (k.p - c).length() > 1e-6f) rim.push_back(k.p);
    // A full sweep closes on the first rim point exactly, since sin and cos of a rounded 2π could
    // leave a thin gap.
    rim.push_back(sweep >= kTwoPi - 1e-6f ? rim.front() : rayExit(c, {std::sin(sweep), std::cos(sweep)}, w, h));

    positions.push_back(c);
    for (const Vec2& p : rim) positions.push_back(p);
    if (m_reverse)
        for (Vec2& p : positions) p.x = w - p.x;
    // The uvs are computed after the mirroring, so a reversed sweep changes which part shows
    // without flipping the picture. v runs against y: the top edge, y = h, maps to v0.
    for (const Vec2& p : positions) uvs.push_back({u0 + (u1 - u0) * (p.x / w), v0 + (v1 - v0) * (1.f - p.y / h)});
    for (int i = 1; i + 1 < static_cast<int>(positions.size()); ++i) {
        indices.push_back(0);
        indices.push_back(i);
        indices.push_back(i + 1);
    }
}

void ProgressTimer::buildBar(float u0, float v0, float u1, float v1, std::vector<Vec2>& positions,
                             std::vector<Vec2>& uvs, std::vector<int>& indices) const {
    const Size cs = getContentSize();
    // At 25 percent a change rate of 1 shows 0.25 of the axis, a rate of 0.5 shows 0.625 and a
    // rate of 0 shows the whole of it.
    const float p = m_percent / 100.f;
    // Each axis shows a fraction of the picture: 1 when it does not follow the percentage.
    const float ex = m_changeRate.x * p + (1.f - m_changeRate.x);
    const float ey = m_changeRate.y * p + (1.f - m_changeRate.y);
    if (ex <= 0.f || ey <= 0.f) return;
    // The midpoint shares out the hidden part: 0 pins the left or bottom edge, 1 the opposite one.
    // With ex = 0.25 and a midpoint of 0.5 the bar covers 0.375 to 0.625.
    const float x0 = m_midpoint.x * (1.f - ex), y0 = m_midpoint.y * (1.f - ey);
    const float nx[4] = {x0, x0 + ex, x0 + ex, x0};
    const float ny[4] = {y0, y0, y0 + ey, y0 + ey};
    for (int i = 0; i < 4; ++i) {
        positions.push_back({nx[i] * cs.width, ny[i] * cs.height});
        uvs.push_back({u0 + (u1 - u0) * nx[i], v0 + (v1 - v0) * (1.f - ny[i])});
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(i);
}

void ProgressTimer::draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) {
    if (!m_sprite || m_percent <= 0.f) return;
    TexturePtr tex;
    float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
    if (!m_sprite->pictureFor(renderer, tex, u0, v0, u1, v1)) return;
    // Member buffers keep their capacity between frames, so a steady timer need not allocate each
    // time.
    auto& positions = m_positions;
    auto& uvs = m_uvs;
    auto& indices = m_indices;
    buildGeometry(u0, v0, u1, v1, positions, uvs, indices);
    if (indices.empty()) return;
    // The sprite's own tint and opacity count too: the timer shows it as it would look.
    DrawState mine = state;
    mine.opacity *= static_cast<float>(m_sprite->getOpacity()) / 255.f;
    const Color3B sc = m_sprite->getColor();
    // The product is formed in int and rounded before the division by 255, so 255 leaves a channel
    // unchanged and 128 times 128 gives 64.
    auto mul = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
    mine.color = {mul(mine.color.r, sc.r), mul(mine.color.g, sc.g), mul(mine.color.b, sc.b)};
    const Color4B color = drawutil::vertexColor(mine);
    m_vertices.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) m_vertices[i] = {toWorld.apply(positions[i]), color, uvs[i]};
    renderer.drawTriangles(tex.get(), m_vertices.data(), static_cast<int>(m_vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
}

// --- actions ---------------------------------------------------------------------------------

ProgressFromTo::ProgressFromTo(float duration, float from, float to)
    : ActionInterval(duration), m_from(from), m_to(to) {}

std::shared_ptr<ProgressFromTo> ProgressFromTo::create(float duration, float from, float to) {
    return std::make_shared<ProgressFromTo>(duration, from, to);
}

// A target of another type leaves m_timer null, which turns update into a no-op.
void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_timer = dynamic_cast<ProgressTimer*>(target);
    if (target && !m_timer) logWarning("progress action run on a node that is not a ProgressTimer; it does nothing");
}

void ProgressFromTo::update(float t) {
    if (!m_timer || !m_target) return;
    // At the end m_to is used directly, so rounding in the interpolation cannot leave the timer
    // just short of it.
    m_timer->setPercentage(t >= 1.f ? m_to : m_from + (m_to - m_from) * t);
}

// The 0 is a placeholder; startWithTarget replaces it.
ProgressTo::ProgressTo(float duration, float to) : ProgressFromTo(duration, 0.f, to) {}

std::shared_ptr<ProgressTo> ProgressTo::create(float duration, float to) {
    return std::make_shared<ProgressTo>(duration, to);
}

// The start value is read when the action starts, not when it is created, so it continues from
// wherever the timer then stands: from 40 to 100, halfway is 70. The base call must come first
// because it sets m_timer.
void ProgressTo::startWithTarget(Node* target) {
    ProgressFromTo::startWithTarget(target);
    if (m_timer) m_from = m_timer->getPercentage();
}


// --- layouts ---------------------------------------------------------------------------------

namespace {
bool registerProgressTimerKind() {
    // The three callbacks create the node, apply its properties and swap its picture for another
    // frame.
    return registerLayoutKind(
    "progressTimer",
    {[](LayoutProps& p) -> Node::Ptr {
         const bool hasFrame = p.has("frame"), hasImage = p.has("image");
         if (hasFrame && hasImage) p.fail("image", "a progress timer takes \"frame\" or \"image\", not both");
         Sprite::Ptr sprite = hasFrame   ? Sprite::createWithFrameName(p.requiredString("frame"))
                              : hasImage ? Sprite::create(p.requiredString("image"))
                                         : Sprite::create();
         return ProgressTimer::create(sprite);
     },
     [](Node& n, LayoutProps& p) {
         auto* t = dynamic_cast<ProgressTimer*>(&n);
         if (!t) return;
         const std::string type = p.string("type", "radial");
         if (type == "radial")
             t->setType(ProgressType::Radial);
         else if (type == "bar")
             t->setType(ProgressType::Bar);
         else
             p.fail("type", "expected \"radial\" or \"bar\"");
         // Absent keys write their defaults too, so applying properties overwrites earlier
         // settings. The vectors need no range check here because the setters clamp them to 0..1.
         t->setPercentage(p.numberIn("percentage", 0.f, 0.f, 100.f));
         t->setMidpoint(p.vec2("midpoint", {0.5f, 0.5f}));
         t->setBarChangeRate(p.vec2("barChangeRate", {1.f, 1.f}));
         t->setReverseDirection(p.boolean("reverse", false));
     },
     [](Node& n, const std::string& frame) {
         // Only the sprite and the size change; type, percentage and midpoint stay as they were.
         if (auto* t = dynamic_cast<ProgressTimer*>(&n)) t->setSprite(Sprite::createWithFrameName(frame));
     }});
}
}  // namespace

void registerProgressTimerLayoutKinds() {
    registerProgressTimerKind();
}

}  // namespace engine
