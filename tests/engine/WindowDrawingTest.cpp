// The ways a frame is drawn give one picture: a window without a GPU draws with the engine's quad
// filler exactly as the offscreen renderer does, pixel for pixel, and the accelerated renderer
// shows the same scenes; a frame redrawn only where it changed equals the frame drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "OffscreenWindow.h"
#include "RenderTestSupport.h"
#include "TestDesign.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/ParticleSystem.h"
#include "engine/ProgressTimer.h"
#include "engine/Renderer.h"
#include "engine/Scale9Sprite.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"

using namespace engine;
using engine_test::kDesignSize;
using rendertest::drawFrame;

namespace {

// Half the design size: the window then shows the design area without bars, as the offscreen
// surface of the same size does, so every pixel has the same place in both.
constexpr int kWidth = 320;
constexpr int kHeight = 568;
// Both pictures of a pair are cleared with this colour. Another colour between two frames would
// make the whole picture count as changed, as the still-frame test shows.
constexpr Color4B kClear{60, 20, 70, 255};

// Pixels that differ, and the first of them.
struct Difference {
    // Zero means the pictures are equal; the place below then stays at -1, -1.
    int count = 0;
    int x = -1, y = -1;
};

// Compares byte for byte with no tolerance, alpha included. Pictures of different sizes give one
// more than the pixel count of `a`, so the result is non-zero even when `a` is empty, and no pixel
// is read. Two empty pictures count as equal, so callers that might get one check the size
// themselves.
Difference compare(const Image& a, const Image& b) {
    Difference d;
    if (a.width != b.width || a.height != b.height) return {a.width * a.height + 1, -1, -1};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // Four bytes a pixel, row after row: at width 320 the pixel (2, 1) starts at (320 + 2)
            // * 4 = 1288.
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4;
            if (!std::equal(a.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                            a.rgba.begin() + static_cast<std::ptrdiff_t>(i + 4),
                            b.rgba.begin() + static_cast<std::ptrdiff_t>(i))) {
                // The old count is tested, so only the first difference, in reading order, sets
                // the place.
                if (d.count++ == 0) d.x = x, d.y = y;
            }
        }
    return d;
}

std::string describe(const Difference& d) {
    return std::to_string(d.count) + " pixels differ, the first at (" + std::to_string(d.x) + ", " +
           std::to_string(d.y) + ")";
}

// A scene for each way of drawing the engine has: turned, flipped, tinted and faded sprites,
// translucent and turned colour layers, text, a nine-slice, a radial progress (which only SDL's
// triangle filler draws), additive particles and a clipped region.
using Scene = std::function<void(Node& root)>;

void sprites(Node& root) {
    // Made without a size, so it fills the design area of the current director and one must exist
    // by now.
    root.addChild(LayerColor::create({40, 70, 50, 255}));
    rendertest::addSampleSprites(root);
    auto big = Sprite::createWithFrameName("sample_fruit_3.png");
    big->setPosition(100, 1000);
    big->setRotation(17);
    big->setColor({255, 200, 100});
    big->setScale(2.3f);
    root.addChild(big);
    auto corner = Sprite::createWithFrameName("button.png");  // half out of the picture
    corner->setPosition(630, 20);
    corner->setRotation(45);
    root.addChild(corner);
}

void layersAndText(Node& root) {
    root.addChild(LayerColor::create({30, 90, 160, 255}, 500, 300));
    auto glass = LayerColor::create({250, 250, 120, 100}, 200, 500);
    // A fraction of a unit on purpose: at half size the left edge falls at pixel 75.25, so the
    // fillers must agree on which pixels a partly covered edge takes.
    glass->setPosition(150.5f, 100.25f);
    root.addChild(glass);
    auto turned = LayerColor::create({250, 20, 20, 255}, 100, 60);
    turned->setPosition(400, 800);
    turned->setRotation(40);
    root.addChild(turned);
    auto text = Label::create("Plovenda 123", 48);
    text->setPosition(320, 700);
    text->enableOutline({0, 0, 0, 255}, 3);
    root.addChild(text);
    auto box = Scale9Sprite::createWithFrameName("panel.png", Rect(20, 20, 20, 20));
    box->setContentSize({400, 180});
    box->setPosition(320, 400);
    root.addChild(box);
}

