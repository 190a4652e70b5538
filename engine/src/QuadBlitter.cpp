#include "QuadBlitter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What a quad's colour does to its texels: a factor per channel (colour × opacity for the colour
// channels, opacity for alpha, as premultiplied texels need), and how the result lands.
struct Shade {
    uint32_t kr = 255, kg = 255, kb = 255, ka = 255;
    Mode mode = Mode::Blend;

    bool plain() const { return (kr & kg & kb & ka) == 255u; }
    uint32_t apply(uint32_t s) const {
        if (plain()) return s;
        if (kr == ka && kg == ka && kb == ka) return scale(s, ka);
        return (div255((s >> 24) * ka) << 24) | (div255(((s >> 16) & 255u) * kr) << 16) |
               (div255(((s >> 8) & 255u) * kg) << 8) | div255((s & 255u) * kb);
    }
};

inline void shadePixel(uint32_t& d, uint32_t s, const Shade& shade) {
    if (s == 0) return;
    s = shade.apply(s);
    d = shade.mode == Mode::Add ? addTo(s, d) : over(s, d);
}

#if defined(__SSE2__)
// Four pixels at a time, channels widened to 16 bits.
inline __m128i div255x8(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
inline __m128i alphas(__m128i wide) {  // each pixel's alpha in all four of its lanes
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

// Shades n texels `s` onto pixels `d`.
void shadeSpan(uint32_t* d, const uint32_t* s, int n, const Shade& shade) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaqueMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i k =
        _mm_set_epi16(static_cast<short>(shade.ka), static_cast<short>(shade.kr), static_cast<short>(shade.kg),
                      static_cast<short>(shade.kb), static_cast<short>(shade.ka), static_cast<short>(shade.kr),
                      static_cast<short>(shade.kg), static_cast<short>(shade.kb));
    const __m128i c255 = _mm_set1_epi16(255);
    const bool plain = shade.plain();
    const bool add = shade.mode == Mode::Add;
    for (; i + 4 <= n; i += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xffff) continue;  // all clear
        __m128i* dp = reinterpret_cast<__m128i*>(d + i);
        if (plain && !add && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, opaqueMask), opaqueMask)) == 0xffff) {
            _mm_storeu_si128(dp, src);  // all opaque
            continue;
        }
        __m128i sl = _mm_unpacklo_epi8(src, zero), sh = _mm_unpackhi_epi8(src, zero);
        if (!plain) {
            sl = div255x8(_mm_mullo_epi16(sl, k));
            sh = div255x8(_mm_mullo_epi16(sh, k));
        }
        const __m128i dst = _mm_loadu_si128(dp);
        if (add) {
            const __m128i lit = _mm_and_si128(_mm_packus_epi16(sl, sh), _mm_set1_epi32(0x00ffffff));
            _mm_storeu_si128(dp, _mm_adds_epu8(dst, lit));
            continue;
        }
        __m128i dl = _mm_unpacklo_epi8(dst, zero), dh = _mm_unpackhi_epi8(dst, zero);
        dl = div255x8(_mm_mullo_epi16(dl, _mm_sub_epi16(c255, alphas(sl))));
        dh = div255x8(_mm_mullo_epi16(dh, _mm_sub_epi16(c255, alphas(sh))));
        _mm_storeu_si128(dp, _mm_packus_epi16(_mm_add_epi16(sl, dl), _mm_add_epi16(sh, dh)));
    }
#endif
    for (; i < n; ++i)
        shadePixel(d[i], s[i], shade);
}

// How many rows ahead of the one drawn its target pixels are fetched.
constexpr int kAhead = 3;

inline void prefetchSpan(const uint32_t* p, int n) {
#if defined(__SSE2__)
    for (int i = 0; i < n; i += 16)
        _mm_prefetch(reinterpret_cast<const char*>(p + i), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p + n - 1), _MM_HINT_T0);
#else
    (void)p;
    (void)n;
#endif
}

