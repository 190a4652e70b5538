// Text on screen: TrueType labels in every shipped language, digit-strip labels and bitmap fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "RenderTestSupport.h"
#include "TestDesign.h"
#include "engine/Assets.h"
#include "engine/BitmapFontLabel.h"
#include "engine/DeviceLanguage.h"
#include "engine/DigitLabel.h"
#include "engine/FontLocator.h"
#include "engine/Label.h"

using namespace engine;
using rendertest::countPixels;
using rendertest::drawFrame;
using rendertest::LogCapture;
using rendertest::notBlack;
using rendertest::same;

namespace {

// Each test gets its own headless renderer and a new root. It adds nodes under the root, calls
// frame() to draw the tree, and judges the pixels of the returned image; a node changed afterwards
// shows only in the next frame.
class LabelDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = Renderer::createHeadless(640, 1136, engine_test::kDesignSize);
        ASSERT_TRUE(renderer);
        root = rendertest::makeRoot();
    }
    Image frame() { return drawFrame(*renderer, *root); }
    Color4B at(const Image& img, float x, float y) { return img.atDesign(x, y, engine_test::kDesignSize); }
    /// The node's box in world space (no rotation in these tests).
    static Rect worldBox(const Node& n) {
        // The origin goes through the node's full transform, but the size is multiplied by the
        // node's own scale only, so the box is right as long as no parent is scaled.
        const Vec2 o = n.convertToWorldSpace({0, 0});
        const Size s = n.getContentSize();
        return Rect(o.x, o.y, s.width * n.getScaleX(), s.height * n.getScaleY());
    }
    // Widens the box by the same amount on all four sides, which is why the size grows by twice as
    // much. It leaves room for soft edges, outlines and shadows.
    static Rect inflate(const Rect& r, float by) {
        return Rect(r.minX() - by, r.minY() - by, r.size.width + 2 * by, r.size.height + 2 * by);
    }

    // Declared before root and therefore destroyed after it, so the fixture lets go of its nodes
    // while the renderer still lives.
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<Node> root;
};

// --- fonts for every shipped language ----------------------------------------------------------

struct LanguageCase {
    const char* lang;
    const char* text;
    const char* fileHint;  // part of the font file's name the language must get
};

// LabelDrawTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class LanguageLabelTest : public LabelDrawTest, public ::testing::WithParamInterface<LanguageCase> {};

// Goes from the font lookup to the label's own pixels and then to the drawn frame, so the first
// failing check tells whether the font, the glyphs or the drawing went wrong.
TEST_P(LanguageLabelTest, FindsItsFontAndDrawsEveryGlyph) {
    const LanguageCase& c = GetParam();
    auto font = FontLocator::find(c.lang);
    ASSERT_TRUE(font) << c.lang;
    EXPECT_TRUE(std::filesystem::exists(font->path)) << font->path;
    EXPECT_NE(font->path.find(c.fileHint), std::string::npos) << c.lang << " got " << font->path;

    auto label = Label::create(c.text, 32, c.lang);
    EXPECT_EQ(label->countMissingGlyphs(), 0) << c.lang << " in " << font->path;
    EXPECT_GT(label->coveredPixelCount(), 40) << c.lang;
    EXPECT_GT(label->getContentSize().width, 20.f);
    EXPECT_GT(label->getContentSize().height, 20.f);

    label->setPosition(320, 568);
    root->addChild(label);
    Image img = frame();
    const Rect box = worldBox(*label);
    EXPECT_GT(countPixels(img, box, notBlack), 20) << c.lang;
    // A lit pixel more than 2 units outside the label's box fails the test; the 2 units leave room
    // for soft edges.
    EXPECT_EQ(rendertest::countOutside(img, inflate(box, 2), notBlack), 0);
}

