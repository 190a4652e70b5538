// Texts: the shipped tables (every one with exactly the game's keys), the language codes, and the
// look-up that shows a missing key as itself and never treats a text as a format.
#include "Localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "UtilsTestSupport.h"
#include "engine/Assets.h"
#include "engine/DeviceLanguage.h"

namespace {

using utils_test::LogCapture;

// Every key the screens look up, written out here (not read from any table) so a table that drops
// or renames one fails.
std::set<std::string> expectedKeys() {
    // Twelve keys that follow no numbering come first; the loops below add the families whose
    // names are built from a prefix, so a new tutorial step or task needs only a changed number
    // here.
    std::set<std::string> keys = {"CollectTitle",
                                  "FarmGameFinishTips",
                                  "HeroShowDescription",
                                  "LableTipsMessage",
                                  "LoseHeartDes",
                                  "RewardTitle",
                                  "ScoreTitle",
                                  "PurchasePropsItemSuccessInfo",
                                  "PurchaseInBillingDiamond",
                                  "PurchaseInBillingGold",
                                  "PurchaseHeartDescrip",
                                  "PurchaseHeartsTitle"};
    // Each of the eight names yields two keys, a description and a title: "Bomb" gives
    // "PurchaseBombDescrip" and "PurchaseBombTitle". That makes 16 keys on top of the 12 above.
    for (const char* prop :
         {"Eradicate", "Carts", "FruitBuff", "MagicWand", "CleanAllFruit", "EvoluationAllEgg", "ExtraMove", "Bomb"}) {
        keys.insert(std::string("Purchase") + prop + "Descrip");
        keys.insert(std::string("Purchase") + prop + "Title");
    }
    // Days and tasks count from 1, and both upper bounds are included: 8 and 21 more keys, 57 so
    // far.
    for (int day = 1; day <= 8; ++day)
        keys.insert("LoginTask" + std::to_string(day));
    for (int task = 1; task <= 21; ++task)
        keys.insert("TaskDescribe" + std::to_string(task));
    // Pairs of a stage number and its count of steps. {27, 3} stands for TeachStage_27_1,
    // TeachStage_27_2 and TeachStage_27_3. The counts add up to 31, which brings the set to 88; a
    // changed count also changes the totals the tests below compare with.
    const std::pair<int, int> tutorials[] = {{1, 3},  {2, 4},  {3, 4},  {4, 3},  {5, 4},  {6, 1},   {12, 1},
                                             {27, 3}, {32, 1}, {58, 1}, {71, 3}, {74, 1}, {138, 1}, {158, 1}};
    for (auto [stage, steps] : tutorials)
        for (int step = 1; step <= steps; ++step)
            keys.insert("TeachStage_" + std::to_string(stage) + "_" + std::to_string(step));
    return keys;
}

// The expected table for each language code. An empty name means that the code has no table: this
// covers gaps inside the range (9, 11), the first code past it (19), a negative code and a far too
// large one. Tests that load tables must skip those rows.
const std::vector<std::pair<int, std::string>> kTableOfCode = {
    {0, "Localizable_en"},
    {1, "Localizable_ch"},
    {2, "Localizable_fr"},
    {3, "Localizable_it"},
    {4, "Localizable_ge"},
    {5, "Localizable_sp"},
    {6, "Localizable_ru"},
    {7, "Localizable_ko"},
    {8, "Localizable_jp"},
    {9, ""},
    {10, "Localizable_po"},
    {11, ""},
    {12, "Localizable_du"},
    {13, "Localizable_id"},
    {14, "Localizable_in"},
    {15, "Localizable_my"},
    {16, "Localizable_ph"},
    {17, "Localizable_th"},
    {18, "Localizable_vn"},
    {19, ""},
    {-1, ""},
    {1000, ""},
};

// The chosen language, the search roots and the device language override outlast a test, so this
// fixture puts them back after each one.
class LocalizationTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The roots are reset before the language is chosen, because chooseLanguage loads its
        // table through them.
        engine::assets::setSearchRoots({});
        engine::DeviceLanguage::setOverride(std::nullopt);
        Localization::chooseLanguage(engine::kLanguageEnglish);
    }
    // Captures the log while the test runs, so that a test can also demand that nothing was warned
    // about.
    LogCapture m_log;
};

// Guards the list itself: 12 + 16 + 8 + 21 + 31 = 88. The set swallows duplicates, so a key
// written twice would not raise the count.
TEST_F(LocalizationTest, ExpectedKeyListHasTheGamesEightyEightKeys) { EXPECT_EQ(expectedKeys().size(), 88u); }

TEST_F(LocalizationTest, CodesSelectTheirTables) {
    for (const auto& [code, table] : kTableOfCode)
        EXPECT_EQ(Localization::tableForLanguage(code), table) << code;
}