// Fills n pixels with premultiplied colour c.
void fillSpan(uint32_t* d, int n, uint32_t c, Mode mode) {
    if (mode == Mode::Blend && (c >> 24) == 255u) {
        std::fill_n(d, n, c);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i src = _mm_set1_epi32(static_cast<int>(c));
    const __m128i sw = _mm_unpacklo_epi8(src, zero);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alphas(sw));
    const __m128i lit = _mm_and_si128(src, _mm_set1_epi32(0x00ffffff));
    for (; i + 4 <= n; i += 4) {
        __m128i* dp = reinterpret_cast<__m128i*>(d + i);
        const __m128i dst = _mm_loadu_si128(dp);
        if (mode == Mode::Add) {
            _mm_storeu_si128(dp, _mm_adds_epu8(dst, lit));
            continue;
        }
        const __m128i dl = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), keep));
        const __m128i dh = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), keep));
        _mm_storeu_si128(dp, _mm_packus_epi16(_mm_add_epi16(sw, dl), _mm_add_epi16(sw, dh)));
    }
#endif
    for (; i < n; ++i)
        d[i] = mode == Mode::Add ? addTo(c, d[i]) : over(c, d[i]);
}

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

    // Both side edges vertical: every row covers the same pixels.
    bool upright() const {
        for (int i = 0; i < m_edgeCount; ++i)
            if (m_edges[i].slope != 0) return false;
        return m_edgeCount == 2;
    }

    // Rows [y0, y1) inside the clip.
    void rows(const Target& t, int& y0, int& y1) const {
        y0 = std::max(t.clipY0, ceilInt(m_top - 0.5));
        y1 = std::min(t.clipY1, ceilInt(m_bottom - 0.5));
    }

    // Pixels [x0, x1) of `row` inside the quad and the clip; false when none. `start` is where
    // the row would start without the clip: texel steps are counted from there, so a pixel reads
    // the same texel however the quad is clipped.
    bool span(const Target& t, int row, int& x0, int& x1) const {
        int start = 0;
        return span(t, row, x0, x1, start);
    }
    bool span(const Target& t, int row, int& x0, int& x1, int& start) const {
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
        start = ceilInt(lo - 0.5);
        x0 = std::max(t.clipX0, start);
        x1 = std::min(t.clipX1, ceilInt(hi - 0.5));
        return x0 < x1;
    }

private:
    struct Edge {
        double y0 = 0, y1 = 0, x0 = 0, slope = 0;
    };
    // Rounds up to an int, far values held at ±1e9 (no libm call: this runs for every row).
    static int ceilInt(double v) {
        v = std::clamp(v, -1.0e9, 1.0e9);
        const int i = static_cast<int>(v);
        return i + (static_cast<double>(i) < v ? 1 : 0);
    }

    Edge m_edges[4];
    int m_edgeCount = 0;
    double m_top = 0, m_bottom = 0;
};

