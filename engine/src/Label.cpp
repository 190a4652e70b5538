#include "engine/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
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

// Scripts whose strokes stand close together: a ring around the glyphs fills the gaps between
// their strokes at a far smaller size than in Latin text.
bool denseScript(const std::string& language) {
    return language == "zh" || language == "ja" || language == "ko" || language == "th" || language == "hi";
}

// The outline ring as drawn: the thickness asked for, but at most a share of the font size, so that
// small text keeps its shapes instead of turning into blobs; under half a pixel there is none.
int drawnOutline(int asked, float fontSize, const std::string& language) {
    const float share = denseScript(language) ? 1.f / 24.f : 1.f / 12.f;
    return std::min(asked, static_cast<int>(std::lround(fontSize * share)));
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

// --- text the language's font cannot draw alone -------------------------------------------------
//
// Some scripts' fonts carry no Latin letters, digits or punctuation (Noto Sans Thai has neither
// "1" nor "!"), yet the game's texts mix them in. Characters the font lacks but the Latin font has
// are drawn in the Latin font: the text is cut into runs of one font each, laid out on a common
// baseline, wrapped at spaces as SDL_ttf wraps, and put together here.

struct CodePoint {
    size_t begin, end;  // byte span in the text
    uint32_t cp;        // 0xFFFD for a broken sequence
};

std::vector<CodePoint> decodeUtf8(const std::string& text) {
    std::vector<CodePoint> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t begin = i;
        const auto b0 = static_cast<unsigned char>(text[i++]);
        const int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) > text.size()) {
            out.push_back({begin, i, 0xFFFD});
            continue;
        }
        uint32_t cp = extra > 0 ? (b0 & (0x3Fu >> extra)) : b0;
        for (int k = 0; k < extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3Fu);
        out.push_back({begin, i, cp});
    }
    return out;
}

bool drawsItself(uint32_t cp) { return cp == '\n' || cp == ' '; }

// The font for one character: the language's when it has the glyph (or neither font has it).
TTF_Font* fontFor(uint32_t cp, TTF_Font* primary, TTF_Font* fallback) {
    if (!fallback || drawsItself(cp) || TTF_GlyphIsProvided32(primary, cp)) return primary;
    return TTF_GlyphIsProvided32(fallback, cp) ? fallback : primary;
}

// Which fonts the text needs: 1 the language's alone, 2 the Latin one alone, 3 both.
int fontsNeeded(const std::vector<CodePoint>& cps, TTF_Font* primary, TTF_Font* fallback) {
    int need = 0;
    for (const auto& c : cps) {
        if (drawsItself(c.cp)) continue;
        need |= fontFor(c.cp, primary, fallback) == primary ? 1 : 2;
    }
    return need == 0 ? 1 : need;
}

struct Run {
    std::string text;
    TTF_Font* font;
    int x = 0;      // left edge in the line
    int width = 0;  // advance
};

