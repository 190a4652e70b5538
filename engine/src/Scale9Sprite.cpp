/*
 * Draws a picture stretched to any size while its borders keep theirs, by cutting it into a grid
 * of three by three cells. The setters only keep the frame and the cap insets; each draw works out
 * the centre rectangle with effectiveCapInsets, lets buildGrid fill the vertex data and sends it
 * in one call. Setting a frame also resets the content size to the frame's, so a wanted panel size
 * has to be set afterwards. The end registers the sprite as a layout kind.
 */
#include "engine/Scale9Sprite.h"

#include <algorithm>
#include <utility>

#include "DrawUtil.h"
#include "engine/Layout.h"
#include "LayoutWidgetKinds.h"
#include "engine/Texture.h"

namespace engine {

Scale9Sprite::Scale9Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Scale9Sprite::Ptr Scale9Sprite::create() { return std::make_shared<Scale9Sprite>(); }

Scale9Sprite::Ptr Scale9Sprite::createWithFrameName(const std::string& frameName, const Rect& capInsets) {
    auto s = create();
    s->setFrame(frameName);
    s->setCapInsets(capInsets);
    return s;
}

Scale9Sprite::Ptr Scale9Sprite::createWithSpriteFrame(SpriteFramePtr frame, const Rect& capInsets) {
    auto s = create();
    s->setSpriteFrame(std::move(frame));
    s->setCapInsets(capInsets);
    return s;
}

void Scale9Sprite::setFrame(const std::string& frameName) {
    setSpriteFrame(SpriteFrameCache::instance().frameOrImage(frameName));
}

// A null frame is allowed: the size becomes zero and draw does nothing until a frame is set.
void Scale9Sprite::setSpriteFrame(SpriteFramePtr frame) {
    m_frame = std::move(frame);
    setContentSize(m_frame ? m_frame->size() : Size());
}

// Returns the stretchable centre in frame pixels. Insets without a positive width and height mean
// the middle thirds: an original size of 90 x 60 gives x 30, y 20, width 30, height 20.
Rect Scale9Sprite::effectiveCapInsets() const {
    const Size fs = getOriginalSize();
    if (m_capInsets.size.width <= 0.f || m_capInsets.size.height <= 0.f)
        return Rect(fs.width / 3.f, fs.height / 3.f, fs.width / 3.f, fs.height / 3.f);
    const float x0 = std::clamp(m_capInsets.minX(), 0.f, fs.width);
    const float y0 = std::clamp(m_capInsets.minY(), 0.f, fs.height);
    // Using x0 as the lower bound keeps the width from going negative. On a frame 60 wide, insets
    // from 50 to 90 become 50 to 60, width 10.
    const float x1 = std::clamp(m_capInsets.maxX(), x0, fs.width);
    const float y1 = std::clamp(m_capInsets.maxY(), y0, fs.height);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Fills 16 vertices, row by row from the bottom left, and 54 indices for nine cells of two
// triangles. The u and v arguments bound the frame's part of the texture. The output vectors are
// cleared first, so they can be reused between calls.
void Scale9Sprite::buildGrid(Size content, Size frameSize, const Rect& centre, float u0, float v0, float u1, float v1,
                             std::vector<Vec2>& positions, std::vector<Vec2>& uvs, std::vector<int>& indices) {
    // Picture-space cuts (x right, y down) and the matching content-space cuts (x right, y up).
    const float left = centre.minX(), right = frameSize.width - centre.maxX();
    const float top = centre.minY(), bottom = frameSize.height - centre.maxY();
    // A content narrower than both fixed borders squeezes them in proportion rather than overlap.
    const float kx = (left + right > content.width && left + right > 0.f) ? content.width / (left + right) : 1.f;
    // With borders of 20 and 20 and a content height of 30 the factor is 0.75: each border shrinks
    // to 15 and the middle row to nothing.
    const float ky = (top + bottom > content.height && top + bottom > 0.f) ? content.height / (top + bottom) : 1.f;

    const float xs[4] = {0.f, left * kx, content.width - right * kx, content.width};
    const float ys[4] = {0.f, bottom * ky, content.height - top * ky, content.height};  // bottom to top
    // A frame without size would divide by zero below; 1 stands in for it.
    const float fw = frameSize.width > 0.f ? frameSize.width : 1.f;
    const float fh = frameSize.height > 0.f ? frameSize.height : 1.f;
    const float px[4] = {0.f, centre.minX(), centre.maxX(), frameSize.width};
    const float py[4] = {frameSize.height, centre.maxY(), centre.minY(), 0.f};  // bottom to top, y down

    positions.clear();
    uvs.clear();
    indices.clear();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            positions.push_back({xs[col], ys[row]});
            // Maps a picture cut into the frame's part of the texture: with u from 0.2 to 0.8, a
            // cut at 30 of 90 pixels lands at 0.4.
            uvs.push_back({u0 + (u1 - u0) * (px[col] / fw), v0 + (v1 - v0) * (py[row] / fh)});
        }
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // A vertex has the index row * 4 + col, so the one above it is 4 further: row 1,
            // column 2 gives 6, 7, 10 and 11.
            const int bl = row * 4 + col, br = bl + 1, tl = bl + 4, tr = tl + 1;
            for (int i : {bl, br, tr, bl, tr, tl}) indices.push_back(i);
        }
}