bool degenerate(const Quad& q) {
    return std::fabs(static_cast<double>(q.e1x) * q.e2y - static_cast<double>(q.e1y) * q.e2x) < 1e-6;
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

// An upright quad: every row covers the same pixels and reads the same texel columns, so both
// are worked out once.
void uprightRows(const Target& t, const Picture& p, const Coverage& cover, const TexelMap& m, const Shade& shade,
                 int y0, int y1, int64_t du, double biasU, double biasV) {
    int x0 = 0, x1 = 0, start = 0;
    if (y0 >= y1 || !cover.span(t, y0, x0, x1, start)) return;
    const int n = x1 - x0;
    const int64_t fu = fixed(m.au * (start + 0.5) + m.cu + biasU) + du * (x0 - start);
    const int firstU = texel(fu), lastU = texel(fu + du * (n - 1));
    const bool straight = du == 65536 && firstU >= m.umin && lastU <= m.umax;
    thread_local std::vector<int> columns;
    thread_local std::vector<uint32_t> gathered;
    if (!straight) {
        if (columns.size() < static_cast<size_t>(n)) {
            columns.resize(static_cast<size_t>(n));
            gathered.resize(static_cast<size_t>(n));
        }
        int64_t f = fu;
        for (int i = 0; i < n; ++i, f += du)
            columns[static_cast<size_t>(i)] = std::clamp(texel(f), m.umin, m.umax);
    }
    for (int y = y0; y < y1; ++y) {
        uint32_t* d = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + x0;
        if (y + kAhead < y1) prefetchSpan(d + kAhead * static_cast<std::ptrdiff_t>(t.pitch), n);
        const int v = std::clamp(texel(fixed(m.bv * (y + 0.5) + m.cv + biasV)), m.vmin, m.vmax);
        const uint32_t* src = p.pixels + static_cast<std::ptrdiff_t>(v) * p.width;
        if (straight) {
            shadeSpan(d, src + firstU, n, shade);
            continue;
        }
        uint32_t* g = gathered.data();
        const int* c = columns.data();
        for (int i = 0; i < n; ++i)
            g[i] = src[c[i]];
        shadeSpan(d, g, n, shade);
    }
}

void textureRows(const Target& t, const Picture& p, const Coverage& cover, const TexelMap& m, const Shade& shade) {
    int y0 = 0, y1 = 0;
    cover.rows(t, y0, y1);
    const int64_t du = fixed(m.au + 0.5 / 65536.0), dv = fixed(m.av + 0.5 / 65536.0);  // nearest step
    // A pixel centre on a texel boundary (an edge at a half pixel) takes the texel the quad runs
    // into, not a rounding error's pick: then spans start inside the frame and stay there.
    constexpr double kNudge = 1.0 / 256.0;
    const double biasU = (m.au > 0 || (m.au == 0 && m.bu > 0)) ? kNudge : -kNudge;
    const double biasV = (m.av > 0 || (m.av == 0 && m.bv > 0)) ? kNudge : -kNudge;
    // Texels of one span, gathered when the span does not read a texture row straight.
    thread_local std::vector<uint32_t> gathered;
    if (dv == 0 && m.bu == 0 && cover.upright()) {
        uprightRows(t, p, cover, m, shade, y0, y1, du, biasU, biasV);
        return;
    }
    for (int y = y0; y < y1; ++y) {
        int x0 = 0, x1 = 0, start = 0;
        if (!cover.span(t, y, x0, x1, start)) continue;
        uint32_t* d = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + x0;
        // Rows lie a surface's width apart, too far for the processor to guess: ask for the pixels
        // a few rows down now, so they are at hand when their turn comes.
        if (y + kAhead < y1) prefetchSpan(d + kAhead * static_cast<std::ptrdiff_t>(t.pitch), x1 - x0);
        const double xc = start + 0.5, yc = y + 0.5;
        int64_t fu = fixed(m.au * xc + m.bu * yc + m.cu + biasU) + du * (x0 - start);
        int64_t fv = fixed(m.av * xc + m.bv * yc + m.cv + biasV) + dv * (x0 - start);
        const int n = x1 - x0;
        const int firstU = texel(fu), lastU = texel(fu + du * (n - 1));
        const int firstV = texel(fv), lastV = texel(fv + dv * (n - 1));
        const bool inside = std::min(firstU, lastU) >= m.umin && std::max(firstU, lastU) <= m.umax &&
                            std::min(firstV, lastV) >= m.vmin && std::max(firstV, lastV) <= m.vmax;
        if (dv == 0 && du == 65536 && inside) {
            // Upright and unscaled: the span is a piece of one texture row.
            shadeSpan(d, p.pixels + static_cast<std::ptrdiff_t>(firstV) * p.width + firstU, n, shade);
            continue;
        }
        if (gathered.size() < static_cast<size_t>(n)) gathered.resize(static_cast<size_t>(n));
        uint32_t* g = gathered.data();
        if (dv == 0) {
            const uint32_t* src = p.pixels + static_cast<std::ptrdiff_t>(std::clamp(firstV, m.vmin, m.vmax)) * p.width;
            if (inside)
                for (int i = 0; i < n; ++i, fu += du)
                    g[i] = src[texel(fu)];
            else
                for (int i = 0; i < n; ++i, fu += du)
                    g[i] = src[std::clamp(texel(fu), m.umin, m.umax)];
        } else if (inside) {
            for (int i = 0; i < n; ++i, fu += du, fv += dv)
                g[i] = p.pixels[static_cast<std::ptrdiff_t>(texel(fv)) * p.width + texel(fu)];
        } else {
            for (int i = 0; i < n; ++i, fu += du, fv += dv) {
                const int u = std::clamp(texel(fu), m.umin, m.umax);
                const int v = std::clamp(texel(fv), m.vmin, m.vmax);
                g[i] = p.pixels[static_cast<std::ptrdiff_t>(v) * p.width + u];
            }
        }
        shadeSpan(d, g, n, shade);
    }
}

}  // namespace

uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (static_cast<uint32_t>(a) << 24) | (div255(uint32_t{r} * a) << 16) | (div255(uint32_t{g} * a) << 8) |
           div255(uint32_t{b} * a);
}

void premultiplyRow(const uint32_t* src, uint32_t* dst, int n, bool swapRedBlue) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);  // alpha times 255 stays alpha
    const __m128i keepAlpha = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    for (; i + 4 <= n; i += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
        // Each pixel's alpha in its three colour lanes and 255 in its alpha lane.
        const __m128i alo = _mm_or_si128(_mm_and_si128(alphas(lo), keepAlpha), alphaLane);
        const __m128i ahi = _mm_or_si128(_mm_and_si128(alphas(hi), keepAlpha), alphaLane);
        lo = div255x8(_mm_mullo_epi16(lo, alo));
        hi = div255x8(_mm_mullo_epi16(hi, ahi));
        if (swapRedBlue) {
            lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
            hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t p = src[i];
        const auto a = static_cast<uint8_t>(p >> 24), c2 = static_cast<uint8_t>(p >> 16),
                   c1 = static_cast<uint8_t>(p >> 8), c0 = static_cast<uint8_t>(p);
        dst[i] = swapRedBlue ? premultiply(c0, c1, c2, a) : premultiply(c2, c1, c0, a);
    }
}

uint32_t unpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0) return 0;
    if (a == 255) return p;
    auto channel = [a](uint32_t c) { return std::min(255u, (c * 255u + a / 2) / a); };
    return (a << 24) | (channel((p >> 16) & 255u) << 16) | (channel((p >> 8) & 255u) << 8) | channel(p & 255u);
}

void fillQuad(const Target& target, const Quad& quad, Mode mode) {
    if (!target.pixels || quad.a == 0 || degenerate(quad)) return;
    const Coverage cover(quad);
    const uint32_t c = premultiply(quad.r, quad.g, quad.b, quad.a);
    int y0 = 0, y1 = 0;
    cover.rows(target, y0, y1);
    for (int y = y0; y < y1; ++y) {
        int x0 = 0, x1 = 0;
        if (!cover.span(target, y, x0, x1)) continue;
        uint32_t* d = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + x0;
        if (!(mode == Mode::Blend && quad.a == 255) && y + kAhead < y1)
            prefetchSpan(d + kAhead * static_cast<std::ptrdiff_t>(target.pitch), x1 - x0);
        fillSpan(d, x1 - x0, c, mode);
    }
}

void textureQuad(const Target& target, const Picture& picture, const Quad& quad, Mode mode) {
    if (!target.pixels || !picture.pixels || picture.width <= 0 || picture.height <= 0 || quad.a == 0 ||
        degenerate(quad))
        return;
    Shade shade;
    shade.ka = quad.a;
    shade.kr = div255(uint32_t{quad.r} * quad.a);
    shade.kg = div255(uint32_t{quad.g} * quad.a);
    shade.kb = div255(uint32_t{quad.b} * quad.a);
    shade.mode = mode;
    textureRows(target, picture, Coverage(quad), TexelMap(quad, picture), shade);
}

