// The layout loader: parses and checks a file once (nested files and sequences included), caches
// it, and builds fresh nodes and runners from it on every load.
#include "engine/Layout.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/LayoutRunner.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Deeper trees than this are a broken file, not a screen; the limits also keep hostile input from
// exhausting the stack.
constexpr int kMaxNodeDepth = 64;
// Counted along the chain of files being parsed, outermost first: once 16 are on it, a further
// "layout" node is an error.
constexpr int kMaxNestingDepth = 16;
// 16 << 20 is 16,777,216 bytes. parseFile() passes it to each read, so it bounds one file, not a
// layout together with the files it nests.
constexpr size_t kMaxFileBytes = size_t{16} << 20;
// Bounds a sequence's duration and, since key and callback times are bounded by that duration,
// those times as well.
constexpr double kMaxDuration = 1e6;

using UnknownKeys = std::shared_ptr<std::vector<std::string>>;

// What one parse yields, shared read-only by the loads that build from it. The keys of nested are
// addresses inside json, so json must not be copied, moved or edited once scanNode() has run. The
// shared pointers in nested keep inner documents alive even after the caches are cleared.
struct Document {
    std::string fileName;  // as errors name it: "ui_win.json"
    std::string key;       // cache key: the file's path ("" for text loaded from a string)
    fs::path folder;       // nested names are looked for here first
    nlohmann::json json;
    std::shared_ptr<LayoutTimeline> timeline;
    // The parsed file each "layout" node of this file nests, by that node's JSON object.
    std::unordered_map<const nlohmann::json*, std::shared_ptr<const Document>> nested;
    mutable bool warnedNodes = false;  // unknown node keys are reported on the first load only
};

using DocumentPtr = std::shared_ptr<const Document>;

// Parsed files by cacheKey(). An entry is added only when the whole parse has succeeded, so
// whatever is found here has been checked, nested files included.
std::map<std::string, DocumentPtr>& cache() {
    static std::map<std::string, DocumentPtr> c;
    return c;
}

// Documents by the name or path they were loaded with: screens load the same layouts over and
// over (every fruit and effect is one), and resolving a name touches the file system each time.
// Other asset roots may resolve a name to another file: changing them empties it.
std::unordered_map<std::string, DocumentPtr>& byName() {
    static std::unordered_map<std::string, DocumentPtr> c;
    static uint64_t generation = 0;
    // Checked on every access, so a name stored under the old roots is never returned after they
    // change. The parsed files stay in cache() under their paths, so a name that still leads to
    // the same file costs a lookup, not a parse.
    if (generation != assets::rootsGeneration()) {
        generation = assets::rootsGeneration();
        c.clear();
    }
    return c;
}

// A slash anywhere or a .json ending makes it a path: "ui_win.json" is one, "ui_win" is a base
// name. The size test keeps a bare ".json" from counting.
bool looksLikePath(const std::string& s) {
    return s.find('/') != std::string::npos || (s.size() > 5 && s.compare(s.size() - 5, 5, ".json") == 0);
}

// Two spellings of one path, such as "a/../b.json" and "b.json", must give one key, or the file
// would be parsed twice and a cycle through it could go unnoticed. If the path can't be
// canonicalised, it serves as its own key.
std::string cacheKey(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return (ec ? p : c).string();
}

// A nested name: next to the file that names it, then under layouts/ of the asset roots.
std::string resolveNested(const std::string& name, const fs::path& folder) {
    // The ending is cut and put back below, so "fruit" and "fruit.json" resolve alike. An empty
    // folder skips the local lookup, which is the case for top-level names and for text loaded
    // from a string. An empty result means not found.
    std::string base = name;
    if (base.size() > 5 && base.compare(base.size() - 5, 5, ".json") == 0) base.resize(base.size() - 5);
    if (!folder.empty()) {
        const fs::path local = folder / (base + ".json");
        if (FileSystem::exists(local.string())) return local.string();
    }
    if (auto p = assets::find("layouts/" + base + ".json")) return p->string();
    return {};
}

void warnUnknown(const std::string& file, const std::vector<std::string>& paths) {
    for (const auto& p : paths)
        logWarning(file, ": ", p, ": unknown key ignored");
}

// --- parsing ---------------------------------------------------------------------------------