TEST_F(LocalizationTest, EveryShippedTableHoldsExactlyTheKeysWithRealTexts) {
    const std::set<std::string> expected = expectedKeys();
    // English is the yardstick for telling whether another table has really been translated.
    const auto english = Localization::loadTable("Localizable_en");
    ASSERT_TRUE(english.has_value());
    for (const auto& [code, table] : kTableOfCode) {
        if (table.empty()) continue;
        const auto texts = Localization::loadTable(table);
        ASSERT_TRUE(texts.has_value()) << table;
        // Collected into a set so that one comparison catches both missing and surplus keys.
        std::set<std::string> keys;
        size_t translated = 0;
        for (const auto& [key, text] : *texts) {
            keys.insert(key);
            EXPECT_FALSE(text.empty()) << table << " " << key;
            // No text carries a placeholder: they are shown as they are.
            EXPECT_EQ(text.find('%'), std::string::npos) << table << " " << key;
            EXPECT_EQ(text.find("{}"), std::string::npos) << table << " " << key;
            // Looks the key up before calling at(), which would throw for a key that English
            // lacks. Such a key is still reported by the set comparison below.
            if (english->count(key) && english->at(key) != text) ++translated;
        }
        EXPECT_EQ(keys, expected) << table;
        // English compared with itself has no differing text, so it is left out. Any other table
        // needs at least 76 texts that differ from English, which leaves room for up to 12 that
        // are rightly the same in both languages.
        if (code != engine::kLanguageEnglish) {
            EXPECT_GT(translated, 75u) << table << " looks untranslated";
        }
    }
    // Loading the shipped tables must be silent as well: an entry skipped with a warning would
    // show up here.
    EXPECT_EQ(m_log.count(engine::LogLevel::Warning), 0u);
}

// The purchase dialog writes its shortage note ("... 6/5") straight after these descriptions. Text
// that does not fit breaks at a space, and where a line holds none anywhere at all, even between
// "6/" and "5": each description ends with a space, so the note can move to the next line whole.
TEST_F(LocalizationTest, DescriptionsTheShortageNoteFollowsEndWithABreak) {
    for (const auto& [code, table] : kTableOfCode) {
        if (table.empty()) continue;
        const auto texts = Localization::loadTable(table);
        ASSERT_TRUE(texts.has_value()) << table;
        for (const char* key : {"PurchaseCartsDescrip", "PurchaseExtraMoveDescrip", "PurchaseBombDescrip"}) {
            const std::string& text = texts->at(key);
            // The emptiness test has to come first, since back() on an empty string is undefined.
            EXPECT_TRUE(!text.empty() && text.back() == ' ') << table << " " << key << ": \"" << text << "\"";
        }
    }
}

TEST_F(LocalizationTest, CodesWithoutATableShowEveryKey) {
    // Choosing such a code is not refused: it is remembered as the chosen language and leaves an
    // empty table, so look-ups fall through to the key.
    for (int code : {9, 11, 19, -1}) {
        Localization::chooseLanguage(code);
        EXPECT_EQ(Localizable.size(), 0u) << code;
        EXPECT_EQ(Localizable.valueFor("RewardTitle"), "RewardTitle") << code;
        EXPECT_EQ(Localization::chosenLanguage(), code);
    }
}

TEST_F(LocalizationTest, EnglishTextsAndMissingKeys) {
    Localization::chooseLanguage(engine::kLanguageEnglish);
    EXPECT_EQ(Localizable.size(), 88u);
    EXPECT_EQ(Localizable.valueFor("RewardTitle"), "Reward");
    EXPECT_EQ(Localizable.valueFor("NoTableHasThisKey"), "NoTableHasThisKey");
    EXPECT_EQ(Localizable.valueFor("TeachTitle1"), "TeachTitle1");  // asked for by an overlay never shown
    EXPECT_EQ(Localizable.valueFor(""), "");
    // A set keeps equal texts once, so its size shows whether two days share a label.
    std::set<std::string> days;
    for (int day = 1; day <= 8; ++day) {
        const std::string key = "LoginTask" + std::to_string(day);
        ASSERT_TRUE(Localizable.has(key));
        days.insert(Localizable.valueFor(key));
    }
    EXPECT_EQ(days.size(), 8u);  // eight distinct day labels
}

