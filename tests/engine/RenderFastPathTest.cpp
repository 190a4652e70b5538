// Quads that skip SDL's triangle filler (drawn straight into the surface headless, as copies and
// fills in a window) must land on the same pixels, with the same tint, opacity and clipping, as
// the same quads through the filler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "TestDesign.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture.h"
#include "OffscreenWindow.h"

using namespace engine;
using rendertest::drawFrame;
using rendertest::within;

namespace {

// Not black: over black a wrong opacity could pass for a darker colour.
constexpr Color4B kBackdrop{60, 0, 60, 255};

bool covered(const Image& img, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4;
    return std::abs(img.rgba[i] - kBackdrop.r) > 24 || std::abs(img.rgba[i + 1] - kBackdrop.g) > 24 ||
           std::abs(img.rgba[i + 2] - kBackdrop.b) > 24;
}

int coveredCount(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            n += covered(img, x, y) ? 1 : 0;
    return n;
}

// Width plus height of the box around what is drawn: the pixels one ring of edge rounding adds.
int coveredSpan(const Image& img) {
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (covered(img, x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? 0 : (x1 - x0 + 1) + (y1 - y0 + 1);
}

// Pixels drawn in `a` with nothing drawn in `b` within `reach` pixels: coverage that moved or
// grew, beyond an edge's worth of rounding.
int strayPixels(const Image& a, const Image& b, int reach) {
    int stray = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!covered(a, x, y)) continue;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < b.width && ny < b.height && covered(b, nx, ny);
                }
            if (!near) ++stray;
        }
    return stray;
}

// Mean of the largest channel difference over pixels well inside what both images cover: tint
// and opacity differences show here, edge rounding does not.
double interiorDifference(const Image& a, const Image& b) {
    auto inside = [](const Image& img, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height || !covered(img, nx, ny)) return false;
            }
        return true;
    };
    double sum = 0;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!inside(a, x, y) || !inside(b, x, y)) continue;
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(a.rgba[i + c] - b.rgba[i + c]));
            sum += d;
            ++n;
        }
    return n ? sum / n : 0.0;
}

// Same picture up to edge rounding: nothing moved, tint and opacity agree. The filler itself
// samples up to a texel off, so a picture scaled up may differ by that many pixels at its edges.
void expectSamePicture(const Image& fast, const Image& slow, const std::string& what, int reach = 2) {
    ASSERT_EQ(fast.width, slow.width);
    ASSERT_EQ(fast.height, slow.height);
    const int nFast = coveredCount(fast), nSlow = coveredCount(slow);
    ASSERT_GT(nSlow, 0) << what;
    EXPECT_EQ(strayPixels(fast, slow, reach), 0) << what << ": drawn where the triangle filler draws nothing";
    EXPECT_EQ(strayPixels(slow, fast, reach), 0) << what << ": missing where the triangle filler draws";
    // The filler takes in a row and a column more than pixel centres cover.
    EXPECT_NEAR(nFast, nSlow, coveredSpan(slow) * 1.5 + 8) << what;
    // A wrong tint or opacity is off by 50 and more; edge and texel rounding stay well below 10.
    EXPECT_LT(interiorDifference(fast, slow), 10.0) << what;
}

class FastPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = Renderer::createHeadless(640, 1136, engine_test::kDesignSize);
        ASSERT_TRUE(renderer);
        root = rendertest::makeRoot();
    }
    // The root drawn through the fast paths, then through the triangle filler alone.
    std::pair<Image, Image> bothWays(const std::function<void(Renderer&)>& draw) {
        std::pair<Image, Image> out;
        for (int pass = 0; pass < 2; ++pass) {
            renderer->setFastPaths(pass == 0);
            renderer->beginFrame(kBackdrop);
            draw(*renderer);
            renderer->endFrame();
            (pass == 0 ? out.first : out.second) = renderer->readPixels();
        }
        renderer->setFastPaths(true);
        return out;
    }
    std::pair<Image, Image> bothWays() {
        return bothWays([this](Renderer& r) { root->visit(r, Affine::identity(), DrawState{}); });
    }

    // Layers made while it is current fill the design area.
    Director director{engine_test::inDesign(DirectorConfig::logicOnly())};
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<Node> root;
};