struct NodeScan {
    // Refers to the timeline's own node list, so the scan fills it directly. The map gives each
    // id's index in that list, which tracks store instead of the id.
    std::vector<LayoutNodeSlot>& slots;
    std::map<std::string, size_t> ids;
};

DocumentPtr parseFile(const std::string& path, std::vector<std::string>& chain);

// Checks a node and then its children, parents first. Nodes with an id take slots in that order,
// and buildNode() fills them by counting in the same order without looking at ids, so the two
// walks must stay in step.
void scanNode(Document& doc, const nlohmann::json& node, const std::string& path, int depth, NodeScan& scan,
              std::vector<std::string>& chain) {
    // The root has depth 0, so depth 64 still passes and 65 throws. Each nested file starts again
    // from 0.
    if (depth > kMaxNodeDepth) throw LayoutError(doc.fileName, path, "nodes nested too deep");
    if (!node.is_object()) throw LayoutError(doc.fileName, path, "expected a node object");
    auto kindIt = node.find("kind");
    if (kindIt == node.end()) throw LayoutError(doc.fileName, path + "/kind", "missing");
    if (!kindIt->is_string()) throw LayoutError(doc.fileName, path + "/kind", "expected string");
    const std::string kind = kindIt->get<std::string>();
    // Stays null for "layout", which is handled here and is not looked up among the registered
    // kinds.
    const LayoutKind* def = nullptr;
    if (kind != "layout") {
        def = findLayoutKind(kind);
        if (!def) throw LayoutError(doc.fileName, path + "/kind", "unknown node kind \"" + kind + "\"");
    }

    if (auto idIt = node.find("id"); idIt != node.end()) {
        if (!idIt->is_string() || idIt->get<std::string>().empty())
            throw LayoutError(doc.fileName, path + "/id", "expected a non-empty string");
        const std::string id = idIt->get<std::string>();
        if (scan.ids.count(id)) throw LayoutError(doc.fileName, path + "/id", "id \"" + id + "\" used twice");
        // The index is taken before the push, so it is the position the new slot is about to get.
        // A null setFrame marks a node that cannot take a frame track.
        scan.ids[id] = scan.slots.size();
        scan.slots.push_back({id, def ? def->setFrame : nullptr});
    }

    if (kind == "layout") {
        auto fileIt = node.find("file");
        if (fileIt == node.end()) throw LayoutError(doc.fileName, path + "/file", "missing");
        if (!fileIt->is_string() || fileIt->get<std::string>().empty())
            throw LayoutError(doc.fileName, path + "/file", "expected a non-empty string");
        const std::string name = fileIt->get<std::string>();
        // Base names only: a layout never reaches outside the layout folders.
        if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
            throw LayoutError(doc.fileName, path + "/file", "expected a base name (no folders)");
        const std::string resolved = resolveNested(name, doc.folder);
        if (resolved.empty())
            throw LayoutError(doc.fileName, path + "/file",
                              "no layout \"" + name + "\" (looked next to this file and in layouts/)");
        if (static_cast<int>(chain.size()) >= kMaxNestingDepth)
            throw LayoutError(doc.fileName, path + "/file", "layouts nested too deep");
        const std::string key = cacheKey(resolved);
        // A file still being parsed is not in the cache yet, so the chain is what reveals that it
        // nests itself. If a.json nests b.json and that nests a.json, the message reads "a.json ->
        // b.json -> a.json".
        if (std::find(chain.begin(), chain.end(), key) != chain.end()) {
            std::string cycle;
            for (const auto& c : chain)
                cycle += fs::path(c).filename().string() + " -> ";
            cycle += fs::path(key).filename().string();
            throw LayoutError(doc.fileName, path + "/file", "nested layouts form a cycle: " + cycle);
        }
        try {
            // Stored by the address of the JSON object, which buildNode() later uses to find the
            // same document without resolving the name again.
            doc.nested[&node] = parseFile(resolved, chain);
        } catch (const LayoutError& e) {
            // Keeps the innermost file and path and adds one suffix per level on the way out, so
            // an error two files down names both places that nest it.
            throw LayoutError(e.file(), e.path(),
                              e.message() + " (in the layout nested at " + doc.fileName + ": " + path + ")");
        }
    }

    if (auto ch = node.find("children"); ch != node.end()) {
        if (!ch->is_array()) throw LayoutError(doc.fileName, path + "/children", "expected an array");
        for (size_t i = 0; i < ch->size(); ++i)
            scanNode(doc, (*ch)[i], path + "/children/" + std::to_string(i), depth + 1, scan, chain);
    }
}