// The hyphen in "NotoSans-" matters: a name such as NotoSansThai-Regular does not contain it, so a
// Latin or Cyrillic language that got another script's font would fail. The last argument names
// each test after its language code, which must be unique and hold nothing but letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    ShippedLanguages, LanguageLabelTest,
    ::testing::Values(LanguageCase{"en", "Level 12 complete!", "NotoSans-"},
                      LanguageCase{"zh", "第十二关 完成", "CJK"},
                      LanguageCase{"fr", "Niveau réussi, très bien", "NotoSans-"},
                      LanguageCase{"it", "Livello completato è qui", "NotoSans-"},
                      LanguageCase{"de", "Größe überprüfen", "NotoSans-"},
                      LanguageCase{"es", "¡Niño, mañana!", "NotoSans-"},
                      LanguageCase{"ru", "Уровень пройден", "NotoSans-"},
                      LanguageCase{"ko", "레벨 완료", "CJK"},
                      LanguageCase{"ja", "レベルクリア 完了", "CJK"},
                      LanguageCase{"pt", "Ação concluída", "NotoSans-"},
                      LanguageCase{"nl", "Niveau voltooid", "NotoSans-"},
                      LanguageCase{"id", "Tingkat selesai", "NotoSans-"},
                      LanguageCase{"hi", "स्तर पूरा हुआ", "Devanagari"},
                      LanguageCase{"ms", "Tahap selesai", "NotoSans-"},
                      LanguageCase{"fil", "Tapos na ang antas", "NotoSans-"},
                      LanguageCase{"th", "ผ่านด่านแล้ว", "Thai"},
                      LanguageCase{"vi", "Hoàn thành cấp độ", "NotoSans-"}),
    [](const auto& tp) { return std::string(tp.param.lang); });

TEST(FontLocatorTest, ShipsSeventeenLanguagesAndEachHasAFont) {
    const auto& langs = FontLocator::shippedLanguages();
    EXPECT_EQ(langs.size(), 17u);
    for (const auto& l : langs) EXPECT_TRUE(FontLocator::find(l)) << l;
}

TEST(FontLocatorTest, LocalesAndCodesGiveTheLanguagesFont) {
    // Optional results are compared here, and two empty ones would be equal as well. The language
    // tests above make sure that these languages do have a font.
    EXPECT_EQ(FontLocator::find("pt_BR.UTF-8"), FontLocator::find("pt"));
    EXPECT_EQ(FontLocator::find("zh-Hans"), FontLocator::find("zh"));
    EXPECT_EQ(FontLocator::forLanguageCode(kLanguageThailand), FontLocator::find("th"));
    EXPECT_EQ(FontLocator::forLanguageCode(kLanguageJapanese), FontLocator::find("ja"));
    // An unknown code falls back to the English font.
    EXPECT_EQ(FontLocator::forLanguageCode(999), FontLocator::find("en"));
}

TEST(FontLocatorTest, CjkLanguagesGetTheirOwnFaceOfTheCollection) {
    auto zh = FontLocator::find("zh"), ja = FontLocator::find("ja"), ko = FontLocator::find("ko");
    ASSERT_TRUE(zh && ja && ko);
    // The whole result is compared and not just the path, since a collection holds several faces
    // in one file and the path may then be the same.
    EXPECT_NE(*zh, *ja);
    EXPECT_NE(*ja, *ko);
    EXPECT_EQ(FontLocator::preferredFamily("ja"), "Noto Sans CJK JP");
}

TEST(FontLocatorTest, BoldIsAnotherFileForLatin) {
    auto regular = FontLocator::find("en");
    auto bold = FontLocator::findBold("en");
    ASSERT_TRUE(regular && bold);
    EXPECT_NE(regular->path, bold->path);
    EXPECT_NE(bold->path.find("Bold"), std::string::npos) << bold->path;
}

// --- TrueType label layout ---------------------------------------------------------------------

TEST(LabelTest, LineFeedsAddLines) {
    auto one = Label::create("Farm", 30);
    auto two = Label::create("Farm\nFarm", 30);
    auto three = Label::create("Farm\nFarm\nFarm", 30);
    const float h1 = one->getContentSize().height;
    EXPECT_GT(h1, 25.f);
    // A quarter of a line is allowed either way, because the step between lines need not equal the
    // height of a single line. With h1 = 40, two lines may be 70 to 90 high.
    EXPECT_NEAR(two->getContentSize().height, 2 * h1, h1 * 0.25f);
    EXPECT_NEAR(three->getContentSize().height, 3 * h1, h1 * 0.25f);
    // The width is that of the widest line, not the sum of the lines.
    EXPECT_NEAR(two->getContentSize().width, one->getContentSize().width, 2.f);
}

