#include "engine/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "DrawUtil.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

namespace {

// Fonts stay open for the whole process (SDL_ttf is never shut down, see Director).
struct FontKey {
    std::string path;
    int index;
    int size;
    int outline;
    auto operator<=>(const FontKey&) const = default;
};

TTF_Font* openFont(const FontFile& file, int size, int outline) {
    // Never destroyed: fonts stay reachable until exit, and no destructor runs after SDL_ttf is gone.
    static auto& fonts = *new std::map<FontKey, TTF_Font*>;
    static auto& failed = *new std::set<FontKey>;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        static bool logged = false;
        if (!logged) logError("could not start SDL_ttf: ", TTF_GetError());
        logged = true;
        return nullptr;
    }
    FontKey key{file.path, file.index, size, outline};
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    if (failed.count(key)) return nullptr;
    TTF_Font* f = TTF_OpenFontIndex(file.path.c_str(), size, file.index);
    if (!f) {
        logError("cannot open font '", file.path, "' (face ", file.index, "): ", TTF_GetError());
        failed.insert(key);
        return nullptr;
    }
    if (outline > 0) TTF_SetFontOutline(f, outline);
    fonts[key] = f;
    return f;
}

// Scripts whose shaping needs more than the default guess.
const char* scriptFor(const std::string& language) {
    if (language == "th") return "Thai";
    if (language == "hi") return "Deva";
    return nullptr;
}

int wrappedAlign(TextAlignment a) {
    switch (a) {
        case TextAlignment::Left: return TTF_WRAPPED_ALIGN_LEFT;
        case TextAlignment::Right: return TTF_WRAPPED_ALIGN_RIGHT;
        case TextAlignment::Center: break;
    }
    return TTF_WRAPPED_ALIGN_CENTER;
}

// Rasterises white text into RGBA8 pixels; false when nothing comes out.
bool rasterise(TTF_Font* font, const std::string& text, int wrap, TextAlignment align, const std::string& language,
               std::vector<uint8_t>& out, int& w, int& h) {
    out.clear();
    w = h = 0;
    if (!font || text.empty()) return false;
    TTF_SetFontWrappedAlign(font, wrappedAlign(align));
    if (const char* script = scriptFor(language)) TTF_SetFontScriptName(font, script);
    TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(std::max(0, wrap)));
    if (!s) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return false;
    w = rgba->w;
    h = rgba->h;
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(w) * 4],
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                    static_cast<size_t>(w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return w > 0 && h > 0;
}

}  // namespace

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

Label::Ptr Label::create(const std::string& text, float fontSize, const std::string& language) {
    auto l = std::make_shared<Label>();
    l->m_text = text;
    l->m_fontSize = fontSize;
    l->m_language = language;
    l->resolveFont();
    l->rebuild();
    return l;
}

Label::Ptr Label::createWithFontFile(const std::string& text, const std::string& fontPath, float fontSize) {
    auto l = std::make_shared<Label>();
    l->m_text = text;
    l->m_fontSize = fontSize;
    l->m_fontPath = fontPath;
    l->resolveFont();
    l->rebuild();
    return l;
}

void Label::resolveFont() {
    if (!m_fontPath.empty())
        m_font = FontFile{m_fontPath, m_fontIndex};
    else
        m_font = m_bold ? FontLocator::findBold(m_language) : FontLocator::find(m_language);
}

void Label::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    rebuild();
}

void Label::setFontSize(float size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    rebuild();
}

void Label::setLanguage(const std::string& language) {
    if (language == m_language && m_fontPath.empty()) return;
    m_language = language;
    m_fontPath.clear();
    resolveFont();
    rebuild();
}

void Label::setFontFile(const std::string& path, int index) {
    m_fontPath = path;
    m_fontIndex = index;
    resolveFont();
    rebuild();
}

void Label::setBold(bool bold) {
    if (bold == m_bold) return;
    m_bold = bold;
    resolveFont();
    rebuild();
}

void Label::setHorizontalAlignment(TextAlignment alignment) {
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    rebuild();
}

void Label::setDimensions(float width, float height) {
    const Size d{std::max(0.f, width), std::max(0.f, height)};
    if (d == m_dimensions) return;
    m_dimensions = d;
    rebuild();
}

void Label::setTextColor(Color4B color) {
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
}

void Label::enableShadow(Color4B color, Vec2 offset) { m_shadow = Effect{color, offset, 0}; }

