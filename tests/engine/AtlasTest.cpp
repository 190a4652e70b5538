// The cooked sprite sheets, the packer, the frame cache and asset lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

#include "../../tools/atlas-cook/AtlasPacker.h"
#include "RenderTestSupport.h"
#include "TestDesign.h"
#include "engine/Assets.h"
#include "engine/Renderer.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture.h"

using namespace engine;
namespace fs = std::filesystem;
using rendertest::LogCapture;

namespace {

// Reads in binary mode so the bytes come back unchanged. A file that cannot be opened gives an
// empty string rather than an error, so callers notice it only through what they do with the text.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The own size written in an SVG's root element.
std::pair<int, int> svgSize(const fs::path& p) {
    // The text must contain "<svg": without it find gives npos and substr throws, which gtest
    // reports as a failure of the calling test.
    const std::string text = readAll(p);
    std::smatch w, h;
    // Cutting the text to 400 characters from the root tag keeps most of the drawing's own width
    // and height attributes out of the search. It is a named string because the matches hold
    // iterators into it and are read after the searches.
    const std::string head = text.substr(text.find("<svg"), 400);
    // The leading \s keeps "stroke-width" from matching as the width. The pattern does not ask for
    // a closing quote, so a unit after the number is ignored: width="56px" gives 56.
    const std::regex rw("\\swidth=\"([0-9.]+)"), rh("\\sheight=\"([0-9.]+)");
    // A root element without both attributes gives 0 x 0, which then fails the comparison with any
    // real picture size.
    if (!std::regex_search(head, w, rw) || !std::regex_search(head, h, rh)) return {0, 0};
    // Adding 0.5 before the cast rounds to the nearest pixel: 55.5 becomes 56 and 56.4 stays 56.
    return {static_cast<int>(std::stod(w[1]) + 0.5), static_cast<int>(std::stod(h[1]) + 0.5)};
}

// Two rectangles clash only when they are closer than the gap on both axes. With x 2, width 80 and
// gap 2, a neighbour at x 84 is far enough (84 < 84 is false), while one at x 83 is not.
bool overlap(const nlohmann::json& a, const nlohmann::json& b, int gap) {
    const int ax = a["x"], ay = a["y"], aw = a["w"], ah = a["h"];
    const int bx = b["x"], by = b["y"], bw = b["w"], bh = b["h"];
    return ax < bx + bw + gap && bx < ax + aw + gap && ay < by + bh + gap && by < ay + ah + gap;
}

// Only folders count as sheets; loose files in sprites/ are passed over. A missing sprites/ folder
// makes the iterator throw.
std::vector<fs::path> sheetSources() {
    std::vector<fs::path> dirs;
    for (const auto& e : fs::directory_iterator(assets::sourceDir() / "sprites"))
        if (e.is_directory()) dirs.push_back(e.path());
    // Directory iteration has no defined order, so sorting keeps the order of checks and failure
    // messages the same from run to run.
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

// --- the cook's output -------------------------------------------------------------------------

TEST(CookedAtlasTest, EverySheetFolderIsCookedWithOneFramePerSvgAtItsOwnSize) {
    // The PNG's real size is read by loading it as a texture, which needs a renderer; the 16 x 16
    // target itself is never drawn to here.
    auto renderer = Renderer::createHeadless(16, 16, engine_test::kDesignSize);
    const auto dirs = sheetSources();
    // With no folders the loop below would check nothing and the test would pass.
    ASSERT_FALSE(dirs.empty());
    for (const auto& dir : dirs) {
        const std::string sheet = dir.filename().string();
        SCOPED_TRACE("sheet " + sheet);
        const fs::path json = assets::cookedDir() / "sheets" / (sheet + ".json");
        ASSERT_TRUE(fs::exists(json)) << json;
        // This parse throws on malformed text, so a broken index ends the test as a failure.
        const auto index = nlohmann::json::parse(readAll(json));
        EXPECT_EQ(index["image"], sheet + ".png");
        const auto& frames = index["frames"];
        // Same names as the sources, .svg → .png.
        std::set<std::string> expected, got;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".svg") expected.insert(e.path().stem().string() + ".png");
        for (auto it = frames.begin(); it != frames.end(); ++it) got.insert(it.key());
        // Comparing whole sets catches both a source that was not cooked and a frame whose source
        // is gone.
        EXPECT_EQ(got, expected);
        // Own sizes, inside the atlas, apart by the padding.
        TexturePtr atlas = renderer->loadTexture((assets::cookedDir() / "sheets" / (sheet + ".png")).string());
        ASSERT_TRUE(atlas);
        // The size the index states must be that of the PNG, since frame rectangles are given in
        // its pixels.
        EXPECT_EQ(index["size"]["w"], atlas->width());
        EXPECT_EQ(index["size"]["h"], atlas->height());
        std::vector<nlohmann::json> rects;
        for (auto it = frames.begin(); it != frames.end(); ++it) {
            // The way back from frame to source: "x.png" in the index is measured against "x.svg"
            // in the sheet's folder.
            const auto [w, h] = svgSize(dir / (fs::path(it.key()).stem().string() + ".svg"));
            EXPECT_EQ((*it)["w"], w) << it.key();
            EXPECT_EQ((*it)["h"], h) << it.key();
            EXPECT_GE((*it)["x"].get<int>(), 2);
            EXPECT_GE((*it)["y"].get<int>(), 2);
            EXPECT_LE((*it)["x"].get<int>() + w, atlas->width()) << it.key();
            EXPECT_LE((*it)["y"].get<int>() + h, atlas->height()) << it.key();
            rects.push_back(*it);
        }
        // Starting j after i compares each pair once and never a frame with itself.
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(overlap(rects[i], rects[j], 2)) << rects[i].dump() << " vs " << rects[j].dump();
    }
}

TEST(CookedAtlasTest, WholeImagesAreCookedAtTheirOwnSize) {
    auto renderer = Renderer::createHeadless(16, 16, engine_test::kDesignSize);
    const fs::path src = assets::sourceDir() / "fonts" / "test_digits.svg";
    const fs::path cooked = assets::cookedDir() / "fonts" / "test_digits.png";
    ASSERT_TRUE(fs::exists(cooked));
    TexturePtr t = renderer->loadTexture(cooked.string());
    ASSERT_TRUE(t);
    EXPECT_EQ(std::make_pair(t->width(), t->height()), svgSize(src));
    // The images folder is optional, so the fixed test_digits picture above guarantees at least
    // one whole image is checked.
    if (fs::is_directory(assets::sourceDir() / "images")) {
        for (const auto& e : fs::directory_iterator(assets::sourceDir() / "images")) {
            if (e.path().extension() != ".svg") continue;
            TexturePtr img =
                renderer->loadTexture((assets::cookedDir() / "images" / (e.path().stem().string() + ".png")).string());
            ASSERT_TRUE(img) << e.path();
            EXPECT_EQ(std::make_pair(img->width(), img->height()), svgSize(e.path())) << e.path();
        }
    }
}

// --- the packer --------------------------------------------------------------------------------

TEST(AtlasPackerTest, RandomSetsNeverOverlapAndStayInside) {
    // The fixed seed and plain modulo give the same sets on every run, so a round number in a
    // failure message can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        // Each round packs 1 to 60 items with sides of 1 to 200 pixels, so single items and very
        // thin ones can occur too.
        std::vector<atlas::Item> items(1 + rng() % 60);
        for (auto& it : items) it = {static_cast<int>(1 + rng() % 200), static_cast<int>(1 + rng() % 200)};
        const auto p = atlas::pack(items, 2);
        // Placement i belongs to item i. The loops below index both lists together, so a length
        // mismatch has to stop the test here.
        ASSERT_EQ(p.placements.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& a = p.placements[i];
            EXPECT_GE(a.x, 2);
            EXPECT_GE(a.y, 2);
            // The padding is also required at the right and bottom edges, not just between items.
            EXPECT_LE(a.x + items[i].w + 2, p.width);
            EXPECT_LE(a.y + items[i].h + 2, p.height);
            for (size_t j = i + 1; j < items.size(); ++j) {
                const auto& b = p.placements[j];
                // Being clear on one side is enough. An item at x 2 with width 80 needs its right
                // neighbour at x 84 or more, whatever their y values are.
                const bool apart = a.x + items[i].w + 2 <= b.x || b.x + items[j].w + 2 <= a.x ||
                                   a.y + items[i].h + 2 <= b.y || b.y + items[j].h + 2 <= a.y;
                EXPECT_TRUE(apart) << "round " << round << " items " << i << "," << j;
            }
        }
        // Not wastefully sparse: at least a third of the atlas is pictures.
        long long area = 0;
        for (const auto& it : items) area += static_cast<long long>(it.w) * it.h;
        // The bound works out to more than a sixth of the atlas: for 256 x 256 pixels, half is
        // 32768, so the items must cover at least 10923.
        EXPECT_GT(area * 3, static_cast<long long>(p.width) * p.height / 2) << "round " << round;
    }
}