TEST(LabelTest, WrapWidthBreaksLongTextIntoLinesWithinTheWidth) {
    auto l = Label::create("the quick brown fox jumps over the lazy dog", 24);
    const Size single = l->getContentSize();
    // A height of 0 leaves the height to the text. The content width becomes the asked 150 even if
    // the wrapped lines are narrower; getTextSize tells how wide they really are.
    l->setDimensions(150, 0);
    EXPECT_EQ(l->getContentSize().width, 150.f);
    EXPECT_LE(l->getTextSize().width, 150.f);
    EXPECT_GE(l->getContentSize().height, 3 * single.height * 0.8f);
    // With both values given, the box has exactly that size, whatever the text needs.
    l->setDimensions(300, 200);
    EXPECT_EQ(l->getContentSize(), (Size{300, 200}));
}

TEST(LabelTest, SizeFollowsTextAndFontSize) {
    auto l = Label::create("12", 20);
    const Size small = l->getContentSize();
    l->setString("12345678");
    // Eight digits against two make about four times the width; 2.5 leaves room for edges that do
    // not grow with the text.
    EXPECT_GT(l->getContentSize().width, small.width * 2.5f);
    EXPECT_EQ(l->getString(), "12345678");
    l->setFontSize(40);
    EXPECT_NEAR(l->getContentSize().height, small.height * 2, small.height * 0.3f);
    // An empty text has no picture, and its size is zero rather than the height of one empty line.
    l->setString("");
    EXPECT_EQ(l->getContentSize(), (Size{0, 0}));
    EXPECT_TRUE(l->getTextPixels().empty());
}

struct AlignCase {
    TextAlignment align;
    float minLeft, maxLeft;  // where the short first line starts, as a fraction of the text width
};

class LabelAlignTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(LabelAlignTest, ShortLineSitsWhereTheAlignmentSays) {
    auto l = Label::create("I\nIIIIIIIIIIII", 30);
    l->setHorizontalAlignment(GetParam().align);
    const auto& px = l->getTextPixels();
    const int w = static_cast<int>(l->getTextSize().width), h = static_cast<int>(l->getTextSize().height);
    ASSERT_GT(w, 0);
    int minX = w;
    // Rows run from the top, so the upper half holds just the short line. A pixel is four bytes
    // with alpha at offset 3, and values up to 128 are passed over as soft edges.
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x)
            if (px[static_cast<size_t>((y * w + x) * 4 + 3)] > 128) minX = std::min(minX, x);
    const float f = static_cast<float>(minX) / static_cast<float>(w);
    EXPECT_GE(f, GetParam().minLeft);
    EXPECT_LE(f, GetParam().maxLeft);
}

INSTANTIATE_TEST_SUITE_P(Alignments, LabelAlignTest,
                         ::testing::Values(AlignCase{TextAlignment::Left, 0.f, 0.1f},
                                           AlignCase{TextAlignment::Center, 0.4f, 0.55f},
                                           AlignCase{TextAlignment::Right, 0.85f, 1.f}));

TEST(LabelTest, AMissingFontFileLogsAndDrawsNothing) {
    LogCapture log;
    // A label is returned even though its font cannot be loaded. It has size zero and can join the
    // tree like any other.
    auto l = Label::createWithFontFile("hello", "/nonexistent/fonts/missing-font.ttf", 20);
    EXPECT_GE(log.count("missing-font.ttf"), 1) << log.all();
    EXPECT_EQ(l->getContentSize(), (Size{0, 0}));
    auto r = Renderer::createHeadless(64, 64, engine_test::kDesignSize);
    auto root = rendertest::makeRoot();
    root->addChild(l);
    drawFrame(*r, *root);
    EXPECT_EQ(r->drawCallCount(), 0);
}

TEST_F(LabelDrawTest, LabelDrawsInsideItsBoxAndNowhereElse) {
    auto l = Label::create("Plovenda 123", 40);
    l->setPosition(200, 900);
    root->addChild(l);
    Image img = frame();
    const Rect box = worldBox(*l);
    // A label's default anchor is its middle, so the position it was given is the centre of its
    // box.
    EXPECT_NEAR(box.minX() + box.size.width / 2, 200.f, 1.f);
    EXPECT_NEAR(box.minY() + box.size.height / 2, 900.f, 1.f);
    const int inside = countPixels(img, box, notBlack);
    EXPECT_GT(inside, 300);
    EXPECT_EQ(rendertest::countOutside(img, inflate(box, 1), notBlack), 0);
}

TEST_F(LabelDrawTest, ColourTintsTheText) {
    auto l = Label::create("TINT", 48);
    l->setTextColor({255, 0, 0, 255});
    l->setPosition(320, 568);
    root->addChild(l);
    Image img = frame();
    auto red = [](Color4B c) { return c.r > 120 && c.g < 10 && c.b < 10; };
    // Soft edges of red text are dark red, such as (60, 0, 0): too dim for red, but without green
    // or blue, so not counted here either. A pixel the tint did not fully reach keeps some green
    // or blue and is counted.
    auto other = [&](Color4B c) { return notBlack(c) && !(c.r > 0 && c.g < 10 && c.b < 10); };
    const Rect box = worldBox(*l);
    EXPECT_GT(countPixels(img, box, red), 100);
    EXPECT_EQ(countPixels(img, box, other), 0);
}

TEST_F(LabelDrawTest, ShadowAndOutlineDrawAroundTheText) {
    auto plain = Label::create("Oo", 48);
    plain->setPosition(160, 568);
    auto outlined = Label::create("Oo", 48);
    outlined->enableOutline({0, 0, 255, 255}, 3);
    outlined->setPosition(480, 568);
    auto shadowed = Label::create("Oo", 48);
    shadowed->enableShadow({0, 255, 0, 255}, {4, -4});
    shadowed->setPosition(320, 300);
    root->addChild(plain);
    root->addChild(outlined);
    root->addChild(shadowed);
    Image img = frame();
    // The limit on red keeps white strokes out, which are just as strong in blue. The plain label
    // is the control that must show no such pixel.
    auto blue = [](Color4B c) { return c.b > 150 && c.r < 60; };
    auto green = [](Color4B c) { return c.g > 150 && c.r < 60; };
    EXPECT_EQ(countPixels(img, inflate(worldBox(*plain), 6), blue), 0);
    // The box is widened by 6 because the outline of 3 and the shadow's offset of 4 may reach past
    // the label's own box.
    EXPECT_GT(countPixels(img, inflate(worldBox(*outlined), 6), blue), 100);
    EXPECT_GT(countPixels(img, inflate(worldBox(*shadowed), 6), green), 50);
}

TEST_F(LabelDrawTest, OutlineAndShadowKeepTheirColoursUnderATintedText) {
    // Brown text with a light outline and a light shadow: the text's colour must not darken them
    // (that made the outline as dark as the strokes). A tint from the parent still reaches them.
    auto parent = Node::create();
    root->addChild(parent);
    const auto make = [&](Vec2 at) {
        auto l = Label::create("Oo", 48);
        l->setTextColor({122, 70, 30, 255});
        l->enableOutline({255, 248, 230, 255}, 3);
        l->enableShadow({255, 248, 230, 255}, {6, -6});
        l->setPosition(at.x, at.y);
        parent->addChild(l);
        return l;
    };
    auto label = make({320, 700});
    Image img = frame();
    // Accepts the asked (255, 248, 230). Multiplied by the brown text colour its red would fall to
    // 122, and the pixel would no longer count.
    auto light = [](Color4B c) { return c.r > 230 && c.g > 220 && c.b > 200; };
    EXPECT_GT(countPixels(img, inflate(worldBox(*label), 8), light), 100);

    // Multiplied by blue, the light colour becomes (0, 0, 230), which lightBlue accepts, while the
    // brown text becomes (0, 0, 30) and stays far below its limit of 200. The pixels counted below
    // are therefore outline or shadow, not strokes.
    parent->setColor({0, 0, 255});
    parent->setCascadeColorEnabled(true);
    img = frame();
    auto lightBlue = [](Color4B c) { return c.b > 200 && c.r < 10 && c.g < 10; };
    EXPECT_GT(countPixels(img, inflate(worldBox(*label), 8), lightBlue), 100);
    EXPECT_EQ(countPixels(img, inflate(worldBox(*label), 8), light), 0);
}

TEST_F(LabelDrawTest, AWrappedTextsOutlineBreaksItsLinesWhereTheTextDoes) {
    // The first line fits the width exactly; measured with the outline it would not, and a ring
    // laid out on its own would put "fields" on the second line, around nothing.
    const float fits = Label::create("Farm fields", 26)->getTextSize().width;
    auto l = Label::create("Farm fields grow", 26);
    // One unit more than "Farm fields" needs, so only "grow" goes to the second line. An outline
    // of 2 adds about 4 to the width, and a ring wrapped by its own width would break one word
    // earlier.
    l->setDimensions(fits + 1, 0);
    l->enableOutline({0, 0, 255, 255}, 2);
    l->setPosition(320, 568);
    root->addChild(l);
    const Image img = frame();
    auto text = [](Color4B c) { return c.r > 120 && c.g > 120; };
    auto ring = [](Color4B c) { return c.b > 150 && c.r < 40 && c.g < 40; };
    const int w = img.width, h = img.height;
    int rings = 0, stray = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            if (!ring({img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]})) continue;
            ++rings;
            bool near = false;
            // Looks for a text pixel up to 4 away in both directions. The ring is 2 thick, so a
            // ring pixel around a glyph finds one and a ring around an empty place does not. The
            // test of near ends both loops at the first hit.
            for (int dy = -4; dy <= 4 && !near; ++dy)
                for (int dx = -4; dx <= 4 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const size_t j = (static_cast<size_t>(ny) * w + nx) * 4;
                    near = text({img.rgba[j], img.rgba[j + 1], img.rgba[j + 2], img.rgba[j + 3]});
                }
            if (!near) ++stray;
        }
    // Needed beside the stray check, which would also pass for a picture without any ring.
    EXPECT_GT(rings, 100);
    EXPECT_EQ(stray, 0) << "ring pixels away from every glyph";
}

struct OutlineSizeCase {
    const char* lang;
    float fontSize;
    int asked;
    int drawn;
};

TEST(LabelTest, TheOutlineRingShrinksWithTheFontSizeMostInCloseSetScripts) {
    // The drawn thickness is the smaller of the asked one and the font size / 12, or / 24 for
    // close-set scripts, rounded to the nearest whole number. "en" at 17 gives 1.42 and so 1, "ko"
    // at 64 gives 2.67 and so 3, "th" at 60 gives 2.5 and goes up to 3, "zh" at 11 gives 0.46 and
    // so no ring.
    const OutlineSizeCase cases[] = {
        {"en", 64, 4, 4}, {"en", 30, 2, 2}, {"en", 17, 2, 1}, {"en", 5, 2, 0},  // Latin: up to 1/12
        {"ru", 26, 2, 2},                                                        // Cyrillic as Latin
        {"th", 30, 2, 1}, {"zh", 30, 2, 1}, {"hi", 26, 2, 1}, {"ja", 17, 2, 1},  // close-set: 1/24
        {"ko", 64, 4, 3}, {"th", 60, 3, 3}, {"zh", 11, 2, 0},                    // none under half a pixel
    };
    for (const OutlineSizeCase& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.fontSize));
        auto l = Label::create("12", c.fontSize, c.lang);
        EXPECT_EQ(l->getOutlineThickness(), 0) << "no outline asked";
        l->enableOutline({0, 0, 0, 255}, c.asked);
        EXPECT_EQ(l->getOutlineThickness(), c.drawn);
    }
    // The ring follows a later change of size or language.
    auto l = Label::create("12", 48, "en");
    // The asked 4 is kept, and the ring is worked out from it again after each change: 48 / 12 =
    // 4, then 48 / 24 = 2 for Thai, then 24 / 24 = 1.
    l->enableOutline({0, 0, 0, 255}, 4);
    EXPECT_EQ(l->getOutlineThickness(), 4);
    l->setLanguage("th");
    EXPECT_EQ(l->getOutlineThickness(), 2);
    l->setFontSize(24);
    EXPECT_EQ(l->getOutlineThickness(), 1);
}

TEST_F(LabelDrawTest, TextureIsRemadeForEachRendererAndSurvivesTheOld) {
    auto l = Label::create("again", 30);
    l->setPosition(320, 568);
    root->addChild(l);
    {
        // This renderer ends with the block while the label lives on. The next frame is drawn by
        // the fixture's renderer, so the label has to make its texture again there instead of
        // using the one from the renderer that is gone.
        auto first = Renderer::createHeadless(640, 1136, engine_test::kDesignSize);
        Image a = drawFrame(*first, *root);
        EXPECT_GT(countPixels(a, worldBox(*l), notBlack), 50);
    }
    Image b = frame();
    EXPECT_GT(countPixels(b, worldBox(*l), notBlack), 50);
}

