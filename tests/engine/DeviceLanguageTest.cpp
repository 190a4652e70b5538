// DeviceLanguage: locale names to the game's codes, the order of the locale variables, and --lang.
#include "engine/DeviceLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

// The code follows the language part, whatever region, charset or modifier comes after it:
// "de_DE.UTF-8", "de-AT" and "de_DE@euro" all give 4. Letter case and surrounding spaces do not
// matter, and two spellings may share a code, as "id" and "in" share 13 and "fil" and "tl" share
// 16.
TEST(DeviceLanguageTest, LocaleNamesGiveTheirCodes) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"en_US.UTF-8", 0},  {"zh_CN.UTF-8", 1}, {"zh_TW", 1},  {"fr_FR", 2},  {"it_IT", 3},
        {"de_DE.UTF-8", 4},  {"de-AT", 4},       {"es_ES", 5},  {"es_MX", 5},  {"ru_RU", 6},
        {"ko_KR.EUC-KR", 7}, {"ja_JP", 8},       {"hu_HU", 9},  {"pt_BR", 10}, {"pt_PT", 10},
        {"ar_EG", 11},       {"nl_NL", 12},      {"id_ID", 13}, {"in", 13},    {"hi_IN", 14},
        {"ms_MY", 15},       {"fil_PH", 16},     {"tl_PH", 16}, {"th_TH", 17}, {"vi_VN", 18},
        {"FR_fr", 2},        {"de_DE@euro", 4},  {"  ja  ", 8},
    };
    for (const auto& [locale, code] : cases)
        EXPECT_EQ(DeviceLanguage::fromLocale(locale), code) << locale;
    // An unknown name gives an empty optional rather than English, so the caller picks the
    // fallback. "english" and "zhx" begin with known codes and must still fail: the whole language
    // part has to match, not a prefix.
    for (const char* unknown : {"sv_SE", "C", "POSIX", "", "english", "e", "zhx"})
        EXPECT_FALSE(DeviceLanguage::fromLocale(unknown).has_value()) << unknown;
}

TEST(DeviceLanguageTest, EnvironmentOrderLanguageLcAllLcMessagesLang) {
    using Env = std::map<std::string, std::string>;
    const std::vector<std::pair<Env, int>> cases = {
        {{}, kLanguageEnglish},
        {{{"LANG", "fr_FR.UTF-8"}}, kLanguageFrench},
        {{{"LC_MESSAGES", "ko_KR"}, {"LANG", "fr_FR"}}, kLanguageKorean},
        {{{"LC_ALL", "ru_RU.UTF-8"}, {"LC_MESSAGES", "ko_KR"}, {"LANG", "fr_FR"}}, kLanguageRussian},
        {{{"LANGUAGE", "vi:en"}, {"LC_ALL", "ru_RU"}}, kLanguageVietnam},
        {{{"LANGUAGE", ":ja:de"}, {"LANG", "fr_FR"}}, kLanguageJapanese},            // empty entries skipped
        {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "th_TH"}}, kLanguageThailand},  // empty counts as unset
        {{{"LC_ALL", "C"}, {"LANG", "fr_FR"}}, kLanguageEnglish},  // C decides, it does not fall through
        {{{"LANG", "C.UTF-8"}}, kLanguageEnglish},
        {{{"LANG", "POSIX"}}, kLanguageEnglish},
        {{{"LANG", "sv_SE.UTF-8"}}, kLanguageEnglish},  // a language we have no texts for
    };
    // Log output during the cases goes to a sink that drops it; this test asserts nothing about
    // logging.
    setLogSink([](LogLevel, const std::string&) {});
    for (const auto& c : cases) {
        const Env& env = c.first;
        // Like getenv, this returns nullptr for an absent name, which keeps unset apart from
        // empty. The pointer leads into the case's own map, so it stays valid throughout the call.
        const auto lookup = [&env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        std::string what;
        for (const auto& [k, v] : env)
            what += k + "=" + v + " ";
        EXPECT_EQ(DeviceLanguage::fromEnvironment(lookup), c.second) << what;
    }
    setLogSink(nullptr);
}

TEST(DeviceLanguageTest, ParseLangOption) {
    const std::vector<std::pair<const char*, std::optional<int>>> cases = {
        {"0", 0},
        {"2", 2},
        {"18", 18},
        {"19", 19},  // codes without a table are allowed: every text then shows its key
        {"fr", 2},
        {"fil", 16},
        {"pt_BR.UTF-8", 10},
        {"kLanguageVietnam", 18},
        {"kLanguageEnglish", 0},
        {"xx", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"3a", std::nullopt},
        {"kLanguageKlingon", std::nullopt},
    };
    int warnings = 0;
    // Adds one for a warning and zero for any other level.
    setLogSink([&](LogLevel level, const std::string&) { warnings += level == LogLevel::Warning; });
    int expectedWarnings = 0;
    for (const auto& [text, code] : cases) {
        EXPECT_EQ(DeviceLanguage::parse(text), code) << text;
        // Each refused text owes exactly one warning. Five rows expect nullopt, so both counters
        // end at 5.
        expectedWarnings += !code.has_value();
    }
    // The sink holds a reference to the local counter, so it has to go before the test returns.
    setLogSink(nullptr);
    EXPECT_EQ(warnings, expectedWarnings);
}

TEST(DeviceLanguageTest, OverrideWinsOverTheEnvironment) {
    const char* old = std::getenv("LANGUAGE");
    // Copied before setenv, which may invalidate the pointer from getenv. An empty optional
    // records that the variable was unset, so the last line can remove it instead of leaving it
    // empty.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("LANGUAGE", "de_DE", 1);
    EXPECT_EQ(DeviceLanguage::code(), kLanguageGerman);
    DeviceLanguage::setOverride(kLanguageHungarian);
    EXPECT_EQ(DeviceLanguage::code(), kLanguageHungarian);
    // Clearing the override brings German back, so the override hides the environment without
    // replacing it.
    DeviceLanguage::setOverride(std::nullopt);
    EXPECT_EQ(DeviceLanguage::code(), kLanguageGerman);
    saved ? ::setenv("LANGUAGE", saved->c_str(), 1) : ::unsetenv("LANGUAGE");
}

TEST(DeviceLanguageTest, IsoNamesRoundTrip) {
    for (int code = 0; code < kLanguageCount; ++code) {
        const auto name = DeviceLanguage::isoName(code);
        ASSERT_FALSE(name.empty()) << code;
        EXPECT_EQ(DeviceLanguage::fromLocale(name), code) << name;
    }
    // The round trip cannot pin this spelling, because "tl" leads to the same code.
    EXPECT_EQ(DeviceLanguage::isoName(kLanguagePhilippines), "fil");
    EXPECT_TRUE(DeviceLanguage::isoName(19).empty());
    EXPECT_TRUE(DeviceLanguage::isoName(-1).empty());
}

}  // namespace
}  // namespace engine
