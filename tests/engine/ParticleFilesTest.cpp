// The game's particle files played headless: each loads with a real texture, shows something at
// its busiest moment, and a burst ends by itself; the hero-mode edge stars of a whole board outline
// draw from one image in one batch. Every run also saves what it shows as PNG pictures (to
// $PLOVENDA_PARTICLE_PREVIEW, else a temporary folder) so the effects can be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/LayerColor.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr float kDt = 1.f / 60.f;
constexpr int kMoments = 4;

fs::path previewDir() {
    fs::path dir;
    if (const char* env = std::getenv("PLOVENDA_PARTICLE_PREVIEW"); env && *env)
        dir = env;
    else
        dir = fs::path(::testing::TempDir()) / "particle-preview";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

void step(ParticleSystem& s, float seconds) {
    for (float t = 0.f; t < seconds - kDt * 0.5f; t += kDt) s.update(kDt);
}

/// Pixels that differ clearly from the backdrop.
int litPixels(const Image& img, Color4B backdrop) {
    int n = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        const int d = std::abs(img.rgba[i] - backdrop.r) + std::abs(img.rgba[i + 1] - backdrop.g) +
                      std::abs(img.rgba[i + 2] - backdrop.b);
        if (d > 60) ++n;
    }
    return n;
}

/// One particle file as the game plays it, and the moments its preview strip shows.
struct EffectCase {
    const char* file;
    float panel;                // edge of one picture of the strip, in design units
    const char* showsOver;      // a frame drawn under the emitter, as in the game ("" for none)
    float moments[kMoments];    // seconds after the start
    bool bursts;                // emits for a while, then ends by itself
};

void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.file; }

class ParticleFile : public ::testing::TestWithParam<EffectCase> {};

TEST_P(ParticleFile, PlaysWithItsOwnTextureAndShowsAtItsBusiestMoment) {
    const auto& c = GetParam();
    const float panel = c.panel;
    ParticleSystem::clearCache();
    const auto probe = ParticleSystem::create(c.file);
    ASSERT_TRUE(probe->isValid()) << c.file;
    ASSERT_TRUE(probe->getTextureFrame()) << c.file << " should name its texture";
    EXPECT_FALSE(probe->getTextureFrame()->placeholder) << c.file << ": texture " << probe->getConfig().texture;

    // A strip of moments, each its own emitter stepped to its time, side by side.
    const Color4B backdrop{28, 46, 40, 255};
    auto root = Node::create();
    root->setContentSize({panel * kMoments, panel});
    root->addChild(LayerColor::create(backdrop, panel * kMoments, panel));
    std::vector<ParticleSystem::Ptr> emitters;
    std::vector<Sprite::Ptr> unders;
    for (int m = 0; m < kMoments; ++m) {
        const Vec2 centre{panel * (m + 0.5f), panel * 0.5f};
        if (*c.showsOver) {
            auto under = Sprite::createWithFrameName(c.showsOver);
            under->setPosition(centre);
            under->setVisible(false);  // the first picture is the particles alone
            root->addChild(under);
            unders.push_back(under);
        }
        auto e = ParticleSystem::create(c.file);
        e->setSeed(7);
        e->setPosition(centre);
        root->addChild(e);
        step(*e, c.moments[m]);
        emitters.push_back(e);
    }
    auto renderer = Renderer::createHeadless(static_cast<int>(panel) * kMoments, static_cast<int>(panel),
                                             {panel * kMoments, panel});
    renderer->beginFrame(backdrop);
    root->visit(*renderer, Affine::identity(), DrawState{});
    renderer->endFrame();
    size_t busiest = 0;
    for (const auto& e : emitters) busiest = std::max(busiest, e->getParticleCount());
    EXPECT_GE(busiest, 5u) << c.file << " should be more than a few specks";
    EXPECT_GT(litPixels(renderer->readPixels(), backdrop), 1500) << c.file << " hardly shows";

    // The preview shows them over what they sparkle on in the game.
    for (auto& u : unders) u->setVisible(true);
    renderer->beginFrame(backdrop);
    root->visit(*renderer, Affine::identity(), DrawState{});
    renderer->endFrame();
    const fs::path out = previewDir() / (fs::path(c.file).stem().string() + ".png");
    EXPECT_TRUE(renderer->savePNG(out.string())) << out;
    RecordProperty("preview", out.string());
}

TEST_P(ParticleFile, BurstsEndByThemselvesAndLoopsKeepGoing) {
    const auto& c = GetParam();
    const auto e = ParticleSystem::create(c.file);
    ASSERT_TRUE(e->isValid());
    const auto& cfg = e->getConfig();
    if (c.bursts) {
        ASSERT_GE(cfg.duration, 0.f) << c.file << " plays once in the game";
        step(*e, cfg.duration + cfg.life + cfg.lifeVariance + 0.1f);
        EXPECT_TRUE(e->isFinished()) << c.file << " still has " << e->getParticleCount() << " particles";
    } else {
        EXPECT_LT(cfg.duration, 0.f) << c.file << " stays on screen as long as its scene";
        step(*e, 30.f);
        EXPECT_GT(e->getParticleCount(), 0u);
        EXPECT_LE(e->getParticleCount(), static_cast<size_t>(cfg.maxParticles));
    }
}

