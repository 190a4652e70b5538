#include "QuadBlitter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine::blit {

namespace {

// x / 255 rounded, exact for every product of two bytes.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Every channel of `p` times k / 255, two channels per multiply (no carry crosses a lane: each
// lane holds at most 255 × 255 + 255).
inline uint32_t scale(uint32_t p, uint32_t k) {
    uint32_t rb = (p & 0x00ff00ffu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((p >> 8) & 0x00ff00ffu) * k + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// Premultiplied `s` over `d`: no channel can pass 255 since each of s's is at most its alpha.
inline uint32_t over(uint32_t s, uint32_t d) { return s + scale(d, 255u - (s >> 24)); }

// Colour channels of premultiplied `s` added to `d`, saturating; d's alpha stays (SDL's ADD).
inline uint32_t addTo(uint32_t s, uint32_t d) {
    const uint32_t r = std::min(255u, ((d >> 16) & 255u) + ((s >> 16) & 255u));
    const uint32_t g = std::min(255u, ((d >> 8) & 255u) + ((s >> 8) & 255u));
    const uint32_t b = std::min(255u, (d & 255u) + (s & 255u));
    return (d & 0xff000000u) | (r << 16) | (g << 8) | b;
}

// What one source texel does to one target pixel, for each kind of quad colour.
struct Plain {  // white, opaque: the picture as it is
    void operator()(uint32_t& d, uint32_t s) const {
        const uint32_t a = s >> 24;
        if (a == 255u)
            d = s;
        else if (a)
            d = over(s, d);
    }
};
struct Faded {  // white at some opacity: one factor for all channels
    uint32_t k;
    void operator()(uint32_t& d, uint32_t s) const {
        if (s >> 24) d = over(scale(s, k), d);
    }
};
struct Tinted {  // any colour: a factor per channel (colour × opacity, opacity)
    uint32_t kr, kg, kb, ka;
    uint32_t shade(uint32_t s) const {
        return (div255((s >> 24) * ka) << 24) | (div255(((s >> 16) & 255u) * kr) << 16) |
               (div255(((s >> 8) & 255u) * kg) << 8) | div255((s & 255u) * kb);
    }
    void operator()(uint32_t& d, uint32_t s) const {
        if (s >> 24) d = over(shade(s), d);
    }
};
struct Added {  // additive light
    Tinted tint;
    void operator()(uint32_t& d, uint32_t s) const {
        if (s >> 24) d = addTo(tint.shade(s), d);
    }
};

// The rows and per-row pixel spans a parallelogram covers: pixel centres inside, top and left
// edges included.
class Coverage {
public:
    explicit Coverage(const Quad& q) {
        const double x[4] = {q.ox, static_cast<double>(q.ox) + q.e1x, static_cast<double>(q.ox) + q.e1x + q.e2x,
                             static_cast<double>(q.ox) + q.e2x};
        const double y[4] = {q.oy, static_cast<double>(q.oy) + q.e1y, static_cast<double>(q.oy) + q.e1y + q.e2y,
                             static_cast<double>(q.oy) + q.e2y};
        m_top = std::min({y[0], y[1], y[2], y[3]});
        m_bottom = std::max({y[0], y[1], y[2], y[3]});
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) & 3;
            if (y[i] == y[j]) continue;  // level edges bound no span
            Edge& e = m_edges[m_edgeCount++];
            const bool down = y[i] < y[j];
            e.y0 = down ? y[i] : y[j];
            e.y1 = down ? y[j] : y[i];
            e.slope = (x[j] - x[i]) / (y[j] - y[i]);
            e.x0 = (down ? x[i] : x[j]) - e.y0 * e.slope;  // x where the edge's line meets y = 0
        }
    }

    // Rows [y0, y1) inside the clip.
    void rows(const Target& t, int& y0, int& y1) const {
        y0 = std::max(t.clipY0, clampInt(std::ceil(m_top - 0.5)));
        y1 = std::min(t.clipY1, clampInt(std::ceil(m_bottom - 0.5)));
    }

    // Pixels [x0, x1) of `row` inside the quad and the clip; false when none.
    bool span(const Target& t, int row, int& x0, int& x1) const {
        const double yc = row + 0.5;
        double lo = 0, hi = 0;
        int crossings = 0;
        for (int i = 0; i < m_edgeCount; ++i) {
            const Edge& e = m_edges[i];
            if (yc < e.y0 || yc >= e.y1) continue;
            const double x = e.x0 + yc * e.slope;
            lo = crossings ? std::min(lo, x) : x;
            hi = crossings ? std::max(hi, x) : x;
            ++crossings;
        }
        if (crossings < 2) return false;
        x0 = std::max(t.clipX0, clampInt(std::ceil(lo - 0.5)));
        x1 = std::min(t.clipX1, clampInt(std::ceil(hi - 0.5)));
        return x0 < x1;
    }

private:
    struct Edge {
        double y0 = 0, y1 = 0, x0 = 0, slope = 0;
    };
    static int clampInt(double v) { return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9)); }

    Edge m_edges[4];
    int m_edgeCount = 0;
    double m_top = 0, m_bottom = 0;
};