void oddShapes(Node& root) {
    root.addChild(LayerColor::create({30, 30, 60, 255}));
    auto timer = ProgressTimer::create(Sprite::createWithFrameName("panel.png"));
    timer->setType(ProgressType::Radial);
    // 62.5 per cent of a turn is 225 degrees, so the shape can't be drawn as one plain rectangle.
    timer->setPercentage(62.5f);
    timer->setPosition(320, 700);
    timer->setScale(1.7f);
    root.addChild(timer);
    ParticleConfig c;
    c.blendAdditive = true;
    c.maxParticles = 60;
    c.emissionRate = 60;
    c.life = 2.f;
    c.sourcePosition = {0, 0};
    c.sourcePositionVariance = {200, 100};
    c.startSize = 40;
    c.startColor = {1.f, 0.6f, 0.2f, 0.7f};
    // With equal start and end colours a particle keeps its tint for its whole life.
    c.endColor = c.startColor;
    auto glow = ParticleSystem::createWithConfig(c);
    glow->setSeed(5);  // the same particles in every picture
    glow->setPosition(320, 300);
    // One step of a second at 60 particles a second asks for 60, the maximum set above. The seed
    // has to be set before this step, because the step is what makes the particles.
    glow->update(1.f);
    root.addChild(glow);
}

// Pushes a clip around its children, as a scroll view does.
class ClipNode : public Node {
protected:
    // The rectangle is fixed and ignores the node's own transform. Its right edge is at 100 + 333
    // = 433 units, pixel 216.5 at half size, so the clip's rounding is compared too. Each push
    // needs the pop below, or the clip would stay on for whatever is drawn next.
    void beforeVisitChildren(Renderer& r, const Affine&) override { r.pushClip(Rect(100, 200, 333, 401)); }
    void afterVisitChildren(Renderer& r, const Affine&) override { r.popClip(); }
};

void clipped(Node& root) {
    root.addChild(LayerColor::create({10, 10, 10, 255}));
    auto clip = std::make_shared<ClipNode>();
    clip->setContentSize(kDesignSize);
    root.addChild(clip);
    // The sprites go under the clip node and not under the root, so even their full-size green
    // layer is cut off and the dark layer shows around it. A clip that did nothing would change
    // most of the picture.
    sprites(*clip);
}

// Each picture gets a tree of its own, so no node carries state from one renderer or director to
// another. Two pictures can only be compared if the scene function builds the same tree each time.
std::shared_ptr<Node> build(const Scene& scene) {
    auto root = rendertest::makeRoot();
    scene(*root);
    return root;
}

// The name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Case {
    const char* name;
    Scene scene;
};

// An entry added here runs through both parameterised tests below.
const Case kScenes[] = {
    {"sprites", sprites}, {"layersAndText", layersAndText}, {"oddShapes", oddShapes}, {"clipped", clipped}};

class WindowDrawingTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        SKIP_WINDOW_TEST_UNDER_ASAN();
        test_support::useOffscreenWindow();
    }
    // Scenes are laid out in the test design area, also when no window's director is current.
    Director m_layout{engine_test::inDesign(DirectorConfig::logicOnly())};
    void TearDown() override {
        test_support::leaveOffscreenWindow();
    }
    // Asks for a real window that may stay hidden, at the pixel size of the offscreen surface. The
    // size has to match, since the exact comparison gives up on pictures of different sizes.
    static DirectorConfig window(WindowDrawing how) {
        DirectorConfig c = engine_test::inDesign();
        c.headless = false;
        c.allowHiddenWindow = true;
        c.pixelWidth = kWidth;
        c.pixelHeight = kHeight;
        c.windowDrawing = how;
        c.clearColor = kClear;
        return c;
    }
    // The scene drawn by the renderer of a window that draws `how`.
    static Image inWindow(WindowDrawing how, const Scene& scene, std::string* description = nullptr) {
        // The director and its window live only for this call; the returned pixels outlive them.
        // The tree is declared later, so it is destroyed first, while the renderer still exists.
        Director director(window(how));
        // Without a renderer the picture is empty and the description stays untouched, so the
        // caller's check of the description's first word fails.
        if (!director.renderer()) return {};
        if (description) *description = director.renderer()->describe();
        auto root = build(scene);
        return drawFrame(*director.renderer(), *root, kClear);
    }
};

TEST_P(WindowDrawingTest, AWindowWithoutGpuShowsExactlyWhatTheOffscreenRendererDraws) {
    std::string how;
    const Image window = inWindow(WindowDrawing::Software, GetParam().scene, &how);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // description begins with the word.
    EXPECT_EQ(how.rfind("software", 0), 0u) << how;
    auto offscreen = Renderer::createHeadless(kWidth, kHeight, kDesignSize);
    ASSERT_TRUE(offscreen);
    auto root = build(GetParam().scene);
    const Image drawn = drawFrame(*offscreen, *root, kClear);
    // The size is checked first, so that a wrong one is reported as such and not as 320 * 568 + 1
    // = 181761 differing pixels.
    ASSERT_EQ(window.width, kWidth);
    ASSERT_EQ(window.height, kHeight);
    const Difference d = compare(window, drawn);
    EXPECT_EQ(d.count, 0) << describe(d);
}

TEST_P(WindowDrawingTest, TheAcceleratedRendererShowsTheSamePicture) {
    std::string how;
    const Image accelerated = inWindow(WindowDrawing::Accelerated, GetParam().scene, &how);
    EXPECT_EQ(how.rfind("accelerated", 0), 0u) << how;
    const Image software = inWindow(WindowDrawing::Software, GetParam().scene);
    ASSERT_EQ(accelerated.width, software.width);
    ASSERT_EQ(accelerated.height, software.height);
    // Edges and texel rounding differ between fillers; a misplaced, untinted or unfaded part
    // shows in far more samples than this.
    int off = 0, total = 0;
    // Samples every 5 units, which is 2.5 pixels: 128 columns by 227 rows make 29056 samples. The
    // limit below is 29056 / 40 = 726, and fewer than that may differ by more than the tolerance
    // of 24.
    for (float y = 3; y < kDesignSize.height; y += 5)
        for (float x = 3; x < kDesignSize.width; x += 5) {
            ++total;
            if (!rendertest::within(accelerated.atDesign(x, y, kDesignSize), software.atDesign(x, y, kDesignSize), 24))
                ++off;
        }
    EXPECT_LT(off, total / 40) << off << " of " << total << " samples differ";
}

INSTANTIATE_TEST_SUITE_P(Scenes, WindowDrawingTest, ::testing::ValuesIn(kScenes),
                         [](const auto& tp) { return std::string(tp.param.name); });

class WindowChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WINDOW_TEST_UNDER_ASAN();
        test_support::useOffscreenWindow();
    }
    void TearDown() override {
        // Runs after a failed test as well, so a choice made through the environment can't leak
        // into later tests of the same process.
        unsetenv("PLOVENDA_RENDERER");
        test_support::leaveOffscreenWindow();
    }
    // Builds a new director for each call, so a change of the environment between two calls can
    // take effect. The answer "none" fails every prefix check below.
    static std::string chosen(WindowDrawing how) {
        DirectorConfig c = engine_test::inDesign();
        c.headless = false;
        c.allowHiddenWindow = true;
        c.windowDrawing = how;
        Director director(c);
        return director.renderer() ? director.renderer()->describe() : "none";
    }
};

TEST_F(WindowChoiceTest, ASoftwareRendererOfSdlsCountsAsNoGpuAndTheEnvironmentMayChoose) {
    // The tests' SDL renderer draws on the processor: that is no GPU, so the filler draws.
    EXPECT_EQ(chosen(WindowDrawing::Automatic).rfind("software", 0), 0u);
    setenv("PLOVENDA_RENDERER", "accelerated", 1);
    EXPECT_EQ(chosen(WindowDrawing::Automatic).rfind("accelerated", 0), 0u);
    // The environment still says "accelerated" here, which is what makes this a contest between
    // the two.
    EXPECT_EQ(chosen(WindowDrawing::Software).rfind("software", 0), 0u) << "the program's own choice wins";
    setenv("PLOVENDA_RENDERER", "software", 1);
    EXPECT_EQ(chosen(WindowDrawing::Automatic).rfind("software", 0), 0u);
    setenv("PLOVENDA_RENDERER", "sideways", 1);
    // The capture starts before the director is built, because the complaint about the unknown
    // value is logged while the renderer is chosen. The choice itself then falls back to the
    // automatic one.
    rendertest::LogCapture log;
    EXPECT_EQ(chosen(WindowDrawing::Automatic).rfind("software", 0), 0u);
    EXPECT_EQ(log.count("PLOVENDA_RENDERER=sideways"), 1) << log.all();
}

