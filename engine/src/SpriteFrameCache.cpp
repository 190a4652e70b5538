/*
 * Turns sheet indexes and single pictures into shared, read-only frames, and gives the renderer a
 * texture for each frame when it is drawn. A lookup tries the frames already held, then scans the
 * sheet folders of the search roots once, and falls back to a magenta and black placeholder, so a
 * missing picture doesn't stop the caller. Sheet frames and whole-image frames live in separate
 * maps. Problems are logged through one set of reported keys, which keeps a lookup repeated at
 * every draw from flooding the log.
 */
#include "engine/SpriteFrameCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/Assets.h"
#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlaceholderKey = "#placeholder";

// A file that can't be opened gives nullopt, while an empty one gives an empty string, which then
// fails as JSON. The two cases are logged differently.
std::optional<std::string> readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Whole numbers only: rectangles are in pixels.
bool readInt(const nlohmann::json& o, const char* key, float& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return false;
    const double v = it->get<double>();
    // Both ends are accepted. Writing the test as a negated range also turns away NaN, which fails
    // every comparison.
    if (!(v >= 0.0 && v <= 1e6)) return false;
    out = static_cast<float>(v);
    return true;
}

// The size a PNG file's header gives (its first chunk, IHDR, holds width and height); false when
// the file is no PNG or its header is broken.
bool pngSize(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[24];
    // The 24 bytes are the signature (0 to 7), the chunk length (8 to 11), the chunk type (12 to
    // 15), the width (16 to 19) and the height (20 to 23). A shorter file fails the read here.
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    // PNG stores numbers with the high byte first: bytes 0, 0, 1, 0 give 256. Each byte is widened
    // to unsigned before its shift, since shifting a large one into the top bits of an int would
    // overflow.
    auto word = [&](int at) {
        return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
    };
    const uint32_t w = word(16), h = word(20);
    // A size out of range counts as unreadable, so imageFrame falls back to decoding the picture.
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

TexturePtr textureForFrame(Renderer& renderer, const SpriteFrame& frame) {
    if (frame.placeholder || frame.imagePath.empty()) {
        // One placeholder texture serves all broken frames. It is kept in the renderer's cache
        // under a key of its own and built again if the cache no longer has it.
        if (TexturePtr t = renderer.cachedTexture(kPlaceholderKey)) return t;
        const int n = SpriteFrameCache::kPlaceholderSize;
        TexturePtr t = renderer.createTexture(n, n, SpriteFrameCache::placeholderPixels().data());
        renderer.cacheTexture(kPlaceholderKey, t);
        return t;
    }
    return renderer.loadTexture(frame.imagePath);
}

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache cache;
    return cache;
}

const std::vector<uint8_t>& SpriteFrameCache::placeholderPixels() {
    static const std::vector<uint8_t> pixels = [] {
        const int n = kPlaceholderSize, cell = 8;
        std::vector<uint8_t> p(static_cast<size_t>(n * n * 4));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Squares alternate by the parity of column plus row: x=8, y=0 gives 1+0 and is
                // black, x=8, y=8 gives 1+1 and is magenta.
                const bool magenta = ((x / cell) + (y / cell)) % 2 == 0;
                uint8_t* px = &p[static_cast<size_t>((y * n + x) * 4)];
                px[0] = magenta ? 255 : 0;
                px[1] = 0;
                px[2] = magenta ? 255 : 0;
                px[3] = 255;
            }
        return p;
    }();
    return pixels;
}

// The same frame object is handed out at each call. Its image path stays empty, and its flag is
// what sends textureForFrame to the checkerboard.
SpriteFramePtr SpriteFrameCache::placeholder() {
    static const SpriteFramePtr frame = [] {
        auto f = std::make_shared<SpriteFrame>();
        f->name = "placeholder";
        f->rect = Rect(0, 0, kPlaceholderSize, kPlaceholderSize);
        f->placeholder = true;
        return f;
    }();
    return frame;
}

void SpriteFrameCache::reportMissing(const std::string& what, const std::string& name) {
    // The insert succeeds the first time only, so each kind and name pair is logged once until
    // clear().
    if (m_reported.insert(what + ":" + name).second) logWarning("missing ", what, " '", name, "': drawing a placeholder");
}

bool SpriteFrameCache::addSheetFromJson(const std::string& jsonText, const fs::path& folder, std::string& error) {
    // With exceptions turned off, broken text comes back as a discarded value, which is tested
    // next.
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    auto image = doc.find("image");
    if (image == doc.end() || !image->is_string() || image->get<std::string>().empty()) {
        error = "no \"image\" name";
        return false;
    }
    auto frames = doc.find("frames");
    if (frames == doc.end() || !frames->is_object()) {
        error = "no \"frames\" object";
        return false;
    }
    const std::string imagePath = (folder / image->get<std::string>()).string();
    // Frames are collected here first and added after the whole index has been checked, so one bad
    // rectangle leaves the cache as it was.
    std::vector<SpriteFrame> parsed;
    for (auto it = frames->begin(); it != frames->end(); ++it) {
        SpriteFrame f;
        f.name = it.key();
        f.imagePath = imagePath;
        const auto& r = it.value();
        if (!r.is_object() || !readInt(r, "x", f.rect.origin.x) || !readInt(r, "y", f.rect.origin.y) ||
            !readInt(r, "w", f.rect.size.width) || !readInt(r, "h", f.rect.size.height)) {
            error = "frame '" + f.name + "' has no valid x/y/w/h";
            return false;
        }
        parsed.push_back(std::move(f));
    }
    for (auto& f : parsed) {
        // Frame names are global: the first sheet that has a name keeps it.
        if (auto existing = find(f.name); existing && existing->imagePath != f.imagePath) {
            if (m_reported.insert("dup:" + f.name).second)
                logWarning("sprite frame '", f.name, "' is in both '", existing->imagePath, "' and '", f.imagePath,
                           "'; keeping the first");
            continue;
        }
        addFrame(std::move(f));
    }
    return true;
}

