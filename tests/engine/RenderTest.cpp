// The offscreen renderer, colour layers and sprites: what lands on which pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "RenderTestSupport.h"
#include "TestDesign.h"
#include "engine/Assets.h"
#include "engine/LayerColor.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture.h"

using namespace engine;
using rendertest::countPixels;
using rendertest::drawFrame;
using rendertest::LogCapture;
using rendertest::same;
using rendertest::within;

namespace {

// Colours of the sample sheet's art (assets/sprites/sample).
constexpr Color4B kAppleRed{216, 40, 30, 255};     // sample_fruit_1 body
constexpr Color4B kPanelCream{247, 230, 196, 255};  // panel inside
constexpr Color4B kBlack{0, 0, 0, 255};

// gtest builds a fresh fixture for each test, so textures, caches and the node tree start anew.
// The surface and the design area are both 640 × 1136, so one design unit is one pixel and the
// positions in these tests can be read as pixels, counted from the bottom.
class RenderTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so the tests use renderer without
    // checking it again.
    void SetUp() override {
        renderer = Renderer::createHeadless(640, 1136, engine_test::kDesignSize);
        ASSERT_TRUE(renderer);
        root = rendertest::makeRoot();
    }
    // Draws the current tree and reads it back. A test may call it again after changing the tree,
    // or unchanged, to see what a second frame adds to logs and counters.
    Image frame(Color4B clear = kBlack) { return drawFrame(*renderer, *root, clear); }
    // Takes design units, not pixels, so the same coordinates also work on an image of another
    // size: on a 320-wide image, x = 300 falls on pixel column 150.
    Color4B at(const Image& img, float x, float y) { return img.atDesign(x, y, engine_test::kDesignSize); }

    // Layers made while it is current fill the design area.
    Director director{engine_test::inDesign(DirectorConfig::logicOnly())};
    // Members are destroyed in reverse order: the tree goes first, then the renderer, then the
    // director. Keep the director declared first, so that it is still there while the other two
    // are torn down.
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<Node> root;
};

// --- colour layers, y-up mapping, clipping ----------------------------------------------------

TEST_F(RenderTest, ColourLayerFillsItsBoxInYUpDesignCoordinates) {
    // With its corner at (40, 60) the box spans x 40 to 140 and y 60 to 110. The first two probes
    // sit one unit inside opposite corners, so a box that is shifted or too small by more than
    // that fails.
    auto layer = LayerColor::create({200, 10, 10, 255}, 100, 50);
    layer->setPosition(40, 60);
    root->addChild(layer);
    Image img = frame();
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 1136);
    EXPECT_PRED2(same, at(img, 41, 61), (Color4B{200, 10, 10, 255}));
    EXPECT_PRED2(same, at(img, 139, 109), (Color4B{200, 10, 10, 255}));
    EXPECT_PRED2(same, at(img, 145, 85), kBlack);   // right of it
    EXPECT_PRED2(same, at(img, 90, 115), kBlack);   // above it
    EXPECT_PRED2(same, at(img, 90, 1136 - 85), kBlack);  // where it would be with y down
    // Raw rows: the bottom of the design is the last row of the image.
    const size_t bottomRow = static_cast<size_t>(1136 - 1 - 61) * 640 * 4 + 45 * 4;
    // Row 1136 - 1 - 61 = 1074, column 45, first byte of the pixel: the red channel. Indexing the
    // bytes directly keeps atDesign out of it, so a flip in the drawing cannot be cancelled by the
    // same flip in the lookup.
    EXPECT_EQ(img.rgba[bottomRow], 200);
}

TEST_F(RenderTest, DefaultColourLayerCoversTheDesignArea) {
    // No size is given, so the layer takes the design area from the fixture's director.
    root->addChild(LayerColor::create({10, 120, 200, 255}));
    Image img = frame();
    // One unit in from the four corners, plus the centre: a layer of the wrong size or place
    // misses at least one of them.
    for (Vec2 p : {Vec2{1, 1}, Vec2{639, 1}, Vec2{1, 1135}, Vec2{639, 1135}, Vec2{320, 568}})
        EXPECT_PRED2(same, at(img, p.x, p.y), (Color4B{10, 120, 200, 255})) << p.x << "," << p.y;
}

TEST_F(RenderTest, ClearColourFillsTheFrame) {
    Image img = frame({30, 60, 90, 255});
    EXPECT_PRED2(same, at(img, 320, 568), (Color4B{30, 60, 90, 255}));
}

TEST_F(RenderTest, OpacityBlendsStraightAlphaOverWhatIsBelow) {
    root->addChild(LayerColor::create({255, 255, 255, 255}));
    // 128 of 255 is about 0.502, so green and blue come out as 255 × (1 - 0.502) = 127, while red
    // is 255 in both layers and stays full.
    auto red = LayerColor::create({255, 0, 0, 128}, 200, 200);
    root->addChild(red);
    Image img = frame();
    const Color4B c = at(img, 100, 100);
    EXPECT_NEAR(c.r, 255, 3);
    EXPECT_NEAR(c.g, 127, 6);
    EXPECT_NEAR(c.b, 127, 6);
    EXPECT_PRED2(same, at(img, 300, 300), (Color4B{255, 255, 255, 255}));
}

TEST_F(RenderTest, ParentOpacityAndTintCascadeIntoChildren) {
    auto parent = Node::create();
    parent->setOpacity(128);
    parent->setColor({255, 0, 255});
    // The child is opaque white, so whatever tint or fade shows must come from the parent: red and
    // blue are 255 × 128 / 255 = 128 over black, and green is multiplied by 0.
    parent->addChild(LayerColor::create({255, 255, 255, 255}, 100, 100));
    root->addChild(parent);
    Image img = frame();
    const Color4B c = at(img, 50, 50);
    EXPECT_NEAR(c.r, 128, 6);
    EXPECT_LE(c.g, 4);
    EXPECT_NEAR(c.b, 128, 6);
}

struct ClipCase {
    const char* name;
    std::vector<Rect> clips;
    Rect expectedInside;  // empty size: nothing drawn
};

class ClipTest : public RenderTest, public ::testing::WithParamInterface<ClipCase> {};

// The layer is visited directly instead of through the root, because the clips have to be pushed
// and popped around it between beginFrame and endFrame.
TEST_P(ClipTest, DrawingStaysInsideTheIntersectionOfNestedClips) {
    const ClipCase& c = GetParam();
    renderer->beginFrame(kBlack);
    for (const Rect& r : c.clips) renderer->pushClip(r);
    auto layer = LayerColor::create({0, 255, 0, 255});
    layer->visit(*renderer, Affine::identity(), DrawState{});
    // One pop for each push leaves the clip stack empty. A clip left behind would hide the blue
    // corner drawn next.
    for (size_t i = 0; i < c.clips.size(); ++i) renderer->popClip();
    // After the pops nothing clips any more.
    auto corner = LayerColor::create({0, 0, 255, 255}, 10, 10);
    // The corner covers x 620 to 630 and y 1120 to 1130, outside all the clips in the cases, so it
    // can show up only once clipping has ended.
    corner->setPosition(620, 1120);
    corner->visit(*renderer, Affine::identity(), DrawState{});
    renderer->endFrame();
    Image img = renderer->readPixels();
    auto green = [](Color4B p) { return p.g > 200 && p.r < 30 && p.b < 30; };
    const Rect& in = c.expectedInside;
    // Samples are taken every 4 units, so one stands for 16 square units and the expected count is
    // area / 16. The tolerance is a tenth of that plus 2, for samples on the border; for an empty
    // box just the 2 remain.
    const int inside = countPixels(img, in, green, 4.f);
    EXPECT_EQ(rendertest::countOutside(img, in, green, 4.f), 0) << "green outside the clip";
    const float area = in.size.width * in.size.height;
    EXPECT_NEAR(inside, area / 16.f, area / 16.f * 0.1f + 2.f);
    EXPECT_PRED2(same, at(img, 625, 1125), (Color4B{0, 0, 255, 255}));
}

