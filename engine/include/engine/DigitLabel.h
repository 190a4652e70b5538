// A label drawn from a glyph strip image: character c shows glyph (c − start character), so with
// start '0' the digits come first and ':', ';', '<', '=', ... pick the extra glyphs after '9'.
// Glyphs are item width × item height cells read left to right, then row by row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/SpriteFrameCache.h"

namespace engine {

class DigitLabel : public Node {
public:
    using Ptr = std::shared_ptr<DigitLabel>;

    /// An empty label without a strip (use create).
    DigitLabel();

    /// A label over a glyph strip (a sheet frame name or an image file name).
    static Ptr create(const std::string& text, const std::string& stripImage, int itemWidth, int itemHeight,
                      char startChar = '0');

    /// Replaces the text; the content size becomes item width × characters by item height.
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    /// Glyphs the strip holds.
    int glyphCount() const;
    int getItemWidth() const { return m_itemWidth; }
    int getItemHeight() const { return m_itemHeight; }

    /// Glyph index of each character: c − start, or −1 when the strip has no glyph for it.
    static std::vector<int> glyphIndices(const std::string& text, char startChar, int glyphCount);

    /// One quad per character with a glyph.
    void draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) override;

private:
    SpriteFramePtr m_strip;
    std::string m_text;
    std::vector<int> m_glyphs;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    char m_start = '0';
};

}  // namespace engine
