// Every asset name the game asks for must exist once the build has cooked the art: the string
// literals ending in .png/.fnt/.plist/.mp3 in the game's code and layouts, and the committed list
// assets/asset-names.txt (names code builds at run time). Frames are looked up in the cooked sheet
// indexes, files through engine::assets::find, fonts and particle files are also read and checked.
// A bare file name is looked for in its kind's folder (images/, fonts/, particles/, sounds/), as
// the game's loaders ask for it; a name with a folder is looked up as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/BitmapFontLabel.h"
#include "engine/DigitLabel.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteFrameCache.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

enum class Kind { Frame, Image, Picture, Font, Particle, Sound };

/// One name the game uses, and where it was found (for the failure message).
struct AssetName {
    Kind kind;
    std::string name;
    std::string where;
};

std::optional<std::string> readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

/// The kind a name has by its extension alone (a bare ".png" may be a frame or an image file).
std::optional<Kind> kindByExtension(const std::string& name) {
    if (endsWith(name, ".png")) return Kind::Picture;
    if (endsWith(name, ".fnt")) return Kind::Font;
    if (endsWith(name, ".plist")) return Kind::Particle;
    if (endsWith(name, ".mp3")) return Kind::Sound;
    return std::nullopt;
}

/// True for text that can be an asset name: no blanks, not just an extension (".png" used to
/// append), and something before the extension.
bool looksLikeAssetName(const std::string& s) {
    if (s.empty() || s.front() == '.') return false;
    return std::none_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) || c == '"'; });
}

/// True when the quote at `i` sits inside a number (1'000, 0xFF'FF) rather than opening a char.
bool isDigitSeparator(const std::string& src, size_t i) {
    size_t start = i;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(src[start - 1])) || src[start - 1] == '\'')) --start;
    return start < i && std::isdigit(static_cast<unsigned char>(src[start]));
}

/// The string literals of C++ source, comments skipped (plain, prefixed and raw literals).
std::vector<std::string> cppStringLiterals(const std::string& src) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = src.size();
    while (i < n) {
        const char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '\'' && isDigitSeparator(src, i)) {
            ++i;
        } else if (c == '\'') {
            ++i;
            while (i < n && src[i] != '\'' && src[i] != '\n') i += (src[i] == '\\') ? 2 : 1;
            ++i;
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
            const size_t open = src.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t end = src.find(close, open + 1);
            if (end == std::string::npos) break;
            out.push_back(src.substr(open + 1, end - open - 1));
            i = end + close.size();
        } else if (c == '"') {
            std::string text;
            ++i;
            while (i < n && src[i] != '"' && src[i] != '\n') {
                if (src[i] == '\\' && i + 1 < n) {
                    text += src[i + 1];
                    i += 2;
                } else {
                    text += src[i++];
                }
            }
            out.push_back(text);
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

/// Every string value (and key) anywhere in a JSON document.
void jsonStrings(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_string()) {
        out.push_back(j.get<std::string>());
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            out.push_back(it.key());
            jsonStrings(it.value(), out);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) jsonStrings(v, out);
    }
}

/// Frame name -> sheet, read from the cooked sheet indexes.
struct CookedFrames {
    std::map<std::string, std::string> sheetOf;
    std::vector<std::string> problems;  // unreadable indexes, frames in two sheets
    int sheets = 0;
};

CookedFrames readCookedFrames() {
    CookedFrames f;
    const fs::path dir = assets::cookedDir() / "sheets";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        f.problems.push_back("no cooked sheets folder " + dir.string() + " (build the cooked_assets target)");
        return f;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        const std::string sheet = entry.path().stem().string();
        const auto text = readText(entry.path());
        const auto json = nlohmann::json::parse(text.value_or(""), nullptr, false);
        if (json.is_discarded() || !json.contains("frames") || !json["frames"].is_object()) {
            f.problems.push_back("unreadable sheet index " + entry.path().string());
            continue;
        }
        ++f.sheets;
        for (auto it = json["frames"].begin(); it != json["frames"].end(); ++it) {
            auto [pos, added] = f.sheetOf.emplace(it.key(), sheet);
            if (!added) f.problems.push_back("frame " + it.key() + " is in sheets " + pos->second + " and " + sheet);
        }
    }
    return f;
}

const CookedFrames& cookedFrames() {
    static const CookedFrames frames = readCookedFrames();
    return frames;
}

bool isFrame(const std::string& name) {
    const std::string base = fs::path(name).filename().string();
    return cookedFrames().sheetOf.count(base) > 0;
}

