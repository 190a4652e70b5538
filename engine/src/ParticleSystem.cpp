/*
 * Reads emitter settings from JSON, simulates particles frame by frame and turns them into
 * textured quads. `fromJson` checks the text, `loadConfig` caches the outcome, and `setConfig`
 * gives it to an emitter and restarts it. A scheduler timer then calls `update`, which emits,
 * moves and retires particles, while `draw` builds quads from the same list and either draws them
 * or hands them to a parent batch. The batch gathers its children's quads between
 * `beforeVisitChildren` and `afterVisitChildren` and draws them in one call. Emission uses one
 * seeded random stream, so the order of its draws is part of the result.
 */
#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "LayoutWidgetKinds.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace engine {

namespace {

constexpr float kDegToRad = 0.01745329252f;
constexpr int kDotSize = 32;
const char* const kDotKey = "particle:dot";
// Bounds whole numbers read from a file in both directions; `fromJson` separately demands at least
// 1 for `maxParticles`.
constexpr int kMaxParticlesLimit = 100000;

// --- reading the file --------------------------------------------------------------------------

/// Reads keys of one JSON object, remembering the first problem.
class Reader {
public:
    // Keeps references to the object and the error string, so both must outlive the reader.
    // Readers for nested objects share one error string, which makes the first problem win across
    // the whole file.
    Reader(const nlohmann::json& obj, std::string where, std::string& error)
        : m_obj(obj), m_where(std::move(where)), m_error(error) {}

    // An absent key leaves `out` alone, so the default already in it stands; the other typed
    // readers follow the same rule. The check is made on the double, before narrowing to float.
    void number(const char* key, float& out) {
        const nlohmann::json* v = find(key);
        if (!v) return;
        if (!v->is_number() || !std::isfinite(v->get<double>()) || std::fabs(v->get<double>()) > 1e9) {
            fail(key, "expected a number");
            return;
        }
        out = v->get<float>();
    }
    void integer(const char* key, int& out) {
        const nlohmann::json* v = find(key);
        if (!v) return;
        // The type test comes first because `get` throws on a value that is not a number. A number
        // written as 5.0 is a float to the parser and is refused.
        if (!v->is_number_integer() || v->get<int64_t>() < -kMaxParticlesLimit || v->get<int64_t>() > kMaxParticlesLimit) {
            fail(key, "expected a whole number up to " + std::to_string(kMaxParticlesLimit));
            return;
        }
        out = v->get<int>();
    }
    void boolean(const char* key, bool& out) {
        const nlohmann::json* v = find(key);
        if (!v) return;
        if (!v->is_boolean()) {
            fail(key, "expected true or false");
            return;
        }
        out = v->get<bool>();
    }
    void string(const char* key, std::string& out) {
        const nlohmann::json* v = find(key);
        if (!v) return;
        if (!v->is_string()) {
            fail(key, "expected a string");
            return;
        }
        out = v->get<std::string>();
    }
    void vec2(const char* key, Vec2& out) {
        const nlohmann::json* v = find(key);
        if (!v) return;
        if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) {
            fail(key, "expected [x, y]");
            return;
        }
        out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
    }
    void color(const char* key, Color4F& out) {
        const nlohmann::json* v = find(key);
        if (!v) return;
        bool ok = v->is_array() && (v->size() == 3 || v->size() == 4);
        // The `ok` in the loop condition skips the loop for a wrong shape and ends it at the first
        // bad channel, so `get` is not called on something that is no number.
        for (size_t i = 0; ok && i < v->size(); ++i)
            ok = (*v)[i].is_number() && (*v)[i].get<double>() >= 0.0 && (*v)[i].get<double>() <= 1.0;
        if (!ok) {
            fail(key, "expected [r, g, b] or [r, g, b, a] with channels 0..1");
            return;
        }
        out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
               v->size() == 4 ? (*v)[3].get<float>() : 1.f};
    }
    // Returns null both for an absent key and for a wrong type; only the second records an error,
    // so a caller may skip the section in either case and check the error later.
    const nlohmann::json* object(const char* key) {
        const nlohmann::json* v = find(key);
        if (v && !v->is_object()) {
            fail(key, "expected an object");
            return nullptr;
        }
        return v;
    }
    // With the prefix `gravityMode.` a bad `speed` is reported as "gravityMode.speed". Later
    // problems do not overwrite it, so `fromJson` can read on without a check after each key.
    void fail(const std::string& key, const std::string& what) {
        if (m_error.empty()) m_error = "\"" + m_where + key + "\": " + what;
    }

