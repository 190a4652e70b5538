// Particles: an emitter node that plays a particle file (our JSON format, docs/particle-format.md;
// the game's file names end in ".plist" but hold that JSON), and a batch node that draws many
// emitters sharing one texture in a single call.
//
// An emitter steps itself every frame while it runs (a scheduler timer of its own) and is
// deterministic: its random numbers come from its own generator, seeded per emitter, so the same
// seed and the same steps give the same particles on every machine. A broken file logs one line
// and the emitter draws nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/Scheduler.h"
#include "engine/SpriteFrameCache.h"

namespace engine {

/// An RGBA colour with 0..1 channels, for the colour ramps of particles.
struct Color4F {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    constexpr bool operator==(const Color4F&) const = default;
};

enum class EmitterMode { Gravity, Radial };
/// Where particles live once emitted: in the world (they stay put when the emitter moves), in
/// the emitter's parent (they follow the parent, not the emitter), or in the emitter (they move with it).
enum class ParticlePositionType { Free, Relative, Grouped };

/// Everything a particle file says. Angles in degrees (0 = right, counter-clockwise positive),
/// spins in degrees clockwise, times in seconds, sizes and distances in design units.
struct ParticleConfig {
    std::string texture;  ///< sheet frame or image name; empty: a soft round dot
    bool blendAdditive = false;
    int maxParticles = 100;
    float duration = -1.f;      ///< emission time; -1 forever
    float emissionRate = -1.f;  ///< per second; -1: maxParticles / life
    float life = 1.f, lifeVariance = 0.f;
    EmitterMode mode = EmitterMode::Gravity;
    ParticlePositionType positionType = ParticlePositionType::Free;
    Vec2 sourcePosition, sourcePositionVariance;
    float angle = 90.f, angleVariance = 0.f;
    float startSize = 16.f, startSizeVariance = 0.f;
    float endSize = -1.f, endSizeVariance = 0.f;  ///< endSize -1: keeps the start size
    Color4F startColor, startColorVariance{0.f, 0.f, 0.f, 0.f};
    Color4F endColor, endColorVariance{0.f, 0.f, 0.f, 0.f};
    float startSpin = 0.f, startSpinVariance = 0.f;
    float endSpin = 0.f, endSpinVariance = 0.f;
    // gravity mode
    Vec2 gravity;
    float speed = 0.f, speedVariance = 0.f;
    float radialAccel = 0.f, radialAccelVariance = 0.f;
    float tangentialAccel = 0.f, tangentialAccelVariance = 0.f;
    // radial mode
    float startRadius = 0.f, startRadiusVariance = 0.f;
    float endRadius = -1.f, endRadiusVariance = 0.f;  ///< endRadius -1: keeps the start radius
    float rotatePerSecond = 0.f, rotatePerSecondVariance = 0.f;

    /// Reads a particle file's JSON; nothing and `error` naming the problem when it is not usable.
    static std::optional<ParticleConfig> fromJson(const std::string& text, std::string& error);
    /// The rate actually used (emissionRate, or maxParticles / life when not given).
    float effectiveEmissionRate() const;
};

/// One live particle (exposed for tests and tools).
struct Particle {
    Vec2 pos;          ///< offset from `origin`
    Vec2 origin;       ///< emission point: world (free), parent space (relative) or local (grouped)
    Color4F color, deltaColor;
    float size = 0.f, deltaSize = 0.f;
    float rotation = 0.f, deltaRotation = 0.f;  ///< degrees clockwise
    float timeToLive = 0.f;
    // gravity mode
    Vec2 dir;
    float radialAccel = 0.f, tangentialAccel = 0.f;
    // radial mode
    float angle = 0.f, degreesPerSecond = 0.f;  ///< radians
    float radius = 0.f, deltaRadius = 0.f;
};

class ParticleBatchNode;

class ParticleSystem : public Node {
public:
    using Ptr = std::shared_ptr<ParticleSystem>;

    ParticleSystem();

    /// An emitter from a particle file, by asset name ("StarParticle.plist" is looked for under
    /// "particles/" first) or path. A missing or broken file logs one line (once per name) and
    /// gives an emitter that draws nothing.
    static Ptr create(const std::string& fileName);
    /// An emitter from a configuration at hand.
    static Ptr createWithConfig(const ParticleConfig& config);
    /// Reads and checks a particle file (cached per name); nothing, after one log line per name,
    /// when it is missing or broken.
    static std::optional<ParticleConfig> loadConfig(const std::string& fileName);
    /// Forgets cached files and the names already logged (tests).
    static void clearCache();

    /// False when the file was broken: such an emitter never emits nor draws.
    bool isValid() const { return m_valid; }
    const ParticleConfig& getConfig() const { return m_config; }
    /// The file name the emitter was made from (empty when made from a configuration).
    const std::string& getFileName() const { return m_fileName; }

