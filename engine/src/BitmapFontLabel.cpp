/*
 * Reads text-format .fnt bitmap fonts and draws labels with them. BMFont::load finds the file, has
 * parse check it, resolves each page image through the sprite frame cache and shares the finished
 * font by name. A label turns its text into positioned quads whenever text or alignment changes,
 * and draw only maps those quads to textures. A label whose font failed to load stays empty
 * instead of raising an error.
 */
#include "engine/BitmapFontLabel.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "DrawUtil.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// key=value pairs of one line; values may be quoted.
std::map<std::string, std::string> fields(const std::string& line, std::string& tag) {
    // The first word becomes the tag and the rest becomes the map: `char id=65 x=10` gives tag
    // "char" with id "65" and x "10". A blank line gives an empty tag, and a repeated key keeps
    // its last value.
    std::map<std::string, std::string> out;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    };
    skipSpace();
    const size_t tagStart = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    tag = line.substr(tagStart, i - tagStart);
    while (i < line.size()) {
        skipSpace();
        const size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::string key = line.substr(keyStart, i - keyStart);
        if (i >= line.size() || line[i] != '=') {
            // A word without '=' is kept with an empty value. The key scan stopped at a space or
            // the end, so the next round moves on.
            if (!key.empty()) out[key] = "";
            continue;
        }
        ++i;  // '='
        std::string value;
        if (i < line.size() && line[i] == '"') {
            // There is no escape for a quote inside a value. Without a closing quote the value
            // runs to the end of the line.
            const size_t end = line.find('"', i + 1);
            value = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            const size_t vs = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            value = line.substr(vs, i - vs);
        }
        out[key] = value;
    }
    return out;
}

// A missing optional key counts as success and leaves out untouched, so the caller's preset value
// acts as the default.
bool toInt(const std::map<std::string, std::string>& f, const char* key, int& out, bool required = true) {
    auto it = f.find(key);
    if (it == f.end()) return !required;
    const std::string& s = it->second;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole value must be a number, so "12px" fails. The range limit keeps later sums of
    // coordinates far from int overflow.
    if (ec != std::errc() || p != s.data() + s.size() || v < -100000 || v > 100000) return false;
    out = v;
    return true;
}

// Next code point of UTF-8 text; malformed bytes come back as U+FFFD one byte at a time.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    // The caller must make sure that i is inside the text. For the bytes C3 A9 the lead gives 3
    // and the next byte adds six bits: 3 * 64 + 0x29 = 0xE9.
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = 0;
    uint32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return 0xFFFD;
    }
    // Only the lead byte has been consumed here, so a sequence cut off by the end of the text
    // cannot read past it.
    if (i + static_cast<size_t>(extra) > s.size()) return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The offending byte is not consumed, so a plain letter after a broken sequence is still
        // decoded as itself.
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

std::map<std::string, std::shared_ptr<const BMFont>> s_fonts;
// Names that failed to load. They are neither looked up nor logged again until clearCache.
std::set<std::string> s_failed;

}  // namespace