// Without "ease" the type keeps LayoutEasing's own default. The rate is read either way, with 2
// when the key is absent.
LayoutEasing readEasing(LayoutProps& k) {
    LayoutEasing e;
    if (k.has("ease")) {
        const std::string name = k.string("ease", "linear");
        if (!LayoutEasing::fromName(name, e.type)) k.fail("ease", "unknown easing \"" + name + "\"");
    }
    e.rate = k.numberIn("rate", 2.f, 0.01f, 100.f);
    return e;
}

// Fills only the fields the property uses: two numbers for position and scale, one for rotation
// and opacity, three for colour, and the separate visible or frame field for the switching kinds.
void readKeyValue(LayoutProps& k, LayoutProperty property, LayoutKey& key) {
    if (!k.has("value")) k.fail("value", "missing");
    switch (property) {
        case LayoutProperty::Position: {
            const Vec2 v = k.vec2("value", {});
            key.value[0] = v.x;
            key.value[1] = v.y;
            break;
        }
        case LayoutProperty::Scale: {
            const nlohmann::json* raw = k.raw("value");
            if (raw->is_number()) {
                // A single number scales both axes: 1.5 gives the same key as [1.5, 1.5].
                key.value[0] = key.value[1] = k.number("value", 1.f);
            } else if (!raw->is_array()) {
                k.fail("value", "expected a number or [x, y]");
            } else {
                const Vec2 v = k.vec2("value", {});
                key.value[0] = v.x;
                key.value[1] = v.y;
            }
            break;
        }
        case LayoutProperty::Rotation:
            key.value[0] = k.number("value", 0.f);
            break;
        case LayoutProperty::Opacity:
            key.value[0] = k.numberIn("value", 255.f, 0.f, 255.f);
            break;
        case LayoutProperty::Color: {
            const Color3B c = k.color3("value", {});
            key.value[0] = c.r;
            key.value[1] = c.g;
            key.value[2] = c.b;
            break;
        }
        case LayoutProperty::Visible:
            key.visible = k.boolean("value", true);
            break;
        case LayoutProperty::Frame:
            key.frame = k.requiredString("value");
            break;
    }
}

// At least one character must follow the colon, so "1:" is refused and "2:a" is the shortest kind
// accepted.
bool validCallbackString(const std::string& s) { return s.size() > 2 && (s[0] == '1' || s[0] == '2') && s[1] == ':'; }