bool degenerate(const Quad& q) { return std::fabs(static_cast<double>(q.e1x) * q.e2y - static_cast<double>(q.e1y) * q.e2x) < 1e-6; }

template <class Shade>
void fillRows(const Target& t, const Coverage& cover, Shade shade) {
    int y0 = 0, y1 = 0;
    cover.rows(t, y0, y1);
    for (int y = y0; y < y1; ++y) {
        int x0 = 0, x1 = 0;
        if (!cover.span(t, y, x0, x1)) continue;
        uint32_t* d = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch;
        for (int x = x0; x < x1; ++x) shade(d[x]);
    }
}

// Texel coordinates (in texels, 16.16 fixed point) as an affine function of the pixel centre.
struct TexelMap {
    double au = 0, bu = 0, cu = 0;  // tu = au·x + bu·y + cu
    double av = 0, bv = 0, cv = 0;
    int umin = 0, umax = 0, vmin = 0, vmax = 0;  // texels the quad may sample

    TexelMap(const Quad& q, const Picture& p) {
        const double det = static_cast<double>(q.e1x) * q.e2y - static_cast<double>(q.e1y) * q.e2x;
        // s and t: the position along e1 and e2 (0..1) of a pixel centre.
        const double sx = q.e2y / det, sy = -q.e2x / det, tx = -q.e1y / det, ty = q.e1x / det;
        const double s0 = -(q.ox * sx + q.oy * sy), t0 = -(q.ox * tx + q.oy * ty);
        const double w = p.width, h = p.height;
        au = w * (q.du1 * sx + q.du2 * tx);
        bu = w * (q.du1 * sy + q.du2 * ty);
        cu = w * (q.u + q.du1 * s0 + q.du2 * t0);
        av = h * (q.dv1 * sx + q.dv2 * tx);
        bv = h * (q.dv1 * sy + q.dv2 * ty);
        cv = h * (q.v + q.dv1 * s0 + q.dv2 * t0);
        bounds(q.u, q.du1, q.du2, p.width, umin, umax);
        bounds(q.v, q.dv1, q.dv2, p.height, vmin, vmax);
    }

    // The texels between the lowest and the highest coordinate at the corners; a hair of slack so
    // that an atlas frame's edge landing on 127.99998 does not pull in its neighbour's column.
    static void bounds(double c, double d1, double d2, int size, int& lo, int& hi) {
        const double mn = std::min({c, c + d1, c + d2, c + d1 + d2}) * size;
        const double mx = std::max({c, c + d1, c + d2, c + d1 + d2}) * size;
        lo = std::clamp(static_cast<int>(std::floor(mn + 0.01)), 0, size - 1);
        hi = std::clamp(static_cast<int>(std::ceil(mx - 0.01)) - 1, lo, size - 1);
    }
};

// 16.16 fixed point, rounded down (no libm call in the row setup).
inline int64_t fixed(double v) {
    const double f = v * 65536.0;
    const auto i = static_cast<int64_t>(f);
    return i - (static_cast<double>(i) > f ? 1 : 0);
}

inline int texel(int64_t f) { return static_cast<int>(f >> 16); }