private:
    const nlohmann::json* find(const char* key) const {
        auto it = m_obj.find(key);
        return it == m_obj.end() ? nullptr : &*it;
    }
    const nlohmann::json& m_obj;
    std::string m_where;
    std::string& m_error;
};

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

Color4F clampColor(Color4F c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)}; }

// Cached files: the parsed configuration, or nothing for a broken one (logged once).
std::map<std::string, std::optional<ParticleConfig>>& configCache() {
    // Built on first use, so it does not depend on the order in which static objects of different
    // source files are initialised.
    static std::map<std::string, std::optional<ParticleConfig>> cache;
    return cache;
}

uint64_t nextDefaultSeed() {
    static uint64_t counter = 0;
    // The counter is raised first, so the first seed is the constant itself, not 0. The product
    // wraps modulo 2^64, and as the constant is odd, seeds do not repeat until the counter itself
    // wraps.
    return 0x9E3779B97F4A7C15ull * ++counter;
}

// Nothing means the file could not be opened. An empty file gives an empty string, which
// `fromJson` then rejects as not being JSON.
std::optional<std::string> readWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Tries the name as a path first, then under `particles/` in the assets, then as a plain asset
// name; the first hit wins. An absolute path that is no regular file ends the search. The error
// code overload keeps a failing file system query from throwing.
std::optional<std::filesystem::path> resolveParticleFile(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path direct(name);
    if (std::filesystem::is_regular_file(direct, ec)) return direct;
    if (direct.is_absolute()) return std::nullopt;
    if (auto p = assets::find("particles/" + name)) return p;
    if (auto p = assets::find(name)) return p;
    return std::nullopt;
}

/// The image behind a frame: what the batch compares ("" for the built-in dot).
std::string imageKeyOf(const SpriteFramePtr& frame) {
    if (!frame) return "";
    if (frame->placeholder || frame->imagePath.empty()) return "<placeholder>";
    return frame->imagePath;
}