// Needs the finished node scan, because tracks name nodes by id. Sequences are appended to the
// timeline one by one, each compared with those before it. A file without "sequences" leaves the
// list empty.
void readSequences(Document& doc, LayoutProps& top, const NodeScan& scan) {
    LayoutTimeline& tl = *doc.timeline;
    const nlohmann::json* seqs = top.raw("sequences");
    if (!seqs) return;
    if (!seqs->is_array()) top.fail("sequences", "expected an array");
    auto unknown = std::make_shared<std::vector<std::string>>();
    for (size_t si = 0; si < seqs->size(); ++si) {
        const std::string sp = "/sequences/" + std::to_string(si);
        LayoutProps s((*seqs)[si], doc.fileName, sp, unknown);
        LayoutSequence seq;
        seq.name = s.requiredString("name");
        // The default id is the position in the file, so the third sequence gets 2 if it gives
        // none. An earlier sequence that states id 2 then clashes with it, and the check below
        // reports that.
        seq.id = s.integer("id", static_cast<int>(si));
        if (!s.has("duration")) s.fail("duration", "missing");
        seq.duration = s.numberIn("duration", 0.f, 0.f, static_cast<float>(kMaxDuration));
        seq.next = s.string("next", "");
        for (const auto& other : tl.sequences) {
            if (other.name == seq.name) s.fail("name", "sequence name \"" + seq.name + "\" used twice");
            if (other.id == seq.id) s.fail("id", "sequence id " + std::to_string(seq.id) + " used twice");
        }

        if (const nlohmann::json* tracks = s.raw("tracks")) {
            if (!tracks->is_array()) s.fail("tracks", "expected an array");
            for (size_t ti = 0; ti < tracks->size(); ++ti) {
                LayoutProps t((*tracks)[ti], doc.fileName, sp + "/tracks/" + std::to_string(ti), unknown);
                LayoutTrack track;
                const std::string nodeId = t.requiredString("node");
                auto it = scan.ids.find(nodeId);
                if (it == scan.ids.end()) t.fail("node", "no node with id \"" + nodeId + "\"");
                // From here on the track knows its node by slot index. LayoutRunner receives the
                // built nodes in a vector with the same indices.
                track.node = static_cast<int>(it->second);
                const std::string prop = t.requiredString("property");
                if (!layoutPropertyFromName(prop, track.property))
                    t.fail("property", "unknown property \"" + prop + "\"");
                if (track.property == LayoutProperty::Frame && !scan.slots[it->second].setFrame)
                    t.fail("property", "node \"" + nodeId + "\" has no frames to animate");
                // One track per node and property, so no two tracks of a sequence set the same
                // value.
                for (const auto& other : seq.tracks)
                    if (other.node == track.node && other.property == track.property)
                        t.fail("property", "a second \"" + prop + "\" track for node \"" + nodeId + "\"");
                const nlohmann::json* keys = t.raw("keys");
                // Both this check and the next rely on fail() not returning, since keys is
                // dereferenced right after.
                if (!keys) t.fail("keys", "missing");
                if (!keys->is_array() || keys->empty()) t.fail("keys", "expected a non-empty array");
                const bool discrete =
                    track.property == LayoutProperty::Visible || track.property == LayoutProperty::Frame;
                for (size_t ki = 0; ki < keys->size(); ++ki) {
                    LayoutProps k((*keys)[ki], doc.fileName, t.pathOf("keys") + "/" + std::to_string(ki), unknown);
                    LayoutKey key;
                    if (!k.has("t")) k.fail("t", "missing");
                    key.time = k.numberIn("t", 0.f, 0.f, static_cast<float>(seq.duration));
                    // Equal times pass, so two keys at one moment can make a value jump. Only a
                    // step back in time is refused; keys are not sorted, unlike callbacks.
                    if (!track.keys.empty() && key.time < track.keys.back().time)
                        k.fail("t", "keys must be in time order");
                    readKeyValue(k, track.property, key);
                    if (discrete) {
                        if (k.has("ease") || k.has("rate"))
                            k.fail(k.has("ease") ? "ease" : "rate",
                                   "frame and visibility keys switch at their time; they take no easing");
                        // Visibility and frames have no values in between, so they hold until the
                        // next key.
                        key.easing.type = LayoutEasing::Type::Instant;
                    } else {
                        key.easing = readEasing(k);
                    }
                    track.keys.push_back(std::move(key));
                }
                seq.tracks.push_back(std::move(track));
            }
        }

        if (const nlohmann::json* cbs = s.raw("callbacks")) {
            if (!cbs->is_array()) s.fail("callbacks", "expected an array");
            for (size_t ci = 0; ci < cbs->size(); ++ci) {
                LayoutProps c((*cbs)[ci], doc.fileName, sp + "/callbacks/" + std::to_string(ci), unknown);
                LayoutCallbackKey key;
                if (!c.has("t")) c.fail("t", "missing");
                key.time = c.numberIn("t", 0.f, 0.f, static_cast<float>(seq.duration));
                key.value = c.requiredString("value");
                if (!validCallbackString(key.value))
                    c.fail("value", "expected \"1:method\" (document) or \"2:method\" (owner)");
                seq.callbacks.push_back(std::move(key));
            }
            // By time; ties keep file order.
            std::stable_sort(seq.callbacks.begin(), seq.callbacks.end(),
                             [](const LayoutCallbackKey& a, const LayoutCallbackKey& b) { return a.time < b.time; });
            // Gathers each distinct callback string once across all sequences. It goes through the
            // JSON rather than the sorted keys, so the list follows file order. The strings were
            // checked in the loop above, so get() finds one here.
            for (size_t ci = 0; ci < cbs->size(); ++ci) {
                const std::string v = (*cbs)[ci]["value"].get<std::string>();
                if (std::find(tl.timelineCallbacks.begin(), tl.timelineCallbacks.end(), v) ==
                    tl.timelineCallbacks.end())
                    tl.timelineCallbacks.push_back(v);
            }
        }
        tl.sequences.push_back(std::move(seq));
    }
    // Names of next sequences are checked once all are known.
    for (size_t si = 0; si < tl.sequences.size(); ++si) {
        // A sequence may name itself or a later one as next, which is why this can't be done in
        // the loop above.
        const auto& seq = tl.sequences[si];
        if (!seq.next.empty() && !tl.find(seq.next))
            throw LayoutError(doc.fileName, "/sequences/" + std::to_string(si) + "/next",
                              "no sequence named \"" + seq.next + "\"");
    }
    warnUnknown(doc.fileName, *unknown);
}

