// image-diff: tells whether two pictures show the same pixels, for the tests that hold a window's
// picture against the headless one (PNG screenshots, PPM grabs of a window).
//
// image-diff A B
//
// Compares colour only: a window has no alpha to compare, and a screenshot's is opaque anyway.
// Prints "same" or "differ P pixels in X0,Y0-X1,Y1" (the box holding every differing pixel, end
// inclusive) or "differ in size WxH vs WxH". Exit code: 0 same, 1 differ, 2 a picture unreadable.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The picture at `path` as 32-bit pixels of one known layout, or null after saying why.
SurfacePtr load(const char* path) {
    SurfacePtr raw(IMG_Load(path));
    if (!raw) {
        std::fprintf(stderr, "image-diff: cannot read %s: %s\n", path, IMG_GetError());
        return nullptr;
    }
    SurfacePtr rgb(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_XRGB8888, 0));
    if (!rgb) std::fprintf(stderr, "image-diff: cannot convert %s: %s\n", path, SDL_GetError());
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: image-diff A B\n");
        return 2;
    }
    SurfacePtr a = load(argv[1]), b = load(argv[2]);
    if (!a || !b) return 2;
    if (a->w != b->w || a->h != b->h) {
        std::printf("differ in size %dx%d vs %dx%d\n", a->w, a->h, b->w, b->h);
        return 1;
    }
    long long differing = 0;
    int x0 = a->w, y0 = a->h, x1 = -1, y1 = -1;
    for (int y = 0; y < a->h; ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(a->pixels) + y * a->pitch);
        const auto* rb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(b->pixels) + y * b->pitch);
        if (std::memcmp(ra, rb, static_cast<size_t>(a->w) * 4) == 0) continue;  // alike to the byte: no closer look
        for (int x = 0; x < a->w; ++x) {
            if ((ra[x] & 0xffffffu) == (rb[x] & 0xffffffu)) continue;
            ++differing;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (differing == 0) {
        std::printf("same\n");
        return 0;
    }
    std::printf("differ %lld pixels in %d,%d-%d,%d\n", differing, x0, y0, x1, y1);
    return 1;
}