// Cached in the renderer under a fixed key, so the pixels are computed once for each renderer as
// long as its cache holds them.
TexturePtr dotTexture(Renderer& renderer) {
    if (TexturePtr t = renderer.cachedTexture(kDotKey)) return t;
    // A soft white disc: bright centre fading to the rim.
    std::vector<uint8_t> px(static_cast<size_t>(kDotSize * kDotSize * 4));
    // The centre lies between pixels, at 15.5 for a size of 32, which keeps the disc symmetric.
    const float c = (kDotSize - 1) * 0.5f;
    for (int y = 0; y < kDotSize; ++y)
        for (int x = 0; x < kDotSize; ++x) {
            const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
            const float d = std::sqrt(dx * dx + dy * dy) / (kDotSize * 0.5f);
            const float a = std::clamp(1.f - d, 0.f, 1.f);
            uint8_t* p = &px[static_cast<size_t>((y * kDotSize + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            // The square root lifts the middle of the fade: half way out `a` is 0.5 and the alpha
            // about 180 instead of 128. In the corners the distance is about 1.37, so `a` was
            // clamped to 0 and they are fully clear.
            p[3] = static_cast<uint8_t>(std::lround(std::sqrt(a) * 255.f));
        }
    TexturePtr t = renderer.createTexture(kDotSize, kDotSize, px.data());
    renderer.cacheTexture(kDotKey, t);
    return t;
}

// No frame means the built-in dot; a frame whose texture cannot be had falls back to the
// placeholder picture.
TexturePtr textureOfFrame(Renderer& renderer, const SpriteFramePtr& frame) {
    if (!frame) return dotTexture(renderer);
    TexturePtr t = textureForFrame(renderer, *frame);
    if (!t) t = textureForFrame(renderer, *SpriteFrameCache::placeholder());
    return t;
}

/// Texture coordinates of a frame in its texture (u0, v0 top-left).
void frameUV(const SpriteFramePtr& frame, const Texture* tex, float& u0, float& v0, float& u1, float& v1) {
    u0 = v0 = 0.f;
    u1 = v1 = 1.f;
    // The dot and the placeholder use the whole texture, as set above. The size test also prevents
    // a division by zero.
    if (!frame || frame->placeholder || !tex || tex->width() <= 0 || tex->height() <= 0) return;
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    // The rectangle is in texture pixels: a left edge at 32 in a texture 128 wide gives `u0` =
    // 0.25.
    u0 = frame->rect.minX() / tw;
    v0 = frame->rect.minY() / th;
    u1 = frame->rect.maxX() / tw;
    v1 = frame->rect.maxY() / th;
}

/// Draws with additive blending for the call when asked.
void drawBlended(Renderer& r, const Texture* tex, bool additive, const std::vector<Vertex>& v,
                 const std::vector<int>& i) {
    // Puts the earlier mode back afterwards, so additive blending does not leak into whatever is
    // drawn next. Without `additive` the current mode is used as it is.
    const BlendMode before = r.blendMode();
    if (additive) r.setBlendMode(BlendMode::Additive);
    r.drawTriangles(tex, v.data(), static_cast<int>(v.size()), i.data(), static_cast<int>(i.size()));
    r.setBlendMode(before);
}

}  // namespace

// --- configuration -------------------------------------------------------------------------------

std::optional<ParticleConfig> ParticleConfig::fromJson(const std::string& text, std::string& error) {
    // Cleared first because an empty string is what signals success in the checks below; text left
    // from an earlier call would make a good file fail.
    error.clear();
    // The last argument turns parser exceptions off; bad text yields a discarded value instead.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        error = "expected a JSON object at the top";
        return std::nullopt;
    }
    ParticleConfig c;
    Reader r(j, "", error);
    r.string("texture", c.texture);
    r.boolean("blendAdditive", c.blendAdditive);
    // Reported apart because the reader treats an absent key as fine and would quietly keep the
    // default. `life` is handled likewise.
    if (!j.contains("maxParticles")) r.fail("maxParticles", "missing");
    r.integer("maxParticles", c.maxParticles);
    r.number("duration", c.duration);
    r.number("emissionRate", c.emissionRate);
    if (!j.contains("life")) r.fail("life", "missing");
    r.number("life", c.life);
    r.number("lifeVariance", c.lifeVariance);
    // Read as text and translated further down; the values here are what an absent key means.
    std::string mode = "gravity", position = "free";
    r.string("emitterMode", mode);
    r.string("positionType", position);
    r.vec2("sourcePosition", c.sourcePosition);
    r.vec2("sourcePositionVariance", c.sourcePositionVariance);
    r.number("angle", c.angle);
    r.number("angleVariance", c.angleVariance);
    r.number("startSize", c.startSize);
    r.number("startSizeVariance", c.startSizeVariance);
    r.number("endSize", c.endSize);
    r.number("endSizeVariance", c.endSizeVariance);
    r.color("startColor", c.startColor);
    r.color("startColorVariance", c.startColorVariance);
    r.color("endColor", c.endColor);
    r.color("endColorVariance", c.endColorVariance);
    r.number("startSpin", c.startSpin);
    r.number("startSpinVariance", c.startSpinVariance);
    r.number("endSpin", c.endSpin);
    r.number("endSpinVariance", c.endSpinVariance);
    // Both mode sections are read and checked when present, whatever `emitterMode` says, so a
    // mistake in the unused one also rejects the file.
    if (const nlohmann::json* g = r.object("gravityMode")) {
        Reader gr(*g, "gravityMode.", error);
        gr.vec2("gravity", c.gravity);
        gr.number("speed", c.speed);
        gr.number("speedVariance", c.speedVariance);
        gr.number("radialAccel", c.radialAccel);
        gr.number("radialAccelVariance", c.radialAccelVariance);
        gr.number("tangentialAccel", c.tangentialAccel);
        gr.number("tangentialAccelVariance", c.tangentialAccelVariance);
    }
    if (const nlohmann::json* rm = r.object("radialMode")) {
        Reader rr(*rm, "radialMode.", error);
        rr.number("startRadius", c.startRadius);
        rr.number("startRadiusVariance", c.startRadiusVariance);
        rr.number("endRadius", c.endRadius);
        rr.number("endRadiusVariance", c.endRadiusVariance);
        rr.number("rotatePerSecond", c.rotatePerSecond);
        rr.number("rotatePerSecondVariance", c.rotatePerSecondVariance);
    }
    // Type errors end the reading here, so the checks below work on values that were read properly
    // or are defaults.
    if (!error.empty()) return std::nullopt;

    if (mode == "gravity")
        c.mode = EmitterMode::Gravity;
    else if (mode == "radial")
        c.mode = EmitterMode::Radial;
    else
        r.fail("emitterMode", "expected \"gravity\" or \"radial\"");
    if (position == "free")
        c.positionType = ParticlePositionType::Free;
    else if (position == "relative")
        c.positionType = ParticlePositionType::Relative;
    else if (position == "grouped")
        c.positionType = ParticlePositionType::Grouped;
    else
        r.fail("positionType", "expected \"free\", \"relative\" or \"grouped\"");
    if (c.maxParticles < 1) r.fail("maxParticles", "expected at least 1");
    if (c.life < 0.f) r.fail("life", "expected 0 or more");
    if (c.lifeVariance < 0.f) r.fail("lifeVariance", "expected 0 or more");
    // The exact comparison with -1 is sound, since -1 has an exact float form. Other negative
    // durations are refused, not taken as endless.
    if (c.duration < 0.f && c.duration != -1.f) r.fail("duration", "expected 0 or more, or -1 for ever");
    if (c.emissionRate < 0.f && c.emissionRate != -1.f) r.fail("emissionRate", "expected 0 or more, or -1");
    if (c.startSize < 0.f) r.fail("startSize", "expected 0 or more");
    if (c.endSize < 0.f && c.endSize != -1.f) r.fail("endSize", "expected 0 or more, or -1 for the start size");
    if (!error.empty()) return std::nullopt;
    return c;
}

// A negative rate asks for one that keeps about `maxParticles` alive: 100 particles living 2
// seconds give 50 a second. With a life of 0 there is no such rate, and 0 means nothing is
// emitted.
float ParticleConfig::effectiveEmissionRate() const {
    if (emissionRate >= 0.f) return emissionRate;
    return life > 0.f ? static_cast<float>(maxParticles) / life : 0.f;
}

// --- the emitter ---------------------------------------------------------------------------------

ParticleSystem::ParticleSystem() : m_seed(nextDefaultSeed()) { m_random.setSeed(m_seed); }

// Failures are cached too, so a broken or missing file is looked up and logged once, and a file
// repaired meanwhile is not noticed until `clearCache`.
std::optional<ParticleConfig> ParticleSystem::loadConfig(const std::string& fileName) {
    auto& cache = configCache();
    if (auto it = cache.find(fileName); it != cache.end()) return it->second;
    std::optional<ParticleConfig> result;
    std::string error;
    const auto path = resolveParticleFile(fileName);
    if (!path) {
        error = "file not found";
    } else if (auto text = readWhole(*path)) {
        result = ParticleConfig::fromJson(*text, error);
    } else {
        error = "cannot be read";
    }
    if (!result) logError("particle file '", fileName, "': ", error, "; the emitter draws nothing");
    cache[fileName] = result;
    return result;
}

void ParticleSystem::clearCache() { configCache().clear(); }

// Returns a node even when the file is broken; `setConfig` is then not called, and a configuration
// can still be given later.
ParticleSystem::Ptr ParticleSystem::create(const std::string& fileName) {
    auto s = std::make_shared<ParticleSystem>();
    s->m_fileName = fileName;
    if (auto c = loadConfig(fileName)) s->setConfig(*c);
    return s;
}

ParticleSystem::Ptr ParticleSystem::createWithConfig(const ParticleConfig& config) {
    auto s = std::make_shared<ParticleSystem>();
    s->setConfig(config);
    return s;
}

void ParticleSystem::setConfig(const ParticleConfig& config) {
    m_config = config;
    // Must be set before `resetSystem`, which copies it into `m_active` and needs it to start the
    // timer.
    m_valid = true;
    m_frame = config.texture.empty() ? nullptr : SpriteFrameCache::instance().frameOrImage(config.texture);
    // Room is reserved for 4096 particles at most, so a large limit costs no memory up front; the
    // vector grows past that when needed.
    m_particles.reserve(static_cast<size_t>(std::min(config.maxParticles, 4096)));
    resetSystem();
}

// Restarts the emitter, because a new seed only makes sense from the first draw on; living
// particles are dropped.
void ParticleSystem::setSeed(uint64_t seed) {
    m_seed = seed;
    resetSystem();
}

// Ends emission only: living particles go on moving in `update` until their time is up. The
// fraction of a particle still owed is dropped.
void ParticleSystem::stopSystem() {
    m_active = false;
    m_emitCounter = 0.0;
}

void ParticleSystem::resetSystem() {
    // Rewinds the random stream, so each restart replays the same draws.
    m_random.setSeed(m_seed);
    m_particles.clear();
    m_elapsed = 0.0;
    m_emitCounter = 0.0;
    m_emitted = 0;
    m_active = m_valid;
    // The timer may have been dropped when the emitter finished, so it is requested again. Outside
    // a running scene this is left to `onEnter`.
    if (isRunning()) ensureTicking();
}

// Maps a draw from 0..1 to -1..1, the factor for a variance: 0.75 becomes 0.5, so a base of 10
// with variance 4 gives 12. Each call advances the random stream.
float ParticleSystem::spread() { return m_random.nextFloat() * 2.f - 1.f; }

// Fixes where a particle is born, in the space it will live in. Free particles keep a world
// position and stay behind when the emitter moves; relative ones keep a position in the parent's
// space and move with the parent; grouped ones follow the node. `appendQuads` must undo the same
// choice.
Vec2 ParticleSystem::emissionOrigin() const {
    switch (m_config.positionType) {
        case ParticlePositionType::Free: return getNodeToWorldTransform().apply({0.f, 0.f});
        case ParticlePositionType::Relative: return getNodeToParentTransform().apply({0.f, 0.f});
        case ParticlePositionType::Grouped: break;
    }
    return {0.f, 0.f};
}

// Takes four draws in the order r, g, b, a, even where a variance is 0, so changing a variance
// does not shift later draws. A sum out of range is clamped: 0.9 + 0.2 becomes 1.
Color4F ParticleSystem::varied(const Color4F& base, const Color4F& variance) {
    const float r = base.r + variance.r * spread();
    const float g = base.g + variance.g * spread();
    const float b = base.b + variance.b * spread();
    const float a = base.a + variance.a * spread();
    return clampColor({r, g, b, a});
}

// Adds one particle without checking the limit, which is up to `update`. Adding, removing or
// reordering a `spread` call changes what existing seeds produce.
void ParticleSystem::emitOne() {
    const ParticleConfig& c = m_config;
    // Draws happen in a fixed order (one statement each), so a seed means the same particle everywhere.
    Particle p;
    p.timeToLive = std::max(0.f, c.life + c.lifeVariance * spread());
    p.origin = emissionOrigin();
    const float ox = c.sourcePosition.x + c.sourcePositionVariance.x * spread();
    const float oy = c.sourcePosition.y + c.sourcePositionVariance.y * spread();
    const Vec2 offset{ox, oy};

    const Color4F start = varied(c.startColor, c.startColorVariance);
    const Color4F end = varied(c.endColor, c.endColorVariance);
    // Avoids dividing by zero for a particle with no lifetime; `update` removes such a particle in
    // the same step that emitted it.
    const float life = p.timeToLive > 0.f ? p.timeToLive : 1.f;
    p.color = start;
    // Changes are stored per second: alpha going from 1 to 0 in a life of 2 seconds gives -0.5.
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    p.size = std::max(0.f, c.startSize + c.startSizeVariance * spread());
    // -1 means the size stays as it started. This branch takes no draw, so the setting also shifts
    // the draws that follow.
    if (c.endSize == -1.f) {
        p.deltaSize = 0.f;
    } else {
        const float endSize = std::max(0.f, c.endSize + c.endSizeVariance * spread());
        p.deltaSize = (endSize - p.size) / life;
    }
    p.rotation = c.startSpin + c.startSpinVariance * spread();
    const float endSpin = c.endSpin + c.endSpinVariance * spread();
    p.deltaRotation = (endSpin - p.rotation) / life;

    // Drawn before the modes part, as both use it: as the direction of flight in one, as the
    // starting place on the circle in the other.
    const float angle = (c.angle + c.angleVariance * spread()) * kDegToRad;
    if (c.mode == EmitterMode::Gravity) {
        p.pos = offset;
        const float speed = c.speed + c.speedVariance * spread();
        p.dir = Vec2{std::cos(angle), std::sin(angle)} * speed;
        p.radialAccel = c.radialAccel + c.radialAccelVariance * spread();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * spread();
    } else {
        // Circling the emission point (shifted by the source offset), starting at the emit angle.
        p.origin += offset;
        p.radius = c.startRadius + c.startRadiusVariance * spread();
        if (c.endRadius == -1.f) {
            p.deltaRadius = 0.f;
        } else {
            const float endRadius = c.endRadius + c.endRadiusVariance * spread();
            p.deltaRadius = (endRadius - p.radius) / life;
        }
        p.angle = angle;
        // The stored value is in radians a second, since `update` adds it to an angle in radians.
        p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVariance * spread()) * kDegToRad;
        // In this mode `update` rebuilds `pos` from angle and radius each step, so an offset kept
        // in `pos` would be lost; that is why it went into `origin`.
        p.pos = Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
    }
    m_particles.push_back(p);
    ++m_emitted;
}

