// Layout files: JSON node trees with outlets, button callbacks, nested layouts and named sequences,
// found by base name under layouts/ of the asset roots. The format is in docs/layout-format.md.
//
// A file is parsed and checked once and cached; every load instantiates fresh nodes and a fresh
// runner for the root and for each nested file, so many live copies of one layout never share
// state. A broken file fails the whole load with one error line naming the file and the JSON path.
//
// Node kinds come from a registry (kind name → factory and property reader), filled on first use
// with the engine's own kinds and the widgets' (each widget's .cpp has a register…LayoutKinds()
// that the registry calls by name, so no kind depends on its object file being linked by chance).
// Game code may add or replace kinds with registerLayoutKind.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/Types.h"

namespace engine {

class LayoutRunner;

/// A failure while reading a layout: the file, the JSON pointer into it, and what is wrong.
class LayoutError : public std::runtime_error {
public:
    /// what() is "file: path: message".
    LayoutError(std::string file, std::string path, std::string message);
    /// The file, JSON pointer and text the message is made of.
    const std::string& file() const { return m_file; }
    const std::string& path() const { return m_path; }
    const std::string& message() const { return m_message; }

private:
    std::string m_file;
    std::string m_path;
    std::string m_message;
};

/// Typed access to one JSON object of a layout (a node, a key, a nested object), for the loader and
/// for the property readers of node kinds. Getters answer the default when the key is absent and
/// throw LayoutError (naming file and path) when it has the wrong type or range. Every key looked at
/// counts as known; the loader warns once per file about keys nobody looked at.
class LayoutProps {
public:
    LayoutProps(const nlohmann::json& object, std::string file, std::string path,
                std::shared_ptr<std::vector<std::string>> unknownKeys = nullptr);
    ~LayoutProps();
    LayoutProps(const LayoutProps&) = delete;
    LayoutProps& operator=(const LayoutProps&) = delete;

    /// True when the key is present (it then counts as known).
    bool has(const std::string& key);
    /// A number (finite, within ±1e9).
    float number(const std::string& key, float fallback);
    /// A number in [lo, hi].
    float numberIn(const std::string& key, float fallback, float lo, float hi);
    /// A whole number within int range.
    int integer(const std::string& key, int fallback);
    bool boolean(const std::string& key, bool fallback);
    std::string string(const std::string& key, const std::string& fallback);
    /// A present, non-empty string.
    std::string requiredString(const std::string& key);
    /// [x, y].
    Vec2 vec2(const std::string& key, Vec2 fallback);
    /// [width, height], both ≥ 0.
    Size size(const std::string& key, Size fallback);
    /// [x, y, width, height], width and height ≥ 0 (cap insets, texture rectangles).
    Rect rect(const std::string& key, Rect fallback);
    /// [r, g, b], each 0..255.
    Color3B color3(const std::string& key, Color3B fallback);
    /// [r, g, b] or [r, g, b, a], each 0..255 (a defaults to 255).
    Color4B color4(const std::string& key, Color4B fallback);
    /// "left", "center" or "right", as an index 0..2.
    int alignment(const std::string& key, int fallback);
    /// A nested object (null when absent); wrong types throw.
    std::unique_ptr<LayoutProps> object(const std::string& key);
    /// The raw value for readers with their own shapes (null when absent).
    const nlohmann::json* raw(const std::string& key);

    /// Throws a LayoutError for the key (or for this object when the key is empty).
    [[noreturn]] void fail(const std::string& key, const std::string& message) const;
    /// JSON pointer of a key of this object.
    std::string pathOf(const std::string& key) const;
    /// JSON pointer and file of this object.
    const std::string& path() const { return m_path; }
    const std::string& file() const { return m_file; }
    /// Keys present but never looked at.
    std::vector<std::string> unusedKeys() const;

private:
    const nlohmann::json* find(const std::string& key);

    const nlohmann::json& m_object;
    std::string m_file;
    std::string m_path;
    std::vector<std::string> m_used;
    std::shared_ptr<std::vector<std::string>> m_unknown;  // collects "path" of unused keys on destruction
};

/// One node kind of the layout format.
struct LayoutKind {
    /// Makes the node; may read the fields it needs to be built (a digit label's strip).
    std::function<Node::Ptr(LayoutProps&)> create;
    /// Optional: reads the kind's further fields after create (before the common ones).
    std::function<void(Node&, LayoutProps&)> read;
    /// Optional: shows a frame by name; kinds that have it may carry "frame" tracks.
    std::function<void(Node&, const std::string&)> setFrame;
};

/// Adds or replaces a node kind; answers true (for static registrars). "layout" is reserved.
bool registerLayoutKind(const std::string& name, LayoutKind kind);
/// The kind registered under the name, or null.
const LayoutKind* findLayoutKind(const std::string& name);
/// Names of every registered kind, sorted (plus "layout").
std::vector<std::string> layoutKindNames();

/// A button callback a node declares: callback name, the node, the control event ("" when none).
struct LayoutCallbackEntry {
    std::string name;
    Node::Ptr node;
    std::string event;
};

/// A named node: outlet name as written ("lb_title@Label"), the node.
struct LayoutOutletEntry {
    std::string name;
    Node::Ptr node;
};

/// One animation runner of a load: the root's or a nested file's, with what its file declares.
struct LayoutRunnerEntry {
    Node::Ptr node;  ///< the root of that file's nodes
    std::shared_ptr<LayoutRunner> runner;
    std::string documentController;
    std::vector<LayoutCallbackEntry> documentCallbacks;
    std::vector<LayoutOutletEntry> documentOutlets;
    std::vector<std::string> timelineCallbacks;  ///< "1:method" / "2:method", first use order
    int autoPlaySequenceId = -1;
};

/// What one load reports, every list in file order (nested files at the place they are nested).
struct LayoutLoadResult {
    Node::Ptr root;     ///< null on failure
    std::string error;  ///< "file.json: /json/pointer: what is wrong" on failure
    std::vector<LayoutCallbackEntry> ownerCallbacks;
    std::vector<LayoutOutletEntry> ownerOutlets;
    std::vector<LayoutRunnerEntry> runners;  ///< the root's first, then one per nested file

    bool ok() const { return root != nullptr; }
    /// The root's runner (null on failure).
    std::shared_ptr<LayoutRunner> rootRunner() const;
};

struct LayoutLoadOptions {
    /// Start each runner's auto-play sequence (tween 0) before returning.
    bool autoPlay = true;
};

class LayoutLoader {
public:
    /// Loads a layout by base name ("ui_win" → layouts/ui_win.json in the asset roots), or by a
    /// path (anything with a '/' or ending in ".json"). Failure: no root, one error line logged.
    static LayoutLoadResult load(const std::string& nameOrPath, const LayoutLoadOptions& options = {});
    /// Loads layout text as if it were the file `fileName` (not cached; nested names are looked up
    /// as for load).
    static LayoutLoadResult loadFromString(const std::string& text, const std::string& fileName,
                                           const LayoutLoadOptions& options = {});
    /// The file a base name resolves to, or "" when there is none.
    static std::string resolve(const std::string& nameOrPath);
    /// Starts reading the pictures of the layout's sprites on the current renderer's workers
    /// before the screen is built (the first screen, while the rest of the game starts up). The
    /// nodes built for it are dropped; a layout that does not load logs its error as any load does.
    static void readAheadPictures(const std::string& nameOrPath);
    /// Forgets every parsed file (tests, tools that edit files).
    static void clearCache();
    /// Number of parsed files held.
    static size_t cachedFileCount();
};

}  // namespace engine
