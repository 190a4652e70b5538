/*
 * Draws one picture, a rectangle of a larger image, stretched over the node's content box. The
 * setters and factories that take a name or frame end in setSpriteFrame, which stores the frame
 * and resets the texture rectangle and content size to suit it. Entering the scene asks the
 * renderer to prefetch the image, and draw() resolves the texture through pictureFor, which
 * remembers it for later draws.
 */
#include "engine/Sprite.h"

#include <utility>

#include "DrawUtil.h"
#include "engine/Director.h"
#include "engine/Texture.h"

namespace engine {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Sprite::Ptr Sprite::create() { return std::make_shared<Sprite>(); }

Sprite::Ptr Sprite::create(const std::string& imageName) {
    auto s = create();
    s->setTexture(imageName);
    return s;
}

Sprite::Ptr Sprite::createWithFrameName(const std::string& frameName) {
    auto s = create();
    s->setFrame(frameName);
    return s;
}

Sprite::Ptr Sprite::createWithSpriteFrame(SpriteFramePtr frame) {
    auto s = create();
    s->setSpriteFrame(std::move(frame));
    return s;
}

void Sprite::setFrame(const std::string& frameName) { setSpriteFrame(SpriteFrameCache::instance().getFrame(frameName)); }

void Sprite::setTexture(const std::string& imageName) {
    setSpriteFrame(SpriteFrameCache::instance().imageFrame(imageName));
}

// A null frame empties the sprite: the rectangle and content size become zero, and pictureFor then
// returns false, so nothing is drawn.
void Sprite::setSpriteFrame(SpriteFramePtr frame) {
    m_frame = std::move(frame);
    m_texture.reset();
    // The frame is remembered by address only, so it is cleared here lest a new frame at a reused
    // address pass for the old one.
    m_textureFrame = nullptr;
    if (m_frame) {
        m_textureRect = Rect(0, 0, m_frame->rect.size.width, m_frame->rect.size.height);
        setContentSize(m_frame->size());
        if (isRunning()) prefetchPicture();
    } else {
        m_textureRect = Rect();
        setContentSize(Size());
    }
}

void Sprite::onEnter() {
    Node::onEnter();
    prefetchPicture();
}

void Sprite::prefetchPicture() const {
    // A screen's pictures are read in the background while the rest of it is being built; what
    // is not on the running scene (a screen kept aside, a pool) waits until it is.
    if (!m_frame || m_frame->placeholder) return;
    if (Director* d = Director::current(); d && d->renderer()) d->renderer()->prefetchTexture(m_frame->imagePath);
}

// The rectangle is relative to the frame's own corner, and lasts until the next setSpriteFrame
// resets it to the whole frame.
void Sprite::setTextureRect(const Rect& rectInFrame) {
    m_textureRect = rectInFrame;
    setContentSize(rectInFrame.size);
}

bool Sprite::pictureFor(Renderer& renderer, TexturePtr& texture, float& u0, float& v0, float& u1,
                        float& v1) const {
    if (!m_frame || m_textureRect.size.width <= 0.f || m_textureRect.size.height <= 0.f) return false;
    // The remembered texture is used only for the same renderer and frame, and only while
    // something else keeps it alive.
    texture = m_textureRenderer == renderer.serial() && m_textureFrame == m_frame.get() ? m_texture.lock() : nullptr;
    if (!texture) {
        texture = textureForFrame(renderer, *m_frame);
        m_texture = texture;
        m_textureRenderer = renderer.serial();
        m_textureFrame = m_frame.get();
    }
    if (texture && !m_frame->placeholder) {
        const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
        // With a frame at x 64 in a 256-wide texture and a rectangle from 0 to 32, u0 is 0.25 and
        // u1 is 0.375.
        u0 = (m_frame->rect.minX() + m_textureRect.minX()) / tw;
        v0 = (m_frame->rect.minY() + m_textureRect.minY()) / th;
        u1 = (m_frame->rect.minX() + m_textureRect.maxX()) / tw;
        v1 = (m_frame->rect.minY() + m_textureRect.maxY()) / th;
    } else {
        // The sheet's image failed to load (logged): show the checker over the whole box.
        if (!texture) texture = textureForFrame(renderer, *SpriteFrameCache::placeholder());
        if (!texture) return false;
        u0 = v0 = 0.f;
        u1 = v1 = 1.f;
    }
    // Flipping exchanges texture coordinates only, so the box drawn into stays put.
    if (m_flipX) std::swap(u0, u1);
    if (m_flipY) std::swap(v0, v1);
    return true;
}

void Sprite::draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) {
    TexturePtr tex;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (!pictureFor(renderer, tex, u0, v0, u1, v1)) return;
    const Size cs = getContentSize();
    drawutil::texturedRect(renderer, tex.get(), toWorld, 0.f, 0.f, cs.width, cs.height, u0, v0, u1, v1,
                           drawutil::vertexColor(state));
}

}  // namespace engine
