// Particles: the file format and its errors, emission over time, motion in both emitter modes,
// determinism by seed, where particles live, drawing alone and batched, additive blending.
#include "TestDesign.h"
#include "engine/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "WidgetTestSupport.h"
#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/LayoutRunner.h"
#include "engine/Scheduler.h"

using namespace engine;
using widgettest::RecordingRenderer;

namespace {

// Tests that work out exact counts and positions step time by this amount. At 60 steps a second,
// an emitter sending 10 particles a second emits one about every sixth step.
constexpr float kDt = 1.f / 60.f;

/// A plain configuration: one kind of particle, no randomness unless a test adds some.
ParticleConfig plain() {
    // With 10 particles a second, a 10 s life and room for 100, a run of up to a few seconds loses
    // nothing to death or the cap, so the count is simply rate times time. Tests that need deaths,
    // a cap or an end override those fields.
    ParticleConfig c;
    c.maxParticles = 100;
    c.life = 10.f;
    c.emissionRate = 10.f;
    c.startSize = 10.f;
    // Grouped particles move with their emitter, so a test may step an emitter first and place it
    // afterwards.
    c.positionType = ParticlePositionType::Grouped;
    return c;
}

void run(ParticleSystem& s, float seconds) {
    // The frame count is rounded once instead of adding up float time, so 0.5 s is exactly 30
    // steps and no test gains or loses a step to rounding error.
    const int frames = static_cast<int>(std::lround(seconds / kDt));
    for (int i = 0; i < frames; ++i) s.update(kDt);
}

// Averages the four corners of one quad, which gives its centre whatever its size or rotation. The
// index counts quads over the whole call, so in a batch it runs on from one emitter into the next.
Vec2 quadCentre(const RecordingRenderer::Call& c, size_t particle) {
    Vec2 sum;
    for (size_t k = 0; k < 4; ++k) sum += c.vertices[particle * 4 + k].pos;
    return sum * 0.25f;
}

// --- the file ---------------------------------------------------------------------------------

struct BrokenCase {
    const char* name;
    const char* json;
    // Text the error must contain. Where it is a key, the quotes are part of it, so the message
    // has to name the key itself and not merely use the word.
    const char* mentions;
};

class BrokenConfig : public ::testing::TestWithParam<BrokenCase> {};

// The parser reports failure in two ways that must agree: an empty optional, and a message written
// to the error argument.
TEST_P(BrokenConfig, IsRefusedWithAnErrorNamingTheProblem) {
    std::string error;
    EXPECT_FALSE(ParticleConfig::fromJson(GetParam().json, error).has_value());
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

// Apart from the cases about "maxParticles" and "life" themselves, the object cases carry valid
// values for both, so the key under test is the only thing wrong. Duration -1 means endless and is
// accepted elsewhere in these tests; -2 is the refused value here.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenConfig,
    ::testing::Values(
        BrokenCase{"notJson", "{\"maxParticles\": 3,", "not JSON"},
        BrokenCase{"notAnObject", "[1, 2]", "object"},
        BrokenCase{"noMax", R"({"life": 1})", "\"maxParticles\": missing"},
        BrokenCase{"noLife", R"({"maxParticles": 10})", "\"life\": missing"},
        BrokenCase{"maxAsText", R"({"maxParticles": "ten", "life": 1})", "\"maxParticles\""},
        BrokenCase{"maxZero", R"({"maxParticles": 0, "life": 1})", "at least 1"},
        BrokenCase{"negativeLife", R"({"maxParticles": 10, "life": -1})", "\"life\""},
        BrokenCase{"lifeAsText", R"({"maxParticles": 10, "life": "long"})", "\"life\": expected a number"},
        BrokenCase{"badMode", R"({"maxParticles": 10, "life": 1, "emitterMode": "spiral"})", "\"emitterMode\""},
        BrokenCase{"badPositionType", R"({"maxParticles": 10, "life": 1, "positionType": "world"})", "\"positionType\""},
        BrokenCase{"colourOutOfRange", R"({"maxParticles": 10, "life": 1, "startColor": [1, 2, 0]})", "\"startColor\""},
        BrokenCase{"shortVector", R"({"maxParticles": 10, "life": 1, "gravityMode": {"gravity": [0]}})",
                   "\"gravityMode.gravity\""},
        BrokenCase{"badDuration", R"({"maxParticles": 10, "life": 1, "duration": -2})", "\"duration\""},
        BrokenCase{"modeBlockNotObject", R"({"maxParticles": 10, "life": 1, "radialMode": []})", "\"radialMode\""},
        BrokenCase{"blendAsNumber", R"({"maxParticles": 10, "life": 1, "blendAdditive": 1})", "\"blendAdditive\""}),
    [](const auto& tp) { return std::string(tp.param.name); });

class ParticleFiles : public ::testing::Test {
protected:
    // The cache is emptied before and after each test, so that no test gets a result loaded under
    // another test's search roots, and a broken file is read, and logged, afresh.
    void SetUp() override {
        assets::setSearchRoots({PLOVENDA_TEST_DATA, assets::cookedDir(), assets::sourceDir()});
        ParticleSystem::clearCache();
    }
    void TearDown() override {
        assets::setSearchRoots({});
        ParticleSystem::clearCache();
    }
};

TEST_F(ParticleFiles, APlistNamedFileHoldsOurJsonAndIsFoundUnderParticles) {
    auto s = ParticleSystem::create("sparkle.plist");
    ASSERT_TRUE(s->isValid());
    const ParticleConfig& c = s->getConfig();
    EXPECT_EQ(c.texture, "test_spark_a.png");
    EXPECT_TRUE(c.blendAdditive);
    EXPECT_EQ(c.maxParticles, 40);
    EXPECT_FLOAT_EQ(c.duration, 0.6f);
    EXPECT_EQ(c.mode, EmitterMode::Gravity);
    EXPECT_EQ(c.positionType, ParticlePositionType::Relative);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside would split the macro argument.
    EXPECT_EQ(c.gravity, (Vec2{0, -300}));
    EXPECT_FLOAT_EQ(c.speed, 160.f);
    EXPECT_FLOAT_EQ(c.endColor.g, 0.6f);
    EXPECT_FLOAT_EQ(c.endColor.a, 0.f);
    auto ring = ParticleSystem::create("ring.plist");
    ASSERT_TRUE(ring->isValid());
    EXPECT_EQ(ring->getConfig().mode, EmitterMode::Radial);
    EXPECT_FLOAT_EQ(ring->getConfig().startRadius, 60.f);
    EXPECT_FLOAT_EQ(ring->getConfig().effectiveEmissionRate(), 12.f);  // 24 particles over a 2 s life
}

TEST_F(ParticleFiles, BrokenOrMissingFileLogsOneLineAndTheEmitterDrawsNothing) {
    for (const char* name : {"broken.plist", "wrong_type.plist", "no_such_effect.plist"}) {
        // A new capture for each name, so the count of one line further down belongs to this file
        // alone. It also spans the stepping and the drawing, which therefore must not log either.
        rendertest::LogCapture log;
        auto a = ParticleSystem::create(name);
        auto b = ParticleSystem::create(name);  // the same file again: no second line
        EXPECT_FALSE(a->isValid()) << name;
        // An emitter without a valid configuration must still accept updates; it just never emits.
        run(*a, 1.f);
        EXPECT_EQ(a->getParticleCount(), 0u);
        RecordingRenderer r;
        auto root = Node::create();
        root->addChild(a);
        r.beginFrame({});
        root->visit(r, Affine::identity(), DrawState{});
        EXPECT_TRUE(r.calls.empty());
        ASSERT_EQ(log.size(), 1u) << log.all();
        EXPECT_EQ(log.count(name), 1) << log.all();
    }
}

// Checks that values given in a layout reach the nodes, and that they win over the particle file:
// sparkle.plist says relative, the layout says grouped, and grouped is what the emitter ends up
// with.
TEST_F(ParticleFiles, LayoutsMakeEmittersAndBatches) {
    auto r = LayoutLoader::loadFromString(R"({"root": {"kind": "node", "children": [
        {"kind": "particleSystem", "id": "fx", "file": "sparkle.plist", "autoRemove": true, "seed": 7,
         "positionType": "grouped"},
        {"kind": "particleSystem", "id": "spot"},
        {"kind": "particleBatch", "id": "batch", "texture": "test_spark_a.png", "capacity": 2000, "blendAdditive": true}
    ]}})",
                                          "fx.json");
    ASSERT_TRUE(r.ok()) << r.error;
    auto* fx = dynamic_cast<ParticleSystem*>(r.rootRunner()->node("fx").get());
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->isValid());
    EXPECT_TRUE(fx->isAutoRemoveOnFinish());
    EXPECT_EQ(fx->getSeed(), 7u);
    EXPECT_EQ(fx->getPositionType(), ParticlePositionType::Grouped);
    auto* spot = dynamic_cast<ParticleSystem*>(r.rootRunner()->node("spot").get());
    ASSERT_NE(spot, nullptr);
    EXPECT_FALSE(spot->isValid());  // a place for sparkles, drawing nothing itself
    auto* batch = dynamic_cast<ParticleBatchNode*>(r.rootRunner()->node("batch").get());
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getCapacity(), 2000);
    EXPECT_TRUE(batch->isBlendAdditive());
}