// Parses text into a checked document; nested files are parsed (and cached) on the way.
DocumentPtr parseText(const std::string& text, const std::string& fileName, const fs::path& folder,
                      const std::string& key, std::vector<std::string>& chain) {
    auto doc = std::make_shared<Document>();
    doc->fileName = fileName;
    doc->key = key;
    doc->folder = folder;
    doc->timeline = std::make_shared<LayoutTimeline>();
    try {
        doc->json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        // The JSON library's message starts with a bracketed exception tag; the text after "] " is
        // what the error shows.
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        throw LayoutError(fileName, "/", "invalid JSON: " + what);
    }

    auto unknown = std::make_shared<std::vector<std::string>>();
    {
        // The reader lives in its own block, so it is gone before the unknown keys it shares a
        // list with are printed.
        LayoutProps top(doc->json, fileName, "", unknown);
        doc->timeline->documentController = top.string("documentController", "");
        const nlohmann::json* root = top.raw("root");
        if (!root) top.fail("root", "missing");
        // The file goes on the chain before its nodes are scanned, so a node that nests this very
        // file is caught. Text from a string has no key and stays off the chain. After a throw the
        // key is left on it, which is harmless as the chain belongs to a single load.
        if (!key.empty()) chain.push_back(key);
        NodeScan scan{doc->timeline->nodes, {}};
        scanNode(*doc, *root, "/root", 0, scan, chain);
        if (!key.empty()) chain.pop_back();
        // Runs after the scan for the ids, and before autoPlay is checked, which needs the
        // sequences.
        readSequences(*doc, top, scan);
        doc->timeline->autoPlaySequenceId = top.integer("autoPlay", -1);
        const int ap = doc->timeline->autoPlaySequenceId;
        // -1 is reserved for no automatic start and is not looked up. In a file without sequences,
        // any other number is an error.
        if (ap != -1 && !doc->timeline->find(ap))
            top.fail("autoPlay", "no sequence with id " + std::to_string(ap) + " (-1 for none)");
    }
    warnUnknown(fileName, *unknown);
    return doc;
}

// A cached file returns before any read, so edits on disk are not seen until clearCache(). Nested
// files are stored before the file that nests them, as parseText() finishes them first.
DocumentPtr parseFile(const std::string& path, std::vector<std::string>& chain) {
    const std::string key = cacheKey(path);
    if (auto it = cache().find(key); it != cache().end()) return it->second;
    const std::string fileName = fs::path(path).filename().string();
    auto text = FileSystem::readFile(path, kMaxFileBytes);
    if (!text) throw LayoutError(fileName, "/", "cannot read " + path);
    DocumentPtr doc = parseText(*text, fileName, fs::path(path).parent_path(), key, chain);
    // Reached only if nothing threw, so a broken file is read again on the next attempt and
    // reports its error again.
    cache()[key] = doc;
    return doc;
}

// --- instantiating ---------------------------------------------------------------------------

struct Build {
    LayoutLoadResult& result;
};

// State of one file's build; each nested file gets its own. The runner is held by index because
// the runners vector grows while nested files are built, which could leave a reference dangling.
// slots has one place per id in the file.
struct FileBuild {
    const Document& doc;
    size_t runnerIndex;
    std::vector<Node::Ptr> slots;
    size_t nextSlot = 0;
    UnknownKeys unknown;
};