bool SpriteFrameCache::loadSheetFile(const fs::path& jsonPath) {
    // Normalizing makes "a/./b.json" and "a/b.json" one key, so a sheet reached by both spellings
    // is read once. Failed sheets are not recorded, so a later call tries them again, though their
    // error is not logged twice.
    const std::string key = jsonPath.lexically_normal().string();
    if (m_loadedSheets.count(key)) return true;
    auto text = readText(jsonPath);
    if (!text) {
        if (m_reported.insert("sheet-file:" + key).second) logError("cannot read sprite sheet index '", key, "'");
        return false;
    }
    std::string error;
    if (!addSheetFromJson(*text, jsonPath.parent_path(), error)) {
        if (m_reported.insert("sheet-file:" + key).second)
            logError("broken sprite sheet index '", key, "': ", error);
        return false;
    }
    m_loadedSheets.insert(key);
    return true;
}

bool SpriteFrameCache::loadSheet(const std::string& sheetName) {
    auto path = assets::find("sheets/" + sheetName + ".json");
    if (!path) {
        reportMissing("sprite sheet", sheetName);
        return false;
    }
    return loadSheetFile(*path);
}

int SpriteFrameCache::loadAllSheets() {
    // Set before the scan and whatever it finds, so unknown names don't walk the folders again at
    // every lookup.
    m_scannedAll = true;
    int loaded = 0;
    std::unordered_set<std::string> seen;  // a sheet found in an earlier root wins
    for (const auto& root : assets::searchRoots()) {
        std::error_code ec;
        const fs::path dir = root / "sheets";
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
        // Directory order is unspecified, and the first sheet to define a frame name keeps it.
        // Sorting makes the winner the same on every machine.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            if (!seen.insert(f.filename().string()).second) continue;
            // Sheets that were loaded earlier also count, because loadSheetFile returns true for
            // them.
            if (loadSheetFile(f)) ++loaded;
        }
    }
    return loaded;
}

SpriteFramePtr SpriteFrameCache::find(const std::string& frameName) const {
    auto it = m_frames.find(frameName);
    return it == m_frames.end() ? nullptr : it->second;
}

// Never returns null: the last resort is the placeholder. Use find() to learn whether a name is
// really held.
SpriteFramePtr SpriteFrameCache::getFrame(const std::string& frameName) {
    if (auto f = find(frameName)) return f;
    if (!m_scannedAll) {
        loadAllSheets();
        if (auto f = find(frameName)) return f;
    }
    reportMissing("sprite frame", frameName);
    return placeholder();
}

SpriteFramePtr SpriteFrameCache::imageFrame(const std::string& imageName) {
    // Only successes are stored here, so an image that failed is looked up again at the next call.
    if (auto it = m_imageFrames.find(imageName); it != m_imageFrames.end()) return it->second;
    auto path = assets::find(imageName);
    if (!path) {
        reportMissing("image", imageName);
        return placeholder();
    }
    // A frame needs the picture's size only: a PNG says it in its header, so the picture itself is
    // decoded once, when it is first drawn (by then read ahead on a worker). A file whose pixels
    // turn out broken draws the placeholder over that size, logged when it is loaded.
    int w = 0, h = 0;
    if (!pngSize(path->string(), w, h)) {
        SDL_Surface* s = IMG_Load(path->string().c_str());
        if (!s) {
            // This key has the form reportMissing uses for images, so one image name is logged
            // once, whether it was missing or unreadable.
            if (m_reported.insert("image:" + imageName).second)
                logError("cannot read image '", path->string(), "': ", IMG_GetError(), "; drawing a placeholder");
            return placeholder();
        }
        w = s->w;
        h = s->h;
        SDL_FreeSurface(s);
    }
    auto f = std::make_shared<SpriteFrame>();
    f->name = imageName;
    f->imagePath = path->string();
    f->rect = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    m_imageFrames[imageName] = f;
    return f;
}

// Sheet frames win over an image file of the same name, and the sheets are scanned before the name
// is tried as a file.
SpriteFramePtr SpriteFrameCache::frameOrImage(const std::string& name) {
    if (auto f = find(name)) return f;
    if (!m_scannedAll) {
        loadAllSheets();
        if (auto f = find(name)) return f;
    }
    return imageFrame(name);
}

void SpriteFrameCache::addFrame(SpriteFrame frame) {
    // Copied first because the frame is moved from on the next line. A frame already held under
    // this name is replaced in the map, while callers with the old pointer keep the old frame.
    std::string name = frame.name;
    m_frames[name] = std::make_shared<const SpriteFrame>(std::move(frame));
}

std::vector<std::string> SpriteFrameCache::frameNames() const {
    std::vector<std::string> names;
    names.reserve(m_frames.size());
    for (const auto& [n, f] : m_frames) names.push_back(n);
    std::sort(names.begin(), names.end());
    return names;
}

// Frames already handed out live on through their shared pointers. Resetting the scan flag and the
// reports lets the next lookup read the sheets afresh and log problems again.
void SpriteFrameCache::clear() {
    m_frames.clear();
    m_imageFrames.clear();
    m_loadedSheets.clear();
    m_reported.clear();
    m_scannedAll = false;
}

}  // namespace engine