TEST_F(WindowChoiceTest, OnlyTheSoftwareWindowShowsItsLastFrameAgainWithoutDrawing) {
    for (WindowDrawing how : {WindowDrawing::Software, WindowDrawing::Accelerated}) {
        DirectorConfig c = engine_test::inDesign();
        c.headless = false;
        c.allowHiddenWindow = true;
        c.windowDrawing = how;
        // Made inside the loop, so the first window is gone before the second one opens.
        Director director(c);
        Renderer& r = *director.renderer();
        EXPECT_FALSE(r.presentAgain()) << r.describe() << ": nothing drawn yet";
        r.beginFrame(kClear);
        r.endFrame();
        // The comparison checks both ways: true is required of the software window and false of
        // the accelerated one.
        EXPECT_EQ(r.presentAgain(), how == WindowDrawing::Software) << r.describe();
        r.invalidate();
        EXPECT_FALSE(r.presentAgain()) << r.describe() << ": a picture in doubt is drawn again";
    }
}

// --- drawing only what changed ---------------------------------------------------------------

// One change to a tree of sprites, layers and labels, as a frame of a game makes them.
void change(Node& root, std::mt19937& rng) {
    auto& kids = root.getChildren();
    // Also guards `pick`, whose upper bound n - 1 would wrap round to a huge number for n = 0.
    if (kids.empty()) return;
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // A copy of the pointer, not a reference into the list: the node may be removed or reordered
    // below, and the copy keeps it alive until the change is done.
    const std::shared_ptr<Node> n = kids[pick(kids.size())];
    switch (pick(9)) {
        case 0:
            n->setPosition(n->getPosition().x + real(-40, 40), n->getPosition().y + real(-40, 40));
            break;
        case 1:
            n->setRotation(n->getRotation() + real(-50, 50));
            break;
        case 2:
            n->setScale(real(0.3f, 2.f));
            break;
        case 3:
            n->setOpacity(static_cast<uint8_t>(pick(256)));
            break;
        case 4:
            n->setColor({static_cast<uint8_t>(pick(256)), 255, static_cast<uint8_t>(pick(256))});
            break;
        case 5:
            n->setVisible(!n->isVisible());
            break;
        case 6:
            // Gives -3 to 3. Equal depths are common with so few values, so the order among equals
            // matters too.
            n->setLocalZOrder(static_cast<int>(pick(7)) - 3);  // over or under its neighbours
            break;
        case 7:
            // A label gets a new text where other nodes are removed, so the label of the busy tree
            // survives every round and the tree never runs empty. The background layer may go like
            // any other node.
            if (auto* label = dynamic_cast<Label*>(n.get()))
                label->setString("score " + std::to_string(pick(100000)));
            else
                n->removeFromParent(true);
            break;
        default: {
            auto s = Sprite::createWithFrameName(pick(2) ? "sample_fruit_2.png" : "panel.png");
            s->setPosition(real(0, 640), real(0, 1136));
            s->setRotation(real(0, 360));
            root.addChild(s);
            break;
        }
    }
}

// The seed is fixed, so each run starts from the same 43 children: a background, 40 sprites, a
// pane and a label.
std::shared_ptr<Node> busyTree() {
    auto root = rendertest::makeRoot();
    root->addChild(LayerColor::create({50, 110, 60, 255}));
    std::mt19937 rng(7);
    const char* frames[] = {"panel.png", "sample_fruit_1.png", "sample_fruit_2.png", "sample_fruit_3.png",
                            "button.png"};
    for (int i = 0; i < 40; ++i) {
        auto s = Sprite::createWithFrameName(frames[i % 5]);
        s->setPosition(static_cast<float>(rng() % 640), static_cast<float>(rng() % 1136));
        s->setRotation(static_cast<float>(rng() % 360));
        // From 120 to 255, so most sprites let others show through. Blending one again over pixels
        // that were not cleared first would give a different colour.
        s->setOpacity(static_cast<uint8_t>(120 + rng() % 136));
        root->addChild(s);
    }
    // Lies over the sprites, so a change beneath it forces the pane to be blended again in the
    // right order.
    auto glass = LayerColor::create({255, 255, 255, 60}, 300, 300);
    glass->setPosition(100, 500);
    root->addChild(glass);
    auto text = Label::create("score 0", 40);
    text->setPosition(320, 1050);
    root->addChild(text);
    return root;
}

// The layers of these scenes take the design area of the director that is current.
class DamageTest : public ::testing::Test {
protected:
    Director m_layout{engine_test::inDesign(DirectorConfig::logicOnly())};
};

TEST_F(DamageTest, AFrameRedrawnWhereItChangedEqualsTheFrameDrawnWhole) {
    auto pieces = Renderer::createHeadless(kWidth, kHeight, kDesignSize);
    auto whole = Renderer::createHeadless(kWidth, kHeight, kDesignSize);
    ASSERT_TRUE(pieces && whole);
    auto root = busyTree();
    // The first frame is drawn whole. Drawing it before the loop keeps it out of the sum of
    // redrawn pixels.
    drawFrame(*pieces, *root, kClear);
    std::mt19937 rng(11);
    const int64_t all = int64_t{kWidth} * kHeight;
    int64_t redrawn = 0;
    for (int round = 0; round < 60; ++round) {
        const int changes = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < changes; ++i)
            change(*root, rng);
        const Image a = drawFrame(*pieces, *root, kClear);
        // Makes the reference forget its last frame; without this it would take the same shortcut
        // as the renderer under test, and both could be wrong alike.
        whole->invalidate();
        const Image b = drawFrame(*whole, *root, kClear);
        EXPECT_EQ(whole->lastFrameDamage().pixels, all);
        const Difference d = compare(a, b);
        // Stops at the first bad round, since later rounds would build on a picture that is
        // already wrong.
        ASSERT_EQ(d.count, 0) << "round " << round << ": " << describe(d);
        redrawn += pieces->lastFrameDamage().pixels;
    }
    EXPECT_LT(redrawn, all * 60 / 2) << "a few nodes changed each frame: most of the picture stays";
}

TEST_F(DamageTest, AStillFrameRedrawsNothingAndAMovedSpriteOnlyWhereItWasAndIs) {
    auto r = Renderer::createHeadless(kWidth, kHeight, kDesignSize);
    ASSERT_TRUE(r);
    auto root = rendertest::makeRoot();
    root->addChild(LayerColor::create({50, 110, 60, 255}));
    auto fruit = Sprite::createWithFrameName("sample_fruit_1.png");
    fruit->setPosition(200, 300);
    root->addChild(fruit);
    drawFrame(*r, *root, kClear);
    EXPECT_EQ(r->lastFrameDamage().pixels, int64_t{kWidth} * kHeight) << "the first frame is drawn whole";
    drawFrame(*r, *root, kClear);
    EXPECT_EQ(r->lastFrameDamage().pixels, 0);
    EXPECT_EQ(r->lastFrameDamage().rects, 0);

    fruit->setPosition(260, 300);
    drawFrame(*r, *root, kClear);
    const Size s = fruit->getContentSize();
    // Both places, in pixels (half the design size), with a pixel of margin around each.
    const double place = (s.width / 2 + 3) * (s.height / 2 + 3);
    EXPECT_GT(r->lastFrameDamage().pixels, 0);
    // The move is 30 pixels, so the two places may overlap; the limit counts both in full and adds
    // 1024 pixels of slack.
    EXPECT_LE(r->lastFrameDamage().pixels, 2 * place + 1024) << "only where it was and where it is";

    drawFrame(*r, *root, {0, 0, 0, 255});
    EXPECT_EQ(r->lastFrameDamage().pixels, int64_t{kWidth} * kHeight) << "a new clear colour shows everywhere";
    // Tree and colour are the same as in the frame before, so only this call can cause the full
    // redraw expected below.
    r->invalidate();
    drawFrame(*r, *root, {0, 0, 0, 255});
    EXPECT_EQ(r->lastFrameDamage().pixels, int64_t{kWidth} * kHeight);
}

