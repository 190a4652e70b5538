// A nine-slice picture: a frame cut by cap insets into a 3 × 3 grid whose corners keep their size,
// whose edges stretch along one axis and whose centre stretches both ways, so a panel or a button
// background takes any content size without blurring its rim. Drawn as nine textured quads in one
// call, with the node's tint and opacity. Anchor at the centre by default.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/SpriteFrameCache.h"

namespace engine {

class Scale9Sprite : public Node {
public:
    using Ptr = std::shared_ptr<Scale9Sprite>;

    Scale9Sprite();

    /// A nine-slice sprite with no frame (draws nothing until it gets one).
    static Ptr create();
    /// A nine-slice sprite of a sheet frame (or image) by name; the placeholder when missing.
    /// Cap insets as for setCapInsets; an empty rectangle picks the middle third of each side.
    static Ptr createWithFrameName(const std::string& frameName, const Rect& capInsets = Rect());
    /// A nine-slice sprite of a frame at hand.
    static Ptr createWithSpriteFrame(SpriteFramePtr frame, const Rect& capInsets = Rect());

    /// Shows another frame by name; the content size becomes the frame's size.
    void setFrame(const std::string& frameName);
    /// Shows a frame at hand (null: draws nothing); the content size becomes the frame's size.
    void setSpriteFrame(SpriteFramePtr frame);
    /// The frame shown (null when none).
    const SpriteFramePtr& getSpriteFrame() const { return m_frame; }

    /// The stretchable centre of the frame, in the frame's pixels (origin top-left, y down).
    /// An empty rectangle means the middle third of each side.
    void setCapInsets(const Rect& insets) { m_capInsets = insets; }
    Rect getCapInsets() const { return m_capInsets; }
    /// The centre rectangle actually used: the insets clamped into the frame, or the default third.
    Rect effectiveCapInsets() const;

    /// Same as setContentSize: the size the picture is stretched to.
    void setPreferredSize(Size size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    /// The frame's own size.
    Size getOriginalSize() const { return m_frame ? m_frame->size() : Size(); }

    /// The nine quads for a content size: 16 local-space corners (y up) with texture coordinates
    /// mapped into u0..u1 / v0..v1 (v0 at the picture's top), and 54 indices. Fixed borders shrink
    /// in proportion when the content is smaller than both borders together.
    static void buildGrid(Size content, Size frameSize, const Rect& centre, float u0, float v0, float u1, float v1,
                          std::vector<Vec2>& positions, std::vector<Vec2>& uvs, std::vector<int>& indices);

    void draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) override;

private:
    SpriteFramePtr m_frame;
    Rect m_capInsets;
    // Reused by every draw: a screen of buttons allocates nothing per frame.
    std::vector<Vertex> m_vertices;
    std::vector<Vec2> m_positions, m_uvs;
    std::vector<int> m_indices;
};

}  // namespace engine
