// Text the language's font cannot draw alone: Noto Sans Thai has no digits or "!", Noto Sans
// Devanagari no Latin letters, yet the game's texts mix them in. Those characters come from the
// Latin font, on the same line and baseline.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/FileSystem.h"
#include "engine/Label.h"

namespace engine {
namespace {

TEST(LabelFallback, DigitsPunctuationAndLatinInScriptsWhoseFontLacksThemAreDrawn) {
    struct Case {
        const char* lang;
        const char* text;
    };
    const Case cases[] = {
        {"th", "วันที่ 1"},           // a digit
        {"th", "สำเร็จ!"},            // punctuation
        {"th", "1!"},                 // nothing but Latin
        {"th", "ตา 3 ตา\nเหลือ 5!"},  // over two lines
        {"hi", "Level 5: नमस्ते!"},    // Latin words
    };
    for (const auto& c : cases) {
        auto l = Label::create(c.text, 30, c.lang);
        EXPECT_EQ(l->countMissingGlyphs(), 0) << c.lang << " '" << c.text << "'";
        EXPECT_GT(l->coveredPixelCount(), 40) << c.lang << " '" << c.text << "'";
    }
}

// With every character in the Latin font, the picture is exactly the Latin label's.
TEST(LabelFallback, TextEntirelyInTheFallbackLooksLikeTheLatinLabel) {
    auto thai = Label::create("12!", 30, "th");
    auto latin = Label::create("12!", 30, "en");
    EXPECT_EQ(thai->getTextSize(), latin->getTextSize());
    EXPECT_EQ(thai->getTextPixels(), latin->getTextPixels());
}

// A mixed line is as wide as its parts and as tall as one line; wrapping keeps to the width.
TEST(LabelFallback, MixedRunsShareALineAndWrapAtSpaces) {
    const float thaiWidth = Label::create("วันที่", 30, "th")->getTextSize().width;
    const float digitWidth = Label::create(" 12", 30, "en")->getTextSize().width;
    auto mixed = Label::create("วันที่ 12", 30, "th");
    EXPECT_NEAR(mixed->getTextSize().width, thaiWidth + digitWidth, 4.f);
    const float oneLine = mixed->getTextSize().height;
    EXPECT_LT(oneLine, 30.f * 2.f);

    auto wrapped = Label::create("วันที่ 1 วันที่ 2 วันที่ 3 วันที่ 4", 30, "th");
    wrapped->setDimensions(200.f, 0.f);
    EXPECT_LE(wrapped->getTextSize().width, 200.f);
    EXPECT_GE(wrapped->getTextSize().height, 2.f * oneLine - 1.f);
    EXPECT_EQ(wrapped->countMissingGlyphs(), 0);

    auto outlined = Label::create("วันที่ 12", 30, "th");
    outlined->enableOutline(Color4B{0, 0, 0, 255}, 3);
    EXPECT_EQ(outlined->getTextSize(), mixed->getTextSize()) << "the outline does not change the text's size";
    EXPECT_GT(outlined->coveredPixelCount(), 40);
}

// Every text of every table the game ships draws with no missing glyph in its language's label.
TEST(LabelFallback, EveryShippedTextDrawsWithoutMissingGlyphs) {
    struct Table {
        const char* file;
        const char* lang;
    };
    const Table tables[] = {
        {"Localizable_en.json", "en"}, {"Localizable_ch.json", "zh"}, {"Localizable_fr.json", "fr"},
        {"Localizable_it.json", "it"}, {"Localizable_ge.json", "de"}, {"Localizable_sp.json", "es"},
        {"Localizable_ru.json", "ru"}, {"Localizable_ko.json", "ko"}, {"Localizable_jp.json", "ja"},
        {"Localizable_po.json", "pt"}, {"Localizable_du.json", "nl"}, {"Localizable_id.json", "id"},
        {"Localizable_in.json", "hi"}, {"Localizable_my.json", "ms"}, {"Localizable_ph.json", "fil"},
        {"Localizable_th.json", "th"}, {"Localizable_vn.json", "vi"},
    };
    for (const auto& t : tables) {
        const auto path = assets::find(std::string("texts/") + t.file);
        ASSERT_TRUE(path) << t.file;
        const auto text = FileSystem::readFile(path->string());
        ASSERT_TRUE(text) << *path;
        const auto doc = nlohmann::json::parse(*text, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << *path;
        auto label = Label::create("", 24, t.lang);
        int checked = 0;
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (!it->is_string()) continue;
            label->setString(it->get<std::string>());
            EXPECT_EQ(label->countMissingGlyphs(), 0) << t.file << " " << it.key() << ": '" << it->get<std::string>() << "'";
            ++checked;
        }
        EXPECT_GT(checked, 10) << t.file;
    }
}

}  // namespace
}  // namespace engine
