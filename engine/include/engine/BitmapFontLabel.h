// Text drawn from a bitmap font in the BMFont text format (.fnt: info, common, page, chars, char,
// kernings, kerning lines) and its page images (files next to the .fnt, or sheet frames).
// A broken font logs once and the label draws nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/SpriteFrameCache.h"

namespace engine {

/// One glyph of a bitmap font, in its page's pixels.
struct BMFontGlyph {
    uint32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    int page = 0;
};

class BMFont {
public:
    /// Parses .fnt text; null and `error` naming the problem when it is not a usable font.
    static std::shared_ptr<BMFont> parse(const std::string& text, std::string& error);
    /// Loads a .fnt by asset name or path and resolves its pages (cached by name); null and one
    /// log line when the file, a page, or the text is bad.
    static std::shared_ptr<const BMFont> load(const std::string& fntName);
    /// Forgets loaded fonts (tests).
    static void clearCache();

    int lineHeight() const { return m_lineHeight; }
    int base() const { return m_base; }
    /// Page image names as the file gives them.
    const std::vector<std::string>& pageNames() const { return m_pageNames; }
    /// Resolved page pictures (after load), one per page.
    const std::vector<SpriteFramePtr>& pages() const { return m_pages; }
    /// The glyph for a code point, or null.
    const BMFontGlyph* glyph(uint32_t id) const;
    size_t glyphCount() const { return m_glyphs.size(); }
    /// Extra advance between two code points (0 when none).
    int kerning(uint32_t first, uint32_t second) const;

private:
    int m_lineHeight = 0;
    int m_base = 0;
    std::vector<std::string> m_pageNames;
    std::vector<SpriteFramePtr> m_pages;
    std::unordered_map<uint32_t, BMFontGlyph> m_glyphs;
    std::map<std::pair<uint32_t, uint32_t>, int> m_kerning;
};

class BitmapFontLabel : public Node {
public:
    using Ptr = std::shared_ptr<BitmapFontLabel>;

    /// An empty label without a font (use create).
    BitmapFontLabel();

    /// A label in the font of a .fnt file (asset name or path).
    static Ptr create(const std::string& text, const std::string& fntName,
                      TextAlignment alignment = TextAlignment::Center);

    /// Replaces the text (UTF-8; '\n' starts a new line).
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    /// Alignment of the lines inside the label's box.
    void setAlignment(TextAlignment alignment);
    TextAlignment getAlignment() const { return m_alignment; }
    /// The font (null when it could not load).
    const std::shared_ptr<const BMFont>& getFont() const { return m_font; }

    /// One placed glyph: a rectangle in the label's space (y up) and its source in the page.
    struct Quad {
        Rect box;
        Rect source;
        int page = 0;
    };
    /// The glyphs as laid out for the current text.
    const std::vector<Quad>& getQuads() const { return m_quads; }

    /// One quad per visible glyph.
    void draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) override;

private:
    void layout();

    std::shared_ptr<const BMFont> m_font;
    std::string m_text;
    TextAlignment m_alignment = TextAlignment::Center;
    std::vector<Quad> m_quads;
};

}  // namespace engine