INSTANTIATE_TEST_SUITE_P(
    GameFiles, ParticleFile,
    ::testing::Values(EffectCase{"StarParticle.plist", 320.f, "star_big.png", {0.08f, 0.2f, 0.4f, 0.7f}, true},
                      EffectCase{"magic.plist", 240.f, "dj_mobang.png", {0.1f, 0.25f, 0.45f, 0.7f}, true},
                      EffectCase{"yuanquan.plist", 640.f, "", {0.1f, 0.35f, 0.65f, 0.95f}, true},
                      EffectCase{"xingxingfei.plist", 160.f, "", {0.5f, 1.f, 2.f, 4.f}, false},
                      EffectCase{"xingxingfei2.plist", 160.f, "", {0.5f, 1.f, 2.f, 4.f}, false}),
    [](const auto& tp) { return fs::path(tp.param.file).stem().string(); });

// --- hero mode: stars along the outline of the board, all in one batch ---------------------------

TEST(HeroModeStars, AWholeBoardOutlineDrawsFromOneImageInOneCall) {
    // An 8 x 8 board without blocks carries 32 edge stars: top and bottom edges from one file,
    // left and right edges from the other, all added to one batch made from the first star.
    constexpr int kCells = 8;
    constexpr float kCell = 80.f;
    const Size design{(kCells + 2) * kCell, (kCells + 2) * kCell};
    const Vec2 board{kCell, kCell};
    auto root = Node::create();
    root->setContentSize(design);
    // The grass border around the board, as the stage draws it (1 up-left ... 9 down-right).
    for (int row = -1; row <= kCells; ++row)
        for (int col = -1; col <= kCells; ++col) {
            if (row >= 0 && row < kCells && col >= 0 && col < kCells) continue;
            const int v = row == kCells ? 0 : row < 0 ? 2 : 1;  // 0 up, 1 middle, 2 down
            const int h = col < 0 ? 0 : col == kCells ? 2 : 1;  // 0 left, 1 middle, 2 right
            auto tile = Sprite::createWithFrameName("gezi_0" + std::to_string(1 + v * 3 + h) + ".png");
            tile->setPosition(board + Vec2{col * kCell + 40.f, row * kCell + 40.f});
            root->addChild(tile);
        }
    for (int row = 0; row < kCells; ++row)
        for (int col = 0; col < kCells; ++col) {
            auto cell = Sprite::createWithFrameName((row + col) % 2 ? "cell_dark.png" : "cell_light.png");
            cell->setPosition(board + Vec2{col * kCell + 40.f, row * kCell + 40.f});
            root->addChild(cell);
            auto fruit = Sprite::createWithFrameName("fruit_type_" + std::to_string(1 + (row * 3 + col * 2) % 6) + ".png");
            fruit->setPosition(board + Vec2{col * kCell + 40.f, row * kCell + 40.f});
            root->addChild(fruit);
        }
    ParticleBatchNode::Ptr batch;
    std::vector<ParticleSystem::Ptr> stars;
    auto addStar = [&](int col, int row, Vec2 offset, const char* file) {
        auto s = ParticleSystem::create(file);
        s->setPosition(board + Vec2{col * kCell + 40.f, row * kCell + 40.f} + offset);
        if (!batch) {
            batch = ParticleBatchNode::createForSystem(*s);
            root->addChild(batch, 5);
        }
        batch->addChild(s);
        stars.push_back(s);
    };
    for (int i = 0; i < kCells; ++i) {
        addStar(i, 0, {0.f, -40.f}, "xingxingfei.plist");
        addStar(i, kCells - 1, {0.f, 40.f}, "xingxingfei.plist");
        addStar(0, i, {-40.f, 0.f}, "xingxingfei2.plist");
        addStar(kCells - 1, i, {40.f, 0.f}, "xingxingfei2.plist");
    }
    ASSERT_EQ(stars.size(), 32u);
    size_t live = 0;
    for (size_t i = 0; i < stars.size(); ++i) {
        stars[i]->setSeed(100 + i);
        step(*stars[i], 3.f);
        live += stars[i]->getParticleCount();
    }
    EXPECT_EQ(stars.front()->getTextureFrame()->imagePath, stars.back()->getTextureFrame()->imagePath)
        << "both edge files must draw from the same image";

    int warnings = 0;
    setLogSink([&](LogLevel level, const std::string&) { warnings += level != LogLevel::Info; });
    auto renderer = Renderer::createHeadless(static_cast<int>(design.width), static_cast<int>(design.height), design);
    const Color4B backdrop{40, 70, 48, 255};
    renderer->beginFrame(backdrop);
    batch->visit(*renderer, Affine::identity(), DrawState{});
    const int batchCalls = renderer->drawCallCount();
    renderer->endFrame();
    setLogSink(nullptr);
    EXPECT_EQ(batchCalls, 1) << "every star in one draw call";
    EXPECT_EQ(warnings, 0) << "no star refused by the batch";
    EXPECT_LE(live, static_cast<size_t>(batch->getCapacity())) << "the outline fits the batch";
    EXPECT_GT(litPixels(renderer->readPixels(), backdrop), 2000);

    renderer->beginFrame(backdrop);
    root->visit(*renderer, Affine::identity(), DrawState{});
    renderer->endFrame();
    const fs::path out = previewDir() / "hero_outline.png";
    EXPECT_TRUE(renderer->savePNG(out.string())) << out;
    RecordProperty("preview", out.string());
}

}  // namespace
