/*
 * Maps locale names, environment variables and free text to integer language codes, and codes back
 * to ISO names. code() returns the override when one is set and otherwise reads the environment
 * afresh, with English as the last resort. Both fromEnvironment and parse fall back on fromLocale,
 * which cuts a locale down to its language part and looks it up in kNames. The override is one
 * process-wide slot, and setting it to nullopt clears it.
 */
#include "engine/DeviceLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "engine/Log.h"

namespace engine {

namespace {

struct Entry {
    std::string_view name;
    int code;
};

// ISO 639-1 names first (also what isoName answers), then the other spellings locales use.
constexpr std::array<Entry, 21> kNames{{
    {"en", kLanguageEnglish},   {"zh", kLanguageChinese},      {"fr", kLanguageFrench},
    {"it", kLanguageItalian},   {"de", kLanguageGerman},       {"es", kLanguageSpanish},
    {"ru", kLanguageRussian},   {"ko", kLanguageKorean},       {"ja", kLanguageJapanese},
    {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese},   {"ar", kLanguageArabic},
    {"nl", kLanguageDutch},     {"id", kLanguageIndonesia},    {"hi", kLanguageIndia},
    {"ms", kLanguageMalaysia},  {"fil", kLanguagePhilippines}, {"th", kLanguageThailand},
    {"vi", kLanguageVietnam},   {"tl", kLanguagePhilippines},  // Tagalog, the older name of Filipino
    {"in", kLanguageIndonesia},  // Indonesian's withdrawn ISO code, still seen in some locales
}};

// Indexed by language code: parse returns the position of a match as its code, so the order has to
// follow the values of the constants.
constexpr std::array<std::string_view, kLanguageCount> kConstantNames{
    "kLanguageEnglish",    "kLanguageChinese",     "kLanguageFrench",   "kLanguageItalian",   "kLanguageGerman",
    "kLanguageSpanish",    "kLanguageRussian",     "kLanguageKorean",   "kLanguageJapanese",  "kLanguageHungarian",
    "kLanguagePortuguese", "kLanguageArabic",      "kLanguageDutch",    "kLanguageIndonesia", "kLanguageIndia",
    "kLanguageMalaysia",   "kLanguagePhilippines", "kLanguageThailand", "kLanguageVietnam",
};

std::optional<int>& overrideSlot() {
    static std::optional<int> code;
    return code;
}

// The language part of a locale: "pt_BR.UTF-8@euro" -> "pt", lower case.
std::string languagePart(std::string_view locale) {
    const size_t end = locale.find_first_of("_-.@");
    std::string lang(locale.substr(0, end));
    // The unsigned char parameter keeps bytes above 127 from reaching std::tolower as negative
    // values, which is undefined.
    std::transform(lang.begin(), lang.end(), lang.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lang;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<int> DeviceLanguage::fromLocale(std::string_view locale) {
    const std::string lang = languagePart(trim(locale));
    for (const auto& e : kNames)
        if (e.name == lang) return e.code;
    return std::nullopt;
}

int DeviceLanguage::fromEnvironment(const EnvLookup& lookup) {
    // An empty lookup means the real environment. Unset and empty variables look the same from
    // here on.
    auto get = [&](const char* name) -> std::string_view {
        const char* v = lookup ? lookup(name) : std::getenv(name);
        return v ? std::string_view(v) : std::string_view();
    };
    std::string_view chosen;
    // LANGUAGE is a priority list ("fr:en"); its first non-empty entry stands for it.
    std::string_view list = get("LANGUAGE");
    // Empty entries are skipped: ":de" gives an empty first entry, then "de". Once no colon is
    // left the list becomes empty, which ends the loop.
    while (!list.empty() && chosen.empty()) {
        const size_t colon = list.find(':');
        chosen = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    // LC_ALL outranks LC_MESSAGES, which outranks LANG; they count only if LANGUAGE gave nothing.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!chosen.empty()) break;
        chosen = get(var);
    }
    const std::string lang = languagePart(chosen);
    // "C" and "POSIX" name no language, so they give English without the log line below.
    if (lang.empty() || lang == "c" || lang == "posix") return kLanguageEnglish;
    if (auto code = fromLocale(chosen)) return *code;
    logInfo("no texts for the locale \"", chosen, "\"; using English");
    return kLanguageEnglish;
}

std::optional<int> DeviceLanguage::parse(std::string_view text) {
    text = trim(text);
    int number = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: "12x" stops early and is tried as a name instead. "-1"
    // parses but is negative, so it ends at the warning.
    if (!text.empty() && err == std::errc() && end == text.data() + text.size()) {
        // Any code is taken, also one without a table: that is how the key-only display is seen.
        if (number >= 0) return number;
    } else {
        // Constant names must match exactly, while fromLocale ignores case, so "FR_ca" still gives
        // French.
        for (size_t i = 0; i < kConstantNames.size(); ++i)
            if (kConstantNames[i] == text) return static_cast<int>(i);
        if (auto code = fromLocale(text)) return code;
    }
    logWarning("unknown language \"", text, "\"; give a code 0-", kLanguageCount - 1, " or a name such as en, fr, zh");
    return std::nullopt;
}

int DeviceLanguage::code() {
    if (const auto& o = overrideSlot()) return *o;
    return fromEnvironment();
}

void DeviceLanguage::setOverride(std::optional<int> code) { overrideSlot() = code; }

std::string_view DeviceLanguage::isoName(int code) {
    if (code < 0 || code >= kLanguageCount) return {};
    // The first match wins, so aliases have to stay behind the ISO names: Indonesian gives "id",
    // not "in".
    for (const auto& e : kNames)
        if (e.code == code) return e.name;
    return {};
}

}  // namespace engine
