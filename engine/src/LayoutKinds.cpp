// Typed reading of layout JSON objects, the registry of node kinds, and the engine's own kinds.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/BitmapFontLabel.h"
#include "engine/DigitLabel.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Layout.h"
#include "LayoutWidgetKinds.h"
#include "engine/Log.h"
#include "engine/Sprite.h"

namespace engine {

namespace {

// Coordinates, sizes and times beyond this are typing mistakes; refusing them also keeps every
// value safely inside float.
constexpr double kNumberLimit = 1e9;

// Escapes a key for a JSON pointer ("~" → "~0", "/" → "~1").
std::string pointerToken(const std::string& key) {
    // Each character is replaced on its own, so the "~" written for a "/" is not escaped a second
    // time: "a~/b" becomes "a~0~1b".
    std::string s;
    for (char c : key) {
        if (c == '~')
            s += "~0";
        else if (c == '/')
            s += "~1";
        else
            s += c;
    }
    return s;
}

// JSON true, null and strings are not numbers and give false with `out` untouched. An infinite
// value also gives false, but only after `out` is written, so use `out` only when the result is
// true.
bool finiteNumber(const nlohmann::json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

// The range is tested before rounding, so 255.4 is refused rather than rounded down to 255, and
// -0.2 is refused as well. Inside the range halves round up: 127.5 gives 128. The test also
// guarantees that the cast fits a byte.
bool byteValue(const nlohmann::json& v, uint8_t& out) {
    double d = 0.0;
    if (!finiteNumber(v, d) || d < 0.0 || d > 255.0) return false;
    out = static_cast<uint8_t>(std::lround(d));
    return true;
}

}  // namespace

// --- errors ----------------------------------------------------------------------------------

LayoutError::LayoutError(std::string file, std::string path, std::string message)
    : std::runtime_error(file + ": " + (path.empty() ? std::string("/") : path) + ": " + message),
      m_file(std::move(file)),
      m_path(path.empty() ? std::string("/") : std::move(path)),
      m_message(std::move(message)) {}

// --- props -----------------------------------------------------------------------------------

LayoutProps::LayoutProps(const nlohmann::json& object, std::string file, std::string path,
                         std::shared_ptr<std::vector<std::string>> unknownKeys)
    : m_object(object), m_file(std::move(file)), m_path(std::move(path)), m_unknown(std::move(unknownKeys)) {
    // All members are set by now, so the error can name file and path. Throwing here means the
    // destructor does not run, so a value that is not an object adds nothing to the list of
    // unknown keys.
    if (!m_object.is_object()) fail("", "expected an object");
}

// Reports the keys nobody asked for at the end of this object's life, so all reading has to happen
// before that. Objects made by object() share the same list, which therefore gathers full paths
// from every nesting level. With a null list nothing is gathered.
LayoutProps::~LayoutProps() {
    if (!m_unknown) return;
    for (const auto& k : unusedKeys())
        m_unknown->push_back(pathOf(k));
}

// Every reader goes through here, and asking is what marks a key as known, even when the key is
// absent. Absent gives nullptr, which most readers turn into their fallback. A key holding JSON
// null is present, so the typed readers refuse it instead of falling back.
const nlohmann::json* LayoutProps::find(const std::string& key) {
    if (std::find(m_used.begin(), m_used.end(), key) == m_used.end()) m_used.push_back(key);
    auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
}

// Testing for a key also marks it as used, so a key that is only tested is not reported as
// unknown.
bool LayoutProps::has(const std::string& key) { return find(key) != nullptr; }

// Hands out the value with no type check; the caller has to test for nullptr and for the type
// itself.
const nlohmann::json* LayoutProps::raw(const std::string& key) { return find(key); }

// The fallback is returned unchecked; only a value from the layout is tested. The limit itself is
// allowed, so 1e9 passes. fail() always throws, so the cast is reached only with a finite number
// in range.
float LayoutProps::number(const std::string& key, float fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    double d = 0.0;
    if (!finiteNumber(*v, d)) fail(key, "expected number");
    if (std::fabs(d) > kNumberLimit) fail(key, "number out of range");
    return static_cast<float>(d);
}

// The early return keeps the fallback out of the range test, so a caller may pass a fallback
// outside lo..hi to mean "not given". Both bounds are inclusive.
float LayoutProps::numberIn(const std::string& key, float fallback, float lo, float hi) {
    if (!has(key)) return fallback;
    const float f = number(key, fallback);
    if (f < lo || f > hi) {
        std::ostringstream s;
        s << "expected a number from " << lo << " to " << hi;
        fail(key, s.str());
    }
    return f;
}

// Reading through double accepts 3.0 as 3 and refuses 3.5. The range test must come before the
// cast, because converting a double that does not fit an int is undefined behaviour.
int LayoutProps::integer(const std::string& key, int fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    double d = 0.0;
    if (!finiteNumber(*v, d) || std::floor(d) != d) fail(key, "expected whole number");
    if (d < static_cast<double>(INT_MIN) || d > static_cast<double>(INT_MAX)) fail(key, "number out of range");
    return static_cast<int>(d);
}

// There is no conversion from other types: 0, 1 and "true" are errors.
bool LayoutProps::boolean(const std::string& key, bool fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(key, "expected true or false");
    return v->get<bool>();
}

std::string LayoutProps::string(const std::string& key, const std::string& fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    if (!v->is_string()) fail(key, "expected string");
    return v->get<std::string>();
}

// Has no fallback: a missing key, another type and an empty string each throw with their own
// message. The first check must throw before `v` is dereferenced.
std::string LayoutProps::requiredString(const std::string& key) {
    const nlohmann::json* v = find(key);
    if (!v) fail(key, "missing");
    if (!v->is_string()) fail(key, "expected string");
    std::string s = v->get<std::string>();
    if (s.empty()) fail(key, "expected a non-empty string");
    return s;
}

// The order of the conditions matters: the elements are indexed only once the value is known to be
// an array of exactly two. [1, 2, 3] is refused, not cut short.
Vec2 LayoutProps::vec2(const std::string& key, Vec2 fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    double x = 0.0, y = 0.0;
    if (!v->is_array() || v->size() != 2 || !finiteNumber((*v)[0], x) || !finiteNumber((*v)[1], y))
        fail(key, "expected [x, y]");
    if (std::fabs(x) > kNumberLimit || std::fabs(y) > kNumberLimit) fail(key, "number out of range");
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Works like vec2 but also refuses negative numbers; zero is a valid width or height.
Size LayoutProps::size(const std::string& key, Size fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    double w = 0.0, h = 0.0;
    if (!v->is_array() || v->size() != 2 || !finiteNumber((*v)[0], w) || !finiteNumber((*v)[1], h))
        fail(key, "expected [width, height]");
    if (w < 0.0 || h < 0.0 || w > kNumberLimit || h > kNumberLimit) fail(key, "expected sizes from 0 to 1e9");
    return {static_cast<float>(w), static_cast<float>(h)};
}

// The loop condition stops at the first bad element, and a wrong shape keeps it from indexing at
// all. x and y may be negative, width and height may not.
Rect LayoutProps::rect(const std::string& key, Rect fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    double r[4] = {0.0, 0.0, 0.0, 0.0};
    bool ok = v->is_array() && v->size() == 4;
    for (size_t i = 0; ok && i < 4; ++i) ok = finiteNumber((*v)[i], r[i]) && std::fabs(r[i]) <= kNumberLimit;
    if (!ok || r[2] < 0.0 || r[3] < 0.0) fail(key, "expected [x, y, width, height] with width and height >= 0");
    return {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]), static_cast<float>(r[3])};
}

// The size is tested before any element is read. A bad second or third element leaves `c` half
// filled, which does no harm because fail() throws and `c` is dropped.
Color3B LayoutProps::color3(const std::string& key, Color3B fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    Color3B c;
    if (!v->is_array() || v->size() != 3 || !byteValue((*v)[0], c.r) || !byteValue((*v)[1], c.g) ||
        !byteValue((*v)[2], c.b))
        fail(key, "expected [r, g, b], each 0..255");
    return c;
}

// With three elements alpha is not written here and stays as a default-constructed Color4B has it;
// the caller's fallback alpha is used only when the whole key is absent.
Color4B LayoutProps::color4(const std::string& key, Color4B fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    Color4B c;
    const bool shape = v->is_array() && (v->size() == 3 || v->size() == 4);
    if (!shape || !byteValue((*v)[0], c.r) || !byteValue((*v)[1], c.g) || !byteValue((*v)[2], c.b) ||
        (v->size() == 4 && !byteValue((*v)[3], c.a)))
        fail(key, "expected [r, g, b] or [r, g, b, a], each 0..255");
    return c;
}

// Returns the codes 0, 1 and 2, which toAlignment turns into the enum. A string that matches no
// name and a value of another type both end in the fail() at the bottom, which throws, so no
// return has to follow it.
int LayoutProps::alignment(const std::string& key, int fallback) {
    const nlohmann::json* v = find(key);
    if (!v) return fallback;
    if (v->is_string()) {
        const std::string s = v->get<std::string>();
        if (s == "left") return 0;
        if (s == "center") return 1;
        if (s == "right") return 2;
    }
    fail(key, "expected \"left\", \"center\" or \"right\"");
}

// An absent key gives nullptr, so callers can write `if (auto o = p.object("outline"))`. The child
// gets the longer path and the same list of unknown keys, and it reports its own unread keys when
// the returned pointer is dropped.
std::unique_ptr<LayoutProps> LayoutProps::object(const std::string& key) {
    const nlohmann::json* v = find(key);
    if (!v) return nullptr;
    if (!v->is_object()) fail(key, "expected an object");
    return std::make_unique<LayoutProps>(*v, m_file, pathOf(key), m_unknown);
}

// Throws on every call, and the readers above rely on that. An empty key blames the object itself;
// otherwise key "a/b" in an object at "/x" is reported as "/x/a~1b".
void LayoutProps::fail(const std::string& key, const std::string& message) const {
    throw LayoutError(m_file, key.empty() ? m_path : pathOf(key), message);
}

std::string LayoutProps::pathOf(const std::string& key) const { return m_path + "/" + pointerToken(key); }

// Compares the object's own keys with those asked for so far, so the answer shrinks as more
// readers run.
std::vector<std::string> LayoutProps::unusedKeys() const {
    std::vector<std::string> out;
    for (auto it = m_object.begin(); it != m_object.end(); ++it)
        if (std::find(m_used.begin(), m_used.end(), it.key()) == m_used.end()) out.push_back(it.key());
    return out;
}

// --- the engine's own kinds ------------------------------------------------------------------

namespace {

// 0 is left and 2 is right; any other number becomes centre, which matches the default of 1 that
// the label kinds pass to alignment().
TextAlignment toAlignment(int i) {
    return i == 0 ? TextAlignment::Left : i == 2 ? TextAlignment::Right : TextAlignment::Center;
}

// Each entry holds a factory, then an optional function that reads further properties into the
// finished node, then an optional function that switches the node's frame by name. nullptr marks a
// step the kind does not have. Whoever uses an entry must test the last two before calling them.
void registerEngineKinds(std::map<std::string, LayoutKind>& kinds) {
    kinds["node"] = {[](LayoutProps&) { return Node::create(); }, nullptr, nullptr};
    kinds["layer"] = {[](LayoutProps&) -> Node::Ptr { return Layer::create(); }, nullptr, nullptr};
    kinds["scene"] = {[](LayoutProps&) -> Node::Ptr { return Scene::create(); }, nullptr, nullptr};
    // Colour and opacity are the common "color" and "opacity" fields.
    kinds["colorLayer"] = {[](LayoutProps&) -> Node::Ptr {
                               return LayerColor::create(Color4B{255, 255, 255, 255});
                           },
                           nullptr, nullptr};

    // Gives a sprite from a named frame, from an image, or an empty one when neither key is
    // present. Both keys are tested up front, so giving both is an error instead of one silently
    // winning.
    kinds["sprite"] = {[](LayoutProps& p) -> Node::Ptr {
                           const bool hasFrame = p.has("frame");
                           const bool hasImage = p.has("image");
                           if (hasFrame && hasImage) p.fail("image", "a sprite takes \"frame\" or \"image\", not both");
                           // A missing frame logs where the layout asks for it and shows the placeholder: the
                           // layout still loads, so one missing picture never blanks a screen.
                           if (hasFrame) {
                               const std::string frame = p.requiredString("frame");
                               auto sprite = Sprite::createWithFrameName(frame);
                               if (const auto& f = sprite->getSpriteFrame(); !f || f->placeholder)
                                   logError(p.file(), ": ", p.pathOf("frame"), ": no sprite frame \"", frame, "\"");
                               return sprite;
                           }
                           if (hasImage) return Sprite::create(p.requiredString("image"));
                           return Sprite::create();
                       },
                       [](Node& n, LayoutProps& p) {
                           // The function accepts any Node, so the cast decides: a node that is
                           // not a Sprite is left alone. Both flips are written even when absent,
                           // as false.
                           auto* s = dynamic_cast<Sprite*>(&n);
                           if (!s) return;
                           s->setFlippedX(p.boolean("flipX", false));
                           s->setFlippedY(p.boolean("flipY", false));
                       },
                       [](Node& n, const std::string& frame) {
                           if (auto* s = dynamic_cast<Sprite*>(&n)) s->setFrame(frame);
                       }};

    // The factory takes what create() needs; the rest is set in the second function. The font size
    // is refused outside 1 to 1000, not clamped.
    kinds["label"] = {[](LayoutProps& p) -> Node::Ptr {
                          return Label::create(p.string("text", ""), p.numberIn("fontSize", 24.f, 1.f, 1000.f),
                                               p.string("language", "en"));
                      },
                      [](Node& n, LayoutProps& p) {
                          auto* label = dynamic_cast<Label*>(&n);
                          if (!label) return;
                          auto& l = *label;
                          // Font file and weight are set only when the layout names them, so
                          // otherwise the label keeps what it was created with. The alignment
                          // below is different: it is written in any case, and an absent "align"
                          // means centre.
                          if (p.has("fontFile")) l.setFontFile(p.requiredString("fontFile"));
                          if (p.has("bold")) l.setBold(p.boolean("bold", false));
                          l.setHorizontalAlignment(toAlignment(p.alignment("align", 1)));
                          if (p.has("dimensions")) {
                              const Size d = p.size("dimensions", {});
                              l.setDimensions(d.width, d.height);
                          }
                          // The presence of the object switches the outline on, so an empty
                          // "outline": {} gives opaque black with thickness 2. The range test runs
                          // before the cast, which drops fractions: 2.9 becomes 2.
                          if (auto o = p.object("outline"))
                              l.enableOutline(o->color4("color", Color4B{0, 0, 0, 255}),
                                              static_cast<int>(o->numberIn("thickness", 2.f, 1.f, 16.f)));
                          // Works the same way: an empty "shadow": {} is enough for a half-clear
                          // black shadow at offset (2, -2).
                          if (auto s = p.object("shadow"))
                              l.enableShadow(s->color4("color", Color4B{0, 0, 0, 160}), s->vec2("offset", {2.f, -2.f}));
                      },
                      nullptr};

    kinds["digitLabel"] = {[](LayoutProps& p) -> Node::Ptr {
                               const std::string strip = p.requiredString("strip");
                               const Size item = p.size("itemSize", {});
                               // This test comes before the minimum size test so that an absent
                               // key is reported as missing, not as too small.
                               if (!p.has("itemSize")) p.fail("itemSize", "missing");
                               // The sizes are cut to whole numbers below, so 0.5 would become 0.
                               // With at least 1 here the integer size cannot be zero: 12.7
                               // becomes 12.
                               if (item.width < 1.f || item.height < 1.f)
                                   p.fail("itemSize", "expected a size of at least [1, 1]");
                               const std::string start = p.string("startChar", "0");
                               // size() counts bytes, so one character outside ASCII, which takes
                               // several bytes in UTF-8, is refused too. The check also makes
                               // start[0] a valid read.
                               if (start.size() != 1) p.fail("startChar", "expected one character");
                               return DigitLabel::create(p.string("text", ""), strip, static_cast<int>(item.width),
                                                         static_cast<int>(item.height), start[0]);
                           },
                           nullptr, nullptr};

    kinds["bitmapLabel"] = {[](LayoutProps& p) -> Node::Ptr {
                                const std::string font = p.requiredString("font");
                                return BitmapFontLabel::create(p.string("text", ""), font,
                                                               toAlignment(p.alignment("align", 1)));
                            },
                            nullptr, nullptr};
}

// The map itself; registerLayoutKind writes here directly so the widgets' registration can run
// while registry() is first being filled.
std::map<std::string, LayoutKind>& kindMap() {
    // A function-local static is built on the first call, so a kind can be registered even while
    // other files' static objects are still being initialised.
    static std::map<std::string, LayoutKind> kinds;
    return kinds;
}

std::map<std::string, LayoutKind>& registry() {
    // The lambda runs once, on the first look-up, and C++ makes that initialisation thread-safe.
    // Later reads and writes of the map have no lock of their own.
    static const bool filled = [] {
        // The engine's kinds go into a separate map first because registerEngineKinds assigns with
        // [], which would overwrite. The emplace below leaves a name alone that is already in the
        // shared map.
        std::map<std::string, LayoutKind> engineKinds;
        registerEngineKinds(engineKinds);
        // A kind that callers registered before the first look-up replaces the built-in one.
        for (auto& [name, kind] : engineKinds)
            kindMap().emplace(name, std::move(kind));
        // These calls run while `filled` is still being initialised, so they must not look kinds
        // up through findLayoutKind or layoutKindNames: entering registry() again at this point is
        // undefined behaviour.
        registerScale9SpriteLayoutKinds();
        registerPushButtonLayoutKinds();
        registerScrollViewLayoutKinds();
        registerProgressTimerLayoutKinds();
        registerParticleLayoutKinds();
        return true;
    }();
    (void)filled;
    return kindMap();
}

}  // namespace

// "layout" is reserved; layoutKindNames adds it by itself. Requiring a factory here means that an
// entry found later can be created without testing for one.
bool registerLayoutKind(const std::string& name, LayoutKind kind) {
    if (name.empty() || name == "layout" || !kind.create) {
        logError("layout kinds: \"", name, "\" cannot be registered (reserved, empty or without a factory)");
        return false;
    }
    // A name that is already present is replaced. The entry is overwritten in place, so a pointer
    // handed out earlier by findLayoutKind stays valid but now sees the new kind.
    kindMap()[name] = std::move(kind);
    return true;
}

// The pointer stays valid when more kinds are added, because std::map does not move its entries.
// An unknown name gives nullptr, and so does "layout", which cannot be registered.
const LayoutKind* findLayoutKind(const std::string& name) {
    auto& r = registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : &it->second;
}

// Sorting comes last because "layout" is put in front of the already ordered map keys. It cannot
// appear twice, since registration refuses that name.
std::vector<std::string> layoutKindNames() {
    std::vector<std::string> names{"layout"};
    for (const auto& [name, kind] : registry())
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine
