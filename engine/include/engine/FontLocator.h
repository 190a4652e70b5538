// Finds a TrueType font file for a language through fontconfig, preferring the Noto family that
// covers the language's script. Answers are cached; a language nothing covers logs once and falls
// back to any font fontconfig has.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A font file and the face inside it (collections such as the CJK fonts hold several).
struct FontFile {
    std::string path;
    int index = 0;
    bool operator==(const FontFile&) const = default;
};

class FontLocator {
public:
    /// The regular font for a language ("en", "zh", "th", "fil", ...; also a locale like "pt_BR").
    static std::optional<FontFile> find(std::string_view language);
    /// The bold font for a language (the regular one when there is no bold).
    static std::optional<FontFile> findBold(std::string_view language);
    /// The font for one of the game's language codes (DeviceLanguage).
    static std::optional<FontFile> forLanguageCode(int code, bool bold = false);
    /// The family asked for first for a language ("Noto Sans", "Noto Sans CJK JP", ...).
    static std::string preferredFamily(std::string_view language);
    /// The ISO names of the 17 languages the game ships.
    static const std::vector<std::string>& shippedLanguages();
    /// Forgets the cached answers (tests).
    static void clearCache();
};

}  // namespace engine