Node::Ptr buildFile(const Document& doc, Build& build);

enum class Target { Owner, Document };

// A missing key means the owner. There is no return after fail(), so this too depends on it
// throwing.
Target readTarget(LayoutProps& p, const std::string& key) {
    const std::string t = p.string(key, "owner");
    if (t == "owner") return Target::Owner;
    if (t == "document") return Target::Document;
    p.fail(key, "expected \"owner\" or \"document\"");
}

// Sets only what the file states. Values from the node's kind, or from a nested file's root,
// otherwise stay as they are.
void readCommon(Node& n, LayoutProps& p) {
    if (p.has("name")) n.setName(p.string("name", ""));
    if (p.has("tag")) n.setTag(p.integer("tag", kInvalidTag));
    if (p.has("z")) n.setLocalZOrder(p.integer("z", 0));
    if (p.has("position")) n.setPosition(p.vec2("position", {}));
    if (p.has("anchor")) n.setAnchorPoint(p.vec2("anchor", {}));
    if (p.has("size")) n.setContentSize(p.size("size", {}));
    if (p.has("scale")) {
        const nlohmann::json* raw = p.raw("scale");
        if (raw->is_number()) {
            n.setScale(p.number("scale", 1.f));
        } else if (!raw->is_array()) {
            p.fail("scale", "expected a number or [x, y]");
        } else {
            const Vec2 s = p.vec2("scale", {1.f, 1.f});
            n.setScale(s.x, s.y);
        }
    }
    // Read after "scale", so one axis can be changed on its own: scale 2 with scaleX 3 gives 3 and
    // 2.
    if (p.has("scaleX")) n.setScaleX(p.number("scaleX", 1.f));
    if (p.has("scaleY")) n.setScaleY(p.number("scaleY", 1.f));
    if (p.has("rotation")) n.setRotation(p.number("rotation", 0.f));
    // The cast cuts off the fraction, so 0.5 is added to round: 127.6 becomes 128.1 and then 128.
    // The top value 255.5 still fits as 255.
    if (p.has("opacity")) n.setOpacity(static_cast<uint8_t>(p.numberIn("opacity", 255.f, 0.f, 255.f) + 0.5f));
    if (p.has("color")) n.setColor(p.color3("color", Color3B::white()));
    if (p.has("visible")) n.setVisible(p.boolean("visible", true));
    if (p.has("cascadeOpacity")) n.setCascadeOpacityEnabled(p.boolean("cascadeOpacity", true));
    if (p.has("cascadeColor")) n.setCascadeColorEnabled(p.boolean("cascadeColor", true));
}