// --- emission ---------------------------------------------------------------------------------

struct EmissionCase {
    const char* name;
    // A rate of -1 means none is given, and the emitter then uses max divided by life.
    float rate, life;
    int max;
    // Duration is how long the emitter sends particles out, with -1 for endless; seconds is how
    // long the test runs it.
    float duration, seconds;
    // Emitted counts all particles since the start, alive only those still living at the end. The
    // two differ as soon as particles die within the run.
    uint64_t emitted;
    size_t alive;
    bool active;
};

class Emission : public ::testing::TestWithParam<EmissionCase> {};

TEST_P(Emission, CountsFollowRateLifeCapAndDuration) {
    const EmissionCase& e = GetParam();
    ParticleConfig c = plain();
    c.emissionRate = e.rate;
    c.life = e.life;
    c.maxParticles = e.max;
    c.duration = e.duration;
    auto s = ParticleSystem::createWithConfig(c);
    run(*s, e.seconds);
    EXPECT_EQ(s->getEmittedCount(), e.emitted);
    EXPECT_EQ(s->getParticleCount(), e.alive);
    EXPECT_EQ(s->isActive(), e.active);
}

// In "shortLives" particles come 0.1 s apart and live 0.45 s, so after 3 s those born at 2.6, 2.7,
// 2.8, 2.9 and 3.0 remain: 5 of 30. The life falls between two births, so rounding cannot tip the
// count. "capped" would send 100 in its second, but stops at 20 because none die. In
// "durationDiesOut" the last of 5 is born at 0.5 s and gone by 1.5 s, before the run ends at 2 s.
// "rateFromMaxOverLife" gives 20 / 2 = 10 a second.
INSTANTIATE_TEST_SUITE_P(Table, Emission,
                         ::testing::Values(EmissionCase{"oneSecond", 10, 10, 100, -1, 1.f, 10, 10, true},
                                           EmissionCase{"twoAndAHalf", 10, 10, 100, -1, 2.5f, 25, 25, true},
                                           EmissionCase{"capped", 100, 10, 20, -1, 1.f, 20, 20, true},
                                           EmissionCase{"shortLives", 10, 0.45f, 100, -1, 3.f, 30, 5, true},
                                           EmissionCase{"duration", 10, 10, 100, 0.5f, 2.f, 5, 5, false},
                                           EmissionCase{"durationDiesOut", 10, 1, 100, 0.5f, 2.f, 5, 0, false},
                                           EmissionCase{"rateFromMaxOverLife", -1, 2, 20, -1, 1.f, 10, 10, true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The emitter fills its 5 places in about half a second and then has to wait for deaths. Time
// spent full must not build up a debt of particles that is paid out at once when places come free.
TEST(ParticleSystem, CapFreedByDeathsRefillsWithoutABurst) {
    ParticleConfig c = plain();
    c.maxParticles = 5;
    c.emissionRate = 10.f;
    c.life = 1.f;
    auto s = ParticleSystem::createWithConfig(c);
    size_t most = 0;
    // Ten seconds at a 1 s life, so the places are emptied and refilled many times over.
    for (int i = 0; i < 600; ++i) {
        const uint64_t before = s->getEmittedCount();
        s->update(kDt);
        // One step is worth only 10 / 60 of a particle, so two in the same step could only come
        // from emission that was held back.
        EXPECT_LE(s->getEmittedCount() - before, 1u);
        most = std::max(most, s->getParticleCount());
    }
    // Shows that the cap was really reached; otherwise the check in the loop would prove nothing
    // about refilling.
    EXPECT_EQ(most, 5u);
}

TEST(ParticleSystem, StopLetsParticlesPlayOutAndResetStartsAgain) {
    ParticleConfig c = plain();
    c.life = 0.5f;
    auto s = ParticleSystem::createWithConfig(c);
    run(*s, 1.f);
    s->stopSystem();
    EXPECT_FALSE(s->isActive());
    const size_t alive = s->getParticleCount();
    EXPECT_GT(alive, 0u);
    // Shorter than the 0.5 s life, so some of the particles alive at the stop have died and others
    // have not.
    run(*s, 0.2f);
    EXPECT_LT(s->getParticleCount(), alive);
    // Still the 10 from the first second: a stopped emitter ages its particles but adds none.
    EXPECT_EQ(s->getEmittedCount(), 10u);
    run(*s, 1.f);
    EXPECT_TRUE(s->isFinished());
    // Reset makes the emitter active again and sets the emitted count back to zero, so the second
    // run gives 10 and not 20.
    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->getEmittedCount(), 0u);
    run(*s, 1.f);
    EXPECT_EQ(s->getEmittedCount(), 10u);
}

// --- determinism ------------------------------------------------------------------------------

ParticleConfig noisy() {
    ParticleConfig c = plain();
    c.emissionRate = 30.f;
    c.life = 1.f;
    c.lifeVariance = 0.5f;
    c.angleVariance = 180.f;
    c.speed = 80.f;
    c.speedVariance = 40.f;
    c.sourcePositionVariance = {10, 5};
    c.startSizeVariance = 4.f;
    c.startColorVariance = {0.3f, 0.3f, 0.3f, 0.f};
    c.startSpinVariance = 90.f;
    c.gravity = {0, -50};
    c.tangentialAccelVariance = 30.f;
    return c;
}

// Compares by index and with exact equality, with no tolerance, because the same seed must give
// the same numbers in the same order. Two emitters without particles count as equal, so a caller
// should first make sure that there are some.
bool sameParticles(const ParticleSystem& a, const ParticleSystem& b) {
    if (a.getParticleCount() != b.getParticleCount()) return false;
    for (size_t i = 0; i < a.getParticleCount(); ++i) {
        const Particle& p = a.getParticles()[i];
        const Particle& q = b.getParticles()[i];
        if (!(p.pos == q.pos) || !(p.color == q.color) || p.size != q.size || p.rotation != q.rotation ||
            p.timeToLive != q.timeToLive)
            return false;
    }
    return true;
}

TEST(ParticleSystem, SameSeedGivesTheSameParticlesAndAnotherSeedOthers) {
    auto a = ParticleSystem::createWithConfig(noisy());
    auto b = ParticleSystem::createWithConfig(noisy());
    auto other = ParticleSystem::createWithConfig(noisy());
    // Seeds are set before the first step, because particles already emitted would have taken
    // their random values from the earlier seed.
    a->setSeed(42);
    b->setSeed(42);
    other->setSeed(43);
    run(*a, 1.5f);
    run(*b, 1.5f);
    run(*other, 1.5f);
    // Guards the comparisons below, which would hold trivially for two empty emitters.
    ASSERT_GT(a->getParticleCount(), 10u);
    EXPECT_TRUE(sameParticles(*a, *b));
    EXPECT_FALSE(sameParticles(*a, *other));

    // A reset replays the same show.
    std::vector<Particle> first = a->getParticles();
    // Reset must also take the random sequence back to its seed. The second emitter is not touched
    // and still stands at 1.5 s, so it serves as the reference for the replay.
    a->resetSystem();
    run(*a, 1.5f);
    EXPECT_TRUE(sameParticles(*a, *b));
    EXPECT_EQ(a->getParticles().size(), first.size());
}

// Without a call to setSeed each of the two gets a seed of its own, so the same effect placed
// twice does not move in step.
TEST(ParticleSystem, EmittersMadeOneAfterAnotherDifferWithoutASeed) {
    auto a = ParticleSystem::createWithConfig(noisy());
    auto b = ParticleSystem::createWithConfig(noisy());
    EXPECT_NE(a->getSeed(), b->getSeed());
    run(*a, 0.5f);
    run(*b, 0.5f);
    EXPECT_FALSE(sameParticles(*a, *b));
}

// --- motion -----------------------------------------------------------------------------------

/// An emitter that sends out one particle on its first step.
ParticleSystem::Ptr single(ParticleConfig c) {
    // The configuration is a copy, so the caller's stays as it was. A rate of 1000 owes about 16
    // particles in a 1/60 s step and the cap lets one through. Once that one dies its place is
    // free again, so tests should look at it within its life.
    c.maxParticles = 1;
    c.emissionRate = 1000.f;
    return ParticleSystem::createWithConfig(c);
}

TEST(ParticleSystem, GravityModeFliesAtItsAngleAndSpeedAndFallsUnderGravity) {
    ParticleConfig c = plain();
    c.angle = 0.f;
    c.speed = 100.f;
    c.gravity = {0, -100};
    auto s = single(c);
    run(*s, 0.5f);
    ASSERT_EQ(s->getParticleCount(), 1u);
    const Particle& p = s->getParticles()[0];
    // 100 units a second for 0.5 s. One step is 1.67 units, so the tolerance does not forgive a
    // missing step.
    EXPECT_NEAR(p.pos.x, 50.f, 0.1f);
    // Half of 100 times 0.5 squared is 12.5. The wider tolerance leaves room for integrating in
    // steps, which is off by up to about 0.4 here.
    EXPECT_NEAR(p.pos.y, -12.5f, 1.f);  // ½ g t²
}

TEST(ParticleSystem, TangentialAccelerationTurnsCounterClockwise) {
    ParticleConfig c = plain();
    c.angle = 0.f;
    c.speed = 100.f;
    // A tangent needs a direction from the emitter's centre, and a particle born exactly there has
    // none. Starting at (10, 0) and flying along x makes counter-clockwise mean upwards from the
    // first step.
    c.sourcePosition = {10, 0};
    c.tangentialAccel = 200.f;
    auto s = single(c);
    run(*s, 0.3f);
    // 200 units per second squared over 0.3 s is roughly 9 units, so the limit of 1 mainly tests
    // the sign.
    EXPECT_GT(s->getParticles()[0].pos.y, 1.f);
}

TEST(ParticleSystem, RadialModeCirclesAtItsRadiusAndTurnsCounterClockwise) {
    ParticleConfig c = plain();
    c.mode = EmitterMode::Radial;
    c.angle = 0.f;
    c.startRadius = 50.f;
    c.rotatePerSecond = 90.f;
    auto s = single(c);
    // Keeps the birth apart from the motion, so that the next 60 steps make a full 90 degrees. One
    // step turns 1.5 degrees, about 1.3 units at radius 50, and the tolerance of 0.5 would notice
    // one too many or too few.
    s->update(0.f);  // emitted at angle 0, not yet turned
    run(*s, 1.f);
    const Particle& p = s->getParticles()[0];
    EXPECT_NEAR(p.pos.x, 0.f, 0.5f);
    EXPECT_NEAR(p.pos.y, 50.f, 0.5f);

    ParticleConfig shrink = c;
    // Without an end radius the particle above kept its distance. With 0 it closes in evenly over
    // its life: after 1 s of 2 the radius is 25. The length is compared because the particle goes
    // on turning meanwhile.
    shrink.endRadius = 0.f;
    shrink.life = 2.f;
    auto t = single(shrink);
    run(*t, 1.f);
    EXPECT_NEAR(t->getParticles()[0].pos.length(), 25.f, 1.f);
}

TEST(ParticleSystem, SizeColourAndSpinRunFromStartToEndOverTheLife) {
    ParticleConfig c = plain();
    c.life = 1.f;
    c.startSize = 10.f;
    c.endSize = 30.f;
    c.startColor = {1, 0, 0, 1};
    c.endColor = {0, 0, 1, 0};
    c.startSpin = 0.f;
    c.endSpin = 90.f;
    auto s = single(c);
    // Half of the life, so each value should be midway between start and end. The tolerances are
    // about one step's change: 20 / 60 = 0.33 for the size, 1 / 60 for a colour channel.
    run(*s, 0.5f);
    const Particle& p = s->getParticles()[0];
    EXPECT_NEAR(p.size, 20.f, 0.5f);
    EXPECT_NEAR(p.color.r, 0.5f, 0.02f);
    EXPECT_NEAR(p.color.b, 0.5f, 0.02f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.02f);
    EXPECT_NEAR(p.rotation, 45.f, 1.f);
}

// --- where particles live ---------------------------------------------------------------------

struct PlaceCase {
    const char* name;
    ParticlePositionType type;
    Vec2 afterMoves;  // the particle's world position once emitter and parent moved
};

class PositionType : public ::testing::TestWithParam<PlaceCase> {};

// Moves the emitter and its parent by different amounts along different axes, so the final
// position shows which of the two the particle followed. Nothing is stepped after the moves;
// drawing alone has to work out the place.
TEST_P(PositionType, DecidesWhatAParticleFollows) {
    ParticleConfig c = plain();
    c.positionType = GetParam().type;
    auto s = single(c);
    auto root = Node::create();
    auto parent = Node::create();
    parent->setPosition(50, 0);
    root->addChild(parent);
    parent->addChild(s);
    s->setPosition(100, 100);  // at (150, 100) in the world
    // The particle is born here, after the emitter has its parent and position, because free and
    // relative particles keep the place of their birth.
    s->update(kDt);
    s->setPosition(200, 100);  // the emitter moves by (100, 0)
    parent->setPosition(50, 30);  // its parent by (0, 30)
    RecordingRenderer r;
    r.beginFrame({});
    root->visit(r, Affine::identity(), DrawState{});
    ASSERT_EQ(r.calls.size(), 1u);
    const Vec2 at = quadCentre(r.calls[0], 0);
    EXPECT_NEAR(at.x, GetParam().afterMoves.x, 1e-3f);
    EXPECT_NEAR(at.y, GetParam().afterMoves.y, 1e-3f);
}

// Born at (150, 100). Free ignores both moves; relative takes only the parent's (0, 30) and gives
// (150, 130); grouped also takes the emitter's (100, 0) and gives (250, 130).
INSTANTIATE_TEST_SUITE_P(Table, PositionType,
                         ::testing::Values(PlaceCase{"freeStaysInTheWorld", ParticlePositionType::Free, {150, 100}},
                                           PlaceCase{"relativeFollowsTheParent", ParticlePositionType::Relative, {150, 130}},
                                           PlaceCase{"groupedMovesWithTheEmitter", ParticlePositionType::Grouped, {250, 130}}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// An emitter that never stops is a decoration: a window draws it at the decoration rate. One that
// stops is watched to its end at the display's rate.
TEST(ParticleSystem, OnlyAnEndlessEmitterIsADecoration) {
    DirectorConfig drawing = engine_test::inDesign();
    drawing.drawEveryFrame = true;  // a frame drawn leaves nothing to redraw
    Director d(drawing);
    auto scene = Scene::create();
    d.runWithScene(scene);
    // One frame is drawn first, so that the new scene itself no longer asks for one and the waits
    // below come from the emitters alone.
    d.stepFrame(kDt);
    ParticleConfig c = plain();
    auto endless = ParticleSystem::createWithConfig(c);
    scene->addChild(endless);
    EXPECT_NEAR(d.secondsUntilNextFrame(), 1.0 / d.config().decorationFps, 1e-9);
    c.duration = 0.5f;
    auto burst = ParticleSystem::createWithConfig(c);
    scene->addChild(burst);
    // The most urgent wish wins: zero means a frame right away, although the endless emitter would
    // still be content with the slower rate.
    EXPECT_EQ(d.secondsUntilNextFrame(), 0.0);
    burst->removeFromParent();
    endless->removeFromParent();
    // A negative answer means that nothing is waiting for a frame, so removed emitters must not
    // leave a request behind.
    EXPECT_LT(d.secondsUntilNextFrame(), 0.0);
}

// --- drawing ----------------------------------------------------------------------------------

TEST(ParticleSystem, DrawsAQuadPerParticleInOneCallCutFromItsFrame) {
    RecordingRenderer r;
    r.imageSizes["test://particles"] = {64, 64};
    // The frame is the top right quarter of a 64 x 64 image, so u runs from 32 / 64 = 0.5 to 1 and
    // v from 0 to 0.5. Vertex 0 is the lower left corner and vertex 2 the upper right.
    widgettest::addFrame("test_spark_a.png", "test://particles", Rect(32, 0, 32, 32));
    ParticleConfig c = plain();
    c.texture = "test_spark_a.png";
    c.startColor = {1, 0.5f, 0, 1};
    // Equal start and end colours keep the result independent of how old the particle is.
    c.endColor = c.startColor;
    auto s = ParticleSystem::createWithConfig(c);
    run(*s, 0.5f);
    ASSERT_EQ(s->getParticleCount(), 5u);
    s->setOpacity(128);
    auto root = Node::create();
    root->addChild(s);
    r.beginFrame({});
    root->visit(r, Affine::identity(), DrawState{});
    ASSERT_EQ(r.calls.size(), 1u);
    const auto& call = r.calls[0];
    EXPECT_EQ(call.texture, r.cachedTexture("test://particles").get());
    // Five particles with 4 vertices each, and 6 indices each for two triangles.
    EXPECT_EQ(call.vertices.size(), 20u);
    EXPECT_EQ(call.indices.size(), 30u);
    EXPECT_NEAR(call.vertices[0].uv.x, 0.5f, 1e-6f);
    EXPECT_NEAR(call.vertices[0].uv.y, 0.5f, 1e-6f);
    EXPECT_NEAR(call.vertices[2].uv.x, 1.f, 1e-6f);
    EXPECT_NEAR(call.vertices[2].uv.y, 0.f, 1e-6f);
    // Opacity goes into alpha only: 1, 0.5 and 0 become 255, 128 and 0, not scaled by the 128.
    // Whoever changes this to premultiplied colours must change the blending with it.
    EXPECT_EQ(call.vertices[0].color, (Color4B{255, 128, 0, 128}));
    // A 10-unit square around the emitter.
    EXPECT_NEAR(call.vertices[2].pos.x - call.vertices[0].pos.x, 10.f, 1e-3f);
}

TEST(ParticleSystem, WithoutATextureItDrawsTheBuiltInDot) {
    RecordingRenderer r;
    auto s = ParticleSystem::createWithConfig(plain());
    run(*s, 0.2f);
    auto root = Node::create();
    root->addChild(s);
    r.beginFrame({});
    root->visit(r, Affine::identity(), DrawState{});
    ASSERT_EQ(r.calls.size(), 1u);
    ASSERT_NE(r.calls[0].texture, nullptr);
    EXPECT_EQ(r.calls[0].texture->width(), 32);
}

class Batch : public ::testing::Test {
protected:
    // The two sparks share one image and may be batched together; the third frame lies on another
    // image and may not.
    void SetUp() override {
        r.imageSizes["test://particles"] = {64, 64};
        widgettest::addFrame("test_spark_a.png", "test://particles", Rect(32, 0, 32, 32));
        widgettest::addFrame("test_spark_b.png", "test://particles", Rect(0, 32, 32, 32));
        widgettest::addFrame("test_other_sheet.png", "test://other", Rect(0, 0, 16, 16));
    }
    // At 10 particles a second the running time picks the count: 0.5 s gives 5, 0.3 s gives 3, 0.2
    // s gives 2.
    ParticleSystem::Ptr emitter(const std::string& texture, float seconds) {
        ParticleConfig c = plain();
        c.texture = texture;
        auto s = ParticleSystem::createWithConfig(c);
        run(*s, seconds);
        return s;
    }
    // Starting a frame drops the calls recorded before, so after several draws the recorder holds
    // only the last one.
    void draw(Node& root) {
        r.beginFrame({});
        root.visit(r, Affine::identity(), DrawState{});
    }
    RecordingRenderer r;
};

TEST_F(Batch, EmittersOfOneSheetDrawInASingleCall) {
    auto first = emitter("test_spark_a.png", 0.5f);
    // The batch takes its image from this emitter but does not adopt it; the emitter still has to
    // be added as a child.
    auto batch = ParticleBatchNode::createForSystem(*first);
    batch->addChild(first);
    auto second = emitter("test_spark_b.png", 0.3f);
    second->setPosition(300, 0);
    batch->addChild(second);
    batch->addChild(emitter("test_spark_a.png", 0.2f));
    auto root = Node::create();
    root->addChild(batch);
    draw(*root);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].texture, r.cachedTexture("test://particles").get());
    EXPECT_EQ(r.calls[0].vertices.size(), (5u + 3u + 2u) * 4u);
    EXPECT_EQ(r.calls[0].indices.size(), (5u + 3u + 2u) * 6u);
    // Each emitter keeps its own frame and place.
    EXPECT_NEAR(r.calls[0].vertices[20].uv.x, 0.f, 1e-6f);
    // The first emitter fills quads 0 to 4, that is vertices 0 to 19, so quad 5 and vertex 20 are
    // the start of the second one, which has its own frame and stands at x = 300.
    EXPECT_NEAR(quadCentre(r.calls[0], 5).x, 300.f, 1e-3f);
}

TEST_F(Batch, AnEmitterOfAnotherImageIsLeftOutWithOneWarning) {
    rendertest::LogCapture log;
    auto batch = ParticleBatchNode::create("test_spark_a.png");
    batch->addChild(emitter("test_spark_a.png", 0.5f));
    batch->addChild(emitter("test_other_sheet.png", 0.5f));
    auto root = Node::create();
    root->addChild(batch);
    draw(*root);
    // Drawn twice on purpose: the refusal recurs in each frame, but the warning may appear only
    // once.
    draw(*root);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].vertices.size(), 20u);
    EXPECT_EQ(log.count("another image"), 1);
}