TEST(AtlasPackerTest, SameInputGivesTheSameAtlas) {
    // The two 80 x 80 items are there because equal sizes could be ordered either way; the packer
    // must settle such ties the same each time.
    const std::vector<atlas::Item> items{{80, 80}, {240, 160}, {32, 90}, {80, 80}, {10, 10}};
    const auto a = atlas::pack(items, 2), b = atlas::pack(items, 2);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(a.placements[i].x, b.placements[i].x);
        EXPECT_EQ(a.placements[i].y, b.placements[i].y);
    }
    // An empty input is allowed and gives no placements.
    EXPECT_EQ(atlas::pack({}, 2).placements.size(), 0u);
}

// --- the frame cache ---------------------------------------------------------------------------

TEST(SpriteFrameCacheTest, SheetFramesAreKnownWithoutARenderer) {
    // The cache is a single shared instance, so sheets loaded in one test stay known to later
    // tests in the same process.
    auto& cache = SpriteFrameCache::instance();
    ASSERT_TRUE(cache.loadSheet("sample"));
    auto f = cache.find("sample_fruit_2.png");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), (Size{56, 72}));
    EXPECT_FALSE(f->placeholder);
    EXPECT_NE(f->imagePath.find("sample.png"), std::string::npos);
    EXPECT_EQ(cache.find("sample_fruit_2"), nullptr);  // names keep their .png
}