// Makes the node, applies the common keys, records its slot, outlet and callbacks, and then builds
// the children. The new node is returned unattached; the caller adds it to its parent.
Node::Ptr buildNode(const nlohmann::json& json, const std::string& path, FileBuild& fb, Build& build) {
    LayoutProps p(json, fb.doc.fileName, path, fb.unknown);
    const std::string kind = p.requiredString("kind");
    const bool hasId = p.has("id");
    Node::Ptr node;
    // The nested file's owner entries come after this node's own, as in the file.
    const size_t ownerCallbacksAt = build.result.ownerCallbacks.size();
    const size_t ownerOutletsAt = build.result.ownerOutlets.size();
    if (kind == "layout") {
        p.has("file");
        auto it = fb.doc.nested.find(&json);
        if (it == fb.doc.nested.end()) p.fail("file", "nested layout was not parsed");
        try {
            // The nested file's root becomes this node itself, with no wrapper around it. The
            // common keys and children given here are therefore applied on top of that root.
            node = buildFile(*it->second, build);
        } catch (const LayoutError& e) {
            throw LayoutError(e.file(), e.path(),
                              e.message() + " (in the layout nested at " + fb.doc.fileName + ": " + path + ")");
        }
    } else {
        const LayoutKind* def = findLayoutKind(kind);
        if (!def) p.fail("kind", "unknown node kind \"" + kind + "\"");
        node = def->create(p);
        if (!node) p.fail("kind", "the \"" + kind + "\" kind made no node");
        if (def->read) def->read(*node, p);
    }
    readCommon(*node, p);
    // Must come before the children are built, since slots were numbered parents first. The nested
    // file counts its own slots, so the same node can sit in a slot of both files.
    if (hasId) fb.slots[fb.nextSlot++] = node;

    if (p.has("outlet")) {
        const std::string name = p.requiredString("outlet");
        const Target t = readTarget(p, "outletTarget");
        // If the list held 3 entries on entry and the nested file added 2 more, this one goes in
        // at index 3 and they move to 4 and 5. Document outlets need no such care, because each
        // file has its own runner entry.
        if (t == Target::Owner)
            build.result.ownerOutlets.insert(build.result.ownerOutlets.begin() + static_cast<long>(ownerOutletsAt),
                                             {name, node});
        else
            build.result.runners[fb.runnerIndex].documentOutlets.push_back({name, node});
    } else if (p.has("outletTarget")) {
        p.fail("outletTarget", "given without an outlet");
    }

    if (const nlohmann::json* cbs = p.raw("callbacks")) {
        if (!cbs->is_array()) p.fail("callbacks", "expected an array");
        // Moves on with each insertion, so the node's callbacks keep their file order while still
        // standing ahead of the nested file's.
        size_t insertAt = ownerCallbacksAt;
        for (size_t i = 0; i < cbs->size(); ++i) {
            LayoutProps c((*cbs)[i], fb.doc.fileName, p.pathOf("callbacks") + "/" + std::to_string(i), fb.unknown);
            LayoutCallbackEntry e{c.requiredString("name"), node, c.string("event", "")};
            if (readTarget(c, "target") == Target::Owner)
                build.result.ownerCallbacks.insert(build.result.ownerCallbacks.begin() + static_cast<long>(insertAt++),
                                                   std::move(e));
            else
                build.result.runners[fb.runnerIndex].documentCallbacks.push_back(std::move(e));
        }
    }

    if (const nlohmann::json* ch = p.raw("children")) {
        // scanNode() has already made sure this is an array, so it is not checked again.
        for (size_t i = 0; i < ch->size(); ++i) {
            Node::Ptr child = buildNode((*ch)[i], path + "/children/" + std::to_string(i), fb, build);
            node->addChild(child);
        }
    }
    return node;
}

// Builds one file into nodes and one runner entry. If the root file nests A and then B, and A
// nests C, the runners come out as root, A, C, B.
Node::Ptr buildFile(const Document& doc, Build& build) {
    FileBuild fb{doc, build.result.runners.size(), std::vector<Node::Ptr>(doc.timeline->nodes.size()), 0,
                 std::make_shared<std::vector<std::string>>()};
    build.result.runners.emplace_back();  // the root's runner comes before those of nested files
    Node::Ptr root = buildNode(doc.json["root"], "/root", fb, build);
    // Safe to hold only now: the nodes are built and nothing below adds another runner.
    LayoutRunnerEntry& e = build.result.runners[fb.runnerIndex];
    e.node = root;
    // The timeline is shared with the document, while the slots are moved out and belong to this
    // runner alone.
    e.runner = LayoutRunner::create(doc.timeline, root, std::move(fb.slots));
    e.documentController = doc.timeline->documentController;
    e.timelineCallbacks = doc.timeline->timelineCallbacks;
    e.autoPlaySequenceId = doc.timeline->autoPlaySequenceId;
    // Set only after a complete build, so one that throws leaves the warning for the next load.
    // The flag is mutable because documents are const once parsed.
    if (!doc.warnedNodes) {
        doc.warnedNodes = true;
        warnUnknown(doc.fileName, *fb.unknown);
    }
    return root;
}

// Every failed load ends here: the message is logged once and returned with no root and no
// runners.
LayoutLoadResult failure(const std::string& message) {
    LayoutLoadResult r;
    r.error = message;
    logError(message);
    return r;
}

// A throw discards the half-built result, so the caller gets either a complete tree or just an
// error.
LayoutLoadResult instantiate(const DocumentPtr& doc, const LayoutLoadOptions& options) {
    LayoutLoadResult result;
    Build build{result};
    try {
        result.root = buildFile(*doc, build);
    } catch (const LayoutError& e) {
        return failure(e.what());
    } catch (const std::exception& e) {
        // A node kind's own code threw: still one error for the caller, never a crash.
        return failure(doc->fileName + ": /: " + e.what());
    }
    // Waits until the whole tree stands, so no sequence starts in a load that fails. Nested files
    // start their own sequences too, after the root's.
    if (options.autoPlay)
        for (const auto& r : result.runners)
            if (r.autoPlaySequenceId != -1) r.runner->runSequence(r.autoPlaySequenceId, 0.f);
    return result;
}

}  // namespace