TEST_F(Batch, ParticlesBeyondTheCapacityAreNotDrawn) {
    rendertest::LogCapture log;
    auto batch = ParticleBatchNode::create("test_spark_a.png", 7);
    batch->addChild(emitter("test_spark_a.png", 0.5f));
    batch->addChild(emitter("test_spark_a.png", 0.5f));
    auto root = Node::create();
    root->addChild(batch);
    draw(*root);
    ASSERT_EQ(r.calls.size(), 1u);
    // Room for 7: all 5 of the first emitter and 2 of the second, so 7 x 4 vertices and 7 x 6
    // indices. The limit cuts within an emitter and does not drop it whole.
    EXPECT_EQ(r.calls[0].vertices.size(), 28u);
    EXPECT_EQ(r.calls[0].indices.size(), 42u);
    EXPECT_EQ(log.count("particles; the rest"), 1);
}

// --- running on the scene ---------------------------------------------------------------------

DirectorConfig logicOnly() {
    DirectorConfig c = engine_test::inDesign();
    c.headless = true;
    c.render = false;
    return c;
}

TEST(ParticleSystem, StepsItselfOnTheSceneAndWaitsOffIt) {
    Director director(logicOnly());
    auto scene = Scene::create();
    director.runWithScene(scene);
    auto s = ParticleSystem::createWithConfig(plain());
    scene->addChild(s);
    for (int i = 0; i < 60; ++i) director.stepFrame(kDt);
    // One particle of slack, since the director decides in which step the emitter gets its first
    // update.
    EXPECT_NEAR(static_cast<double>(s->getEmittedCount()), 10.0, 1.0);
    const uint64_t before = s->getEmittedCount();
    // The local pointer keeps the emitter alive while it is off the scene, and its counts are kept
    // too, so it can carry on when added again.
    s->removeFromParent(false);
    for (int i = 0; i < 60; ++i) director.stepFrame(kDt);
    EXPECT_EQ(s->getEmittedCount(), before);
    scene->addChild(s);
    for (int i = 0; i < 60; ++i) director.stepFrame(kDt);
    EXPECT_GT(s->getEmittedCount(), before + 8);
}

