#include "Damage.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace engine::damage {

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return r.empty() ? Rect{} : r;
}

namespace {

// Positions in the middle parts of both frames that are proven shared.
struct Shared {
    std::vector<char> before, after;
};

// The longest run of anchors whose positions in `before` rise (anchors come sorted by their
// position in `after`), as indices into `anchors`.
std::vector<size_t> risingRun(const std::vector<std::pair<size_t, size_t>>& anchors) {
    std::vector<size_t> tails;  // tails[k]: anchor ending the best run of length k + 1
    std::vector<size_t> previous(anchors.size(), std::numeric_limits<size_t>::max());
    for (size_t i = 0; i < anchors.size(); ++i) {
        const size_t b = anchors[i].second;
        auto it = std::lower_bound(tails.begin(), tails.end(), b,
                                   [&](size_t t, size_t value) { return anchors[t].second < value; });
        if (it != tails.begin()) previous[i] = *(it - 1);
        if (it == tails.end())
            tails.push_back(i);
        else
            *it = i;
    }
    std::vector<size_t> run;
    if (tails.empty()) return run;
    for (size_t i = tails.back(); i != std::numeric_limits<size_t>::max(); i = previous[i])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

}  // namespace

void changedAreas(const std::vector<Item>& before, const std::vector<Item>& after, std::vector<Rect>& out) {
    const size_t n = before.size(), m = after.size();
    size_t head = 0;
    while (head < n && head < m && before[head].key == after[head].key)
        ++head;
    size_t tail = 0;
    while (tail < n - head && tail < m - head && before[n - 1 - tail].key == after[m - 1 - tail].key)
        ++tail;
    const size_t nb = n - head - tail, na = m - head - tail;  // the middle parts
    if (nb == 0 && na == 0) return;

    Shared shared{std::vector<char>(nb, 0), std::vector<char>(na, 0)};
    if (nb > 0 && na > 0) {
        // Calls that occur once in each middle part anchor the matching.
        struct Seen {
            int countBefore = 0, countAfter = 0;
            size_t before = 0, after = 0;
        };
        std::unordered_map<uint64_t, Seen> seen;
        seen.reserve(nb + na);
        for (size_t i = 0; i < nb; ++i) {
            Seen& s = seen[before[head + i].key];
            ++s.countBefore;
            s.before = i;
        }
        for (size_t i = 0; i < na; ++i) {
            Seen& s = seen[after[head + i].key];
            ++s.countAfter;
            s.after = i;
        }
        std::vector<std::pair<size_t, size_t>> anchors;  // (position after, position before)
        for (size_t i = 0; i < na; ++i) {
            const Seen& s = seen[after[head + i].key];
            if (s.countBefore == 1 && s.countAfter == 1) anchors.emplace_back(i, s.before);
        }
        for (size_t k : risingRun(anchors)) {
            const auto [a, b] = anchors[k];
            shared.after[a] = shared.before[b] = 1;
            // Equal neighbours of an anchor go with it (repeated calls next to a unique one).
            for (size_t da = a + 1, db = b + 1; da < na && db < nb && !shared.after[da] && !shared.before[db] &&
                                                after[head + da].key == before[head + db].key;
                 ++da, ++db)
                shared.after[da] = shared.before[db] = 1;
            for (size_t da = a, db = b; da > 0 && db > 0 && !shared.after[da - 1] && !shared.before[db - 1] &&
                                        after[head + da - 1].key == before[head + db - 1].key;
                 --da, --db)
                shared.after[da - 1] = shared.before[db - 1] = 1;
        }
    }
    for (size_t i = 0; i < nb; ++i)
        if (!shared.before[i] && !before[head + i].bounds.empty()) out.push_back(before[head + i].bounds);
    for (size_t i = 0; i < na; ++i)
        if (!shared.after[i] && !after[head + i].bounds.empty()) out.push_back(after[head + i].bounds);
}

void simplify(std::vector<Rect>& rects, size_t maxCount) {
    std::erase_if(rects, [](const Rect& r) { return r.empty(); });
    if (rects.empty()) return;
    maxCount = std::max<size_t>(maxCount, 1);
    // So many pieces cost more to sort out than to redraw together.
    if (rects.size() > 256) {
        Rect all;
        for (const Rect& r : rects)
            all = unite(all, r);
        rects.assign(1, all);
        return;
    }
    // What joining two costs: the pixels the union adds beyond both.
    auto waste = [](const Rect& a, const Rect& b) {
        return unite(a, b).area() - a.area() - b.area() + intersect(a, b).area();
    };
    // Cheap joins first: overlapping or nearby pieces whose union adds little.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size();) {
                const int64_t allowed = std::max<int64_t>(1024, (rects[i].area() + rects[j].area()) / 4);
                if (waste(rects[i], rects[j]) <= allowed) {
                    rects[i] = unite(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                    j = i + 1;  // the grown piece may now reach ones it passed
                } else {
                    ++j;
                }
            }
    }
    // Still scattered in many pieces: the frame is busy all over, one piece will do.
    if (rects.size() > 4 * maxCount) {
        Rect all;
        for (const Rect& r : rects)
            all = unite(all, r);
        rects.assign(1, all);
        return;
    }
    while (rects.size() > maxCount) {
        size_t bi = 0, bj = 1;
        int64_t best = std::numeric_limits<int64_t>::max();
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (const int64_t w = waste(rects[i], rects[j]); w < best) {
                    best = w;
                    bi = i;
                    bj = j;
                }
        rects[bi] = unite(rects[bi], rects[bj]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}

}  // namespace engine::damage