// Stops at the first bad line and returns null with the reason in error. Checks that span several
// lines wait until the end, so page and char lines may come in any order.
std::shared_ptr<BMFont> BMFont::parse(const std::string& text, std::string& error) {
    auto font = std::make_shared<BMFont>();
    bool haveCommon = false;
    int declaredPages = -1;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // load opens the file in binary mode, so Windows line endings arrive with their '\r'.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string tag;
        auto f = fields(line, tag);
        const std::string where = "line " + std::to_string(lineNo);
        if (tag.empty() || tag == "info" || tag == "chars" || tag == "kernings") continue;
        if (tag == "common") {
            if (!toInt(f, "lineHeight", font->m_lineHeight) || font->m_lineHeight <= 0) {
                error = where + ": common needs a positive lineHeight";
                return nullptr;
            }
            if (!toInt(f, "base", font->m_base, false)) {
                error = where + ": bad base";
                return nullptr;
            }
            if (!toInt(f, "pages", declaredPages, false)) {
                error = where + ": bad pages";
                return nullptr;
            }
            haveCommon = true;
        } else if (tag == "page") {
            int id = -1;
            auto file = f.find("file");
            if (!toInt(f, "id", id) || id < 0 || id > 64 || file == f.end() || file->second.empty()) {
                error = where + ": page needs an id and a file";
                return nullptr;
            }
            // Pages may be listed out of order, so the list grows to fit the id. With only pages 0
            // and 2 given, slot 1 stays empty and is rejected after the loop.
            if (font->m_pageNames.size() <= static_cast<size_t>(id)) font->m_pageNames.resize(static_cast<size_t>(id) + 1);
            font->m_pageNames[static_cast<size_t>(id)] = file->second;
        } else if (tag == "char") {
            BMFontGlyph g;
            int id = -1;
            if (!toInt(f, "id", id) || id < 0 || !toInt(f, "x", g.x) || !toInt(f, "y", g.y) ||
                !toInt(f, "width", g.width) || !toInt(f, "height", g.height) || !toInt(f, "xoffset", g.xoffset) ||
                !toInt(f, "yoffset", g.yoffset) || !toInt(f, "xadvance", g.xadvance) ||
                !toInt(f, "page", g.page, false) || g.x < 0 || g.y < 0 || g.width < 0 || g.height < 0 || g.page < 0) {
                error = where + ": char needs id, x, y, width, height, xoffset, yoffset, xadvance";
                return nullptr;
            }
            g.id = static_cast<uint32_t>(id);
            // A repeated id replaces the earlier glyph.
            font->m_glyphs[g.id] = g;
        } else if (tag == "kerning") {
            int a = -1, b = -1, amount = 0;
            if (!toInt(f, "first", a) || !toInt(f, "second", b) || !toInt(f, "amount", amount) || a < 0 || b < 0) {
                error = where + ": kerning needs first, second, amount";
                return nullptr;
            }
            font->m_kerning[{static_cast<uint32_t>(a), static_cast<uint32_t>(b)}] = amount;
        } else {
            error = where + ": unknown line '" + tag.substr(0, 32) + "'";
            return nullptr;
        }
    }
    if (!haveCommon) {
        error = "no common line";
        return nullptr;
    }
    if (font->m_pageNames.empty()) {
        error = "no page line";
        return nullptr;
    }
    for (size_t i = 0; i < font->m_pageNames.size(); ++i)
        if (font->m_pageNames[i].empty()) {
            error = "page " + std::to_string(i) + " has no file";
            return nullptr;
        }
    // declaredPages is still -1 if the common line gave no count, and then there is nothing to
    // compare.
    if (declaredPages >= 0 && static_cast<size_t>(declaredPages) != font->m_pageNames.size()) {
        error = "common says " + std::to_string(declaredPages) + " pages, the file lists " +
                std::to_string(font->m_pageNames.size());
        return nullptr;
    }
    if (font->m_glyphs.empty()) {
        error = "no char lines";
        return nullptr;
    }
    // Once this has passed, a glyph's page is a valid index into the page list, which load and
    // draw build on.
    for (const auto& [id, g] : font->m_glyphs)
        if (static_cast<size_t>(g.page) >= font->m_pageNames.size()) {
            error = "char " + std::to_string(id) + " is on page " + std::to_string(g.page) + ", which does not exist";
            return nullptr;
        }
    return font;
}

// Asks the cache first, then the failed names, and only then touches the disk. Null means the font
// cannot be used; the reason was logged on the first attempt.
std::shared_ptr<const BMFont> BMFont::load(const std::string& fntName) {
    if (auto it = s_fonts.find(fntName); it != s_fonts.end()) return it->second;
    auto fail = [&](const std::string& why) -> std::shared_ptr<const BMFont> {
        if (s_failed.insert(fntName).second) logError("bitmap font '", fntName, "': ", why, "; its labels draw nothing");
        return nullptr;
    };
    if (s_failed.count(fntName)) return nullptr;
    auto path = assets::find(fntName);
    if (!path) return fail("file not found");
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!in && !in.eof()) return fail("cannot read " + path->string());
    std::string error;
    auto font = parse(ss.str(), error);
    if (!font) return fail(error);
    auto& cache = SpriteFrameCache::instance();
    for (const auto& name : font->m_pageNames) {
        // A page is a file next to the .fnt, else a sheet frame of that name.
        const fs::path beside = path->parent_path() / name;
        std::error_code ec;
        // Tried in order: the file beside the .fnt, a frame already in the cache, the same frame
        // after loading all sheets, and last a general asset search. Loading the sheets is put off
        // until the cheaper tries have missed.
        SpriteFramePtr page;
        if (fs::is_regular_file(beside, ec))
            page = cache.imageFrame(beside.string());
        else if (auto frame = cache.find(fs::path(name).filename().string()))
            page = frame;
        else if (cache.loadAllSheets(); (frame = cache.find(fs::path(name).filename().string())))
            page = frame;
        else if (auto found = assets::find(name))
            page = cache.imageFrame(found->string());
        if (!page || page->placeholder) return fail("page image '" + name + "' not found");
        // Added in page order, so index n here is page n of the glyphs.
        font->m_pages.push_back(page);
    }
    // Stored only after every page was found, so the cache holds no half-built font.
    s_fonts[fntName] = font;
    return font;
}

// Labels share ownership of their font and go on drawing with it; only later loads read the file
// again. Failed names get another try too.
void BMFont::clearCache() {
    s_fonts.clear();
    s_failed.clear();
}

// The pointer refers into the font's own map, so it must not outlive the font.
const BMFontGlyph* BMFont::glyph(uint32_t id) const {
    auto it = m_glyphs.find(id);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

int BMFont::kerning(uint32_t first, uint32_t second) const {
    auto it = m_kerning.find({first, second});
    return it == m_kerning.end() ? 0 : it->second;
}

// --- label -----------------------------------------------------------------------------------

BitmapFontLabel::BitmapFontLabel() { setAnchorPoint({0.5f, 0.5f}); }

BitmapFontLabel::Ptr BitmapFontLabel::create(const std::string& text, const std::string& fntName,
                                             TextAlignment alignment) {
    auto l = std::make_shared<BitmapFontLabel>();
    l->m_font = BMFont::load(fntName);
    l->m_text = text;
    l->m_alignment = alignment;
    // Runs once, after font, text and alignment are all in place, because it reads all three.
    l->layout();
    return l;
}

void BitmapFontLabel::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    layout();
}

