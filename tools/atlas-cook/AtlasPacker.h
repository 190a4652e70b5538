// Shelf packing of frame rectangles into one atlas: tallest first, left to right, a new shelf when
// a row is full. Simple and stable: the same inputs always give the same atlas.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

namespace atlas {

struct Item {
    int w = 0;
    int h = 0;
};

struct Placement {
    int x = 0;
    int y = 0;
};

struct Packing {
    int width = 0;
    int height = 0;
    std::vector<Placement> placements;  // same order as the items
};

/// Packs items with `padding` pixels between them and around the edge.
inline Packing pack(const std::vector<Item>& items, int padding) {
    Packing out;
    out.placements.resize(items.size());
    if (items.empty()) return out;
    long long area = 0;
    int widest = 0;
    for (const auto& it : items) {
        area += static_cast<long long>(it.w + padding) * (it.h + padding);
        widest = std::max(widest, it.w);
    }
    // Roughly square atlases keep both sides well under texture limits.
    const int target = std::max(widest + 2 * padding, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(area)) * 1.1)));
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].h > items[b].h; });
    int x = padding, y = padding, shelf = 0, used = 0;
    for (size_t i : order) {
        const Item& it = items[i];
        if (x + it.w + padding > target && x > padding) {
            y += shelf + padding;
            x = padding;
            shelf = 0;
        }
        out.placements[i] = {x, y};
        x += it.w + padding;
        used = std::max(used, x);
        shelf = std::max(shelf, it.h);
    }
    out.width = std::max(used, 1);
    out.height = std::max(y + shelf + padding, 1);
    return out;
}

}  // namespace atlas