TEST_F(DamageTest, SpritesSwappingDepthRedrawWhereTheyOverlap) {
    auto r = Renderer::createHeadless(kWidth, kHeight, kDesignSize);
    auto fresh = Renderer::createHeadless(kWidth, kHeight, kDesignSize);
    auto root = rendertest::makeRoot();
    auto a = LayerColor::create({250, 0, 0, 255}, 200, 200);
    auto b = LayerColor::create({0, 0, 250, 255}, 200, 200);
    a->setPosition(100, 100);
    b->setPosition(200, 200);
    root->addChild(a);
    root->addChild(b);
    drawFrame(*r, *root, kClear);
    // The red layer was added first and lay underneath; a depth of 5 lifts it over the blue one.
    // Comparing the calls without regard to their order would find no change.
    a->setLocalZOrder(5);  // same calls, other order
    const Image redrawn = drawFrame(*r, *root, kClear);
    EXPECT_GT(r->lastFrameDamage().pixels, 0);
    // A new renderer has no earlier frame to reuse, so its picture is drawn whole and serves as
    // the reference.
    const Difference d = compare(redrawn, drawFrame(*fresh, *root, kClear));
    EXPECT_EQ(d.count, 0) << describe(d);
    // This point lies in the square from 200 to 300 that both layers cover, blue before the swap
    // and red after it. The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    EXPECT_PRED2(rendertest::same, redrawn.atDesign(250, 250, kDesignSize), (Color4B{250, 0, 0, 255}));
}

// A clipped scroll view gliding over many frames: its sprites cross the clip's edge, half in and
// half out, and every frame redrawn where it changed equals the frame drawn whole.
TEST_F(DamageTest, AScrollingClippedViewRedrawnWhereItChangedEqualsTheFrameDrawnWhole) {
    auto pieces = Renderer::createHeadless(kWidth, kHeight, kDesignSize);
    auto whole = Renderer::createHeadless(kWidth, kHeight, kDesignSize);
    ASSERT_TRUE(pieces && whole);
    auto scene = engine::Scene::create();
    auto root = rendertest::makeRoot();
    scene->addChild(root);
    root->addChild(LayerColor::create({50, 110, 60, 255}));
    auto view = ScrollView::create({400.f, 500.f});
    view->setClippingToBounds(true);
    view->setPosition(120.f, 300.f);
    view->setContainerSize({400.f, 2000.f});
    const char* frames[] = {"panel.png", "sample_fruit_1.png", "sample_fruit_2.png", "button.png"};
    for (int i = 0; i < 24; ++i) {
        auto s = Sprite::createWithFrameName(frames[i % 4]);
        // The heights run from 40 to 40 + 23 * 80 = 1880, inside the container's 2000, so sprites
        // keep entering and leaving the view during the scroll. The sideways places run from 30 to
        // at most 409, so some sprites cross the side edge too.
        s->setPosition(static_cast<float>(30 + (i * 97) % 380), static_cast<float>(40 + i * 80));
        s->setRotation(static_cast<float>(i * 23));
        view->getContainer()->addChild(s);
    }
    root->addChild(view);
    // Over the view: a half-clear pane that stays, so what scrolls under it must be blended again.
    auto pane = LayerColor::create({255, 255, 255, 70}, 200.f, 200.f);
    pane->setPosition(220.f, 450.f);
    root->addChild(pane);
    // The scroll is driven by this director's clock, so the scene must be running in it before
    // `stepFrame` can move the content. The renderers only draw the result.
    m_layout.runWithScene(scene);
    drawFrame(*pieces, *scene, kClear);
    view->setContentOffsetInDuration({0.f, -1300.f}, 1.f);
    const int64_t all = int64_t{kWidth} * kHeight;
    int64_t redrawn = 0;
    // At 60 steps a second the scroll takes about 60 of these frames; the last few check a view
    // that has come to rest.
    for (int frame = 0; frame < 70; ++frame) {
        m_layout.stepFrame(1.f / 60.f);
        const Image a = drawFrame(*pieces, *scene, kClear);
        whole->invalidate();
        const Image b = drawFrame(*whole, *scene, kClear);
        const Difference d = compare(a, b);
        ASSERT_EQ(d.count, 0) << "frame " << frame << ": " << describe(d);
        redrawn += pieces->lastFrameDamage().pixels;
    }
    // Shows that the comparisons above were worth something: a view that never moved would pass
    // them all.
    EXPECT_LT(view->getContentOffset().y, -1000.f) << "the content scrolled";
    // The view covers 200 × 250 = 50000 of 181760 pixels, a bit over a quarter, so redrawing all
    // of it in each frame still stays under half.
    EXPECT_LT(redrawn, all * 70 / 2) << "only the view's window is redrawn";
}

}  // namespace