TEST(ParticleSystem, FinishedEmitterTakesItselfAwayWhenAskedAndStopsAskingForFrames) {
    Director director(logicOnly());
    auto scene = Scene::create();
    director.runWithScene(scene);
    ParticleConfig c = plain();
    c.duration = 0.2f;
    c.life = 0.3f;
    auto gone = ParticleSystem::createWithConfig(c);
    gone->setAutoRemoveOnFinish(true);
    auto stays = ParticleSystem::createWithConfig(c);
    scene->addChild(gone);
    scene->addChild(stays);
    std::weak_ptr<ParticleSystem> weak = gone;
    // Leaves the scene as the only owner, so the weak pointer expires exactly when the emitter has
    // removed itself.
    gone.reset();
    // 20 steps are 0.33 s: emission ended at 0.2 s, but a particle born near that end lives until
    // about 0.5 s. The next 20 steps reach 0.67 s, when all are gone.
    for (int i = 0; i < 20; ++i) director.stepFrame(kDt);
    EXPECT_FALSE(weak.expired());  // emission is over, its last particles still live
    for (int i = 0; i < 20; ++i) director.stepFrame(kDt);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(stays->getParent(), scene.get());
    EXPECT_TRUE(stays->isFinished());
    // The finished emitter that stays on the scene must have given up its updates as well, or
    // something would still be due.
    EXPECT_LT(director.scheduler().secondsUntilNextDue(), 0.0);
}

