// Sprite frames by name ("fruit_type_1.png"), read from the cooked sheets' JSON indexes. A sheet's
// texture is loaded only when a frame of it is first drawn, so sizes are known without a renderer.
// A missing frame or sheet logs once per name and answers a visible placeholder, never nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Renderer.h"
#include "engine/Types.h"

namespace engine {

/// A rectangle of a texture image, in its pixels (origin top-left, y down).
struct SpriteFrame {
    std::string name;
    std::string imagePath;  ///< the texture's file; empty for the placeholder
    Rect rect;              ///< where the picture sits in the image
    bool placeholder = false;

    /// Size of the picture in pixels (= design units).
    Size size() const { return rect.size; }
};
using SpriteFramePtr = std::shared_ptr<const SpriteFrame>;

/// The texture a frame is cut from, loaded (once per renderer) on first use; the placeholder's
/// checker for the placeholder; null (logged once by the renderer) when the image cannot load.
TexturePtr textureForFrame(Renderer& renderer, const SpriteFrame& frame);

class SpriteFrameCache {
public:
    /// Edge of the placeholder square.
    static constexpr int kPlaceholderSize = 32;

    /// The process-wide cache.
    static SpriteFrameCache& instance();

    /// Loads "sheets/<name>.json" from the asset roots; false (logged once) when it is missing or broken.
    bool loadSheet(const std::string& sheetName);
    /// Loads one JSON index file; its image is looked for next to it.
    bool loadSheetFile(const std::filesystem::path& jsonPath);
    /// Loads every sheet found in the asset roots' "sheets/" folders; the number of sheets loaded.
    int loadAllSheets();
    /// Parses a JSON index (the image path is resolved against `folder`); false and `error` on failure.
    bool addSheetFromJson(const std::string& jsonText, const std::filesystem::path& folder, std::string& error);

    /// The frame, or null when no loaded sheet has it (no log, no loading).
    SpriteFramePtr find(const std::string& frameName) const;
    /// The frame; when missing, the sheets on disk are loaded once and asked again, then the
    /// placeholder comes back and the name is logged (once).
    SpriteFramePtr getFrame(const std::string& frameName);
    /// True when a loaded sheet has the frame.
    bool hasFrame(const std::string& frameName) const { return find(frameName) != nullptr; }
    /// A frame covering a whole image file (a name the asset roots resolve, or a path); its size
    /// is read once. Missing or unreadable: the placeholder, logged once.
    SpriteFramePtr imageFrame(const std::string& imageName);
    /// A sheet frame of that name if any sheet has one, else the image file of that name (placeholder
    /// and one log line when neither exists): for glyph strips and font pages, which may be either.
    SpriteFramePtr frameOrImage(const std::string& name);
    /// Adds (or replaces) a frame by hand.
    void addFrame(SpriteFrame frame);
    /// Names of all loaded frames, sorted.
    std::vector<std::string> frameNames() const;
    /// Forgets every sheet, frame and logged name.
    void clear();

    /// The 32 × 32 magenta/black checker drawn for anything missing.
    static SpriteFramePtr placeholder();
    /// The placeholder's pixels, RGBA8, top row first.
    static const std::vector<uint8_t>& placeholderPixels();

private:
    SpriteFrameCache() = default;
    /// Logs a missing thing once per name.
    void reportMissing(const std::string& what, const std::string& name);

    std::unordered_map<std::string, SpriteFramePtr> m_frames;
    std::unordered_map<std::string, SpriteFramePtr> m_imageFrames;
    std::unordered_set<std::string> m_loadedSheets;  // json paths
    std::unordered_set<std::string> m_reported;
    bool m_scannedAll = false;
};

}  // namespace engine