/// A whole image file as the game names it: bare names live under images/.
bool isImageFile(const std::string& name) {
    if (name.find('/') != std::string::npos) return assets::find(name).has_value();
    return assets::find("images/" + name).has_value();
}

std::optional<fs::path> inFolder(const std::string& folder, const std::string& name) {
    if (name.find('/') != std::string::npos) return assets::find(name);
    return assets::find(folder + "/" + name);
}

/// Why a font cannot be used ("" when it can): it must load, with its page, and draw 0-9.
std::string fontProblem(const std::string& name) {
    const auto path = inFolder("fonts", name);
    if (!path) return "no font file fonts/" + name;
    const auto font = BMFont::load(path->string());
    if (!font) return "font " + path->string() + " does not load (see the log line above)";
    for (char d = '0'; d <= '9'; ++d)
        if (!font->glyph(static_cast<uint32_t>(d))) return std::string("font has no glyph '") + d + "'";
    return "";
}

/// Why a particle file cannot be used ("" when it can): it must parse, and its texture must be a
/// cooked frame or an image file the engine finds by that name.
std::string particleProblem(const std::string& name) {
    if (!inFolder("particles", name)) return "no particle file particles/" + name;
    const auto text = readText(*inFolder("particles", name));
    std::string error;
    const auto config = ParticleConfig::fromJson(text.value_or(""), error);
    if (!config) return "broken particle file: " + error;
    if (!config->texture.empty() && !isFrame(config->texture) && !assets::find(config->texture))
        return "its texture '" + config->texture + "' is neither a cooked frame nor a file";
    return "";
}

/// Why a name does not resolve ("" when it does).
std::string problem(const AssetName& a) {
    switch (a.kind) {
        case Kind::Frame:
            return isFrame(a.name) ? "" : "no cooked sheet has the frame";
        case Kind::Image:
            return isImageFile(a.name) ? "" : "no image file images/" + a.name;
        case Kind::Picture:
            return isFrame(a.name) || isImageFile(a.name) ? "" : "neither a cooked frame nor an image file";
        case Kind::Font:
            return fontProblem(a.name);
        case Kind::Particle:
            return particleProblem(a.name);
        case Kind::Sound:
            return inFolder("sounds", a.name) ? "" : "no sound file sounds/" + a.name;
    }
    return "unknown kind";
}

/// A name with a printf number in it ("gezi_0%d.png") resolves when some number 0..99 makes it resolve.
std::string patternProblem(const AssetName& a) {
    const size_t pct = a.name.find('%');
    size_t end = pct + 1;
    while (end < a.name.size() && std::isdigit(static_cast<unsigned char>(a.name[end]))) ++end;
    if (end >= a.name.size() || a.name[end] != 'd') return "pattern with an unknown conversion";
    const std::string spec = a.name.substr(pct, end - pct + 1);
    for (int n = 0; n < 100; ++n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, spec.c_str(), n);
        AssetName one = a;
        one.name = a.name.substr(0, pct) + buf + a.name.substr(end + 1);
        if (problem(one).empty()) return "";
    }
    return "no number 0..99 makes the pattern resolve";
}

std::string check(const AssetName& a) { return a.name.find('%') != std::string::npos ? patternProblem(a) : problem(a); }

/// Names used in literals of the given files.
void collectLiterals(const fs::path& file, const std::vector<std::string>& strings, std::vector<AssetName>& out) {
    for (const auto& s : strings) {
        const auto kind = kindByExtension(s);
        if (kind && looksLikeAssetName(s)) out.push_back({*kind, s, file.string()});
    }
}

std::vector<fs::path> filesUnder(const fs::path& dir, const std::set<std::string>& extensions) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && extensions.count(e.path().extension().string())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

fs::path projectDir() { return assets::sourceDir().parent_path(); }