// Emission comes before movement, so a new particle already ages and moves by the full `dt` of the
// step it is born in. A negative `dt` is ignored.
void ParticleSystem::update(float dt) {
    if (!m_valid || dt < 0.f) return;
    if (m_active) {
        const double rate = m_config.effectiveEmissionRate();
        const size_t cap = static_cast<size_t>(m_config.maxParticles);
        if (rate > 0.0) {
            // Carries fractions from step to step: 25 a second with a step of 0.1 s adds 2.5, so
            // two particles are born now and 0.5 waits.
            m_emitCounter += rate * dt;
            // A hair of slack: 60 steps of 1/60 s at 10 a second make 10 particles, not 9.
            while (m_particles.size() < cap && m_emitCounter >= 1.0 - 1e-6) {
                emitOne();
                m_emitCounter -= 1.0;
            }
            // Full: no backlog that would burst out once room frees up.
            if (m_particles.size() >= cap) m_emitCounter = std::min(m_emitCounter, 1.0);
        }
        m_elapsed += dt;
        // Tested after emission, so a duration of 0 still gets one step of it. The slack absorbs
        // rounding in the summed steps; a negative duration does not stop.
        if (m_config.duration >= 0.f && m_elapsed >= m_config.duration - 1e-6) stopSystem();
    }

    const bool gravity = m_config.mode == EmitterMode::Gravity;
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.f) {
            // The last particle fills the gap, which avoids shifting the rest but changes the
            // drawing order. `i` stays put so that the moved particle gets its own step; advancing
            // it here would skip one.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        if (gravity) {
            const float len = p.pos.length();
            // At the emission point itself there is no outward direction; a zero vector then
            // leaves only gravity acting and avoids a division by zero.
            const Vec2 radial = len > 1e-6f ? p.pos * (1.f / len) : Vec2{};
            const Vec2 tangential{-radial.y, radial.x};  // counter-clockwise
            const Vec2 accel = m_config.gravity + radial * p.radialAccel + tangential * p.tangentialAccel;
            // Velocity changes first and the position uses the new velocity; swapping the two
            // lines would alter every path.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
        }
        // Clamping stops rounding or a long last step from leaving 0..1, which `appendQuads`
        // relies on when it converts to bytes.
        p.color = clampColor({p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                              p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt});
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

