// atlas-cook: turns the SVG art sources into what the game loads.
//
//   atlas-cook sheet <sheet-folder> <out-folder>   every .svg of the folder → <out>/<sheet>.png + .json
//   atlas-cook image <file.svg|file.png> <out.png> one whole image, rasterised (SVG) or copied (PNG)
//
// SVGs are rasterised at their own width/height (1 design unit = 1 pixel). The JSON index is
// {"image":"<sheet>.png","size":{"w":..,"h":..},"frames":{"<name>.png":{"x":..,"y":..,"w":..,"h":..}}}.
// Exit code 0 on success, 1 when any source could not be cooked, 2 on a bad command line.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AtlasPacker.h"
#include "SvgSize.h"

namespace fs = std::filesystem;

namespace {

// Gap in pixels that atlas::pack leaves between frames and around the edge. Two 10x10 frames get a
// 14x26 page with the frames at (2,2) and (2,14).
constexpr int kPadding = 2;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Returns nullopt when the file cannot be opened, so an unreadable file stays distinct from an
// empty one, which gives an empty string.
std::optional<std::string> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Takes ownership of the surface and frees it even when the conversion fails. Null passes straight
// through, so a loader's result can be handed in unchecked and the caller tests just once.
SurfacePtr toRgba(SDL_Surface* s) {
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return SurfacePtr(c);
}

// Rasterises an SVG at its own size, or loads any other image as it is.
SurfacePtr loadSource(const fs::path& p) {
    if (p.extension() != ".svg") {
        SurfacePtr s = toRgba(IMG_Load(p.string().c_str()));
        if (!s) std::fprintf(stderr, "atlas-cook: cannot read %s: %s\n", p.string().c_str(), IMG_GetError());
        return s;
    }
    auto text = readFile(p);
    if (!text) {
        std::fprintf(stderr, "atlas-cook: cannot read %s\n", p.string().c_str());
        return nullptr;
    }
    // Fractional sizes round to the nearest pixel, so a width of 10.5 gives 11. Text without an
    // <svg tag gives 0x0 and is refused below.
    auto [w, h] = atlas::svgOwnSize(*text);
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "atlas-cook: %s has no width/height or viewBox\n", p.string().c_str());
        return nullptr;
    }
    // The stream reads the string's own buffer without copying it, so text must stay alive and
    // unchanged until the stream is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(text->data(), static_cast<int>(text->size()));
    if (!rw) return nullptr;
    SurfacePtr s = toRgba(IMG_LoadSizedSVG_RW(rw, w, h));
    SDL_RWclose(rw);
    if (!s) {
        std::fprintf(stderr, "atlas-cook: cannot rasterise %s: %s\n", p.string().c_str(), IMG_GetError());
        return nullptr;
    }
    // One design unit must stay one pixel, so a surface of another size counts as a failed source
    // instead of being packed at the wrong scale.
    if (s->w != w || s->h != h) {
        std::fprintf(stderr, "atlas-cook: %s came out %dx%d, not its own %dx%d\n", p.string().c_str(), s->w, s->h,
                     w, h);
        return nullptr;
    }
    return s;
}

// Writes to a sibling file and renames it over the target, so a failed write leaves the previous
// target in place. The inner block closes the stream before the rename. The caller reports a
// failure.
bool writeText(const fs::path& p, const std::string& text) {
    const fs::path tmp = p.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(tmp, p, ec);
    return !ec;
}

// Uses the same write-then-rename steps as writeText, so an encoding failure does not damage a
// picture from an earlier run.
bool savePng(SDL_Surface* s, const fs::path& p) {
    const fs::path tmp = p.string() + ".tmp.png";
    if (IMG_SavePNG(s, tmp.string().c_str()) != 0) {
        std::fprintf(stderr, "atlas-cook: cannot write %s: %s\n", p.string().c_str(), IMG_GetError());
        return false;
    }
    std::error_code ec;
    fs::rename(tmp, p, ec);
    return !ec;
}