/// The committed list: "<kind> <name>" lines, '#' comments. Bad lines come back as problems.
std::vector<AssetName> listedNames(std::vector<std::string>& badLines) {
    static const std::map<std::string, std::pair<Kind, std::string>> kinds = {
        {"frame", {Kind::Frame, ".png"}},       {"image", {Kind::Image, ".png"}},
        {"font", {Kind::Font, ".fnt"}},         {"particle", {Kind::Particle, ".plist"}},
        {"sound", {Kind::Sound, ".mp3"}},
    };
    std::vector<AssetName> names;
    const fs::path list = assets::sourceDir() / "asset-names.txt";
    const auto text = readText(list);
    if (!text) {
        badLines.push_back("cannot read " + list.string());
        return names;
    }
    std::istringstream in(*text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind, name, extra;
        words >> kind >> name >> extra;
        const std::string where = list.string() + ":" + std::to_string(number);
        const auto k = kinds.find(kind);
        if (k == kinds.end() || name.empty() || !extra.empty() || !endsWith(name, k->second.second)) {
            badLines.push_back(where + ": '" + line + "' is not '<frame|image|font|particle|sound> <name>'");
            continue;
        }
        names.push_back({k->second.first, name, where});
    }
    return names;
}

void expectAllResolve(const std::vector<AssetName>& names) {
    for (const auto& a : names) {
        const std::string why = check(a);
        EXPECT_TRUE(why.empty()) << a.where << ": " << a.name << ": " << why;
    }
}

// --- the cooked art the checks read -------------------------------------------------------------

TEST(AssetNames, CookedSheetIndexesAreReadableAndNoFrameIsInTwoSheets) {
    const auto& frames = cookedFrames();
    for (const auto& p : frames.problems) ADD_FAILURE() << p;
    EXPECT_GT(frames.sheets, 0);
    EXPECT_GT(frames.sheetOf.size(), 100u) << "the art kit has far more frames than that";
}

// --- the checker itself: it must refuse what the game could not load ------------------------------

struct ResolveCase {
    const char* label;
    Kind kind;
    const char* name;
    bool resolves;
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.label; }

class Resolution : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolution, TellsUsableNamesFromMissingOnes) {
    const auto& c = GetParam();
    const std::string why = check({c.kind, c.name, "case"});
    EXPECT_EQ(why.empty(), c.resolves) << c.name << ": " << why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Resolution,
    ::testing::Values(ResolveCase{"frame", Kind::Frame, "fruit_type_1.png", true},
                      ResolveCase{"noSuchFrame", Kind::Frame, "fruit_type_0.png", false},
                      ResolveCase{"imageIsNoFrame", Kind::Frame, "xinxin.png", false},
                      ResolveCase{"image", Kind::Image, "xinxin.png", true},
                      ResolveCase{"frameIsNoImage", Kind::Image, "fruit_type_1.png", false},
                      ResolveCase{"pictureAsFrame", Kind::Picture, "jinbi.png", true},
                      ResolveCase{"pictureAsImage", Kind::Picture, "shuzi_32.png", true},
                      ResolveCase{"noPicture", Kind::Picture, "shuzi_99.png", false},
                      ResolveCase{"pattern", Kind::Frame, "gezi_0%d.png", true},
                      ResolveCase{"patternMatchingNothing", Kind::Frame, "gezi_1%d.png", false},
                      ResolveCase{"font", Kind::Font, "Fruit_shu_Font.fnt", true},
                      ResolveCase{"noFont", Kind::Font, "Missing_Font.fnt", false},
                      ResolveCase{"particle", Kind::Particle, "magic.plist", true},
                      ResolveCase{"noParticle", Kind::Particle, "nothing.plist", false},
                      ResolveCase{"sound", Kind::Sound, "ef_button.mp3", true},
                      ResolveCase{"noSound", Kind::Sound, "ef_nothing.mp3", false}),
    [](const auto& tp) { return std::string(tp.param.label); });

struct LiteralCase {
    const char* label;
    const char* source;
    std::vector<std::string> literals;
};

void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.label; }

class Literals : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(Literals, AreReadFromCodeButNotFromComments) {
    EXPECT_EQ(cppStringLiterals(GetParam().source), GetParam().literals);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Literals,
    ::testing::Values(
        LiteralCase{"plain", R"(auto s = frame("a.png");)", {"a.png"}},
        LiteralCase{"lineComment", "// \"gone.png\"\nf(\"kept.png\");", {"kept.png"}},
        LiteralCase{"blockComment", "/* \"gone.png\" */ f(\"kept.png\");", {"kept.png"}},
        LiteralCase{"escapedQuote", R"(f("say \"hi\"", "b.png");)", {"say \"hi\"", "b.png"}},
        LiteralCase{"charLiteralQuote", "char q = '\"'; f(\"c.png\");", {"c.png"}},
        LiteralCase{"digitSeparator", "int n = 1'000; f(\"d.png\");", {"d.png"}},
        LiteralCase{"raw", "auto j = R\"x(\"e.png\")x\";", {"\"e.png\""}}),
    [](const auto& tp) { return std::string(tp.param.label); });