template <class Shade>
void textureRows(const Target& t, const Picture& p, const Coverage& cover, const TexelMap& m, Shade shade) {
    int y0 = 0, y1 = 0;
    cover.rows(t, y0, y1);
    const int64_t du = fixed(m.au + 0.5 / 65536.0), dv = fixed(m.av + 0.5 / 65536.0);  // nearest step
    for (int y = y0; y < y1; ++y) {
        int x0 = 0, x1 = 0;
        if (!cover.span(t, y, x0, x1)) continue;
        uint32_t* d = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch;
        const double xc = x0 + 0.5, yc = y + 0.5;
        int64_t fu = fixed(m.au * xc + m.bu * yc + m.cu);
        int64_t fv = fixed(m.av * xc + m.bv * yc + m.cv);
        const int n = x1 - x0;
        const int firstU = texel(fu), lastU = texel(fu + du * (n - 1));
        const int firstV = texel(fv), lastV = texel(fv + dv * (n - 1));
        const bool inside = std::min(firstU, lastU) >= m.umin && std::max(firstU, lastU) <= m.umax &&
                            std::min(firstV, lastV) >= m.vmin && std::max(firstV, lastV) <= m.vmax;
        if (dv == 0) {
            // Upright: the whole span reads one texture row, and runs of clear texels are jumped.
            const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(std::clamp(firstV, m.vmin, m.vmax)) * p.width;
            const uint32_t* src = p.pixels + rowStart;
            const uint16_t* clear = p.clearRun ? p.clearRun + rowStart : nullptr;
            if (du == 65536 && inside) {
                // Unscaled: texel after texel.
                const uint32_t* s = src + firstU - x0;
                const uint16_t* run = clear ? clear + firstU - x0 : nullptr;
                for (int x = x0; x < x1;) {
                    const uint32_t c = s[x];
                    if (c == 0 && run) {
                        x += run[x];
                        continue;
                    }
                    shade(d[x], c);
                    ++x;
                }
                continue;
            }
            for (int x = x0; x < x1;) {
                const int u = std::clamp(texel(fu), m.umin, m.umax);
                const uint32_t c = src[u];
                if (c == 0 && clear && du > 0) {
                    const int next = u + clear[u];
                    if (next > m.umax) break;  // clear up to the frame's edge
                    const int64_t k = ((static_cast<int64_t>(next) << 16) - fu + du - 1) / du;
                    x += static_cast<int>(k);
                    fu += k * du;
                    continue;
                }
                shade(d[x], c);
                ++x;
                fu += du;
            }
            continue;
        }
        if (inside) {
            for (int x = x0; x < x1; ++x, fu += du, fv += dv)
                shade(d[x], p.pixels[static_cast<std::ptrdiff_t>(texel(fv)) * p.width + texel(fu)]);
            continue;
        }
        for (int x = x0; x < x1; ++x, fu += du, fv += dv) {
            const int u = std::clamp(texel(fu), m.umin, m.umax);
            const int v = std::clamp(texel(fv), m.vmin, m.vmax);
            shade(d[x], p.pixels[static_cast<std::ptrdiff_t>(v) * p.width + u]);
        }
    }
}

}  // namespace

uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (static_cast<uint32_t>(a) << 24) | (div255(uint32_t{r} * a) << 16) | (div255(uint32_t{g} * a) << 8) |
           div255(uint32_t{b} * a);
}

void fillQuad(const Target& target, const Quad& quad, Mode mode) {
    if (!target.pixels || quad.a == 0 || degenerate(quad)) return;
    const Coverage cover(quad);
    const uint32_t c = premultiply(quad.r, quad.g, quad.b, quad.a);
    if (mode == Mode::Add) {
        fillRows(target, cover, [c](uint32_t& d) { d = addTo(c, d); });
    } else if (quad.a == 255) {
        fillRows(target, cover, [c](uint32_t& d) { d = c; });
    } else {
        const uint32_t keep = 255u - quad.a;
        fillRows(target, cover, [c, keep](uint32_t& d) { d = c + scale(d, keep); });
    }
}

void textureQuad(const Target& target, const Picture& picture, const Quad& quad, Mode mode) {
    if (!target.pixels || !picture.pixels || picture.width <= 0 || picture.height <= 0 || quad.a == 0 ||
        degenerate(quad))
        return;
    const Coverage cover(quad);
    const TexelMap map(quad, picture);
    const uint32_t ka = quad.a;
    const Tinted tint{div255(uint32_t{quad.r} * ka), div255(uint32_t{quad.g} * ka), div255(uint32_t{quad.b} * ka), ka};
    if (mode == Mode::Add) {
        textureRows(target, picture, cover, map, Added{tint});
    } else if (quad.r == 255 && quad.g == 255 && quad.b == 255) {
        if (ka == 255)
            textureRows(target, picture, cover, map, Plain{});
        else
            textureRows(target, picture, cover, map, Faded{ka});
    } else {
        textureRows(target, picture, cover, map, tint);
    }
}

void clearRuns(const uint32_t* pixels, int width, int height, uint16_t* runs) {
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
        uint16_t* out = runs + static_cast<std::ptrdiff_t>(y) * width;
        uint32_t run = 0;
        for (int x = width - 1; x >= 0; --x) {
            run = row[x] == 0 ? std::min<uint32_t>(run + 1, 65535u) : 0;
            out[x] = static_cast<uint16_t>(run);
        }
    }
}

bool coversRect(const Quad& quad, int x0, int y0, int x1, int y1) {
    const bool upright = (quad.e1y == 0.f && quad.e2x == 0.f) || (quad.e1x == 0.f && quad.e2y == 0.f);
    if (!upright || degenerate(quad)) return false;
    const double ax = quad.ox, bx = static_cast<double>(quad.ox) + quad.e1x + quad.e2x;
    const double ay = quad.oy, by = static_cast<double>(quad.oy) + quad.e1y + quad.e2y;
    return std::ceil(std::min(ax, bx) - 0.5) <= x0 && std::ceil(std::max(ax, bx) - 0.5) >= x1 &&
           std::ceil(std::min(ay, by) - 0.5) <= y0 && std::ceil(std::max(ay, by) - 0.5) >= y1;
}

}  // namespace engine::blit