TEST(SpriteFrameCacheTest, LoadAllFindsEveryCookedSheet) {
    auto& cache = SpriteFrameCache::instance();
    cache.loadAllSheets();
    for (const auto& dir : sheetSources())
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".svg") {
                EXPECT_TRUE(cache.hasFrame(e.path().stem().string() + ".png")) << e.path();
            }
}

TEST(SpriteFrameCacheTest, MissingSheetLogsOnce) {
    auto& cache = SpriteFrameCache::instance();
    // The capture has to start before the first call, because only that one is expected to log;
    // the second must fail quietly.
    LogCapture log;
    EXPECT_FALSE(cache.loadSheet("no_such_sheet_for_test"));
    EXPECT_FALSE(cache.loadSheet("no_such_sheet_for_test"));
    EXPECT_EQ(log.count("no_such_sheet_for_test"), 1) << log.all();
}

TEST(SpriteFrameCacheTest, MissingFrameGivesThePlaceholderAndOneLogLine) {
    auto& cache = SpriteFrameCache::instance();
    LogCapture log;
    auto a = cache.getFrame("no_such_frame_for_atlas_test.png");
    auto b = cache.getFrame("no_such_frame_for_atlas_test.png");
    // This compares pointers: both misses must return the one shared placeholder, not a new frame
    // each time.
    EXPECT_EQ(a, SpriteFrameCache::placeholder());
    EXPECT_EQ(b, a);
    EXPECT_EQ(a->size(), (Size{32, 32}));
    EXPECT_EQ(log.count("no_such_frame_for_atlas_test.png"), 1) << log.all();
}

struct IndexCase {
    const char* name;
    const char* json;
    // A piece of text the error message must contain, so that each index is refused for the
    // intended reason.
    const char* errorPart;
};

class SheetIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(SheetIndexTest, BrokenIndexesAreRefusedWhole) {
    auto& cache = SpriteFrameCache::instance();
    std::string error;
    EXPECT_FALSE(cache.addSheetFromJson(GetParam().json, "/tmp", error));
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
    // The cases with frames all use this name, so finding it would mean part of a refused index
    // had been registered.
    EXPECT_FALSE(cache.hasFrame("index_test_a.png"));
}

// A valid JSON array is refused with the same "JSON" error as malformed text, since the top level
// must be an object. Faults inside a frame must name that frame in the error.
INSTANTIATE_TEST_SUITE_P(
    Indexes, SheetIndexTest,
    ::testing::Values(IndexCase{"notJson", "{frames:", "JSON"}, IndexCase{"array", "[1,2]", "JSON"},
                      IndexCase{"noImage", R"({"frames":{"index_test_a.png":{"x":0,"y":0,"w":1,"h":1}}})", "image"},
                      IndexCase{"noFrames", R"({"image":"a.png"})", "frames"},
                      IndexCase{"frameWithoutSize", R"({"image":"a.png","frames":{"index_test_a.png":{"x":0,"y":0}}})",
                                "index_test_a.png"},
                      IndexCase{"negative",
                                R"({"image":"a.png","frames":{"index_test_a.png":{"x":-4,"y":0,"w":1,"h":1}}})",
                                "index_test_a.png"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// --- asset lookup ------------------------------------------------------------------------------

class AssetsTest : public ::testing::Test {
protected:
    // The files differ by root: both.txt is in both with different contents, only_second.txt is in
    // the second alone, and drawn.svg has no PNG beside it. Each stream is a temporary, so its
    // file is closed before any lookup.
    void SetUp() override {
        for (auto* d : {&first, &second}) fs::create_directories(*d / "sub");
        std::ofstream(second / "sub" / "only_second.txt") << "2";
        std::ofstream(first / "sub" / "both.txt") << "1";
        std::ofstream(second / "sub" / "both.txt") << "2";
        std::ofstream(second / "sub" / "drawn.svg") << "<svg/>";
    }
    void TearDown() override {
        // Roots and environment belong to the whole process and would redirect lookups in later
        // tests. Setting the roots also drops remembered answers, which would otherwise name files
        // deleted below.
        assets::setSearchRoots({});
        unsetenv("PLOVENDA_ASSETS");
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing.
        fs::remove_all(base, ec);
    }
    // The process id keeps test processes running at the same time out of each other's folders.
    // base must stay declared before first and second, which are built from it.
    fs::path base = fs::temp_directory_path() / ("assets_test_" + std::to_string(::getpid()));
    fs::path first = base / "a";
    fs::path second = base / "b";
};

TEST_F(AssetsTest, BuildRootsComeFirstThenTheExecutablesFolder) {
    // Holds only while no roots are set and the environment variable is absent, as TearDown leaves
    // things.
    const auto roots = assets::searchRoots();
    ASSERT_GE(roots.size(), 2u);
    EXPECT_EQ(roots[0], assets::cookedDir());
    EXPECT_EQ(roots[1], assets::sourceDir());
    EXPECT_TRUE(assets::find("sheets/sample.json"));
}

TEST_F(AssetsTest, SetRootsAreSearchedInOrder) {
    assets::setSearchRoots({first, second});
    EXPECT_EQ(assets::find("sub/both.txt"), first / "sub" / "both.txt");
    EXPECT_EQ(assets::find("sub/only_second.txt"), second / "sub" / "only_second.txt");
    EXPECT_FALSE(assets::find("sub/none.txt"));
    // An empty name finds nothing, although joined to a root it would name an existing folder.
    EXPECT_FALSE(assets::find(""));
    EXPECT_FALSE(assets::find("sheets/sample.json"));  // the build's roots are replaced
}

TEST_F(AssetsTest, EnvironmentListReplacesTheBuildRoots) {
    // The list is separated by colons and puts the second folder first, the reverse of the other
    // tests, so the answer shows that the list's own order is followed.
    setenv("PLOVENDA_ASSETS", (second.string() + ":" + first.string()).c_str(), 1);
    EXPECT_EQ(assets::find("sub/both.txt"), second / "sub" / "both.txt");
    assets::setSearchRoots({first});  // the setter wins over the environment
    EXPECT_EQ(assets::find("sub/both.txt"), first / "sub" / "both.txt");
}

TEST_F(AssetsTest, AnswersAreRememberedUntilTheRootsAreSetAgain) {
    // One name is asked while its file exists and one while it does not; then the disk is changed
    // the other way round for both. Setting even the same roots again is enough to make lookups
    // read the disk anew.
    assets::setSearchRoots({first, second});
    EXPECT_EQ(assets::find("sub/only_second.txt"), second / "sub" / "only_second.txt");
    EXPECT_FALSE(assets::find("sub/later.txt"));
    fs::remove(second / "sub" / "only_second.txt");
    std::ofstream(first / "sub" / "later.txt") << "3";
    // No file-system call for names already asked: both answers stand.
    EXPECT_EQ(assets::find("sub/only_second.txt"), second / "sub" / "only_second.txt");
    EXPECT_FALSE(assets::find("sub/later.txt"));
    assets::setSearchRoots({first, second});
    EXPECT_FALSE(assets::find("sub/only_second.txt"));
    EXPECT_EQ(assets::find("sub/later.txt"), first / "sub" / "later.txt");
}

TEST_F(AssetsTest, AbsolutePathsAndUncookedSvgsAreFound) {
    assets::setSearchRoots({first, second});
    EXPECT_EQ(assets::find((second / "sub" / "both.txt").string()), second / "sub" / "both.txt");
    EXPECT_FALSE(assets::find((second / "sub" / "nope.txt").string()));
    // When the PNG is absent, the SVG of the same stem is returned, so the path found can have
    // another extension than the name asked for.
    EXPECT_EQ(assets::find("sub/drawn.png"), second / "sub" / "drawn.svg");
}

}  // namespace

namespace {

// The game asks for whole images, fonts, particle files and sounds by bare file name.
TEST(AssetFind, BareNamesAreFoundInTheFolderOfTheirKind) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "plovenda-assets-find";
    // This folder has a fixed name, so leftovers of an earlier run are cleared before the files
    // are made.
    fs::remove_all(root);
    for (const char* f : {"images/pic.png", "fonts/digits.fnt", "particles/stars.plist", "sounds/pop.mp3",
                          "images/drawn.svg", "plain.txt"}) {
        fs::create_directories((root / f).parent_path());
        std::ofstream(root / f) << "x";
    }
    engine::assets::setSearchRoots({root});
    struct Case {
        const char* name;
        const char* expected;  // relative to root, or "" for not found
    } cases[] = {
        {"pic.png", "images/pic.png"},          {"digits.fnt", "fonts/digits.fnt"},
        {"stars.plist", "particles/stars.plist"}, {"pop.mp3", "sounds/pop.mp3"},
        {"drawn.png", "images/drawn.svg"},      {"plain.txt", "plain.txt"},
        {"images/pic.png", "images/pic.png"},   {"other/pic.png", ""},
        {"missing.png", ""},
    };
    for (const auto& c : cases) {
        const auto found = engine::assets::find(c.name);
        // Only a result inside the temporary root counts as wrong here; rfind from position 0 is a
        // test for that prefix. "other/pic.png" shows that a name with a folder is not redirected
        // to images/.
        if (*c.expected == '\0') {
            EXPECT_FALSE(found && found->string().rfind(root.string(), 0) == 0) << c.name;
        } else {
            // The path is dereferenced on the next line, so a miss has to stop the test.
            ASSERT_TRUE(found) << c.name;
            EXPECT_EQ(*found, root / c.expected) << c.name;
        }
    }
    // Returns lookups to the default roots and forgets the answers that point into the folder
    // about to be removed.
    engine::assets::setSearchRoots({});
    fs::remove_all(root);
}

}  // namespace
