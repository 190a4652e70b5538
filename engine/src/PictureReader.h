// Pictures read from files, on a few worker threads ahead of need (Prefetcher.h): a screen's
// pictures are decoded while it is being built rather than one after another in its first frame.
#pragma once

#include <SDL.h>

#include <string>

#include "Prefetcher.h"

namespace engine {

/// A picture read from a file. With `premultiplied`, its pixels are premultiplied ARGB8888 with
/// packed rows (the surface holds the memory; its format field may still say ABGR). Else the
/// surface is as it was read.
struct ReadPicture {
    SDL_Surface* surface = nullptr;  ///< owned by whoever takes it
    std::string error;               ///< why there is none
};

/// Reads one picture now (safe on any thread).
ReadPicture readPicture(const std::string& path, bool premultiplied);

/// Reads pictures by path ahead of need.
class PictureReader : public Prefetcher<ReadPicture> {
public:
    explicit PictureReader(bool premultiplied);
};

}  // namespace engine