// --- digit labels ------------------------------------------------------------------------------

struct GlyphCase {
    std::string text;
    std::vector<int> glyphs;
};

class DigitGlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(DigitGlyphTest, CharactersSelectGlyphsFromTheStartCharacter) {
    // A glyph's number is its character code minus that of the start character: ':' is 58 - 48 =
    // 10. A result below 0 or from 14 up becomes -1, so '/' (47) and '>' (62) select nothing, yet
    // they keep their place in the list.
    EXPECT_EQ(DigitLabel::glyphIndices(GetParam().text, '0', 14), GetParam().glyphs);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, DigitGlyphTest,
                         ::testing::Values(GlyphCase{"0123", {0, 1, 2, 3}}, GlyphCase{"12:30", {1, 2, 10, 3, 0}},
                                           GlyphCase{"9<=", {9, 12, 13}}, GlyphCase{";", {11}},
                                           GlyphCase{">", {-1}},  // past the strip's 14 glyphs
                                           GlyphCase{"/a", {-1, -1}}, GlyphCase{"", {}}));

TEST(DigitLabelTest, OtherStartCharacterShiftsTheTable) {
    EXPECT_EQ(DigitLabel::glyphIndices("./0", '.', 12), (std::vector<int>{0, 1, 2}));
    // '-' has the code just below '.', so it lies before the start of the table.
    EXPECT_EQ(DigitLabel::glyphIndices("-", '.', 12), (std::vector<int>{-1}));
}

// Glyph g of the test strip is a block of colour (16g + 8, 255 − 16g, 128).
Color4B testGlyphColour(int g) {
    // Neighbouring glyphs differ by 16 in red and in green, so a wrong cell shows in the colour.
    // Both values fit a byte for g from 0 to 15; the strip's last glyph, 13, is (216, 47, 128).
    return {static_cast<uint8_t>(16 * g + 8), static_cast<uint8_t>(255 - 16 * g), 128, 255};
}

TEST_F(LabelDrawTest, DigitLabelDrawsTheSelectedGlyphInEachCell) {
    auto l = DigitLabel::create("12:30", "fonts/test_digits.png", 20, 28);
    EXPECT_EQ(l->glyphCount(), 14);
    EXPECT_EQ(l->getContentSize(), (Size{100, 28}));
    l->setAnchorPoint({0, 0});
    l->setPosition(100, 200);
    root->addChild(l);
    Image img = frame();
    // With the anchor in the corner, cell i starts at x = 100 + 20i. Each sample is taken in the
    // middle of its cell: ':' is cell 2 and is read at x = 150, y = 200 + 14 = 214.
    const std::vector<int> expected{1, 2, 10, 3, 0};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_PRED2(same, at(img, 100 + 20 * static_cast<float>(i) + 10, 214), testGlyphColour(expected[i]))
            << "cell " << i;
    l->setString("9<=");
    EXPECT_EQ(l->getContentSize(), (Size{60, 28}));
    img = frame();
    // Cell 2 now holds '=', glyph 13. At x = 170 the old text had its '3', so black there shows
    // that cells no longer in use are not drawn.
    EXPECT_PRED2(same, at(img, 150, 214), testGlyphColour(13));
    EXPECT_PRED2(same, at(img, 170, 214), (Color4B{0, 0, 0, 255}));
}

TEST_F(LabelDrawTest, DigitLabelWithoutItsStripShowsCheckersAndLogsOnce) {
    LogCapture log;
    auto l = DigitLabel::create("42", "fonts/no_such_strip_for_test.png", 20, 28);
    // Asks for the same missing strip a second time; the failure must be remembered, since a
    // single message is expected for both labels.
    auto again = DigitLabel::create("7", "fonts/no_such_strip_for_test.png", 20, 28);
    EXPECT_EQ(log.count("no_such_strip_for_test"), 1) << log.all();
    // The size follows from the text and the cell size even without a picture: 2 cells of 20 by
    // 28.
    EXPECT_EQ(l->getContentSize(), (Size{40, 28}));
    l->setAnchorPoint({0, 0});
    root->addChild(l);
    Image img = frame();
    EXPECT_GT(countPixels(img, Rect(0, 0, 40, 28), [](Color4B c) { return c.r > 200 && c.b > 200 && c.g < 30; }), 100);
}