// In "nested" the first clip spans x 100 to 300, y 200 to 300 and the second x 200 to 600, y 100
// to 260. They share x 200 to 300, y 200 to 260, which is 100 × 60 units, or 375 samples.
INSTANTIATE_TEST_SUITE_P(Clips, ClipTest,
                         ::testing::Values(ClipCase{"single", {Rect(100, 200, 200, 100)}, Rect(100, 200, 200, 100)},
                                           ClipCase{"nested", {Rect(100, 200, 200, 100), Rect(200, 100, 400, 160)},
                                                    Rect(200, 200, 100, 60)},
                                           ClipCase{"disjoint", {Rect(0, 0, 100, 100), Rect(300, 300, 50, 50)},
                                                    Rect(0, 0, 0, 0)}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// --- sprites ---------------------------------------------------------------------------------

TEST_F(RenderTest, SpriteFromSheetFrameHasTheFrameSizeAndDrawsCentredOnItsPosition) {
    auto s = Sprite::createWithFrameName("sample_fruit_1.png");
    // A frame that cannot be found yields a 32 × 32 checker and not a null pointer, so this check
    // stops the test before it measures the wrong picture.
    ASSERT_FALSE(s->getSpriteFrame()->placeholder);
    EXPECT_EQ(s->getContentSize(), (Size{64, 64}));
    EXPECT_EQ(s->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    // Anchored at its centre, the 64 × 64 frame covers x 168 to 232 and y 268 to 332, the box used
    // for the counts below.
    s->setPosition(200, 300);
    root->addChild(s);
    Image img = frame();
    // The apple's body is a circle of radius 22 centred 4 units below the frame centre.
    EXPECT_PRED3(within, at(img, 200, 296), kAppleRed, 20);
    EXPECT_PRED2(same, at(img, 200, 380), kBlack);
    EXPECT_PRED2(same, at(img, 280, 296), kBlack);
    auto red = [](Color4B p) { return p.r > 150 && p.g < 90; };
    // A circle of radius 22 has about 1520 pixels. Asking for 800 red ones leaves room for the
    // highlight and soft edges, yet fails if the picture is drawn at half size.
    EXPECT_GT(countPixels(img, Rect(168, 268, 64, 64), red), 800);
    EXPECT_EQ(rendertest::countOutside(img, Rect(168, 268, 64, 64), rendertest::notBlack), 0);
}

// Offsets are in design units with y up and are not turned or scaled with the sprite: they say
// where on screen to look.
struct TransformCase {
    const char* name;
    float rotation;
    float scaleX, scaleY;
    std::vector<Vec2> covered;    // offsets from the sprite's position that must show the panel
    std::vector<Vec2> uncovered;  // offsets that must not
};

class SpriteTransformTest : public RenderTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(SpriteTransformTest, PanelCoversTheTransformedBox) {
    const TransformCase& c = GetParam();
    auto s = Sprite::createWithFrameName("panel.png");  // 240 × 160, cream inside an 8-unit rim
    ASSERT_EQ(s->getContentSize(), (Size{240, 160}));
    s->setPosition(320, 568);
    s->setRotation(c.rotation);
    s->setScale(c.scaleX, c.scaleY);
    root->addChild(s);
    Image img = frame();
    // Covered points must lie inside the cream, so a new case has to keep clear of the rim as well
    // as the outer edge, with the rim scaled along with the sprite.
    for (Vec2 o : c.covered)
        EXPECT_PRED3(within, at(img, 320 + o.x, 568 + o.y), kPanelCream, 12) << "at offset " << o.x << "," << o.y;
    for (Vec2 o : c.uncovered) EXPECT_PRED2(same, at(img, 320 + o.x, 568 + o.y), kBlack) << "at offset " << o.x << "," << o.y;
}

// At 90° the half extents 120 × 80 swap to 80 × 120, so (40, -100) is covered and (95, 0) is not.
// At 45° clockwise the long axis points down and to the right: (60, -60) is 85 units along it,
// inside the cream, while (100, 100) is 141 units along the short axis, past its 80.
INSTANTIATE_TEST_SUITE_P(
    Transforms, SpriteTransformTest,
    ::testing::Values(TransformCase{"plain", 0, 1, 1, {{0, 0}, {100, -60}, {-100, 40}}, {{0, 95}, {130, 0}}},
                      TransformCase{"rotated90", 90, 1, 1, {{0, 0}, {40, -100}, {-60, 100}}, {{0, 130}, {95, 0}}},
                      TransformCase{"rotated45", 45, 1, 1, {{0, 0}, {60, -60}, {-60, 60}}, {{100, 100}, {-100, -100}}},
                      TransformCase{"scaled2", 0, 2, 2, {{0, 0}, {200, -130}, {-200, 80}}, {{0, 170}, {250, 0}}},
                      TransformCase{"squashed", 0, 0.5f, 1, {{0, 0}, {50, -60}}, {{70, 0}, {-70, 0}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RenderTest, RotationIsClockwise) {
    // The button is wide: rotated 30° clockwise its right end dips below the centre line.
    auto s = Sprite::createWithFrameName("button.png");
    s->setPosition(320, 568);
    s->setRotation(30);
    root->addChild(s);
    Image img = frame();
    // 0.5236 is 30° in radians. The probe is 70 units along the turned centre line, at about (381,
    // 533); the mirrored one is at (381, 603), where the button would be if it turned the other
    // way.
    const Vec2 right{320 + 70 * std::cos(0.5236f), 568 - 70 * std::sin(0.5236f)};
    const Vec2 mirrored{320 + 70 * std::cos(0.5236f), 568 + 70 * std::sin(0.5236f)};
    EXPECT_TRUE(rendertest::notBlack(at(img, right.x, right.y)));
    EXPECT_PRED2(same, at(img, mirrored.x, mirrored.y), kBlack);
}

TEST_F(RenderTest, TintMultipliesThePictureAndOpacityFadesIt) {
    auto tinted = Sprite::createWithFrameName("panel.png");
    // The panels are 240 wide, so at x 160 and 480 they span 40 to 280 and 360 to 600 and never
    // blend with each other.
    tinted->setPosition(160, 300);
    tinted->setColor({0, 255, 0});
    auto faded = Sprite::createWithFrameName("panel.png");
    faded->setPosition(480, 300);
    faded->setOpacity(128);
    root->addChild(tinted);
    root->addChild(faded);
    Image img = frame();
    const Color4B t = at(img, 160, 300);
    EXPECT_LE(t.r, 4);
    EXPECT_NEAR(t.g, kPanelCream.g, 6);
    EXPECT_LE(t.b, 4);
    const Color4B f = at(img, 480, 300);
    // Over black a fade to 128 roughly halves the picture: 247 × 128 / 255 is 124, against the
    // expected 247 / 2 = 123.
    EXPECT_NEAR(f.r, kPanelCream.r / 2, 6);
    EXPECT_NEAR(f.g, kPanelCream.g / 2, 6);
    EXPECT_NEAR(f.b, kPanelCream.b / 2, 6);
}

TEST_F(RenderTest, FlipXMirrorsThePictureInsideTheSameBox) {
    // The apple's highlight sits up and to the left of its centre.
    auto plain = Sprite::createWithFrameName("sample_fruit_1.png");
    auto flipped = Sprite::createWithFrameName("sample_fruit_1.png");
    flipped->setFlippedX(true);
    plain->setPosition(200, 500);
    flipped->setPosition(400, 500);
    root->addChild(plain);
    root->addChild(flipped);
    Image img = frame();
    // The green threshold tells the highlight from the body, whose red has a green value of just
    // 40.
    auto highlight = [](Color4B p) { return p.r > 200 && p.g > 110; };
    // Frame pixel (23, 27) → 9 left of and 5 above the centre.
    EXPECT_TRUE(highlight(at(img, 200 - 9, 500 + 5)));
    EXPECT_FALSE(highlight(at(img, 200 + 9, 500 + 5)));
    // The mirrored spot must be bright and the old one must not be; checking the first alone would
    // also pass for a picture that is bright on both sides.
    EXPECT_TRUE(highlight(at(img, 400 + 9, 500 + 5)));
    EXPECT_FALSE(highlight(at(img, 400 - 9, 500 + 5)));
    EXPECT_EQ(flipped->getContentSize(), plain->getContentSize());
}

TEST_F(RenderTest, SetFrameChangesPictureAndSize) {
    auto s = Sprite::createWithFrameName("sample_fruit_1.png");
    // The size has to follow the new frame: 56 × 72 here, where the first frame was 64 × 64. With
    // the centre anchor the probe at y = 95 is 5 units below the middle.
    s->setFrame("sample_fruit_2.png");
    EXPECT_TRUE(s->isFrameDisplayed("sample_fruit_2.png"));
    EXPECT_EQ(s->getContentSize(), (Size{56, 72}));
    s->setPosition(100, 100);
    root->addChild(s);
    Image img = frame();
    EXPECT_PRED3(within, at(img, 100, 95), (Color4B{242, 194, 0, 255}), 20);  // the yellow fruit's body
}

TEST_F(RenderTest, TextureRectShowsPartOfTheFrame) {
    auto s = Sprite::createWithFrameName("panel.png");
    // The rectangle crops the picture and does not squeeze it. Squeezed to half width, the panel
    // would have a 4-unit brown rim at its right edge and the probe at x = 118 would hit it;
    // cropped, it finds cream there.
    s->setTextureRect(Rect(0, 0, 120, 160));  // the left half
    EXPECT_EQ(s->getContentSize(), (Size{120, 160}));
    s->setAnchorPoint({0, 0});
    s->setPosition(0, 0);
    root->addChild(s);
    Image img = frame();
    // The panel's left rim (brown) is at the far left; the cream reaches the right edge of the box.
    EXPECT_PRED3(within, at(img, 4, 80), (Color4B{138, 90, 46, 255}), 12);
    EXPECT_PRED3(within, at(img, 118, 80), kPanelCream, 12);
    EXPECT_PRED2(same, at(img, 122, 80), kBlack);
}

TEST_F(RenderTest, SpriteFromWholeImageFile) {
    auto path = assets::find("sheets/sample.png");
    ASSERT_TRUE(path);
    auto s = Sprite::create(path->string());
    ASSERT_FALSE(s->getSpriteFrame()->placeholder);
    // Loaded through the renderer as a reference, so the expected size comes from the file's
    // texture and not from a number that must be kept in step with the art.
    TexturePtr tex = renderer->loadTexture(path->string());
    ASSERT_TRUE(tex);
    EXPECT_EQ(s->getContentSize(), tex->size());
    s->setAnchorPoint({0, 0});
    root->addChild(s);
    Image img = frame();
    EXPECT_GT(countPixels(img, Rect(0, 0, s->getContentSize().width, s->getContentSize().height), rendertest::notBlack,
                          4.f),
              100);
}

// A whole image's size comes from its file's header; its pixels are read when it is drawn. A file
// whose header reads but whose pixels are broken draws the checker over that size, said once.
TEST_F(RenderTest, AnImageWithABrokenBodyDrawsTheCheckerOverItsHeadersSize) {
    auto good = assets::find("sheets/sample.png");
    ASSERT_TRUE(good);
    std::ifstream in(good->string(), std::ios::binary);
    // 8 bytes of signature, then the IHDR chunk: 4 of length, 4 of type, 13 of data and 4 of
    // checksum, 33 in all. That is enough to give the size and nothing of the pixels.
    std::string head(33, '\0');  // signature and IHDR
    ASSERT_TRUE(in.read(head.data(), 33));
    // The process id keeps test processes running at the same time from writing to, or removing,
    // one another's file.
    const auto broken = std::filesystem::temp_directory_path() / ("broken_body_" + std::to_string(::getpid()) + ".png");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the sprite opens the file.
    std::ofstream(broken, std::ios::binary) << head << std::string(200, '\0');  // no valid chunk follows
    TexturePtr real = renderer->loadTexture(good->string());
    ASSERT_TRUE(real);
    LogCapture log;
    auto s = Sprite::create(broken.string());
    EXPECT_EQ(s->getContentSize(), real->size()) << "the header's size";
    s->setAnchorPoint({0, 0});
    s->setPosition(100, 100);
    root->addChild(s);
    // Blue is neither of the checker's colours, so a sprite that drew nothing could not pass for a
    // black cell.
    Image img = frame({0, 0, 255, 255});
    // The checker's four cells a row, stretched over the box: black, then magenta.
    const Size box = s->getContentSize();
    // A row has four cells, each a quarter of the width, so 1/8 and 3/8 are the middles of the
    // first two.
    EXPECT_PRED2(same, at(img, 100 + box.width / 8, 104), kBlack);
    EXPECT_PRED2(same, at(img, 100 + box.width * 3 / 8, 104), (Color4B{255, 0, 255, 255}));
    // Drawn a second time because the pixels are read at draw time: a failure that was not
    // remembered would be logged again with this frame.
    frame({0, 0, 255, 255});
    EXPECT_EQ(log.count(broken.filename().string()), 1) << log.all();
    std::filesystem::remove(broken);
}

struct MissingCase {
    const char* name;
    // Held as a function so one test body covers both ways of naming a picture, by sheet frame and
    // by image file.
    std::function<Sprite::Ptr(const std::string&)> make;
    std::string missingName;
};

class MissingPictureTest : public RenderTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingPictureTest, DrawsTheCheckerAndLogsOnce) {
    const MissingCase& c = GetParam();
    LogCapture log;
    auto a = c.make(c.missingName);
    // A second sprite with the same missing name gets its own checker but must not add a log line.
    auto b = c.make(c.missingName);
    EXPECT_EQ(log.count(c.missingName), 1) << log.all();
    ASSERT_TRUE(a->getSpriteFrame());
    EXPECT_TRUE(a->getSpriteFrame()->placeholder);
    EXPECT_EQ(a->getContentSize(), (Size{32, 32}));
    a->setAnchorPoint({0, 0});
    a->setPosition(100, 100);
    root->addChild(a);
    Image img = frame({0, 0, 255, 255});
    // Cells of 8: the bottom-left cell (image rows 24..31) is black, its right neighbour magenta.
    EXPECT_PRED2(same, at(img, 104, 104), kBlack);
    // Cells are 8 units wide and start at 100, so 104 and 112 are the middles of the first two.
    // The box ends at 132, which puts the probe at 134 on the clear colour.
    EXPECT_PRED2(same, at(img, 112, 104), (Color4B{255, 0, 255, 255}));
    EXPECT_PRED2(same, at(img, 104, 112), (Color4B{255, 0, 255, 255}));
    EXPECT_PRED2(same, at(img, 134, 104), (Color4B{0, 0, 255, 255}));
    EXPECT_EQ(log.count(c.missingName), 1) << log.all();
}

INSTANTIATE_TEST_SUITE_P(
    Missing, MissingPictureTest,
    ::testing::Values(MissingCase{"frame", [](const std::string& n) { return Sprite::createWithFrameName(n); },
                                  "no_such_frame_for_render_test.png"},
                      MissingCase{"image", [](const std::string& n) { return Sprite::create(n); },
                                  "images/no_such_image_for_render_test.png"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RenderTest, EmptySpriteDrawsNothing) {
    // With no picture asked for, nothing is missing: unlike an unknown name, this gives no checker
    // and no draw call.
    auto s = Sprite::create();
    s->setPosition(320, 568);
    root->addChild(s);
    Image img = frame();
    EXPECT_EQ(renderer->drawCallCount(), 0);
    EXPECT_EQ(countPixels(img, Rect(0, 0, 640, 1136), rendertest::notBlack, 8.f), 0);
}

// --- renderer services -----------------------------------------------------------------------

TEST_F(RenderTest, SmallerSurfaceScalesTheDesignArea) {
    // Half the design size each way, so one pixel covers 2 × 2 units. The 320 × 568 layer fills
    // 160 × 284 pixels, and window point (160, 284) is the middle of the design area.
    auto small = Renderer::createHeadless(320, 568, engine_test::kDesignSize);
    ASSERT_TRUE(small);
    auto layer = LayerColor::create({255, 255, 0, 255}, 320, 568);  // the bottom-left quarter
    root->addChild(layer);
    Image img = drawFrame(*small, *root);
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 568);
    EXPECT_PRED2(same, at(img, 300, 500), (Color4B{255, 255, 0, 255}));
    EXPECT_PRED2(same, at(img, 340, 500), kBlack);
    EXPECT_PRED2(same, at(img, 300, 600), kBlack);
    EXPECT_EQ(small->windowToDesign({160, 284}), (Vec2{320, 568}));
}

TEST_F(RenderTest, WindowToDesignFlipsY) {
    EXPECT_EQ(renderer->windowToDesign({0, 0}), (Vec2{0, 1136}));
    EXPECT_EQ(renderer->windowToDesign({640, 1136}), (Vec2{640, 0}));
    // The surface is as large as the design area, so x stays 100 and y becomes 1136 - 36 = 1100.
    EXPECT_EQ(renderer->windowToDesign({100, 36}), (Vec2{100, 1100}));
}

TEST_F(RenderTest, DrawCallsAreCountedPerFrame) {
    root->addChild(LayerColor::create({1, 2, 3, 255}, 10, 10));
    root->addChild(Sprite::createWithFrameName("sample_fruit_3.png"));
    frame();
    EXPECT_EQ(renderer->drawCallCount(), 2);
    frame();
    // The same tree drawn again gives 2 and not 4: the count starts over with each frame.
    EXPECT_EQ(renderer->drawCallCount(), 2);
}

TEST_F(RenderTest, SavedPngMatchesReadPixels) {
    root->addChild(LayerColor::create({12, 200, 99, 255}, 64, 64));
    Image img = frame();
    const auto path = std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(renderer->savePNG(path.string()));
    // Loaded back and drawn over the whole design area, the file gives the same picture.
    auto back = Sprite::create(path.string());
    ASSERT_FALSE(back->getSpriteFrame()->placeholder);
    EXPECT_EQ(back->getContentSize(), (Size{static_cast<float>(img.width), static_cast<float>(img.height)}));
    back->setAnchorPoint({0, 0});
    auto other = rendertest::makeRoot();
    other->addChild(back);
    // Cleared to white, while the saved frame was cleared to black: the black found at (100, 100)
    // must therefore come from the file.
    Image again = drawFrame(*renderer, *other, {255, 255, 255, 255});
    EXPECT_PRED2(same, at(again, 10, 10), (Color4B{12, 200, 99, 255}));
    EXPECT_PRED2(same, at(again, 100, 100), kBlack);
    std::filesystem::remove(path);
}

TEST_F(RenderTest, SaveToAnUnwritablePlaceFailsWithALogLine) {
    // A frame is drawn first so that there is a picture to save and the missing folder is the
    // reason for the failure.
    frame();
    LogCapture log;
    EXPECT_FALSE(renderer->savePNG("/nonexistent-folder/x/frame.png"));
    EXPECT_EQ(log.count("frame.png"), 1) << log.all();
}

TEST_F(RenderTest, TexturesAreCachedByPathAndBadFilesLogOnce) {
    auto path = assets::find("sheets/sample.png");
    ASSERT_TRUE(path);
    TexturePtr a = renderer->loadTexture(path->string());
    TexturePtr b = renderer->loadTexture(path->string());
    ASSERT_TRUE(a);
    // The pointers are compared, not the pixels: the second load must hand back the same texture
    // object.
    EXPECT_EQ(a, b);
    LogCapture log;
    EXPECT_EQ(renderer->loadTexture("/nonexistent/picture.png"), nullptr);
    // A failed path is remembered too: the second call returns null again without a second log
    // line.
    EXPECT_EQ(renderer->loadTexture("/nonexistent/picture.png"), nullptr);
    EXPECT_EQ(log.count("picture.png"), 1) << log.all();
}

// Pictures read ahead on the workers are the very pictures read on the spot; a bad one is still
// reported once, when it is wanted; pictures nobody took go with the renderer.
TEST_F(RenderTest, PicturesReadAheadDrawAsPicturesReadWhenWanted) {
    namespace fs = std::filesystem;
    auto sheet = assets::find("sheets/sample.png");
    ASSERT_TRUE(sheet);
    // A renderer of its own starts with an empty cache, so the sheet can arrive through the
    // read-ahead here while the fixture's renderer reads the same file on demand.
    auto ahead = Renderer::createHeadless(640, 1136, engine_test::kDesignSize);
    LogCapture log;
    ahead->prefetchTexture(sheet->string());
    ahead->prefetchTexture(sheet->string());  // asked twice: read once
    ahead->prefetchTexture("/nonexistent/ahead.png");
    TexturePtr early = ahead->loadTexture(sheet->string());
    TexturePtr onTheSpot = renderer->loadTexture(sheet->string());
    ASSERT_TRUE(early && onTheSpot);
    EXPECT_EQ(early, ahead->loadTexture(sheet->string())) << "then cached like any other";
    EXPECT_EQ(log.count("ahead.png"), 0) << "nothing is said before it is wanted";
    EXPECT_EQ(ahead->loadTexture("/nonexistent/ahead.png"), nullptr);
    EXPECT_EQ(ahead->loadTexture("/nonexistent/ahead.png"), nullptr);
    EXPECT_EQ(log.count("ahead.png"), 1) << log.all();
    // Corners run bottom left, bottom right, top right, top left. The v coordinate is 1 at the
    // bottom because texture rows start at the top.
    const Vertex corners[4] = {{{100, 100}, {255, 255, 255, 255}, {0, 1}},
                               {{500, 100}, {255, 255, 255, 255}, {1, 1}},
                               {{500, 600}, {255, 255, 255, 255}, {1, 0}},
                               {{100, 600}, {255, 255, 255, 255}, {0, 0}}};
    auto picture = [&corners](Renderer& r, const Texture* t) {
        r.beginFrame({0, 0, 0, 255});
        r.drawQuad(t, corners);
        r.endFrame();
        return r.readPixels().rgba;
    };
    // Compared byte for byte without tolerance: both surfaces have the same size and draw the same
    // quad, so any difference comes from how the picture was read. Each renderer is given its own
    // texture, since one does not draw another's.
    EXPECT_EQ(picture(*ahead, early.get()), picture(*renderer, onTheSpot.get()));
    // Every cooked image asked for and none taken: the renderer frees them as it goes.
    for (const auto& e : fs::directory_iterator(assets::cookedDir() / "images"))
        ahead->prefetchTexture(e.path().string());
    // Destroyed here, while pictures may still be waiting or being read. The texture in early is
    // still held, so it outlives its renderer.
    ahead.reset();
}

TEST_F(RenderTest, CreatedTextureKeepsItsPixels) {
    // 4 × 4 in quadrants, top row first: red | green over blue | white.
    std::vector<uint8_t> px(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool left = x < 2, top = y < 2;
            const Color4B c = top ? (left ? Color4B{255, 0, 0, 255} : Color4B{0, 255, 0, 255})
                                  : (left ? Color4B{0, 0, 255, 255} : Color4B{255, 255, 255, 255});
            // Four bytes per pixel, rows from the top: x = 2, y = 1 starts at byte (1 × 4 + 2) × 4
            // = 24.
            uint8_t* p = &px[static_cast<size_t>((y * 4 + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    TexturePtr t = renderer->createTexture(4, 4, px.data());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 4);
    EXPECT_EQ(t->height(), 4);
    renderer->beginFrame(kBlack);
    // Top-left texel (red) at the top-left of a 100 × 100 quad.
    const Vertex v[4] = {{{0, 0}, {255, 255, 255, 255}, {0, 1}},
                         {{100, 0}, {255, 255, 255, 255}, {1, 1}},
                         {{100, 100}, {255, 255, 255, 255}, {1, 0}},
                         {{0, 100}, {255, 255, 255, 255}, {0, 0}}};
    renderer->drawQuad(t.get(), v);
    renderer->endFrame();
    Image img = renderer->readPixels();
    // Stretched to 100 units, a texel is 25 wide, so 20 and 80 fall in the outer texels, away from
    // the colour change at 50. The tolerance of 40 leaves room for some blending between texels.
    EXPECT_PRED3(within, at(img, 20, 80), (Color4B{255, 0, 0, 255}), 40);
    EXPECT_PRED3(within, at(img, 80, 80), (Color4B{0, 255, 0, 255}), 40);
    EXPECT_PRED3(within, at(img, 20, 20), (Color4B{0, 0, 255, 255}), 40);
    EXPECT_PRED3(within, at(img, 80, 20), (Color4B{255, 255, 255, 255}), 40);
}

TEST_F(RenderTest, TextureOfAGoneRendererIsSafeAndNotDrawnByAnother) {
    // Declared outside the block so that the texture is still held after the renderer that made it
    // is gone.
    TexturePtr kept;
    {
        auto other = Renderer::createHeadless(64, 64, engine_test::kDesignSize);
        const uint8_t px[4] = {255, 255, 255, 255};
        kept = other->createTexture(1, 1, px);
        ASSERT_TRUE(kept);
    }
    // Drawing a foreign texture is refused, and releasing it later touches nothing freed.
    renderer->beginFrame(kBlack);
    const Vertex v[4] = {{{0, 0}, {255, 255, 255, 255}, {0, 1}},
                         {{100, 0}, {255, 255, 255, 255}, {1, 1}},
                         {{100, 100}, {255, 255, 255, 255}, {1, 0}},
                         {{0, 100}, {255, 255, 255, 255}, {0, 0}}};
    renderer->drawQuad(kept.get(), v);
    renderer->endFrame();
    // The refused quad is not counted as a draw call, and that is how the test sees that it was
    // skipped.
    EXPECT_EQ(renderer->drawCallCount(), 0);
    kept.reset();
}

TEST_F(RenderTest, SpriteDrawsInEveryRendererItMeets) {
    auto s = Sprite::createWithFrameName("sample_fruit_1.png");
    s->setPosition(100, 100);
    root->addChild(s);
    for (int i = 0; i < 2; ++i) {
        // Each renderer ends with its pass of the loop, so on the second pass the sprite cannot go
        // on using a texture from the first and has to get one from the renderer it is being drawn
        // in.
        auto r = Renderer::createHeadless(640, 1136, engine_test::kDesignSize);
        Image img = drawFrame(*r, *root);
        EXPECT_PRED3(within, at(img, 100, 96), kAppleRed, 20) << "renderer " << i;
    }
}

// Needs no renderer or director: the image is filled in by hand, each pixel with its own number,
// so a wrong row or column shows as a wrong value.
TEST(ImageTest, AtDesignMapsDesignPointsToRowsTopFirst) {
    Image img;
    img.width = 2;
    img.height = 2;
    img.rgba = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};  // top-left, top-right, bottom-left, bottom-right
    // 20 units over 2 pixels makes 10 units a pixel. Point (5, 15) is 5 units below the top, so it
    // lands in the first row and first column.
    const Size d{20, 20};
    EXPECT_EQ(img.atDesign(5, 15, d).r, 1);
    EXPECT_EQ(img.atDesign(15, 15, d).r, 2);
    EXPECT_EQ(img.atDesign(5, 5, d).r, 3);
    EXPECT_EQ(img.atDesign(15, 5, d).r, 4);
    // A point off the design area, to the left here and above it next, gives transparent black and
    // is not clamped to the nearest pixel.
    EXPECT_EQ(img.atDesign(-1, 5, d), (Color4B{0, 0, 0, 0}));
    EXPECT_EQ(img.atDesign(5, 21, d), (Color4B{0, 0, 0, 0}));
}

}  // namespace