void Label::enableOutline(Color4B color, int thickness) {
    const int t = std::clamp(thickness, 1, 16);
    const bool same = m_outline && m_outline->thickness == t;
    m_outline = Effect{color, {}, t};
    if (!same) rebuild();
}

void Label::disableOutline() {
    if (!m_outline) return;
    m_outline.reset();
    rebuild();
}

int Label::coveredPixelCount() const {
    int n = 0;
    for (size_t i = 3; i < m_pixels.size(); i += 4)
        if (m_pixels[i] > 0) ++n;
    return n;
}

int Label::countMissingGlyphs() const {
    const int size = std::max(1, static_cast<int>(std::lround(m_fontSize)));
    TTF_Font* font = m_font ? openFont(*m_font, size, 0) : nullptr;
    int missing = 0;
    size_t i = 0;
    while (i < m_text.size()) {
        // UTF-8 decode; a broken sequence counts as one missing character.
        const auto b0 = static_cast<unsigned char>(m_text[i++]);
        uint32_t cp = b0;
        int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) > m_text.size()) {
            ++missing;
            continue;
        }
        if (extra > 0) cp = b0 & (0x3F >> extra);
        for (int k = 0; k < extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(m_text[i++]) & 0x3F);
        if (cp == '\n' || cp == ' ') continue;
        if (!font || !TTF_GlyphIsProvided32(font, cp)) ++missing;
    }
    return missing;
}

void Label::rebuild() {
    m_texture.reset();
    m_outlineTexture.reset();
    m_outlinePixels.clear();
    m_outlineW = m_outlineH = 0;
    const int size = std::max(1, static_cast<int>(std::lround(m_fontSize)));
    const int wrap = static_cast<int>(std::lround(m_dimensions.width));
    TTF_Font* font = m_font ? openFont(*m_font, size, 0) : nullptr;
    rasterise(font, m_text, wrap, m_alignment, m_language, m_pixels, m_textW, m_textH);
    if (m_outline && font) {
        TTF_Font* outlined = openFont(*m_font, size, m_outline->thickness);
        rasterise(outlined, m_text, wrap, m_alignment, m_language, m_outlinePixels, m_outlineW, m_outlineH);
    }
    setContentSize({m_dimensions.width > 0.f ? m_dimensions.width : static_cast<float>(m_textW),
                    m_dimensions.height > 0.f ? m_dimensions.height : static_cast<float>(m_textH)});
}

TexturePtr Label::textureOf(Renderer& renderer, const std::vector<uint8_t>& pixels, int w, int h, TexturePtr& cache,
                            uint64_t& serial) {
    if (pixels.empty()) return nullptr;
    if (cache && serial == renderer.serial()) return cache;
    cache = renderer.createTexture(w, h, pixels.data());
    serial = renderer.serial();
    return cache;
}

void Label::draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) {
    TexturePtr tex = textureOf(renderer, m_pixels, m_textW, m_textH, m_texture, m_textureSerial);
    if (!tex) return;
    const Size box = getContentSize();
    const float w = static_cast<float>(m_textW), h = static_cast<float>(m_textH);
    // Lines are aligned inside the texture; the texture itself sits in the box by the same rule,
    // at the top.
    float x = 0.f;
    if (m_alignment == TextAlignment::Center) x = (box.width - w) * 0.5f;
    if (m_alignment == TextAlignment::Right) x = box.width - w;
    const float y = box.height - h;
    if (m_shadow) {
        drawutil::texturedRect(renderer, tex.get(), toWorld, x + m_shadow->offset.x, y + m_shadow->offset.y, w, h, 0, 0,
                               1, 1, drawutil::vertexColor(state, m_shadow->color));
    }
    if (m_outline) {
        if (TexturePtr ot = textureOf(renderer, m_outlinePixels, m_outlineW, m_outlineH, m_outlineTexture,
                                      m_outlineSerial)) {
            const float t = static_cast<float>(m_outline->thickness);
            drawutil::texturedRect(renderer, ot.get(), toWorld, x - t, y - t, static_cast<float>(m_outlineW),
                                   static_cast<float>(m_outlineH), 0, 0, 1, 1,
                                   drawutil::vertexColor(state, m_outline->color));
        }
    }
    drawutil::texturedRect(renderer, tex.get(), toWorld, x, y, w, h, 0, 0, 1, 1, drawutil::vertexColor(state));
}

}  // namespace engine
