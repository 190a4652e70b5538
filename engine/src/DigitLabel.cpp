/*
 * Draws text by cutting equal-sized cells out of one strip image, one cell per char. create stores
 * the strip, cell size and start character, then setString turns the text into cell indices and
 * sets the content size, and draw maps those indices to texture coordinates. A character without a
 * cell gets index -1 and stays blank but keeps its width.
 */
#include "engine/DigitLabel.h"

#include <set>

#include "DrawUtil.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

DigitLabel::DigitLabel() { setAnchorPoint({0.5f, 0.5f}); }

DigitLabel::Ptr DigitLabel::create(const std::string& text, const std::string& stripImage, int itemWidth,
                                   int itemHeight, char startChar) {
    auto l = std::make_shared<DigitLabel>();
    if (itemWidth <= 0 || itemHeight <= 0) {
        logError("digit label over '", stripImage, "': bad glyph size ", itemWidth, "x", itemHeight, "; draws nothing");
        // Both are zeroed even if just one is bad, because draw tests only the width.
        itemWidth = itemHeight = 0;
    }
    // The strip, size and start character must be in place before setString, which computes the
    // indices from them.
    l->m_strip = SpriteFrameCache::instance().frameOrImage(stripImage);
    l->m_itemWidth = itemWidth;
    l->m_itemHeight = itemHeight;
    l->m_start = startChar;
    l->m_text = "\x01";  // differs from any real text, so setString always lays out
    l->setString(text);
    return l;
}

int DigitLabel::glyphCount() const {
    if (!m_strip || m_strip->placeholder || m_itemWidth <= 0 || m_itemHeight <= 0) return 0;
    // Integer division drops partial cells: a 125x40 strip with 12x20 cells gives 10 columns, 2
    // rows and 20 glyphs.
    const int cols = static_cast<int>(m_strip->rect.size.width) / m_itemWidth;
    const int rows = static_cast<int>(m_strip->rect.size.height) / m_itemHeight;
    return cols * rows;
}

std::vector<int> DigitLabel::glyphIndices(const std::string& text, char startChar, int glyphCount) {
    std::vector<int> out;
    out.reserve(text.size());
    for (char c : text) {
        // With startChar '0', '7' gives 55 - 48 = 7, while '.' gives 46 - 48 = -2 and is stored as
        // -1.
        const int i = static_cast<unsigned char>(c) - static_cast<unsigned char>(startChar);
        out.push_back(i >= 0 && i < glyphCount ? i : -1);
    }
    return out;
}

void DigitLabel::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    m_glyphs = glyphIndices(text, m_start, glyphCount());
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        if (m_glyphs[i] >= 0 || !m_strip || m_strip->placeholder) continue;
        // Shared by all labels, so each pair of strip and character is logged once per process.
        static std::set<std::string> reported;
        const std::string key = m_strip->name + ":" + text[i];
        if (reported.insert(key).second)
            logWarning("digit strip '", m_strip->name, "' has no glyph for '", text[i], "'; left blank");
    }
    setContentSize({static_cast<float>(m_itemWidth) * static_cast<float>(text.size()),
                    static_cast<float>(m_itemHeight)});
}

void DigitLabel::draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) {
    if (!m_strip || m_glyphs.empty() || m_itemWidth <= 0) return;
    TexturePtr tex = textureForFrame(renderer, *m_strip);
    const Color4B color = drawutil::vertexColor(state);
    const float iw = static_cast<float>(m_itemWidth), ih = static_cast<float>(m_itemHeight);
    if (!tex || m_strip->placeholder) {
        // No strip: one checker per character shows where the number would be.
        TexturePtr ph = textureForFrame(renderer, *SpriteFrameCache::placeholder());
        for (size_t i = 0; i < m_glyphs.size(); ++i)
            drawutil::texturedRect(renderer, ph.get(), toWorld, iw * static_cast<float>(i), 0, iw, ih, 0, 0, 1, 1,
                                   color);
        return;
    }
    const int cols = std::max(1, static_cast<int>(m_strip->rect.size.width) / m_itemWidth);
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        const int g = m_glyphs[i];
        if (g < 0) continue;
        // Cells run left to right, then down: with 10 columns of 12x20, glyph 13 starts 36 right
        // of and 20 below the strip's corner. The corner is added because the strip may be part of
        // a larger texture.
        const float px = m_strip->rect.minX() + static_cast<float>(g % cols) * iw;
        const float py = m_strip->rect.minY() + static_cast<float>(g / cols) * ih;
        drawutil::texturedRect(renderer, tex.get(), toWorld, iw * static_cast<float>(i), 0, iw, ih, px / tw, py / th,
                               (px + iw) / tw, (py + ih) / th, color);
    }
}

}  // namespace engine