// Can be called repeatedly: a timer that is still scheduled is kept, so `update` does not run
// twice a frame. Without a director or a configuration nothing is scheduled.
void ParticleSystem::ensureTicking() {
    Director* d = Director::current();
    if (!d || !m_valid) return;
    if (m_tick != kNoTimer && d->scheduler().isScheduled(m_tick)) return;
    std::weak_ptr<Node> weak = weak_from_this();
    // Expired when no shared pointer owns the node; the callback could then not tell whether the
    // node still exists.
    if (weak.expired()) return;
    m_tick = schedule(
        [weak](float dt) {
            // The timer holds only a weak pointer, so it does not keep the node alive. Locking it
            // protects the node during the call, also when `removeFromParent` drops the last other
            // owner.
            auto self = weak.lock();
            if (!self) return;
            auto* s = static_cast<ParticleSystem*>(self.get());
            s->update(dt);
            if (!s->isFinished()) return;
            // Done: no more frames for it (a still screen stays idle), and away when asked.
            s->unschedule(s->m_tick);
            s->m_tick = kNoTimer;
            if (s->m_autoRemove) s->removeFromParent(true);
        },
        0.f);
    // An emitter that never stops is a decoration: nothing waits for it.
    if (m_config.duration < 0.f) d->scheduler().setDecoration(m_tick, true);
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Catches up for an emitter that was configured or reset outside a running scene, where
    // `resetSystem` starts no timer.
    if (!isFinished()) ensureTicking();
}