// --- the names the game uses ------------------------------------------------------------------

TEST(AssetNames, EveryNameInTheCommittedListResolves) {
    std::vector<std::string> badLines;
    const auto names = listedNames(badLines);
    for (const auto& b : badLines) ADD_FAILURE() << b;
    EXPECT_FALSE(names.empty());
    expectAllResolve(names);
}

TEST(AssetNames, EveryNameInTheGamesCodeResolves) {
    std::vector<AssetName> names;
    for (const auto& file : filesUnder(projectDir() / "src", {".h", ".cpp"}))
        collectLiterals(file, cppStringLiterals(readText(file).value_or("")), names);
    expectAllResolve(names);
}

TEST(AssetNames, EveryNameInTheLayoutsResolves) {
    std::vector<AssetName> names;
    for (const auto& file : filesUnder(assets::sourceDir() / "layouts", {".json"})) {
        const auto json = nlohmann::json::parse(readText(file).value_or(""), nullptr, false);
        if (json.is_discarded()) {
            ADD_FAILURE() << file << ": not JSON";
            continue;
        }
        std::vector<std::string> strings;
        jsonStrings(json, strings);
        collectLiterals(file, strings, names);
    }
    expectAllResolve(names);
}

TEST(AssetNames, EverySoundFileIsListed) {
    // A sound nobody lists is either dead weight or a name the code builds that the list forgot.
    std::vector<std::string> badLines;
    std::set<std::string> listed;
    for (const auto& a : listedNames(badLines))
        if (a.kind == Kind::Sound) listed.insert(a.name);
    for (const auto& file : filesUnder(assets::sourceDir() / "sounds", {".mp3"}))
        EXPECT_TRUE(listed.count(file.filename().string())) << file << " is not in asset-names.txt";
}

// --- the digit strips: a glyph for every character the game writes with them --------------------

struct StripCase {
    const char* label;
    const char* image;
    int glyphWidth;
    int glyphHeight;
    const char* text;  // everything the screens put in labels over this strip
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.label; }

class DigitStrips : public ::testing::TestWithParam<StripCase> {};

TEST_P(DigitStrips, HoldAGlyphForEveryCharacterTheScreensUse) {
    const auto& c = GetParam();
    const auto label = DigitLabel::create(c.text, c.image, c.glyphWidth, c.glyphHeight, '0');
    const int count = label->glyphCount();
    ASSERT_GT(count, 0) << c.image << " does not load as a strip of " << c.glyphWidth << " x " << c.glyphHeight;
    const auto indices = DigitLabel::glyphIndices(c.text, '0', count);
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_GE(indices[i], 0) << c.image << " has no glyph for '" << c.text[i] << "' (" << count << " glyphs)";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DigitStrips,
    ::testing::Values(
        // Target counts, boss unit sign ';', exchange balance "<2000", heart countdown "02=05".
        StripCase{"small", "shuzi_18.png", 18, 32, "0123456789;<="},
        // Moves, prop counts (':' none left), purchase counts (';' count sign).
        StripCase{"medium", "shuzi_32.png", 32, 56, "0123456789:;"},
        // Win-screen percent and start-popup amounts.
        StripCase{"large", "shuzi_47.png", 47, 66, "0123456789"}),
    [](const auto& tp) { return std::string(tp.param.label); });

// --- the stage-number font on its buttons --------------------------------------------------------

TEST(StageNumberFont, TheWidestStageNumberFitsTheButtonFaceAtTheButtonsScale) {
    // Stage buttons draw their number in this font at 0.4; the round face is two thirds of the
    // button (the rest is its white ring and shadow). Three-digit numbers are the widest.
    constexpr float kTitleScale = 0.4f;
    const auto button = SpriteFrameCache::instance().getFrame("biao_lan.png");
    ASSERT_FALSE(button->placeholder);
    const float face = button->size().width * 2.f / 3.f;
    for (const char* id : {"1", "88", "100", "158", "160"}) {
        const auto label = BitmapFontLabel::create(id, "fonts/Fruit_shu_Font.fnt");
        ASSERT_TRUE(label->getFont()) << "the font does not load";
        const Size size = label->getContentSize();
        EXPECT_LE(size.width * kTitleScale, face) << id;
        EXPECT_GE(size.height * kTitleScale, face * 0.4f) << id << " would be hard to read";
        EXPECT_LE(size.height * kTitleScale, face) << id;
    }
}

}  // namespace