    /// Restarts the random sequence (and the emitter, as resetSystem).
    void setSeed(uint64_t seed);
    uint64_t getSeed() const { return m_seed; }
    /// Takes the emitter off its parent once it has stopped and its last particle died.
    void setAutoRemoveOnFinish(bool on) { m_autoRemove = on; }
    bool isAutoRemoveOnFinish() const { return m_autoRemove; }
    /// Overrides where particles live (from the file by default).
    void setPositionType(ParticlePositionType type) { m_config.positionType = type; }
    ParticlePositionType getPositionType() const { return m_config.positionType; }

    /// Stops emitting; live particles play out.
    void stopSystem();
    /// Drops every particle and starts emitting again from the beginning of the seed's sequence.
    void resetSystem();
    /// True while it emits.
    bool isActive() const { return m_active; }
    /// True once it stopped emitting and has no particle left.
    bool isFinished() const { return !m_active && m_particles.empty(); }
    size_t getParticleCount() const { return m_particles.size(); }
    /// Particles emitted since the last reset.
    uint64_t getEmittedCount() const { return m_emitted; }
    const std::vector<Particle>& getParticles() const { return m_particles; }

    /// Advances by dt seconds: emission, then motion (the emitter's own timer calls it each frame).
    void update(float dt);

    /// The picture particles are cut from (null: the built-in dot).
    const SpriteFramePtr& getTextureFrame() const { return m_frame; }
    /// The texture this emitter draws from, for a renderer (loads it on first use).
    TexturePtr textureFor(Renderer& renderer) const;
    /// Appends the particles' quads (4 vertices, 6 indices each) in world space for `toWorld`.
    void appendQuads(Renderer& renderer, const Affine& toWorld, const DrawState& state, std::vector<Vertex>& vertices,
                     std::vector<int>& indices) const;

    void draw(Renderer& renderer, const Affine& toWorld, const DrawState& state) override;
    void onEnter() override;

private:
    void setConfig(const ParticleConfig& config);
    void emitOne();
    void ensureTicking();
    /// A uniform number in [-1, 1).
    float spread();
    /// A colour drawn around `base` by ± `variance` per channel, clamped to 0..1.
    Color4F varied(const Color4F& base, const Color4F& variance);
    /// The emitter's point where new particles start, in the position type's space.
    Vec2 emissionOrigin() const;

    ParticleConfig m_config;
    std::string m_fileName;
    bool m_valid = false;
    SpriteFramePtr m_frame;
    Random m_random;
    uint64_t m_seed = 0;
    bool m_autoRemove = false;
    bool m_active = true;
    double m_elapsed = 0.0;
    double m_emitCounter = 0.0;
    uint64_t m_emitted = 0;
    std::vector<Particle> m_particles;
    TimerId m_tick = kNoTimer;
    std::vector<Vertex> m_vertices;  // reused per draw
    std::vector<int> m_indices;
};

/// Draws the emitters added to it in one drawTriangles call; they must share its texture image
/// (frames of one sheet). An emitter of another image is skipped with one log line.
class ParticleBatchNode : public Node {
public:
    using Ptr = std::shared_ptr<ParticleBatchNode>;

    ParticleBatchNode();

    /// A batch for a texture (a frame or image name; empty: the built-in dot) with room for
    /// `capacity` particles; particles beyond it are not drawn.
    static Ptr create(const std::string& textureName, int capacity = 500);
    /// A batch for the texture of an emitter (the emitter is not added).
    static Ptr createForSystem(const ParticleSystem& system, int capacity = 500);

    int getCapacity() const { return m_capacity; }
    void setCapacity(int capacity) { m_capacity = capacity; }
    /// The image all emitters of the batch draw from ("" for the built-in dot).
    const std::string& getImageKey() const { return m_imageKey; }
    /// Whether the batch draws additively (from the first emitter's file, or set).
    void setBlendAdditive(bool on) { m_additive = on; }
    bool isBlendAdditive() const { return m_additive; }

    /// Called by an emitter of this batch while it is drawn: queues its quads instead of drawing.
    void collect(ParticleSystem& system, Renderer& renderer, const Affine& toWorld, const DrawState& state);

protected:
    void beforeVisitChildren(Renderer& renderer, const Affine& toWorld) override;
    void afterVisitChildren(Renderer& renderer, const Affine& toWorld) override;

private:
    std::string m_imageKey;
    SpriteFramePtr m_frame;
    bool m_additive = false;
    int m_capacity = 500;
    bool m_loggedMismatch = false;
    bool m_loggedFull = false;
    TexturePtr m_texture;
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
};

}  // namespace engine