// --- sprites -------------------------------------------------------------------------------------

struct SpriteCase {
    const char* name;
    const char* frame;
    float rotation;
    float scaleX, scaleY;
    bool flipX;
    Color3B tint;
    uint8_t opacity;
    Vec2 position;
};

class FastSpriteTest : public FastPathTest, public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(FastSpriteTest, CoversTheSamePixelsAsTheTriangleFiller) {
    const SpriteCase& c = GetParam();
    auto s = Sprite::createWithFrameName(c.frame);
    ASSERT_FALSE(s->getSpriteFrame()->placeholder);
    s->setPosition(c.position.x, c.position.y);
    s->setRotation(c.rotation);
    s->setScale(c.scaleX, c.scaleY);
    s->setFlippedX(c.flipX);
    s->setColor(c.tint);
    s->setOpacity(c.opacity);
    root->addChild(s);
    auto [fast, slow] = bothWays();
    expectSamePicture(fast, slow, c.name, 1 + static_cast<int>(std::ceil(std::max(c.scaleX, c.scaleY))));
    EXPECT_EQ(renderer->drawCallCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, FastSpriteTest,
    ::testing::Values(
        SpriteCase{"upright", "panel.png", 0, 1, 1, false, {255, 255, 255}, 255, {320, 568}},
        SpriteCase{"turned30", "panel.png", 30, 1, 1, false, {255, 255, 255}, 255, {320, 568}},
        SpriteCase{
            "turned137AndScaled", "sample_fruit_1.png", 137, 1.6f, 1.6f, false, {255, 255, 255}, 255, {200, 300}},
        SpriteCase{"turnedTintedAndFaded", "panel.png", 45, 1, 1, false, {255, 128, 0}, 160, {320, 568}},
        SpriteCase{"turnedAndSquashed", "button.png", 20, 1.5f, 0.7f, false, {255, 255, 255}, 255, {300, 700}},
        SpriteCase{"flippedScaledAtAFraction",
                   "sample_fruit_2.png",
                   0,
                   1.3f,
                   1.3f,
                   true,
                   {255, 255, 255},
                   255,
                   {100.3f, 200.7f}},
        SpriteCase{"fadedUpright", "sample_fruit_3.png", 0, 1, 1, false, {255, 255, 255}, 128, {500, 900}},
        SpriteCase{"tintedUpright", "panel.png", 0, 0.5f, 2.f, false, {90, 200, 255}, 255, {320, 400}},
        SpriteCase{"partlyOffScreen", "panel.png", 33, 1, 1, false, {255, 255, 255}, 255, {600, 20}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(FastPathTest, ASkewedQuadFromAStretchedParentMatchesTheTriangleFiller) {
    auto parent = Node::create();
    parent->setPosition(320, 568);
    parent->setScale(2.f, 0.8f);  // a turned child of a stretched parent is a parallelogram
    auto s = Sprite::createWithFrameName("panel.png");
    s->setRotation(35);
    parent->addChild(s);
    root->addChild(parent);
    auto [fast, slow] = bothWays();
    expectSamePicture(fast, slow, "skewed");
}

struct TurnCase {
    const char* name;
    float rotation;
    bool flipX, flipY;
};

class QuarterTurnTest : public FastPathTest, public ::testing::WithParamInterface<TurnCase> {};

// The triangle filler is not the reference here: on quarter turns it lays the picture upright.
TEST_P(QuarterTurnTest, ThePictureTurnsWithTheSprite) {
    const TurnCase& c = GetParam();
    auto upright = Sprite::createWithFrameName("panel.png");  // 240 × 160, highlight along the top
    upright->setPosition(320, 300);
    upright->setFlippedX(c.flipX);
    upright->setFlippedY(c.flipY);
    auto turned = Sprite::createWithFrameName("panel.png");
    turned->setPosition(320, 800);
    turned->setRotation(c.rotation);
    turned->setFlippedX(c.flipX);
    turned->setFlippedY(c.flipY);
    root->addChild(upright);
    root->addChild(turned);
    Image img = drawFrame(*renderer, *root);
    const float a = c.rotation * 3.14159265f / 180.f;
    int checked = 0;
    for (float lx = -117.5f; lx <= 117.5f; lx += 5)
        for (float ly = -77.5f; ly <= 77.5f; ly += 5) {
            const Color4B want = img.atDesign(320 + lx, 300 + ly, engine_test::kDesignSize);
            // Only where the picture is even around the point: an edge may round either way.
            bool even = true;
            for (float d : {-2.f, 2.f})
                even = even && within(img.atDesign(320 + lx + d, 300 + ly, engine_test::kDesignSize), want, 8) &&
                       within(img.atDesign(320 + lx, 300 + ly + d, engine_test::kDesignSize), want, 8);
            if (!even) continue;
            // Clockwise turn in y-up design space.
            const float wx = lx * std::cos(a) + ly * std::sin(a), wy = -lx * std::sin(a) + ly * std::cos(a);
            const Color4B got = img.atDesign(320 + wx, 800 + wy, engine_test::kDesignSize);
            EXPECT_PRED3(within, got, want, 16) << "local " << lx << "," << ly;
            ++checked;
        }
    EXPECT_GT(checked, 800);
}

INSTANTIATE_TEST_SUITE_P(Turns, QuarterTurnTest,
                         ::testing::Values(TurnCase{"quarter", 90, false, false}, TurnCase{"half", 180, false, false},
                                           TurnCase{"threeQuarters", 270, false, false},
                                           TurnCase{"quarterFlippedX", 90, true, false},
                                           TurnCase{"halfFlippedY", 180, false, true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// --- clipping, triangle lists, colour layers -----------------------------------------------------

TEST_F(FastPathTest, ClipsLikeTheTriangleFiller) {
    auto s = Sprite::createWithFrameName("panel.png");
    s->setPosition(320, 568);
    s->setRotation(25);
    auto layer = LayerColor::create({200, 40, 40, 128}, 300, 300);
    layer->setPosition(100, 400);
    const Rect clip(250, 500, 150, 120);
    auto [fast, slow] = bothWays([&](Renderer& r) {
        r.pushClip(clip);
        s->visit(r, Affine::identity(), DrawState{});
        layer->visit(r, Affine::identity(), DrawState{});
        r.popClip();
    });
    expectSamePicture(fast, slow, "clipped");
    EXPECT_EQ(rendertest::countOutside(fast, clip, [](Color4B c) { return !within(c, kBackdrop, 8); }), 0);
}

TEST_F(FastPathTest, TriangleListsMixingQuadsAndOddTrianglesMatchTheTriangleFiller) {
    const uint8_t white[4] = {255, 255, 255, 255};
    // Blocks of 4 × 4 texels, some of them see-through.
    std::vector<uint8_t> px(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int block = (y / 4) * 4 + x / 4;
            uint8_t* p = &px[static_cast<size_t>(y * 16 + x) * 4];
            p[0] = static_cast<uint8_t>(block * 16);
            p[1] = 200;
            p[2] = static_cast<uint8_t>(255 - block * 12);
            p[3] = block % 3 == 0 ? 120 : 255;
        }
    TexturePtr tex = renderer->createTexture(16, 16, px.data());
    TexturePtr plain = renderer->createTexture(1, 1, white);
    ASSERT_TRUE(tex && plain);
    // A 3 × 3 grid over shared corners (as a nine-slice draws), a lone triangle, and a quad with a
    // colour per corner, which only the filler can shade.
    std::vector<Vertex> v;
    std::vector<int> idx;
    const float xs[4] = {100, 140, 300, 340}, ys[4] = {600, 640, 760, 800};
    const float us[4] = {0, 0.25f, 0.75f, 1}, vs[4] = {1, 0.75f, 0.25f, 0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            v.push_back({{xs[i], ys[j]}, {255, 230, 200, 220}, {us[i], vs[j]}});
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int a = j * 4 + i;
            idx.insert(idx.end(), {a, a + 1, a + 5, a, a + 5, a + 4});
        }
    v.push_back({{400, 300}, {255, 255, 255, 255}, {0, 1}});
    v.push_back({{600, 320}, {255, 255, 255, 255}, {1, 1}});
    v.push_back({{450, 500}, {255, 255, 255, 255}, {0.5f, 0}});
    idx.insert(idx.end(), {16, 17, 18});
    const Vertex shaded[4] = {{{100, 100}, {255, 0, 0, 255}, {0, 1}},
                              {{300, 100}, {0, 255, 0, 255}, {1, 1}},
                              {{300, 250}, {0, 0, 255, 255}, {1, 0}},
                              {{100, 250}, {255, 255, 0, 255}, {0, 0}}};
    auto [fast, slow] = bothWays([&](Renderer& r) {
        r.drawTriangles(tex.get(), v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
        r.drawQuad(plain.get(), shaded);
    });
    expectSamePicture(fast, slow, "triangle list");
    EXPECT_EQ(renderer->drawCallCount(), 2);
}

TEST_F(FastPathTest, ColourLayersMatchTheTriangleFiller) {
    root->addChild(LayerColor::create({30, 90, 160, 255}, 500, 300));
    auto glass = LayerColor::create({250, 250, 120, 100}, 200, 500);
    glass->setPosition(150.5f, 100.25f);
    root->addChild(glass);
    auto turned = LayerColor::create({250, 20, 20, 255}, 100, 60);
    turned->setPosition(400, 800);
    turned->setRotation(40);
    root->addChild(turned);
    auto [fast, slow] = bothWays();
    expectSamePicture(fast, slow, "colour layers");
}

TEST_F(FastPathTest, TheClearColourStillShowsOutsideAClippedFullScreenLayer) {
    renderer->beginFrame({0, 0, 200, 255});
    renderer->pushClip(Rect(0, 0, 320, 1136));
    auto layer = LayerColor::create({0, 200, 0, 255});
    layer->visit(*renderer, Affine::identity(), DrawState{});
    renderer->popClip();
    renderer->endFrame();
    Image img = renderer->readPixels();
    EXPECT_PRED2(rendertest::same, img.atDesign(100, 500, engine_test::kDesignSize), (Color4B{0, 200, 0, 255}));
    EXPECT_PRED2(rendertest::same, img.atDesign(500, 500, engine_test::kDesignSize), (Color4B{0, 0, 200, 255}));
    // The next frame starts from its own clear, not from what the last one left.
    renderer->beginFrame({200, 0, 0, 255});
    renderer->endFrame();
    EXPECT_PRED2(rendertest::same, renderer->readPixels().atDesign(100, 500, engine_test::kDesignSize), (Color4B{200, 0, 0, 255}));
}

// --- the window ----------------------------------------------------------------------------------

// SDL's offscreen video driver with software drawing, as the director's window tests use it.
class WindowFastPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WINDOW_TEST_UNDER_ASAN();
        test_support::useOffscreenWindow();
    }
    void TearDown() override {
        test_support::leaveOffscreenWindow();
    }
};

TEST_F(WindowFastPathTest, AWindowShowsWhatTheOffscreenSurfaceShows) {
    DirectorConfig config = engine_test::inDesign();
    config.headless = false;
    config.allowHiddenWindow = true;
    Director director(config);
    Renderer* window = director.renderer();
    ASSERT_NE(window, nullptr);

    auto root = rendertest::makeRoot();
    root->addChild(LayerColor::create({40, 70, 50, 255}));
    auto glass = LayerColor::create({255, 255, 255, 90}, 300, 200);
    glass->setPosition(40, 40);
    root->addChild(glass);
    rendertest::addSampleSprites(*root);
    Image shown = drawFrame(*window, *root);
    ASSERT_GT(shown.width, 0);
    auto offscreen = Renderer::createHeadless(shown.width, shown.height, engine_test::kDesignSize);
    ASSERT_TRUE(offscreen);
    Image drawn = drawFrame(*offscreen, *root);
    ASSERT_EQ(shown.width, drawn.width);
    ASSERT_EQ(shown.height, drawn.height);
    // The background covers everything: compare colours wherever the pictures agree on edges.
    int off = 0, total = 0;
    for (float y = 5; y < engine_test::kDesignSize.height; y += 7)
        for (float x = 5; x < engine_test::kDesignSize.width; x += 7) {
            ++total;
            if (!within(shown.atDesign(x, y, engine_test::kDesignSize), drawn.atDesign(x, y, engine_test::kDesignSize), 24)) ++off;
        }
    EXPECT_LT(off, total / 50) << off << " of " << total << " samples differ";
}

}  // namespace