TEST_F(LocalizationTest, DeviceLanguageChoosesTheTable) {
    // The override stands in for the language the device reports, so the result doesn't depend on
    // the machine running the test.
    engine::DeviceLanguage::setOverride(engine::kLanguageGerman);
    Localization::chooseDeviceLanguage();
    EXPECT_EQ(Localization::chosenLanguage(), engine::kLanguageGerman);
    EXPECT_EQ(Localizable.valueFor("RewardTitle"), "Belohnung");
    engine::DeviceLanguage::setOverride(engine::kLanguageChinese);
    Localization::chooseDeviceLanguage();
    // Two characters of three UTF-8 bytes each, written as escapes so that the comparison doesn't
    // depend on the encoding the compiler assumes for this source.
    EXPECT_EQ(Localizable.valueFor("RewardTitle"), "\xe5\xa5\x96\xe5\x8a\xb1");  // 奖励
}

// Runs the look-up against tables the test writes itself, in a directory of its own, so that
// broken input can be tried without touching the shipped tables.
class LocalizationFiles : public utils_test::DataDirTest {
protected:
    void SetUp() override {
        // The base class goes first because m_dir is used by the lines below; tearing down runs
        // the other way round and leaves the base class for last.
        DataDirTest::SetUp();
        std::filesystem::create_directories(m_dir + "/texts");
        engine::assets::setSearchRoots({m_dir});
    }
    void TearDown() override {
        engine::assets::setSearchRoots({});
        Localization::chooseLanguage(engine::kLanguageEnglish);
        DataDirTest::TearDown();
    }
    void writeTable(const std::string& name, const std::string& json) {
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before a test loads it. Opening it truncates an earlier table of the same name,
        // and binary mode keeps the bytes exactly as given.
        std::ofstream(m_dir + "/texts/" + name + ".json", std::ios::binary) << json;
    }
};

TEST_F(LocalizationFiles, TextsAreDataNeverFormats) {
    // In a raw string the backslashes reach the JSON parser, which turns them into quotes and a
    // line break. The leading and trailing spaces must survive the load too.
    writeTable("Localizable_en", R"({"Fmt": "100%s {} %d%% {0}", "Quote": "say \"hi\"\nnow ", "Lead": " lead"})");
    Localization::chooseLanguage(engine::kLanguageEnglish);
    EXPECT_EQ(Localizable.valueFor("Fmt"), "100%s {} %d%% {0}");
    EXPECT_EQ(Localizable.valueFor("Quote"), "say \"hi\"\nnow ");
    EXPECT_EQ(Localizable.valueFor("Lead"), " lead");
    // A missing key that looks like a format comes back untouched as well.
    EXPECT_EQ(Localizable.valueFor("%s"), "%s");
}

TEST_F(LocalizationFiles, BrokenTablesLeaveKeysShowingWithAWarning) {
    // One table cut off in the middle, one valid JSON text of the wrong kind, and one whose bytes
    // 0xFF 0xFE can't occur in UTF-8.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "{\"RewardTitle\": "},
        {"not an object", "[\"Reward\"]"},
        {"bad utf-8", "{\"RewardTitle\": \"\xff\xfe\"}"},
    };
    for (const auto& [name, json] : cases) {
        writeTable("Localizable_fr", json);
        // Cleared for each case, so that the count of one warning belongs to this table alone.
        // Choosing French again has to read the file again, or the later cases would log nothing.
        m_log.clear();
        Localization::chooseLanguage(engine::kLanguageFrench);
        EXPECT_EQ(Localizable.valueFor("RewardTitle"), "RewardTitle") << name;
        EXPECT_EQ(m_log.count(engine::LogLevel::Warning), 1u) << name;
    }
}

TEST_F(LocalizationFiles, NonTextEntriesAreSkippedAndTheRestLoads) {
    // The number and the null are dropped with one warning each, which gives the two warnings and
    // the single remaining entry checked below.
    writeTable("Localizable_it", R"({"RewardTitle": "Premio", "ScoreTitle": 5, "CollectTitle": null})");
    Localization::chooseLanguage(engine::kLanguageItalian);
    EXPECT_EQ(Localizable.valueFor("RewardTitle"), "Premio");
    EXPECT_EQ(Localizable.valueFor("ScoreTitle"), "ScoreTitle");
    EXPECT_EQ(Localizable.size(), 1u);
    EXPECT_EQ(m_log.count(engine::LogLevel::Warning), 2u);
}

TEST_F(LocalizationFiles, MissingTableLeavesKeysShowingWithAWarning) {
    // Replaces the root set up by the fixture with a directory that doesn't exist, so the file
    // can't be found at all; the warning must name the table.
    engine::assets::setSearchRoots({m_dir + "/nothing-here"});
    Localization::chooseLanguage(engine::kLanguageKorean);
    EXPECT_EQ(Localizable.valueFor("ScoreTitle"), "ScoreTitle");
    EXPECT_TRUE(m_log.contains("Localizable_ko"));
}

}  // namespace
