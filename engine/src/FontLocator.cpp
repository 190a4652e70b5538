/*
 * Turns a language name into a font file by asking fontconfig, and caches the answer. find() and
 * findBold() reduce the name to a base language, take the mutex and look in the cache; on a miss
 * locate() runs match() with the preferred family, then with no family at all. The mutex guards
 * both the cache and the set of messages already logged, so locate() must be called with it held.
 */
#include "engine/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

#include "engine/DeviceLanguage.h"
#include "engine/Log.h"

namespace engine {

namespace {

std::mutex s_mutex;
// Keyed by base language and bold flag; an empty optional records a lookup that found nothing.
std::map<std::pair<std::string, bool>, std::optional<FontFile>> s_cache;
// Keys of messages already logged, so each problem is reported once until clearCache().
std::set<std::string> s_reported;

// "pt_BR.UTF-8" → "pt"; "zh-Hans" → "zh"; lower case.
std::string baseLanguage(std::string_view language) {
    std::string out;
    for (char c : language) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // These aliases become the codes shippedLanguages() uses, so both spellings share one cache
    // entry.
    if (out == "tl") out = "fil";
    if (out == "in") out = "id";
    // Empty input, or input that starts with a separator such as "_BR", falls back to English.
    return out.empty() ? "en" : out;
}

struct Match {
    FontFile file;
    std::string family;
    bool coversLanguage = false;
};

std::optional<Match> match(const std::string& family, const std::string& lang, bool bold) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return std::nullopt;
    // With no family in the pattern, the language carries the choice.
    if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitution steps to have been applied to the pattern first.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    // This yields the closest font, not an exact one, which is why language coverage is checked
    // separately below.
    FcPattern* found = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!found) return std::nullopt;
    std::optional<Match> out;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
        Match m;
        // The string belongs to the found pattern, so it is copied before that pattern is
        // destroyed.
        m.file.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) m.file.index = index;
        FcChar8* fam = nullptr;
        if (FcPatternGetString(found, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
            m.family = reinterpret_cast<const char*>(fam);
        FcLangSet* langs = nullptr;
        // A font listing only a regional form still counts: "zh" is covered by "zh-cn", since only
        // FcLangDifferentLang is rejected.
        if (FcPatternGetLangSet(found, FC_LANG, 0, &langs) == FcResultMatch && langs)
            m.coversLanguage = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang.c_str())) != FcLangDifferentLang;
        out = std::move(m);
    }
    FcPatternDestroy(found);
    return out;
}

std::optional<FontFile> locate(const std::string& lang, bool bold) {
    if (!FcInit()) {
        if (s_reported.insert("#fcinit").second) logError("fontconfig could not start: text will not be drawn");
        return std::nullopt;
    }
    const std::string family = FontLocator::preferredFamily(lang);
    auto m = match(family, lang, bold);
    // Coverage decides here, not the family name: a substitute family is accepted if it covers the
    // language.
    if (m && m->coversLanguage) return m->file;
    // The preferred family is missing: any font that covers the language.
    auto any = match("", lang, bold);
    if (any && any->coversLanguage) {
        if (s_reported.insert("#family:" + lang).second)
            logWarning("font family '", family, "' for language '", lang, "' not found; using '", any->family, "'");
        return any->file;
    }
    if (s_reported.insert("#lang:" + lang).second)
        logWarning("no font covers language '", lang, "'; text may show missing glyphs");
    // A font with gaps beats no text, and the match for the preferred family goes first.
    if (m) return m->file;
    if (any) return any->file;
    if (s_reported.insert("#none").second) logError("fontconfig found no font at all: text will not be drawn");
    return std::nullopt;
}

}  // namespace

std::string FontLocator::preferredFamily(std::string_view language) {
    const std::string lang = baseLanguage(language);
    if (lang == "zh") return "Noto Sans CJK SC";
    if (lang == "ja") return "Noto Sans CJK JP";
    if (lang == "ko") return "Noto Sans CJK KR";
    if (lang == "th") return "Noto Sans Thai";
    if (lang == "hi") return "Noto Sans Devanagari";
    if (lang == "ar") return "Noto Sans Arabic";
    return "Noto Sans";  // Latin, Cyrillic and Vietnamese
}

const std::vector<std::string>& FontLocator::shippedLanguages() {
    static const std::vector<std::string> langs = {"en", "zh", "fr", "it", "de", "es", "ru", "ko", "ja",
                                                   "pt", "nl", "id", "hi", "ms", "fil", "th", "vi"};
    return langs;
}

std::optional<FontFile> FontLocator::find(std::string_view language) {
    const std::string lang = baseLanguage(language);
    // Held across locate(), so two threads cannot run the same lookup at once.
    std::lock_guard lock(s_mutex);
    auto key = std::make_pair(lang, false);
    if (auto it = s_cache.find(key); it != s_cache.end()) return it->second;
    auto f = locate(lang, false);
    s_cache[key] = f;
    return f;
}

std::optional<FontFile> FontLocator::findBold(std::string_view language) {
    const std::string lang = baseLanguage(language);
    {
        std::lock_guard lock(s_mutex);
        auto key = std::make_pair(lang, true);
        if (auto it = s_cache.find(key); it != s_cache.end()) return it->second;
        auto f = locate(lang, true);
        s_cache[key] = f;
        if (f) return f;
    }
    // The block above has released the mutex by now; find() locks it again, and std::mutex is not
    // recursive.
    return find(lang);
}

std::optional<FontFile> FontLocator::forLanguageCode(int code, bool bold) {
    std::string_view iso = DeviceLanguage::isoName(code);
    if (iso.empty()) iso = "en";
    return bold ? findBold(iso) : find(iso);
}

void FontLocator::clearCache() {
    std::lock_guard lock(s_mutex);
    s_cache.clear();
    // Lets problems that persist be logged again after a reset.
    s_reported.clear();
}

}  // namespace engine