// --- bitmap fonts ------------------------------------------------------------------------------

const char* kGoodFnt =
    "info face=\"T\" size=24\n"
    "common lineHeight=24 base=20 scaleW=64 scaleH=32 pages=1 packed=0\n"
    "page id=0 file=\"page.png\"\n"
    "chars count=2\n"
    "char id=65 x=2 y=2 width=12 height=20 xoffset=1 yoffset=2 xadvance=14 page=0 chnl=15\n"
    "char id=86 x=34 y=2 width=12 height=20 xoffset=1 yoffset=2 xadvance=14 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-3\n";

struct FntCase {
    const char* name;
    std::string text;
    std::string errorPart;  // empty: must parse
};

class BMFontParseTest : public ::testing::TestWithParam<FntCase> {};

TEST_P(BMFontParseTest, ParsesGoodFilesAndNamesTheProblemInBadOnes) {
    std::string error;
    auto font = BMFont::parse(GetParam().text, error);
    if (GetParam().errorPart.empty()) {
        ASSERT_TRUE(font) << error;
        EXPECT_EQ(font->lineHeight(), 24);
        EXPECT_EQ(font->base(), 20);
        EXPECT_EQ(font->pageNames(), (std::vector<std::string>{"page.png"}));
        EXPECT_EQ(font->glyphCount(), 2u);
        // Must be an ASSERT, because the next line reads through the pointer.
        ASSERT_TRUE(font->glyph('A'));
        EXPECT_EQ(font->glyph('A')->xadvance, 14);
        EXPECT_EQ(font->glyph('V')->x, 34);
        EXPECT_EQ(font->glyph('B'), nullptr);
        EXPECT_EQ(font->kerning('A', 'V'), -3);
        // A kerning pair has an order: V before A is not the pair in the file, and an unlisted
        // pair moves nothing.
        EXPECT_EQ(font->kerning('V', 'A'), 0);
    } else {
        EXPECT_FALSE(font);
        EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
    }
}

// Changes the first match only. The text in from must occur in s: otherwise find returns npos and
// replace throws out_of_range, so a change to kGoodFnt may need a change to the cases below.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    s.replace(s.find(from), from.size(), to);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BMFontParseTest,
    ::testing::Values(
        FntCase{"good", kGoodFnt, ""},
        FntCase{"windowsLineEnds", replaced(replaced(kGoodFnt, "\n", "\r\n"), "chars", "chars"), ""},
        FntCase{"missingPage", replaced(kGoodFnt, "page id=0 file=\"page.png\"\n", ""), "page"},
        FntCase{"pageWithoutFile", replaced(kGoodFnt, "file=\"page.png\"", ""), "page"},
        FntCase{"charOnMissingPage", replaced(kGoodFnt, "xadvance=14 page=0", "xadvance=14 page=3"), "page 3"},
        FntCase{"noCommon", replaced(kGoodFnt, "common lineHeight=24", "info lineHeight=24"), "common"},
        FntCase{"badNumber", replaced(kGoodFnt, "char id=65 x=2", "char id=65 x=two"), "line 5"},
        FntCase{"pageCountMismatch", replaced(kGoodFnt, "pages=1", "pages=2"), "pages"},
        FntCase{"noChars", "common lineHeight=24 base=20\npage id=0 file=\"p.png\"\n", "char"},
        FntCase{"garbage", std::string("\x89PNG\r\n\x1a\n\x00\x01\xff garbage", 20), "line 1"},
        FntCase{"empty", "", "common"}),
    [](const auto& tp) { return std::string(tp.param.name); });

class BitmapFontFileTest : public LabelDrawTest {
protected:
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& text) {
        // The folder is made on first use. The unnamed stream below is closed at the end of its
        // statement, so the returned path can be read at once.
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // The pid keeps test processes that run side by side out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bmfont_test_" + std::to_string(::getpid()));
};