TexturePtr ParticleSystem::textureFor(Renderer& renderer) const { return textureOfFrame(renderer, m_frame); }

// Appends four vertices and six indices per particle, in world coordinates, and leaves what the
// vectors already hold. `ParticleBatchNode::collect` relies on this to join several emitters and
// to cut the surplus off the end.
void ParticleSystem::appendQuads(Renderer& renderer, const Affine& toWorld, const DrawState& state,
                                 std::vector<Vertex>& vertices, std::vector<int>& indices) const {
    if (!m_valid || m_particles.empty()) return;
    TexturePtr tex = textureFor(renderer);
    float u0, v0, u1, v1;
    frameUV(m_frame, tex.get(), u0, v0, u1, v1);

    // Particle points into this node's space, whichever space they live in.
    Affine toLocal = Affine::identity();
    // For a free particle the inverse here and `toWorld` in `corner` cancel out for its centre,
    // which stays at its world position, while its corners still take on the node's scale and
    // rotation.
    switch (m_config.positionType) {
        case ParticlePositionType::Free: toLocal = toWorld.inverse(); break;
        case ParticlePositionType::Relative: toLocal = getNodeToParentTransform().inverse(); break;
        case ParticlePositionType::Grouped: break;
    }
    const float opacity = std::clamp(state.opacity, 0.f, 1.f);
    for (const Particle& p : m_particles) {
        const Vec2 c = toLocal.apply(p.origin + p.pos);
        const float h = p.size * 0.5f;
        const float r = p.rotation * kDegToRad;
        // At 90 degrees the corner formula takes (1, 0) to (0, -1): the right side turns to the
        // bottom, with y pointing up.
        const float cs = std::cos(r), sn = std::sin(r);
        // Turned clockwise by `rotation`, as node rotations are.
        auto corner = [&](float x, float y) {
            return toWorld.apply({c.x + x * cs + y * sn, c.y - x * sn + y * cs});
        };
        // `state.color` is already on a scale of 0..255, so only alpha needs the factor: 0.5 at an
        // opacity of 0.5 gives 64.
        const Color4B col{static_cast<uint8_t>(std::lround(p.color.r * state.color.r)),
                          static_cast<uint8_t>(std::lround(p.color.g * state.color.g)),
                          static_cast<uint8_t>(std::lround(p.color.b * state.color.b)),
                          static_cast<uint8_t>(std::lround(p.color.a * opacity * 255.f))};
        // Indices count from what is already in the list: with 8 vertices present the two
        // triangles are 8, 9, 10 and 8, 10, 11.
        const int base = static_cast<int>(vertices.size());
        // y grows upward but v grows downward, so the lower corners take `v1`.
        vertices.push_back({corner(-h, -h), col, {u0, v1}});
        vertices.push_back({corner(h, -h), col, {u1, v1}});
        vertices.push_back({corner(h, h), col, {u1, v0}});
        vertices.push_back({corner(-h, h), col, {u0, v0}});
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) {
    if (!m_valid || m_particles.empty()) return;
    // Only a direct parent counts as the batch. It draws the quads later, so drawing here as well
    // would show them twice.
    if (auto* batch = dynamic_cast<ParticleBatchNode*>(getParent())) {
        batch->collect(*this, renderer, toWorld, state);
        return;
    }
    m_vertices.clear();
    m_indices.clear();
    appendQuads(renderer, toWorld, state, m_vertices, m_indices);
    if (m_indices.empty()) return;
    TexturePtr tex = textureFor(renderer);
    drawBlended(renderer, tex.get(), m_config.blendAdditive, m_vertices, m_indices);
}

// --- the batch -----------------------------------------------------------------------------------

ParticleBatchNode::ParticleBatchNode() = default;

ParticleBatchNode::Ptr ParticleBatchNode::create(const std::string& textureName, int capacity) {
    auto b = std::make_shared<ParticleBatchNode>();
    b->m_frame = textureName.empty() ? nullptr : SpriteFrameCache::instance().frameOrImage(textureName);
    b->m_imageKey = imageKeyOf(b->m_frame);
    // At least one, so the room computed in `collect` is not zero or negative.
    b->m_capacity = std::max(1, capacity);
    return b;
}

ParticleBatchNode::Ptr ParticleBatchNode::createForSystem(const ParticleSystem& system, int capacity) {
    auto b = std::make_shared<ParticleBatchNode>();
    b->m_frame = system.getTextureFrame();
    b->m_imageKey = imageKeyOf(b->m_frame);
    // The batch's own flag decides the blending of the shared call; `collect` does not look at the
    // flag of each emitter.
    b->m_additive = system.getConfig().blendAdditive;
    b->m_capacity = std::max(1, capacity);
    return b;
}

// Called from the `draw` of a child while the batch visits its children. An emitter with another
// image is left out, since one call uses one texture; each warning is logged once per batch, not
// every frame.
void ParticleBatchNode::collect(ParticleSystem& system, Renderer& renderer, const Affine& toWorld,
                                const DrawState& state) {
    if (imageKeyOf(system.getTextureFrame()) != m_imageKey) {
        if (!m_loggedMismatch) {
            logWarning("particle batch: an emitter (", system.getFileName(),
                       ") draws from another image than the batch's '", m_imageKey, "'; it is not drawn");
            m_loggedMismatch = true;
        }
        return;
    }
    const size_t before = m_vertices.size();
    system.appendQuads(renderer, toWorld, state, m_vertices, m_indices);
    const size_t room = static_cast<size_t>(m_capacity) * 4;
    if (m_vertices.size() > room) {
        if (!m_loggedFull) {
            logWarning("particle batch: more than ", m_capacity, " particles; the rest are not drawn");
            m_loggedFull = true;
        }
        // Cuts whole particles off the end. With a capacity of 500 there is room for 2000
        // vertices; 1600 present plus 600 new are cut to 2000, and the indices to 3000, so no
        // index points past the vertices. Emitters drawn earlier keep theirs.
        m_vertices.resize(std::max(before, room));
        m_indices.resize(m_vertices.size() / 4 * 6);
    }
}

// Starts the frame with empty lists, which the children then fill through `collect`.
void ParticleBatchNode::beforeVisitChildren(Renderer& renderer, const Affine&) {
    m_vertices.clear();
    m_indices.clear();
    // Textures belong to one renderer: fetch it for whichever renderer draws this frame.
    m_texture = textureOfFrame(renderer, m_frame);
}

void ParticleBatchNode::afterVisitChildren(Renderer& renderer, const Affine&) {
    if (!m_indices.empty() && m_texture) drawBlended(renderer, m_texture.get(), m_additive, m_vertices, m_indices);
    m_vertices.clear();
    m_indices.clear();
}


// --- layouts ---------------------------------------------------------------------------------

namespace {
bool registerParticleSystemKind() {
    return registerLayoutKind(
    "particleSystem",
    {[](LayoutProps& p) -> Node::Ptr {
         // Without a file: an empty emitter, a place for sparkles that code hands over.
         return p.has("file") ? ParticleSystem::create(p.requiredString("file")) : std::make_shared<ParticleSystem>();
     },
     [](Node& n, LayoutProps& p) {
         auto* s = dynamic_cast<ParticleSystem*>(&n);
         if (!s) return;
         s->setAutoRemoveOnFinish(p.boolean("autoRemove", false));
         // Applied only when given, so other emitters keep their own default seeds. A negative
         // number becomes 0, as the cast would otherwise turn it into a huge seed.
         if (p.has("seed")) s->setSeed(static_cast<uint64_t>(std::max(0, p.integer("seed", 0))));
         // Overrides the particle file's choice only when the layout names one.
         if (p.has("positionType")) {
             const std::string t = p.string("positionType", "free");
             if (t == "free")
                 s->setPositionType(ParticlePositionType::Free);
             else if (t == "relative")
                 s->setPositionType(ParticlePositionType::Relative);
             else if (t == "grouped")
                 s->setPositionType(ParticlePositionType::Grouped);
             else
                 p.fail("positionType", "expected \"free\", \"relative\" or \"grouped\"");
         }
     },
     nullptr});
}

bool registerParticleBatchKind() {
    return registerLayoutKind(
    "particleBatch",
    {[](LayoutProps& p) -> Node::Ptr {
         auto b = ParticleBatchNode::create(p.string("texture", ""), p.integer("capacity", 500));
         b->setBlendAdditive(p.boolean("blendAdditive", false));
         return b;
     },
     nullptr, nullptr});
}
}  // namespace

// The layout kinds become known through this call, so it has to come before a layout that uses
// them is built.
void registerParticleLayoutKinds() {
    registerParticleSystemKind();
    registerParticleBatchKind();
}

}  // namespace engine