// --- on screen --------------------------------------------------------------------------------

TEST(ParticleSystem, AdditiveBlendingAddsToWhatIsBelow) {
    auto renderer = Renderer::createHeadless(640, 1136, engine_test::kDesignSize);
    ASSERT_TRUE(renderer);
    auto blueAt = [&](bool additive) {
        ParticleConfig c = plain();
        c.startSize = 40.f;
        c.startColor = {0.5f, 0.f, 0.f, 1.f};
        c.blendAdditive = additive;
        auto s = single(c);
        // One short step creates the particle with its colour still practically at the start
        // value. Being grouped, it follows when the emitter is placed afterwards.
        s->update(kDt);
        s->setPosition(320, 568);
        auto root = rendertest::makeRoot();
        root->addChild(s);
        const Image img = rendertest::drawFrame(*renderer, *root, {0, 0, 200, 255});
        const Color4B px = img.atDesign(320, 568, engine_test::kDesignSize);
        // The backdrop has no red, so both ways of blending must give the particle's 0.5, about
        // 128. This shows that the dot was drawn at all before the blue is judged.
        EXPECT_NEAR(px.r, 128, 12) << additive;
        return static_cast<int>(px.b);
    };
    EXPECT_LT(blueAt(false), 30);   // the dot covers the blue
    // The particle has no blue of its own, so adding it leaves the backdrop's 200 nearly as it
    // was, while normal blending replaces it.
    EXPECT_GT(blueAt(true), 170);   // added on top of it
}

}  // namespace