int textWidth(TTF_Font* font, const std::string& text) {
    int w = 0, h = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Lines of runs: explicit line feeds, then greedy wrapping at spaces within `wrap` (0: none).
std::vector<std::vector<Run>> layOutRuns(const std::string& text, const std::vector<CodePoint>& cps, TTF_Font* primary,
                                         TTF_Font* fallback, int wrap) {
    std::vector<std::vector<Run>> lines(1);
    int lineWidth = 0;
    // Words (with the spaces before them) are placed whole; each is one or more runs.
    std::vector<Run> word;
    int wordWidth = 0;
    bool wordHasGlyph = false;
    auto placeWord = [&] {
        if (word.empty()) return;
        if (wrap > 0 && lineWidth > 0 && lineWidth + wordWidth > wrap && wordHasGlyph) {
            lines.emplace_back();
            lineWidth = 0;
            // The spaces that led to the break are not drawn at the start of the new line.
            while (!word.empty() && word.front().text.find_first_not_of(' ') == std::string::npos) {
                wordWidth -= word.front().width;
                word.erase(word.begin());
            }
            if (!word.empty()) {
                const int before = word.front().width;
                word.front().text.erase(0, word.front().text.find_first_not_of(' '));
                word.front().width = textWidth(word.front().font, word.front().text);
                wordWidth -= before - word.front().width;
            }
        }
        for (auto& r : word) {
            r.x = lineWidth;
            lineWidth += r.width;
            lines.back().push_back(std::move(r));
        }
        word.clear();
        wordWidth = 0;
        wordHasGlyph = false;
    };
    auto addToWord = [&](const CodePoint& c) {
        TTF_Font* f = fontFor(c.cp, primary, fallback);
        const std::string piece = text.substr(c.begin, c.end - c.begin);
        if (word.empty() || word.back().font != f) word.push_back({std::string(), f});
        Run& r = word.back();
        wordWidth -= r.width;
        r.text += piece;
        r.width = textWidth(r.font, r.text);
        wordWidth += r.width;
        if (!drawsItself(c.cp)) wordHasGlyph = true;
    };
    bool inSpaces = false;
    for (const auto& c : cps) {
        if (c.cp == '\n') {
            placeWord();
            lines.emplace_back();
            lineWidth = 0;
            inSpaces = false;
            continue;
        }
        // A space after a word starts the next word: words carry their leading spaces.
        if (c.cp == ' ' && !inSpaces) {
            placeWord();
            inSpaces = true;
        } else if (c.cp != ' ') {
            inSpaces = false;
        }
        addToWord(c);
    }
    placeWord();
    return lines;
}

// Copies white glyph coverage into the canvas, keeping the stronger alpha where runs touch.
void blitMax(SDL_Surface* run, std::vector<uint8_t>& canvas, int canvasW, int canvasH, int atX, int atY) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(run, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return;
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const int cy = atY + y;
        if (cy < 0 || cy >= canvasH) continue;
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            const int cx = atX + x;
            if (cx < 0 || cx >= canvasW) continue;
            uint8_t* dst = &canvas[(static_cast<size_t>(cy) * static_cast<size_t>(canvasW) + static_cast<size_t>(cx)) * 4];
            const uint8_t a = row[x * 4 + 3];
            if (a > dst[3]) {
                dst[0] = dst[1] = dst[2] = 255;
                dst[3] = a;
            }
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
}

// Rasterises text that needs both fonts. `primaryOut` / `fallbackOut` are the fonts the pixels are
// drawn with (the outlined copies for an outline), `primary` / `fallback` the plain ones the layout
// is measured with; `pad` is the outline thickness the picture grows by on every side.
bool rasteriseMixed(TTF_Font* primary, TTF_Font* fallback, TTF_Font* primaryOut, TTF_Font* fallbackOut, int pad,
                    const std::string& text, const std::vector<CodePoint>& cps, int wrap, TextAlignment align,
                    const std::string& language, std::vector<uint8_t>& out, int& w, int& h) {
    out.clear();
    w = h = 0;
    if (!primary || !fallback || !primaryOut || !fallbackOut || text.empty()) return false;
    for (TTF_Font* f : {primary, fallback, primaryOut, fallbackOut}) TTF_SetFontDirection(f, TTF_DIRECTION_LTR);
    const char* script = scriptFor(language);
    if (script) {
        TTF_SetFontScriptName(primary, script);
        TTF_SetFontScriptName(primaryOut, script);
    }
    const auto lines = layOutRuns(text, cps, primary, fallback, wrap);
    const int ascent = std::max(TTF_FontAscent(primary), TTF_FontAscent(fallback));
    const int descent = std::max(-TTF_FontDescent(primary), -TTF_FontDescent(fallback));
    const int lineSkip = std::max({TTF_FontLineSkip(primary), TTF_FontLineSkip(fallback), ascent + descent});
    int widest = 0;
    for (const auto& line : lines) {
        int lw = 0;
        for (const auto& r : line) lw = std::max(lw, r.x + r.width);
        widest = std::max(widest, lw);
    }
    const int textW = wrap > 0 ? std::min(std::max(widest, 1), wrap) : widest;
    const int textH = lineSkip * static_cast<int>(lines.size());
    if (textW <= 0 || textH <= 0) return false;
    w = textW + 2 * pad;
    h = textH + 2 * pad;
    out.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto& line = lines[li];
        int lw = 0;
        for (const auto& r : line) lw = std::max(lw, r.x + r.width);
        int left = 0;
        if (align == TextAlignment::Center) left = (textW - lw) / 2;
        if (align == TextAlignment::Right) left = textW - lw;
        for (const auto& r : line) {
            if (r.text.find_first_not_of(' ') == std::string::npos) continue;
            TTF_Font* drawWith = r.font == primary ? primaryOut : fallbackOut;
            SDL_Surface* s = TTF_RenderUTF8_Blended(drawWith, r.text.c_str(), SDL_Color{255, 255, 255, 255});
            if (!s) continue;
            // Same baseline for every run of the line, whichever font it is in.
            const int top = static_cast<int>(li) * lineSkip + ascent - TTF_FontAscent(r.font);
            blitMax(s, out, w, h, left + r.x, top);
            SDL_FreeSurface(s);
        }
    }
    return true;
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

std::optional<FontFile> Label::fallbackFont() const {
    // A font file chosen by hand is used as it is; so is the Latin font itself.
    if (!m_fontPath.empty() || !m_font) return std::nullopt;
    std::optional<FontFile> latin = m_bold ? FontLocator::findBold("en") : FontLocator::find("en");
    if (!latin || (latin->path == m_font->path && latin->index == m_font->index)) return std::nullopt;
    return latin;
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

int Label::getOutlineThickness() const {
    return m_outline ? drawnOutline(m_outline->thickness, m_fontSize, m_language) : 0;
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
    const std::optional<FontFile> latin = fallbackFont();
    TTF_Font* fallback = font && latin ? openFont(*latin, size, 0) : nullptr;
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
        if (!font || (!TTF_GlyphIsProvided32(font, cp) && !(fallback && TTF_GlyphIsProvided32(fallback, cp))))
            ++missing;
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
    // Characters the language's font lacks come from the Latin font (see rasteriseMixed).
    const std::optional<FontFile> latin = fallbackFont();
    TTF_Font* fallback = font && latin ? openFont(*latin, size, 0) : nullptr;
    const std::vector<CodePoint> cps = fallback ? decodeUtf8(m_text) : std::vector<CodePoint>();
    const int need = fallback ? fontsNeeded(cps, font, fallback) : 1;
    if (need == 3) {
        rasteriseMixed(font, fallback, font, fallback, 0, m_text, cps, wrap, m_alignment, m_language, m_pixels,
                       m_textW, m_textH);
    } else {
        rasterise(need == 2 ? fallback : font, m_text, wrap, m_alignment, need == 2 ? "en" : m_language, m_pixels,
                  m_textW, m_textH);
    }
    const int t = getOutlineThickness();
    if (t > 0 && font) {
        TTF_Font* outlined = openFont(*m_font, size, t);
        TTF_Font* fallbackOutlined = fallback ? openFont(*latin, size, t) : nullptr;
        if (need == 3)
            rasteriseMixed(font, fallback, outlined, fallbackOutlined, t, m_text, cps, wrap, m_alignment, m_language,
                           m_outlinePixels, m_outlineW, m_outlineH);
        else
            // An outlined font measures every line 2t wider: with the width grown by as much, its
            // lines break where the text's do, and the ring sits around the very glyphs it belongs to.
            rasterise(need == 2 ? fallbackOutlined : outlined, m_text, wrap > 0 ? wrap + 2 * t : 0, m_alignment,
                      need == 2 ? "en" : m_language, m_outlinePixels, m_outlineW, m_outlineH);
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
    // Shadow and outline keep their own colours: the label's colour tints only its text, so a brown
    // text keeps a light outline. What came from above (a greyed button, a fade) tints them too.
    const DrawState effects{state.opacity, state.inheritedColor, state.inheritedColor};
    if (m_shadow) {
        drawutil::texturedRect(renderer, tex.get(), toWorld, x + m_shadow->offset.x, y + m_shadow->offset.y, w, h, 0, 0,
                               1, 1, drawutil::vertexColor(effects, m_shadow->color));
    }
    if (m_outline) {
        if (TexturePtr ot = textureOf(renderer, m_outlinePixels, m_outlineW, m_outlineH, m_outlineTexture,
                                      m_outlineSerial)) {
            const float t = static_cast<float>(getOutlineThickness());
            drawutil::texturedRect(renderer, ot.get(), toWorld, x - t, y - t, static_cast<float>(m_outlineW),
                                   static_cast<float>(m_outlineH), 0, 0, 1, 1,
                                   drawutil::vertexColor(effects, m_outline->color));
        }
    }
    drawutil::texturedRect(renderer, tex.get(), toWorld, x, y, w, h, 0, 0, 1, 1, drawutil::vertexColor(state));
}

}  // namespace engine
