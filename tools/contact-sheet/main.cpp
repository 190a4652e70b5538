// contact-sheet: rasterises every SVG of a set of sprite sheets exactly as the atlas cook does
// (IMG_LoadSizedSVG_RW at the SVG's own width/height) and lays them out on labelled PNG pages,
// so the whole art kit can be reviewed at a glance.
//
// Usage: contact-sheet [--scale N] [--page-width W] <sheets-folder> <output-folder>
//   <sheets-folder> holds one sub-folder per sheet (assets/sprites); a folder that holds .svg files
//   directly (assets/images) is treated as a single sheet named after the folder.
//   --scale N rasterises at N times the own size (for close inspection; 1 = as the build does).
// Writes <output-folder>/<sheet>-<page>.png. Run headless with SDL_VIDEODRIVER=dummy.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../atlas-cook/SvgSize.h"

namespace fs = std::filesystem;

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// One picture of a sheet. The size is kept unscaled while the image holds scaled pixels, so
// writeSheet multiplies the size by the scale again. Owning the surface makes a frame movable but
// not copyable.
struct Frame {
    std::string name;   // frame name as the game asks for it (.png)
    SurfacePtr image;   // rasterised picture, or null when it failed
    int width = 0;      // own size from the SVG
    int height = 0;
};

// Sorts "fruit_type_2" before "fruit_type_10": compare digit runs by value.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // The casts matter because isdigit is undefined for negative char values, which bytes of
        // non-ASCII names can have.
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            // Equal values skip both runs whatever their length, so "a02" and "a2" compare as
            // equivalent. A run must fit a long long, or stoll throws.
            const long long va = std::stoll(a.substr(i, ie - i));
            const long long vb = std::stoll(b.substr(j, je - j));
            if (va != vb) return va < vb;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name is used up here, so the one with less left goes first: "leaf_1" comes before
    // "leaf_1b", and equal names give false both ways, as std::sort requires.
    return a.size() - i < b.size() - j;
}

// An unreadable file gives an empty string. loadFrame then cannot open a stream on it and returns
// a frame without an image, which main counts as failed.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}


// Asks fontconfig for the best match, which may be another family when the named one is not
// installed. Without a result the pages are still written, just without text.
std::optional<std::string> findFont() {
    if (!FcInit()) return std::nullopt;
    std::optional<std::string> result;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans"));
    // Both substitutions have to be applied to the pattern before FcFontMatch, which expects a
    // completed pattern.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* file = nullptr;
        // The string belongs to the match pattern, so it is copied into result before the pattern
        // is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
}

// Reports failure through a null image instead of stopping, so the sheet still shows a slot for
// the broken source. The scale must be at least 1, as main ensures, because it is also a divisor
// below.
Frame loadFrame(const fs::path& svg, int scale) {
    Frame f;
    f.name = svg.stem().string() + ".png";
    const std::string text = readFile(svg);
    auto [w, h] = atlas::svgOwnSize(text);
    f.width = w;
    f.height = h;
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (!rw) return f;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w * scale, h * scale);
    SDL_RWclose(rw);
    if (!s) {
        std::fprintf(stderr, "contact-sheet: cannot rasterise %s: %s\n", svg.string().c_str(), IMG_GetError());
        return f;
    }
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    f.image.reset(conv);
    // Without a size in the text, the size is worked back from the pixels. A surface 100 wide at
    // scale 2 is stored as 50, which writeSheet turns into 100 again.
    if (f.width == 0 && conv) {
        f.width = conv->w / scale;
        f.height = conv->h / scale;
    }
    return f;
}

// Covers the page with opaque grey squares so that transparent parts of a frame show. Squares that
// reach past the right or bottom edge are clipped by SDL.
void fillChecker(SDL_Surface* page) {
    const int cell = 10;
    const Uint32 a = SDL_MapRGBA(page->format, 150, 150, 150, 255);
    const Uint32 b = SDL_MapRGBA(page->format, 118, 118, 118, 255);
    for (int y = 0; y < page->h; y += cell)
        for (int x = 0; x < page->w; x += cell) {
            SDL_Rect r{x, y, cell, cell};
            SDL_FillRect(page, &r, ((x / cell + y / cell) % 2) ? a : b);
        }
}

// cx is the middle of the text and y its top edge. A missing font or text that cannot be rendered
// draws nothing, so callers need no check.
void blitText(SDL_Surface* page, TTF_Font* font, const std::string& text, int cx, int y, SDL_Color color) {
    if (!font) return;
    SDL_Surface* t = TTF_RenderUTF8_Blended(font, text.c_str(), color);
    if (!t) return;
    SDL_Rect dst{cx - t->w / 2, y, t->w, t->h};
    SDL_SetSurfaceBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(t, nullptr, page, &dst);
    SDL_FreeSurface(t);
}