// buildFile() adds the outermost file's entry first, so the front one is the root's. A failed load
// has none and gives null.
std::shared_ptr<LayoutRunner> LayoutLoadResult::rootRunner() const {
    return runners.empty() ? nullptr : runners.front().runner;
}

// A path is tried as given and then through the asset roots, without "layouts/" in front. A base
// name is looked for only under layouts/. Nothing found gives an empty string.
std::string LayoutLoader::resolve(const std::string& nameOrPath) {
    if (nameOrPath.empty()) return {};
    if (looksLikePath(nameOrPath)) {
        if (FileSystem::exists(nameOrPath)) return nameOrPath;
        if (auto p = assets::find(nameOrPath)) return p->string();
        return {};
    }
    return resolveNested(nameOrPath, {});
}

LayoutLoadResult LayoutLoader::load(const std::string& nameOrPath, const LayoutLoadOptions& options) {
    // A known name goes straight to building, with no file system access. Each load still gets new
    // nodes and runners.
    if (auto it = byName().find(nameOrPath); it != byName().end()) return instantiate(it->second, options);
    const std::string path = resolve(nameOrPath);
    if (path.empty()) {
        const std::string shown = looksLikePath(nameOrPath) ? nameOrPath : nameOrPath + ".json";
        return failure(shown + ": /: no such layout (looked in layouts/ of the asset roots)");
    }
    DocumentPtr doc;
    try {
        std::vector<std::string> chain;
        doc = parseFile(path, chain);
    } catch (const LayoutError& e) {
        return failure(e.what());
    } catch (const std::exception& e) {
        return failure(fs::path(path).filename().string() + ": /: " + e.what());
    }
    // Remembered once the parse succeeds, even if building then fails. Two names for one file
    // share one document, since parseFile() finds it by path.
    byName()[nameOrPath] = doc;
    return instantiate(doc, options);
}

// The text itself is never cached, so each call parses it again, but the files it nests are cached
// as usual. With no folder given, their names are looked for only under layouts/.
LayoutLoadResult LayoutLoader::loadFromString(const std::string& text, const std::string& fileName,
                                              const LayoutLoadOptions& options) {
    DocumentPtr doc;
    try {
        std::vector<std::string> chain;
        doc = parseText(text, fileName, {}, "", chain);
    } catch (const LayoutError& e) {
        return failure(e.what());
    } catch (const std::exception& e) {
        return failure(fileName + ": /: " + e.what());
    }
    return instantiate(doc, options);
}

// Builds the layout once just to reach its sprites, then drops the tree. The parsed documents stay
// cached, so the real load later skips the parsing as well.
void LayoutLoader::readAheadPictures(const std::string& nameOrPath) {
    Director* director = Director::current();
    if (!director || !director->renderer()) return;
    // Leaves quietly for an unknown name, where load() would log an error.
    if (resolve(nameOrPath).empty()) return;
    LayoutLoadOptions options;
    options.autoPlay = false;
    const LayoutLoadResult built = load(nameOrPath, options);
    // A lambda can't name itself, so it is handed in as an argument. The return type is written
    // out because the recursive call needs it before it could be deduced.
    auto walk = [](const Node& node, auto& self) -> void {
        if (const auto* sprite = dynamic_cast<const Sprite*>(&node)) sprite->readPictureAhead();
        for (const Node::Ptr& child : node.getChildren())
            self(*child, self);
    };
    if (built.root) walk(*built.root, walk);
}

// Both maps own documents, so clearing just one would let old ones be found by name. Running
// layouts are unaffected, as their runners were given the shared timeline.
void LayoutLoader::clearCache() {
    cache().clear();
    byName().clear();
}

// Counts distinct files, nested ones included, and neither the names they were loaded by nor text
// loaded from strings.
size_t LayoutLoader::cachedFileCount() { return cache().size(); }

}  // namespace engine
