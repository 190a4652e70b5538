// The device language as the game's integer code, read from the locale environment or forced
// (the binary's --lang).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum LanguageCode : int {
    kLanguageEnglish = 0,
    kLanguageChinese = 1,
    kLanguageFrench = 2,
    kLanguageItalian = 3,
    kLanguageGerman = 4,
    kLanguageSpanish = 5,
    kLanguageRussian = 6,
    kLanguageKorean = 7,
    kLanguageJapanese = 8,
    kLanguageHungarian = 9,
    kLanguagePortuguese = 10,
    kLanguageArabic = 11,
    kLanguageDutch = 12,
    kLanguageIndonesia = 13,
    kLanguageIndia = 14,
    kLanguageMalaysia = 15,
    kLanguagePhilippines = 16,
    kLanguageThailand = 17,
    kLanguageVietnam = 18,
};
inline constexpr int kLanguageCount = 19;

class DeviceLanguage {
public:
    using EnvLookup = std::function<const char*(const char*)>;

    /// The code of the device language: the override when set, else the environment.
    static int code();
    /// Forces the code (any value, also one without a table); nothing returns to the environment.
    static void setOverride(std::optional<int> code);
    /// Parses --lang: a number, a code name ("fr", "fil"), a locale ("pt_BR.UTF-8") or a
    /// kLanguage... name; nothing (and a warning) when it names no language.
    static std::optional<int> parse(std::string_view text);

    /// The code from LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG, the first one set;
    /// "C", "POSIX", nothing set, or a language we do not know give English.
    static int fromEnvironment(const EnvLookup& lookup = nullptr);
    /// The code of one locale or language name; nothing when it is not one of ours.
    static std::optional<int> fromLocale(std::string_view locale);
    /// The ISO 639 name of a code ("en", "zh", ... "vi"); empty for codes outside 0-18.
    static std::string_view isoName(int code);
};

}  // namespace engine