// One sheet: lay out frames in rows, start a new page when one would overflow.
int writeSheet(const std::string& sheet, std::vector<Frame>& frames, const fs::path& outDir, TTF_Font* font,
               int scale, int pageWidth, int maxPageHeight) {
    const int margin = 16, gap = 14, labelH = 18, headerH = 34;
    // Points into the caller's frames vector, which must not grow or shrink while the pages are
    // being laid out and drawn.
    struct Placed { const Frame* f; int x, y, w, h; };
    // Starts with one open page. A height is pushed when a page is closed and once more after the
    // loop, so both lists end up with the same length.
    std::vector<std::vector<Placed>> pages(1);
    std::vector<int> pageHeights;
    int x = margin, y = margin + headerH, rowH = 0;
    for (const auto& f : frames) {
        // A frame of unknown size still gets one pixel, which keeps the scaling below from
        // dividing by zero and leaves something to mark as failed.
        int w = std::max(f.width * scale, 1), h = std::max(f.height * scale, 1);
        const int maxW = pageWidth - 2 * margin;
        // With the default width of 1400 the limit is 1368, so a 2736x1000 picture is placed at
        // 1368x500.
        if (w > maxW) { h = h * maxW / w; w = maxW; }  // shrink only images wider than the page
        // Narrow frames get a slot of 96 pixels to leave room for the label. A frame 32 wide in a
        // slot at x 16 is drawn at x 48, in the middle of the slot.
        int slotW = std::max(w, 96);
        if (x + slotW > pageWidth - margin) {
            x = margin;
            y += rowH + labelH + gap;
            rowH = 0;
        }
        // The test for an empty page lets a frame taller than the limit stand on a page of its own
        // height. Without it, a blank page would be started first.
        if (y + h + labelH > maxPageHeight && !pages.back().empty()) {
            // A row already begun stays on this page, so the page must hold all of it.
            pageHeights.push_back(x > margin ? y + rowH + labelH + margin : y);
            pages.emplace_back();
            x = margin;
            y = margin + headerH;
            rowH = 0;
        }
        pages.back().push_back({&f, x + (slotW - w) / 2, y, w, h});
        x += slotW + gap;
        rowH = std::max(rowH, h);
    }
    // Closes the last page, which no overflow has closed, with room for its last row, the labels
    // and the margin.
    pageHeights.push_back(y + rowH + labelH + margin);

    for (size_t p = 0; p < pages.size(); ++p) {
        const int ph = std::max(pageHeights[p], margin * 2 + headerH);
        SurfacePtr page(SDL_CreateRGBSurfaceWithFormat(0, pageWidth, ph, 32, SDL_PIXELFORMAT_RGBA32));
        if (!page) return 1;
        fillChecker(page.get());
        char header[256];
        std::snprintf(header, sizeof header, "sheet \"%s\"  page %zu/%zu  (%zu frames, scale %d)", sheet.c_str(),
                      p + 1, pages.size(), frames.size(), scale);
        if (font) {
            SDL_Surface* t = TTF_RenderUTF8_Blended(font, header, SDL_Color{255, 255, 255, 255});
            if (t) {
                SDL_Rect dst{margin, margin / 2, t->w, t->h};
                SDL_BlitSurface(t, nullptr, page.get(), &dst);
                SDL_FreeSurface(t);
            }
        }
        for (const auto& pl : pages[p]) {
            // Thin frame box shows the frame's own bounds, so padding and overflow are visible.
            const Uint32 box = SDL_MapRGBA(page->format, 90, 90, 90, 255);
            // The box lies one pixel outside the picture on each side, so its four strips do not
            // cover the frame's own edge pixels.
            SDL_Rect r{pl.x - 1, pl.y - 1, pl.w + 2, pl.h + 2};
            SDL_Rect t{r.x, r.y, r.w, 1}, b{r.x, r.y + r.h - 1, r.w, 1}, l{r.x, r.y, 1, r.h}, rr{r.x + r.w - 1, r.y, 1, r.h};
            for (auto* e : {&t, &b, &l, &rr}) SDL_FillRect(page.get(), e, box);
            if (pl.f->image) {
                SDL_Rect dst{pl.x, pl.y, pl.w, pl.h};
                SDL_SetSurfaceBlendMode(pl.f->image.get(), SDL_BLENDMODE_BLEND);
                // An unscaled copy keeps the exact pixels of the rasteriser. Scaling is left for
                // pictures shrunk to the page or whose surface differs from the computed size.
                if (pl.w == pl.f->image->w && pl.h == pl.f->image->h)
                    SDL_BlitSurface(pl.f->image.get(), nullptr, page.get(), &dst);
                else
                    SDL_BlitScaled(pl.f->image.get(), nullptr, page.get(), &dst);
            } else {
                // Magenta marks a frame that could not be rasterised, drawn at the size its text
                // gave.
                const Uint32 bad = SDL_MapRGBA(page->format, 255, 0, 255, 255);
                SDL_Rect dst{pl.x, pl.y, pl.w, pl.h};
                SDL_FillRect(page.get(), &dst, bad);
            }
            const int cx = pl.x + pl.w / 2;
            // Cuts the four characters of ".png", which loadFrame appends to each name. The prefix
            // is then shortened to fit the slot: "fruit_type_12" becomes "ft_12".
            std::string label = pl.f->name.substr(0, pl.f->name.size() - 4);
            if (label.rfind("fruit_type_", 0) == 0) label = "ft_" + label.substr(11);
            blitText(page.get(), font, label, cx, pl.y + pl.h + 2, SDL_Color{255, 255, 255, 255});
        }
        char name[512];
        std::snprintf(name, sizeof name, "%s-%zu.png", sheet.c_str(), p + 1);
        const fs::path out = outDir / name;
        // A failed save ends this sheet, but main keeps the code and goes on with the next sheet.
        if (IMG_SavePNG(page.get(), out.string().c_str()) != 0) {
            std::fprintf(stderr, "contact-sheet: cannot write %s: %s\n", out.string().c_str(), IMG_GetError());
            return 1;
        }
        std::printf("wrote %s\n", out.string().c_str());
    }
    return 0;
}

