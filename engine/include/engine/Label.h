// A TrueType text node: UTF-8 text in the font fontconfig finds for its language, with line feeds,
// optional wrap width, horizontal alignment, shadow and outline. Characters the language's font
// has no glyph for (digits and punctuation in Thai, Latin words in Hindi) are drawn in the Latin
// font on the same baseline, unless a font file was set by hand. The text is rasterised (white,
// tinted by the node colour) only when text, font or size change; the pixels are kept so the size
// is known without a renderer, and the texture is made on the first draw. Anchor at the centre.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/FontLocator.h"
#include "engine/Node.h"
#include "engine/Renderer.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };

class Label : public Node {
public:
    using Ptr = std::shared_ptr<Label>;

    /// An empty English label (use the create functions).
    Label();

    /// A label in the font for `language` (ISO name: "en", "zh", "th", ...), `fontSize` pixels high.
    static Ptr create(const std::string& text, float fontSize, const std::string& language = "en");
    /// A label in a given font file.
    static Ptr createWithFontFile(const std::string& text, const std::string& fontPath, float fontSize);

    /// Replaces the text (UTF-8; '\n' starts a new line).
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    /// Font size in pixels (design units).
    void setFontSize(float size);
    float getFontSize() const { return m_fontSize; }
    /// Picks the font for a language (clears a font file set before).
    void setLanguage(const std::string& language);
    const std::string& getLanguage() const { return m_language; }
    /// Uses a given font file (face `index` of a collection) instead of the language's font.
    void setFontFile(const std::string& path, int index = 0);
    /// Bold variant of the language's font.
    void setBold(bool bold);
    bool isBold() const { return m_bold; }

    /// Alignment of the lines inside the label's box.
    void setHorizontalAlignment(TextAlignment alignment);
    TextAlignment getHorizontalAlignment() const { return m_alignment; }
    /// A fixed box: width > 0 wraps lines at that width, height > 0 fixes the height (text at the
    /// top); (0, 0) fits the box to the text.
    void setDimensions(float width, float height);
    Size getDimensions() const { return m_dimensions; }
    /// Wraps at `width` (0: only line feeds break lines).
    void setWidth(float width) { setDimensions(width, m_dimensions.height); }

    /// Text colour and opacity at once (the node's tint and opacity).
    void setTextColor(Color4B color);
    /// A copy of the text drawn behind it in its own colour, offset in design units (y up).
    void enableShadow(Color4B color, Vec2 offset = {2.f, -2.f});
    void disableShadow() { m_shadow.reset(); }
    /// A ring of up to `thickness` pixels around the glyphs, in its own colour (the label's colour
    /// tints only the text). The ring drawn is at most 1/12 of the font size, 1/24 in scripts whose
    /// strokes stand close (Chinese, Japanese, Korean, Thai, Devanagari), and none under half a
    /// pixel: a ring as thick as the strokes turns small text into blobs.
    void enableOutline(Color4B color, int thickness = 2);
    void disableOutline();
    /// The outline ring in pixels as drawn (0 without an outline, or when the font is too small for one).
    int getOutlineThickness() const;

    /// Size of the rasterised text in pixels ((0, 0) when empty or no font was found).
    Size getTextSize() const { return {static_cast<float>(m_textW), static_cast<float>(m_textH)}; }
    /// The rasterised text (RGBA8, top row first, white glyphs); empty when nothing would be drawn.
    const std::vector<uint8_t>& getTextPixels() const { return m_pixels; }
    /// Number of pixels a glyph covers (alpha above zero) in the rasterised text.
    int coveredPixelCount() const;
    /// Characters of the text (line feeds and spaces aside) neither the font nor the Latin
    /// fallback has a glyph for; all of them when there is no font.
    int countMissingGlyphs() const;
    /// The font file used (empty when none was found).
    const std::optional<FontFile>& getFontFile() const { return m_font; }

    /// Draws shadow, outline and text, aligned in the content box.
    void draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) override;

private:
    struct Effect {
        Color4B color;
        Vec2 offset;
        int thickness = 0;
    };

    void resolveFont();
    /// The Latin font that draws what the language's font lacks; none for a font set by hand.
    std::optional<FontFile> fallbackFont() const;
    /// Rasterises the text again and updates the content size.
    void rebuild();
    /// The texture of a pixel buffer for this renderer, made again only for another renderer.
    static TexturePtr textureOf(Renderer& renderer, const std::vector<uint8_t>& pixels, int w, int h,
                                TexturePtr& cache, uint64_t& serial);

    std::string m_text;
    float m_fontSize = 24.f;
    std::string m_language = "en";
    std::string m_fontPath;  // set by setFontFile
    int m_fontIndex = 0;
    bool m_bold = false;
    std::optional<FontFile> m_font;
    TextAlignment m_alignment = TextAlignment::Center;
    Size m_dimensions;
    std::optional<Effect> m_shadow;
    std::optional<Effect> m_outline;

    std::vector<uint8_t> m_pixels;
    int m_textW = 0, m_textH = 0;
    TexturePtr m_texture;
    uint64_t m_textureSerial = 0;
    std::vector<uint8_t> m_outlinePixels;
    int m_outlineW = 0, m_outlineH = 0;
    TexturePtr m_outlineTexture;
    uint64_t m_outlineSerial = 0;
};

}  // namespace engine
