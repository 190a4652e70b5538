// A picture node: a frame of a sprite sheet or a whole image file, drawn as one textured quad
// with the node's transform, tint and opacity. Anchor at the centre by default.
#pragma once

#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/SpriteFrameCache.h"

namespace engine {

class Sprite : public Node {
public:
    using Ptr = std::shared_ptr<Sprite>;

    /// An empty sprite (use the create functions).
    Sprite();

    /// A sprite that draws nothing until it gets a frame.
    static Ptr create();
    /// A sprite of a whole image file (an asset name or a path); the placeholder when missing.
    static Ptr create(const std::string& imageName);
    /// A sprite of a named sheet frame ("fruit_type_1.png"); the placeholder when missing.
    static Ptr createWithFrameName(const std::string& frameName);
    /// A sprite of a frame already at hand (null: draws nothing).
    static Ptr createWithSpriteFrame(SpriteFramePtr frame);

    /// Shows another sheet frame; the content size becomes its size.
    void setFrame(const std::string& frameName);
    /// Same as setFrame, under the name layouts use.
    void setSpriteFrame(const std::string& frameName) { setFrame(frameName); }
    /// Shows a frame at hand (null: draws nothing); the content size becomes its size.
    void setSpriteFrame(SpriteFramePtr frame);
    /// Shows a whole image file instead.
    void setTexture(const std::string& imageName);
    /// The frame shown (null when none).
    const SpriteFramePtr& getSpriteFrame() const { return m_frame; }
    /// True when the frame shown has this name.
    bool isFrameDisplayed(const std::string& frameName) const { return m_frame && m_frame->name == frameName; }

    /// Shows only part of the frame: a rectangle in the frame's pixels (origin top-left); the
    /// content size becomes the rectangle's size. setFrame resets it to the whole frame.
    void setTextureRect(const Rect& rectInFrame);
    /// The part of the frame shown, in the frame's pixels.
    Rect getTextureRect() const { return m_textureRect; }

    /// Mirrors the picture left-right (the content box stays).
    void setFlippedX(bool flipped) { m_flipX = flipped; }
    bool isFlippedX() const { return m_flipX; }
    /// Mirrors the picture top-bottom.
    void setFlippedY(bool flipped) { m_flipY = flipped; }
    bool isFlippedY() const { return m_flipY; }

    /// One quad over the content box with the frame's picture, tint and opacity.
    void draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) override;
    /// Joining the running scene, the renderer starts reading the frame's picture.
    void onEnter() override;
    /// Starts reading the frame's picture now, on the running scene or not.
    void readPictureAhead() const { prefetchPicture(); }

    /// Texture of the current picture and the texture coordinates of the shown part
    /// (u0, v0 top-left; u1, v1 bottom-right, flips applied); false when there is nothing to draw.
    bool pictureFor(Renderer& renderer, TexturePtr& texture, float& u0, float& v0, float& u1, float& v1) const;

private:
    /// Asks the current renderer to read the frame's picture ahead.
    void prefetchPicture() const;
    SpriteFramePtr m_frame;
    // The last texture drawn with, so a frame does not look its texture up by path every draw.
    mutable std::weak_ptr<Texture> m_texture;
    mutable uint64_t m_textureRenderer = 0;
    mutable const SpriteFrame* m_textureFrame = nullptr;
    Rect m_textureRect;
    bool m_flipX = false;
    bool m_flipY = false;
};

}  // namespace engine