// Returns the exit code for the whole sheet. A source that fails is counted and skipped, and the
// sheet is still written from the others, but the result is then 1.
int cookSheet(const fs::path& folder, const fs::path& outDir) {
    std::vector<fs::path> svgs;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty loop, which is why the error is
    // tested after the loop.
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".svg") svgs.push_back(e.path());
    if (ec) {
        std::fprintf(stderr, "atlas-cook: cannot list %s\n", folder.string().c_str());
        return 1;
    }
    // Directory order is unspecified, and the packer keeps the input order of frames of equal
    // height. Sorting here makes the same folder give the same atlas each time.
    std::sort(svgs.begin(), svgs.end());
    const std::string sheet = fs::absolute(folder).lexically_normal().filename().string();
    std::vector<std::string> names;
    std::vector<SurfacePtr> images;
    int failed = 0;
    for (const auto& svg : svgs) {
        SurfacePtr s = loadSource(svg);
        if (!s) {
            ++failed;
            continue;
        }
        // names and images grow together and skip the same failures, so one index serves both of
        // them and the placements. A source fruit.svg gets the key fruit.png.
        names.push_back(svg.stem().string() + ".png");
        images.push_back(std::move(s));
    }
    std::vector<atlas::Item> items;
    for (const auto& s : images) items.push_back({s->w, s->h});
    const atlas::Packing packing = atlas::pack(items, kPadding);
    SurfacePtr page(SDL_CreateRGBSurfaceWithFormat(0, packing.width, packing.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!page) {
        std::fprintf(stderr, "atlas-cook: cannot make a %dx%d atlas\n", packing.width, packing.height);
        return 1;
    }
    SDL_FillRect(page.get(), nullptr, SDL_MapRGBA(page->format, 0, 0, 0, 0));
    nlohmann::json frames = nlohmann::json::object();
    for (size_t i = 0; i < images.size(); ++i) {
        const auto& pl = packing.placements[i];
        SDL_Rect dst{pl.x, pl.y, images[i]->w, images[i]->h};
        SDL_SetSurfaceBlendMode(images[i].get(), SDL_BLENDMODE_NONE);  // copy alpha as it is
        // SDL may shrink dst to the clipped area, so the index below takes its numbers from the
        // placement and the image, not from dst.
        SDL_BlitSurface(images[i].get(), nullptr, page.get(), &dst);
        frames[names[i]] = {{"x", pl.x}, {"y", pl.y}, {"w", images[i]->w}, {"h", images[i]->h}};
    }
    // An error here is not tested, because a folder that is absent makes the picture's save fail
    // just below.
    fs::create_directories(outDir, ec);
    nlohmann::json index = {{"image", sheet + ".png"},
                            {"size", {{"w", packing.width}, {"h", packing.height}}},
                            {"frames", frames}};
    // The picture goes first: when it cannot be written, the index of an earlier run is left
    // untouched.
    if (!savePng(page.get(), outDir / (sheet + ".png"))) return 1;
    if (!writeText(outDir / (sheet + ".json"), index.dump(1) + "\n")) {
        std::fprintf(stderr, "atlas-cook: cannot write %s.json\n", sheet.c_str());
        return 1;
    }
    std::printf("atlas-cook: sheet %s: %zu frames, %dx%d\n", sheet.c_str(), images.size(), packing.width,
                packing.height);
    return failed ? 1 : 0;
}

int cookImage(const fs::path& source, const fs::path& out) {
    SurfacePtr s = loadSource(source);
    if (!s) return 1;
    std::error_code ec;
    // A bare file name has no parent path, so there is no folder to create.
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    return savePng(s.get(), out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "sheet" && std::string(argv[1]) != "image")) {
        std::fprintf(stderr,
                     "usage: atlas-cook sheet <sheet-folder> <out-folder>\n"
                     "       atlas-cook image <file.svg|file.png> <out.png>\n");
        return 2;
    }
    // Only surfaces and files: no video, no window.
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "atlas-cook: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    const std::string mode = argv[1];
    // The surfaces are owned inside the two cook functions and are freed when these return, before
    // SDL is shut down below.
    const int rc = mode == "sheet" ? cookSheet(argv[2], argv[3]) : cookImage(argv[2], argv[3]);
    IMG_Quit();
    SDL_Quit();
    return rc;
}