// An unreadable folder gives an empty list, which main treats like a folder without pictures.
std::vector<fs::path> svgsIn(const fs::path& dir) {
    std::vector<fs::path> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".svg") v.push_back(e.path());
    std::sort(v.begin(), v.end(), [](const fs::path& a, const fs::path& b) {
        return naturalLess(a.filename().string(), b.filename().string());
    });
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    int scale = 1, pageWidth = 1400;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // atoi gives 0 for text that is no number, so "--scale abc" ends up as 1. The page width
        // is held at 400 or more, which keeps the widest allowed picture wider than the smallest
        // slot.
        if (a == "--scale" && i + 1 < argc) scale = std::max(1, std::atoi(argv[++i]));
        else if (a == "--page-width" && i + 1 < argc) pageWidth = std::max(400, std::atoi(argv[++i]));
        else positional.push_back(a);
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: contact-sheet [--scale N] [--page-width W] <sheets-folder> <output-folder>\n");
        return 2;
    }
    const fs::path in = positional[0], out = positional[1];
    if (!fs::is_directory(in)) {
        std::fprintf(stderr, "contact-sheet: %s is not a folder\n", in.string().c_str());
        return 2;
    }
    std::error_code ec;
    fs::create_directories(out, ec);

    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "contact-sheet: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    TTF_Font* font = nullptr;
    if (auto file = findFont()) font = TTF_OpenFont(file->c_str(), 13);
    if (!font) std::fprintf(stderr, "contact-sheet: no font found, pages carry no names\n");

    std::vector<std::pair<std::string, fs::path>> sheets;
    // A folder may hold pictures and sub-folders at once. Its own pictures then form the first
    // sheet and the sorted sub-folders follow.
    if (!svgsIn(in).empty()) sheets.emplace_back(fs::absolute(in).lexically_normal().filename().string(), in);
    std::vector<fs::path> subdirs;
    for (const auto& e : fs::directory_iterator(in, ec))
        if (e.is_directory()) subdirs.push_back(e.path());
    std::sort(subdirs.begin(), subdirs.end());
    for (const auto& d : subdirs) sheets.emplace_back(d.filename().string(), d);
    if (sheets.empty()) {
        std::fprintf(stderr, "contact-sheet: no .svg files or sheet folders in %s\n", in.string().c_str());
        return 1;
    }
    // A folder given with a trailing slash has an empty last path part, and the page files still
    // need a name.
    for (auto& s : sheets)
        if (s.first.empty()) s.first = "sheet";

    int rc = 0, total = 0, failed = 0;
    for (const auto& [name, dir] : sheets) {
        // The frames live for one round of the loop, so the surfaces of one sheet are freed before
        // the next is rasterised and before SDL shuts down.
        std::vector<Frame> frames;
        for (const auto& svg : svgsIn(dir)) {
            frames.push_back(loadFrame(svg, scale));
            if (!frames.back().image) ++failed;
        }
        // A sub-folder without .svg files was still listed as a sheet, and it is passed over here
        // without writing a page.
        if (frames.empty()) continue;
        total += static_cast<int>(frames.size());
        // Or-ing keeps an earlier failure when later sheets succeed. 1800 is the page height at
        // which a new page is started.
        rc |= writeSheet(name, frames, out, font, scale, pageWidth, 1800);
    }
    std::printf("%d frames, %d failed\n", total, failed);
    // The font has to be closed while SDL_ttf is still initialised.
    if (font) TTF_CloseFont(font);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    return rc != 0 || failed != 0 ? 1 : 0;
}