void Scale9Sprite::draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) {
    if (!m_frame) return;
    const Size cs = getContentSize();
    if (cs.width <= 0.f || cs.height <= 0.f) return;
    TexturePtr tex = textureForFrame(renderer, *m_frame);
    float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
    // A placeholder frame skips this and keeps 0 to 1, the whole texture, as its rect is not used
    // to pick a part of a sheet.
    if (tex && !m_frame->placeholder) {
        const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        u0 = m_frame->rect.minX() / tw;
        v0 = m_frame->rect.minY() / th;
        u1 = m_frame->rect.maxX() / tw;
        v1 = m_frame->rect.maxY() / th;
    } else if (!tex) {
        // The sheet's image failed to load (logged): the checker, stretched like the picture.
        tex = textureForFrame(renderer, *SpriteFrameCache::placeholder());
        if (!tex) return;
    }
    buildGrid(cs, getOriginalSize(), effectiveCapInsets(), u0, v0, u1, v1, m_positions, m_uvs, m_indices);
    const Color4B color = drawutil::vertexColor(state);
    // The buffers are members, so drawing again at the same grid size needs no new memory.
    m_vertices.resize(m_positions.size());
    for (size_t i = 0; i < m_positions.size(); ++i) m_vertices[i] = {toWorld.apply(m_positions[i]), color, m_uvs[i]};
    renderer.drawTriangles(tex.get(), m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                           static_cast<int>(m_indices.size()));
}


// --- layouts ---------------------------------------------------------------------------------

namespace {
/// "capInsets": [x, y, width, height] in the frame's pixels; absent: the middle thirds.
Rect readCapInsets(LayoutProps& p) {
    const nlohmann::json* v = p.raw("capInsets");
    // The empty Rect is what effectiveCapInsets turns into the middle thirds.
    if (!v) return Rect();
    bool ok = v->is_array() && v->size() == 4;
    // ok guards the indexing: nothing is read unless the value is an array of four, and the loop
    // ends at the first entry that is no number or lies outside 0 to 1e6.
    for (size_t i = 0; ok && i < 4; ++i) ok = (*v)[i].is_number() && (*v)[i].get<double>() >= 0.0 && (*v)[i].get<double>() <= 1e6;
    if (!ok) p.fail("capInsets", "expected [x, y, width, height] in the frame's pixels");
    return Rect((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>());
}

bool registerScale9SpriteKind() {
    return registerLayoutKind(
    "scale9Sprite",
    {[](LayoutProps& p) -> Node::Ptr {
         // The frame is optional in a layout; without one the sprite stays empty until a frame is
         // set.
         auto s = p.has("frame") ? Scale9Sprite::createWithFrameName(p.requiredString("frame")) : Scale9Sprite::create();
         s->setCapInsets(readCapInsets(p));
         return s;
     },
     nullptr,
     [](Node& n, const std::string& frame) {
         // Nodes of another type are left alone.
         if (auto* s = dynamic_cast<Scale9Sprite*>(&n)) {
             const Size keep = s->getContentSize();
             s->setFrame(frame);
             s->setContentSize(keep);  // a frame track swaps the picture, not the panel's size
         }
     }});
}
}  // namespace

void registerScale9SpriteLayoutKinds() {
    registerScale9SpriteKind();
}

}  // namespace engine
