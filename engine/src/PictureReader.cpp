/*
 * Decodes picture files into SDL surfaces, premultiplied on request, and plugs that function into
 * the prefetcher's workers, together with a cleanup that frees surfaces.
 */
#include "PictureReader.h"

#include <SDL_image.h>

#include <algorithm>
#include <thread>

#include "QuadBlitter.h"

namespace engine {

namespace {

// A few workers: reading is decompression, one core each; more would only crowd the machine.
size_t workerCount() {
    // An unknown core count is reported as 0 and gives one worker; 8 cores give 7, clamped to 3.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 3);
}

}  // namespace

ReadPicture readPicture(const std::string& path, bool premultiplied) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return {nullptr, IMG_GetError()};
    if (!premultiplied) return {s, {}};
    const bool abgr = s->format->format == SDL_PIXELFORMAT_ABGR8888;
    // ABGR is kept because `premultiplyRow` is told about it. Packed rows are required since the
    // whole picture is passed as one row of `w * h` pixels; padding would be taken for pixels.
    if (!(abgr || s->format->format == SDL_PIXELFORMAT_ARGB8888) || s->pitch != s->w * 4 || SDL_MUSTLOCK(s)) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        if (!argb || argb->pitch != argb->w * 4) {
            if (argb) SDL_FreeSurface(argb);
            return {nullptr, std::string("cannot convert it for drawing: ") + SDL_GetError()};
        }
        s = argb;
    }
    auto* px = static_cast<uint32_t*>(s->pixels);
    blit::premultiplyRow(px, px, s->w * s->h, abgr);
    return {s, {}};
}

PictureReader::PictureReader(bool premultiplied)
    : Prefetcher<ReadPicture>([premultiplied](const std::string& path) { return readPicture(path, premultiplied); },
                              [](ReadPicture& p) {
                                  if (p.surface) SDL_FreeSurface(p.surface);
                              },
                              workerCount()) {}

}  // namespace engine