void BitmapFontLabel::setAlignment(TextAlignment alignment) {
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    layout();
}

// Rebuilds all quads and the content size from the current text, font and alignment, so it has to
// run after a change to any of them. The first pass places the glyphs; the second needs the widest
// line and the total height, which are known only then.
void BitmapFontLabel::layout() {
    m_quads.clear();
    if (!m_font) {
        setContentSize({});
        return;
    }
    // First pass in font space (y down from the label's top), one line at a time.
    struct LineQuads {
        size_t first = 0;
        float width = 0.f;
    };
    // Starts with one line, so an empty text has zero width but still the height of one line.
    std::vector<LineQuads> lines{{0, 0.f}};
    float pen = 0.f;
    uint32_t previous = 0;
    size_t i = 0;
    const float lh = static_cast<float>(m_font->lineHeight());
    while (i < m_text.size()) {
        const uint32_t cp = nextCodePoint(m_text, i);
        if (cp == '\n') {
            lines.back().width = pen;
            // The new line begins at the current quad count, which also marks the end of the line
            // before it.
            lines.push_back({m_quads.size(), 0.f});
            pen = 0.f;
            // Keeps the last glyph of one line from being kerned with the first of the next.
            previous = 0;
            continue;
        }
        const BMFontGlyph* g = m_font->glyph(cp);
        // previous is left as it was, so the glyphs on either side of a missing one are kerned as
        // neighbours.
        if (!g) continue;  // a glyph the font lacks takes no room
        if (previous) pen += static_cast<float>(m_font->kerning(previous, cp));
        // With a line height of 40, a glyph on the second line with yoffset 5 has its top at 45.
        const float top = static_cast<float>(lines.size() - 1) * lh + static_cast<float>(g->yoffset);
        // A glyph without area, typically the space, makes no quad but still moves the pen.
        if (g->width > 0 && g->height > 0) {
            Quad q;
            q.box = Rect(pen + static_cast<float>(g->xoffset), top, static_cast<float>(g->width),
                         static_cast<float>(g->height));
            q.source = Rect(static_cast<float>(g->x), static_cast<float>(g->y), static_cast<float>(g->width),
                            static_cast<float>(g->height));
            q.page = g->page;
            m_quads.push_back(q);
        }
        pen += static_cast<float>(g->xadvance);
        previous = cp;
    }
    lines.back().width = pen;
    float maxWidth = 0.f;
    for (const auto& l : lines) maxWidth = std::max(maxWidth, l.width);
    const float height = lh * static_cast<float>(lines.size());
    // Second pass: align each line and turn y down into the node's y up.
    for (size_t li = 0; li < lines.size(); ++li) {
        const size_t end = li + 1 < lines.size() ? lines[li + 1].first : m_quads.size();
        // With a widest line of 100, a line of 60 moves by 20 when centred and by 40 when
        // right-aligned; left-aligned lines stay put.
        float shift = 0.f;
        if (m_alignment == TextAlignment::Center) shift = (maxWidth - lines[li].width) * 0.5f;
        if (m_alignment == TextAlignment::Right) shift = maxWidth - lines[li].width;
        for (size_t q = lines[li].first; q < end; ++q) {
            Rect& b = m_quads[q].box;
            b.origin.x += shift;
            // Turns the distance from the top into the height of the lower edge: in a label 80
            // high, a glyph 30 high with its top at 45 ends up at 80 - 45 - 30 = 5.
            b.origin.y = height - b.origin.y - b.size.height;
        }
    }
    setContentSize({maxWidth, height});
}

void BitmapFontLabel::draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) {
    if (!m_font || m_quads.empty()) return;
    const Color4B color = drawutil::vertexColor(state);
    const auto& pages = m_font->pages();
    // One slot per page, filled when the first quad needs it, so a page is looked up once per draw
    // however many glyphs use it.
    std::vector<TexturePtr> textures(pages.size());
    for (const Quad& q : m_quads) {
        if (q.page < 0 || static_cast<size_t>(q.page) >= pages.size()) continue;
        const auto p = static_cast<size_t>(q.page);
        if (!textures[p]) textures[p] = textureForFrame(renderer, *pages[p]);
        const TexturePtr& tex = textures[p];
        if (!tex) continue;
        const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        // A page may be a frame inside a larger sheet, so its offset is added before dividing by
        // the texture size. A page at x 256 and a glyph at x 64 in a texture 1024 wide give 320 /
        // 1024 = 0.3125.
        const float sx = pages[p]->rect.minX() + q.source.minX(), sy = pages[p]->rect.minY() + q.source.minY();
        drawutil::texturedRect(renderer, tex.get(), toWorld, q.box.minX(), q.box.minY(), q.box.size.width,
                               q.box.size.height, sx / tw, sy / th, (sx + q.source.size.width) / tw,
                               (sy + q.source.size.height) / th, color);
    }
}

}  // namespace engine
