// text-sheet: every text of the game's tables drawn on its real screen at its real size, one set of
// pages per language, so that a translation that turns into blobs, lacks glyphs or runs off its
// panel is seen at a glance.
//
//   text-sheet OUT_DIR [--lang CODE]...
//
// A text that a screen of the game shows is drawn in that screen's label; a text whose screen does
// not exist yet is drawn in the three text labels of the finished screens (a dialog's text, a panel's
// title, a ribbon's line), so it is seen in every look a later screen may give it. Each cell is a
// crop of the whole screen drawn with that text, captioned with the key and the label. Writes
// OUT_DIR/<language>-<page>.png and prints one line per text that has characters no font draws or
// whose screen cannot be made; exits 1 when there is any.
// Run headless with SDL_VIDEODRIVER=dummy.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "GameScreen.h"
#include "Localization.h"
#include "engine/DeviceLanguage.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Node.h"

namespace {

namespace fs = std::filesystem;

// A label of a finished screen, and when its screen has finished appearing.
struct Place {
    const char* layout;
    const char* outlet;
    float shownAt;  // seconds after the layout is loaded
    const char* name;
};

constexpr Place kDialogText{"ui_breakheart", "lb_loselife@Label", 0.5f, "dialog text"};
constexpr Place kPanelTitle{"jiesuan_chenggong", "lb_scoretitle@Label", 2.5f, "panel title"};
constexpr Place kRibbonLine{"HeroShowLayer", "lb_descrip@Label", 1.0f, "ribbon line"};

// Where the game shows each text today.
const std::map<std::string, Place>& homes() {
    static const std::map<std::string, Place> h = {
        {"ScoreTitle", {"jiesuan_chenggong", "lb_scoretitle@Label", 2.5f, "win screen"}},
        {"RewardTitle", {"jiesuan_chenggong", "lb_rewardtitle@Label", 2.5f, "win screen"}},
        {"HeroShowDescription", {"HeroShowLayer", "lb_descrip@Label", 1.0f, "hero banner"}},
        {"FarmGameFinishTips", {"ui_level_tanchu", "lb_levelDone@Label", 1.0f, "finish banner"}},
        {"LoseHeartDes", {"ui_breakheart", "lb_loselife@Label", 0.5f, "quit confirmation"}},
        {"LableTipsMessage", {"tap_tan", "lb_gemtitle@Label", 1.0f, "reward tip"}},
        {"PurchasePropsItemSuccessInfo", {"ui_jinbi", "lb_description@Label", 0.5f, "purchase dialog"}},
    };
    return h;
}

// The texts shown in a row of labels of one screen: task descriptions, login days.
const Place* rowHome(const std::string& key) {
    static const Place kTask{"meirirenwu", "lb_taskWeekDescribe@Label", 0.5f, "task row"};
    static const Place kLoginDay{"lianxudenglu", "lb_day8@Label", 0.5f, "login day"};
    if (key.rfind("TaskDescribe", 0) == 0) return &kTask;
    if (key.rfind("LoginTask", 0) == 0) return &kLoginDay;
    return nullptr;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

// The part of a frame inside a design-space box (y up), clamped to the frame.
Picture crop(const engine::Image& img, engine::Rect box) {
    const int x0 = std::clamp(static_cast<int>(box.minX()), 0, img.width);
    const int x1 = std::clamp(static_cast<int>(box.minX() + box.size.width + 0.999f), 0, img.width);
    const int top = std::clamp(img.height - static_cast<int>(box.minY() + box.size.height + 0.999f), 0, img.height);
    const int bottom = std::clamp(img.height - static_cast<int>(box.minY()), 0, img.height);
    Picture p;
    p.w = std::max(0, x1 - x0);
    p.h = std::max(0, bottom - top);
    p.rgba.resize(static_cast<size_t>(p.w) * p.h * 4);
    for (int y = 0; y < p.h; ++y)
        std::memcpy(&p.rgba[static_cast<size_t>(y) * p.w * 4],
                    &img.rgba[(static_cast<size_t>(top + y) * img.width + x0) * 4], static_cast<size_t>(p.w) * 4);
    return p;
}

// A node's box in world space (no rotation on these screens).
engine::Rect worldBox(const engine::Node& n) {
    const engine::Vec2 a = n.convertToWorldSpace({0, 0});
    const engine::Size s = n.getContentSize();
    const engine::Vec2 b = n.convertToWorldSpace({s.width, s.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

class Sheets {
public:
    explicit Sheets(engine::Director& director) : m_director(director) {}

    // The screen of `place` showing `text` in `language`, cropped around the label; empty when the
    // screen cannot be made. `missing` gets the characters no font draws.
    // A stand-in place shows its label alone: the screen's other texts (numbers beside a title) are
    // hidden, as they are not there where the text will be shown.
    Picture cell(const Place& place, const std::string& text, const std::string& language, bool alone,
                 int& missing) {
        engine::LayoutLoadResult loaded = engine::LayoutLoader::load(place.layout);
        if (!loaded.ok()) return {};
        engine::Label* label = nullptr;
        for (const auto& o : loaded.ownerOutlets) {
            auto* l = dynamic_cast<engine::Label*>(o.node.get());
            if (o.name == place.outlet)
                label = l;
            else if (alone && o.node && (l || o.node->getChildrenCount() == 0))
                o.node->setVisible(false);
        }
        if (!label) {
            std::cerr << "text-sheet: " << place.layout << " has no label " << place.outlet << "\n";
            return {};
        }
        label->setLanguage(language);
        label->setString(text);
        missing = label->countMissingGlyphs();
        auto scene = engine::Scene::create();
        scene->addChild(loaded.root);
        m_director.runWithScene(scene);
        step(place.shownAt);
        // A line wider than the label's box is drawn past it: the crop shows all of it.
        engine::Rect box = worldBox(*label);
        const float over = label->getTextSize().width * std::abs(label->getScaleX()) - box.size.width;
        if (over > 0) box = {box.minX() - over / 2, box.minY(), box.size.width + over, box.size.height};
        return shot(box, 14.f);
    }

    // A caption in small Latin letters.
    Picture caption(const std::string& text) {
        auto label = engine::Label::create(text, 14, "en");
        label->setTextColor({200, 200, 200, 255});
        label->setAnchorPoint({0, 0});
        label->setPosition(4, 4);
        auto scene = engine::Scene::create();
        scene->addChild(label);
        m_director.runWithScene(scene);
        step(0);
        return shot(worldBox(*label), 2.f);
    }

private:
    void step(float seconds) {
        for (float t = 0; t + 1e-4f < seconds; t += 1.f / 60.f) m_director.stepFrame(1.f / 60.f);
        m_director.stepFrame(0);
    }
    Picture shot(engine::Rect box, float margin) {
        m_director.drawFrame();
        engine::Renderer* r = m_director.renderer();
        if (!r) return {};
        box = {box.minX() - margin, box.minY() - margin, box.size.width + 2 * margin, box.size.height + 2 * margin};
        return crop(r->readPixels(), box);
    }
    engine::Director& m_director;
};

// Cells laid out in rows on pages of a fixed size.
class Pages {
public:
    Pages(std::string stem, int width, int height) : m_stem(std::move(stem)), m_w(width), m_h(height) { fresh(); }
    void add(const Picture& caption, const Picture& cell) {
        const int w = std::min(m_w - 2 * kGap, std::max(caption.w, cell.w));
        const int h = caption.h + cell.h;
        if (m_x + w + kGap > m_w) newRow();
        if (m_y + h + kGap > m_h && m_rowHeight + m_y > kGap) {
            flush();
            fresh();
        }
        blit(caption, m_x, m_y);
        blit(cell, m_x, m_y + caption.h);
        m_x += w + kGap;
        m_rowHeight = std::max(m_rowHeight, h);
    }
    int finish() {
        flush();
        return m_count;
    }

private:
    static constexpr int kGap = 10;
    void fresh() {
        m_page.assign(static_cast<size_t>(m_w) * m_h * 4, 0);
        for (size_t i = 0; i < m_page.size(); i += 4) {
            m_page[i] = 40;
            m_page[i + 1] = 44;
            m_page[i + 2] = 52;
            m_page[i + 3] = 255;
        }
        m_x = m_y = kGap;
        m_rowHeight = 0;
        m_used = false;
    }
    void newRow() {
        m_x = kGap;
        m_y += m_rowHeight + kGap;
        m_rowHeight = 0;
    }
    void blit(const Picture& p, int x, int y) {
        m_used = true;
        for (int row = 0; row < p.h && y + row < m_h; ++row) {
            const int n = std::min(p.w, m_w - x);
            if (n <= 0) return;
            std::memcpy(&m_page[(static_cast<size_t>(y + row) * m_w + x) * 4], &p.rgba[static_cast<size_t>(row) * p.w * 4],
                        static_cast<size_t>(n) * 4);
        }
    }
    void flush() {
        if (!m_used) return;
        const std::string path = m_stem + "-" + std::to_string(++m_count) + ".png";
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(m_page.data(), m_w, m_h, 32, m_w * 4, SDL_PIXELFORMAT_RGBA32);
        if (!s || IMG_SavePNG(s, path.c_str()) != 0) std::cerr << "text-sheet: could not write " << path << "\n";
        if (s) SDL_FreeSurface(s);
    }

    std::string m_stem;
    int m_w, m_h;
    std::vector<uint8_t> m_page;
    int m_x = 0, m_y = 0, m_rowHeight = 0, m_count = 0;
    bool m_used = false;
};

void usage() {
    std::cerr << "usage: text-sheet OUT_DIR [--lang CODE]...\n"
                 "  Draws every text of each language's table on its screen at its real size and writes\n"
                 "  OUT_DIR/<language>-<page>.png (all 17 languages unless --lang picks some).\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir;
    std::vector<int> languages;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lang" && i + 1 < argc) {
            const std::optional<int> code = engine::DeviceLanguage::parse(argv[++i]);
            if (!code || Localization::tableForLanguage(*code).empty()) {
                std::cerr << "text-sheet: no text table for language " << argv[i] << "\n";
                return 2;
            }
            languages.push_back(*code);
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] != '-' && outDir.empty()) {
            outDir = a;
        } else {
            usage();
            return 2;
        }
    }
    if (outDir.empty()) {
        usage();
        return 2;
    }
    if (languages.empty())
        for (int code = 0; code < engine::kLanguageCount; ++code)
            if (!Localization::tableForLanguage(code).empty()) languages.push_back(code);
    std::error_code ec;
    fs::create_directories(outDir, ec);

    engine::DirectorConfig config = GameScreen::config();
    config.headless = true;
    config.render = true;
    config.clearColor = {40, 44, 52, 255};
    engine::Director director(config);
    Sheets sheets(director);

    int problems = 0, pages = 0;
    for (const int code : languages) {
        const std::string iso(engine::DeviceLanguage::isoName(code));
        const auto table = Localization::loadTable(Localization::tableForLanguage(code));
        if (!table) {
            ++problems;
            continue;
        }
        // Cells of one height share rows: the pages stay few and full.
        std::vector<std::pair<Picture, Picture>> cells;
        for (const auto& [key, text] : *table) {
            std::vector<Place> places;
            const auto home = homes().find(key);
            const Place* row = rowHome(key);
            if (home != homes().end())
                places = {home->second};
            else if (row)
                places = {*row};
            else
                places = {kDialogText, kPanelTitle, kRibbonLine};
            for (const Place& place : places) {
                int missing = 0;
                const bool stand = home == homes().end() && !row;
                const Picture cell = sheets.cell(place, text, iso, stand, missing);
                if (cell.w == 0) {
                    std::cout << iso << " " << key << ": " << place.layout << " " << place.outlet
                              << " could not be drawn\n";
                    ++problems;
                    continue;
                }
                cells.emplace_back(sheets.caption(key + " - " + place.name + (stand ? " (no screen yet)" : "")), cell);
                if (missing > 0) {
                    std::cout << iso << " " << key << ": " << missing << " characters no font draws\n";
                    ++problems;
                }
            }
        }
        std::stable_sort(cells.begin(), cells.end(),
                         [](const auto& a, const auto& b) { return a.second.h > b.second.h; });
        Pages out((fs::path(outDir) / iso).string(), 1500, 1500);
        for (const auto& [caption, cell] : cells) out.add(caption, cell);
        pages += out.finish();
    }
    std::cout << languages.size() << " languages, " << pages << " pages in " << outDir << ", " << problems
              << " problems\n";
    return problems == 0 ? 0 : 1;
}