TexelRect texelRect(const Quad& quad, const Picture& picture) {
    TexelRect r;
    if (picture.width <= 0 || picture.height <= 0) return r;
    TexelMap::bounds(quad.u, quad.du1, quad.du2, picture.width, r.u0, r.u1);
    TexelMap::bounds(quad.v, quad.dv1, quad.dv2, picture.height, r.v0, r.v1);
    return r;
}

TexelRect visibleRect(const Picture& picture, const TexelRect& rect) {
    TexelRect out;
    out.u0 = rect.u1 + 1;
    out.v0 = rect.v1 + 1;
    out.u1 = rect.u0 - 1;
    out.v1 = rect.v0 - 1;
    for (int v = rect.v0; v <= rect.v1; ++v) {
        const uint32_t* row = picture.pixels + static_cast<std::ptrdiff_t>(v) * picture.width;
        int first = rect.u0;
        while (first <= rect.u1 && row[first] == 0)
            ++first;
        if (first > rect.u1) continue;
        int last = rect.u1;
        while (row[last] == 0)
            --last;
        out.u0 = std::min(out.u0, first);
        out.u1 = std::max(out.u1, last);
        out.v0 = std::min(out.v0, v);
        out.v1 = std::max(out.v1, v);
    }
    return out;
}

void trimQuad(Quad& q, const Picture& picture, const TexelRect& keep) {
    const TexelRect all = texelRect(q, picture);
    if (keep.empty() || all.empty()) return;
    const double w = picture.width, h = picture.height;
    // The parameter range along an edge (0..1) whose texels lie in [lo, hi] with a texel to spare.
    auto range = [](double c, double d, int lo, int hi, int allLo, int allHi, double size, double& a, double& b) {
        const double t0 = (std::max(lo - 1, allLo) / size - c) / d;
        const double t1 = ((std::min(hi + 1, allHi) + 1) / size - c) / d;
        a = std::clamp(std::min(t0, t1), 0.0, 1.0);
        b = std::clamp(std::max(t0, t1), 0.0, 1.0);
    };
    double s0 = 0, s1 = 1, t0 = 0, t1 = 1;
    if (q.du2 == 0.f && q.dv1 == 0.f && q.du1 != 0.f && q.dv2 != 0.f) {  // u along e1, v along e2
        range(q.u, q.du1, keep.u0, keep.u1, all.u0, all.u1, w, s0, s1);
        range(q.v, q.dv2, keep.v0, keep.v1, all.v0, all.v1, h, t0, t1);
    } else if (q.du1 == 0.f && q.dv2 == 0.f && q.du2 != 0.f && q.dv1 != 0.f) {  // v along e1, u along e2
        range(q.v, q.dv1, keep.v0, keep.v1, all.v0, all.v1, h, s0, s1);
        range(q.u, q.du2, keep.u0, keep.u1, all.u0, all.u1, w, t0, t1);
    } else {
        return;
    }
    if (s0 <= 0 && s1 >= 1 && t0 <= 0 && t1 >= 1) return;
    Quad out = q;
    out.ox = static_cast<float>(q.ox + s0 * q.e1x + t0 * q.e2x);
    out.oy = static_cast<float>(q.oy + s0 * q.e1y + t0 * q.e2y);
    out.e1x = static_cast<float>(q.e1x * (s1 - s0));
    out.e1y = static_cast<float>(q.e1y * (s1 - s0));
    out.e2x = static_cast<float>(q.e2x * (t1 - t0));
    out.e2y = static_cast<float>(q.e2y * (t1 - t0));
    out.u = static_cast<float>(q.u + s0 * q.du1 + t0 * q.du2);
    out.v = static_cast<float>(q.v + s0 * q.dv1 + t0 * q.dv2);
    out.du1 = static_cast<float>(q.du1 * (s1 - s0));
    out.dv1 = static_cast<float>(q.dv1 * (s1 - s0));
    out.du2 = static_cast<float>(q.du2 * (t1 - t0));
    out.dv2 = static_cast<float>(q.dv2 * (t1 - t0));
    q = out;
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