TEST_F(BitmapFontFileTest, MissingPageImageOrBrokenFileLogsOnceAndTheLabelDrawsNothing) {
    const std::string noPage = write("no_page.fnt", kGoodFnt);  // page.png is not there
    const std::string garbage = write("garbage.fnt", "this is not a font\n");
    for (const std::string& path : {noPage, garbage}) {
        // Made anew for each file, so the count concerns one file. Two labels ask for the same
        // path, and together they may log just one message.
        LogCapture log;
        auto a = BitmapFontLabel::create("AV", path);
        auto b = BitmapFontLabel::create("AV", path);
        EXPECT_EQ(log.count(std::filesystem::path(path).filename().string()), 1) << log.all();
        EXPECT_FALSE(a->getFont());
        EXPECT_EQ(a->getContentSize(), (Size{0, 0}));
        root->addChild(a);
    }
    frame();
    // By now the root holds one label for each of the two files, and neither may cause a draw
    // call.
    EXPECT_EQ(renderer->drawCallCount(), 0);
    EXPECT_FALSE(BMFont::load("fonts/no_such_font_for_test.fnt"));
}

TEST(BitmapFontLabelTest, LaysOutWithAdvanceKerningAndLines) {
    auto l = BitmapFontLabel::create("AV", "fonts/test_font.fnt");
    ASSERT_TRUE(l->getFont());
    EXPECT_EQ(l->getContentSize(), (Size{25, 24}));  // 14 − 3 + 14
    ASSERT_EQ(l->getQuads().size(), 2u);
    // The y axis runs upwards from the bottom of the line: 24 less the offset of 2 less the
    // glyph's height of 20 leaves 2.
    EXPECT_EQ(l->getQuads()[0].box, Rect(1, 2, 12, 20));  // 2 below the top of a 24-high line
    // After A and the kerning the pen stands at 14 - 3 = 11, and the offset of 1 puts V at 12.
    EXPECT_EQ(l->getQuads()[1].box, Rect(12, 2, 12, 20));

    l->setString("A\nAB");
    // The wider line decides: "AB" takes 14 + 14 = 28 without kerning, and two lines of 24 make
    // 48.
    EXPECT_EQ(l->getContentSize(), (Size{28, 48}));
    ASSERT_EQ(l->getQuads().size(), 3u);
    EXPECT_EQ(l->getQuads()[0].box.minX(), 1 + 7);  // centred: (28 − 14) / 2
    EXPECT_EQ(l->getQuads()[0].box.minY(), 26);     // first line on top
    EXPECT_EQ(l->getQuads()[1].box.minY(), 2);
    l->setAlignment(TextAlignment::Right);
    // The short line gets all the free room on its left, 28 - 14 = 14, before the glyph's own
    // offset of 1. Changing the alignment lays the quads out again without setting the text anew.
    EXPECT_EQ(l->getQuads()[0].box.minX(), 1 + 14);
    l->setAlignment(TextAlignment::Left);
    EXPECT_EQ(l->getQuads()[0].box.minX(), 1);

    l->setString("A?B");  // '?' is not in the font: it takes no room
    EXPECT_EQ(l->getContentSize().width, 28);
}

TEST_F(LabelDrawTest, BitmapFontLabelDrawsItsGlyphsFromThePage) {
    auto l = BitmapFontLabel::create("AB V", "fonts/test_font.fnt");
    ASSERT_TRUE(l->getFont());
    l->setAnchorPoint({0, 0});
    l->setPosition(100, 100);
    root->addChild(l);
    Image img = frame();
    // Samples are taken in the middle of the glyphs. A covers x 101 to 113 and B covers 115 to
    // 127, while y = 100 + 2 + 10 = 112. V is read at 143, so its box starts at 137 and the pen at
    // 136: the space moves the pen by 8 and draws nothing.
    EXPECT_PRED2(same, at(img, 107, 112), (Color4B{255, 0, 0, 255}));  // A
    EXPECT_PRED2(same, at(img, 121, 112), (Color4B{0, 255, 0, 255}));  // B
    EXPECT_PRED2(same, at(img, 131, 112), (Color4B{0, 0, 0, 255}));    // the space
    EXPECT_PRED2(same, at(img, 143, 112), (Color4B{0, 0, 255, 255}));  // V
    const Rect box(100, 100, l->getContentSize().width, l->getContentSize().height);
    EXPECT_EQ(rendertest::countOutside(img, inflate(box, 1), notBlack), 0);
}

}  // namespace
