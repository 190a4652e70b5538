// Which pixels a frame must redraw: the software renderer keeps what it drew last, so a frame in
// which a few nodes moved only redraws the rectangles those nodes covered before and cover now.
//
// A frame is the list of its draw calls in order, each with a key (a hash of everything that
// decides its pixels: texture, corners, colours, blending, clip) and the pixels it may touch. Draw
// calls the two frames share, in the same order, paint the same pixels the same way; the others
// mark their bounds as changed. The shared calls are found as a diff would: the common start and
// end, then calls whose key is unique in both frames, kept in order, grown by their equal
// neighbours. Anything not proven shared counts as changed, so the answer errs on redrawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::damage {

/// Pixel bounds, end exclusive.
struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t area() const { return empty() ? 0 : int64_t{x1 - x0} * (y1 - y0); }
    bool operator==(const Rect&) const = default;
};

/// The smallest rectangle holding both (an empty one holds nothing).
Rect unite(const Rect& a, const Rect& b);
/// The overlap of both; empty when they do not meet.
Rect intersect(const Rect& a, const Rect& b);

/// One draw call of a frame.
struct Item {
    uint64_t key = 0;
    Rect bounds;
};

/// Appends to `out` the bounds of every draw call of `before` or `after` that the two frames do not
/// share in order; outside them both frames give the same pixels.
void changedAreas(const std::vector<Item>& before, const std::vector<Item>& after, std::vector<Rect>& out);

/// Joins the rectangles (dropping empty ones) into at most `maxCount` that cover them all: ones
/// that overlap or lie close are joined while that adds little area, then the pairs that add the
/// least until few enough are left.
void simplify(std::vector<Rect>& rects, size_t maxCount);

/// Mixes a word into a running 64-bit hash (for the keys).
inline uint64_t mix(uint64_t h, uint64_t word) {
    h ^= word + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 33);
}

}  // namespace engine::damage
