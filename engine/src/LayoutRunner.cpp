/*
 * Plays keyframed sequences on a set of nodes. Starting a sequence either puts its first frame on
 * the nodes at once or records their present values to blend from, then attaches an endless action
 * to the root node. That action calls update() with the frame time, which moves the clock, writes
 * track values, fires due callbacks and finally chains to the next sequence or detaches the
 * action. The action owns the runner while the runner refers to the action and the nodes weakly,
 * so no ownership cycle forms. A generation counter lets update() notice that a callback has
 * started or stopped a sequence underneath it.
 */
#include "engine/LayoutRunner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Slack under which a summed frame time counts as having reached a key: far below a frame, far
// above what adding up float frame times loses (the same slack the actions use).
constexpr double kEpsilon = 1e-5;

// Four parabolas of equal curvature, each shifted so that it meets its neighbour at height 1. For
// t = 0.5 the second one applies: t becomes -0.04545, the square term gives 0.015625, and the
// result is 0.765625.
float bounceOut(float t) {
    if (t < 1.f / 2.75f) return 7.5625f * t * t;
    if (t < 2.f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Clamping comes before the cast because easings that overshoot can push a channel outside the
// byte range: 254.6 becomes 255, -12 becomes 0.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 255.f))); }

// Index of the last key at or before t (with slack), or -1 when t is before the first key.
int keyAtOrBefore(const std::vector<LayoutKey>& keys, double t) {
    // Relies on keys sorted by ascending time, since the scan stops at the first later key. Among
    // keys with equal times the last one wins: with keys at 0, 0.5, 0.5 and 1, t = 0.499995 is
    // within the slack and gives index 2.
    int found = -1;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].time <= t + kEpsilon)
            found = static_cast<int>(i);
        else
            break;
    }
    return found;
}

// The number of floats a property uses in a key's value. Zero marks the stepped properties, which
// switch from key to key and are never interpolated.
int componentsOf(LayoutProperty p) {
    switch (p) {
        case LayoutProperty::Position:
        case LayoutProperty::Scale:
            return 2;
        case LayoutProperty::Rotation:
        case LayoutProperty::Opacity:
            return 1;
        case LayoutProperty::Color:
            return 3;
        case LayoutProperty::Visible:
        case LayoutProperty::Frame:
            return 0;
    }
    return 0;
}

// The numeric value of a track at time t.
void evaluate(const LayoutTrack& track, double t, float out[3]) {
    // Needs a track with at least one key. Writes as many entries of out as the property has
    // components and leaves the others as they were.
    const auto& keys = track.keys;
    const int n = componentsOf(track.property);
    int i = keyAtOrBefore(keys, t);
    // Before the first key the first segment is used; the clamp below then holds u at 0, so the
    // first key's value stands until its time comes.
    if (i < 0) i = 0;
    const LayoutKey& a = keys[static_cast<size_t>(i)];
    // On or past the last key there is nothing to blend towards, so its value holds.
    if (static_cast<size_t>(i) + 1 >= keys.size()) {
        for (int c = 0; c < n; ++c)
            out[c] = a.value[c];
        return;
    }
    const LayoutKey& b = keys[static_cast<size_t>(i) + 1];
    const double span = b.time - a.time;
    // Two keys at the same time have no span to divide by; u = 1 goes straight to the later one.
    const float u = span > 0.0 ? static_cast<float>(std::clamp((t - a.time) / span, 0.0, 1.0)) : 1.f;
    // The easing of a segment belongs to the key it starts from. With linear keys of 10 at 1 s and
    // 30 at 3 s, t = 1.5 gives u = 0.25 and a value of 15.
    const float e = a.easing.apply(u);
    for (int c = 0; c < n; ++c)
        out[c] = a.value[c] + (b.value[c] - a.value[c]) * e;
}

// Counterpart of applyNumeric(): both must keep the same component order, because start() stores
// what this reads and applyTween() writes the blend back through the other.
void readCurrent(const Node& node, LayoutProperty p, float out[3]) {
    switch (p) {
        case LayoutProperty::Position:
            out[0] = node.getPositionX();
            out[1] = node.getPositionY();
            break;
        case LayoutProperty::Scale:
            out[0] = node.getScaleX();
            out[1] = node.getScaleY();
            break;
        case LayoutProperty::Rotation:
            out[0] = node.getRotation();
            break;
        case LayoutProperty::Opacity:
            out[0] = node.getOpacity();
            break;
        case LayoutProperty::Color:
            out[0] = node.getColor().r;
            out[1] = node.getColor().g;
            out[2] = node.getColor().b;
            break;
        case LayoutProperty::Visible:
        case LayoutProperty::Frame:
            break;
    }
}

// Opacity and colour are rounded to bytes here, at the very end, so blending itself runs in float.
void applyNumeric(Node& node, LayoutProperty p, const float v[3]) {
    switch (p) {
        case LayoutProperty::Position:
            node.setPosition(v[0], v[1]);
            break;
        case LayoutProperty::Scale:
            node.setScale(v[0], v[1]);
            break;
        case LayoutProperty::Rotation:
            node.setRotation(v[0]);
            break;
        case LayoutProperty::Opacity:
            node.setOpacity(toByte(v[0]));
            break;
        case LayoutProperty::Color:
            node.setColor(Color3B{toByte(v[0]), toByte(v[1]), toByte(v[2])});
            break;
        case LayoutProperty::Visible:
        case LayoutProperty::Frame:
            break;
    }
}

}  // namespace

// --- easing ----------------------------------------------------------------------------------

float LayoutEasing::apply(float t) const {
    // Written as a negation so that NaN also ends up at 0. Together with the next line it pins
    // both ends exactly, and the formulas below see just the values strictly between 0 and 1.
    if (!(t > 0.f)) return 0.f;
    if (t >= 1.f) return 1.f;
    constexpr float pi = std::numbers::pi_v<float>;
    // A rate that is zero, negative or NaN falls back to 2, a quadratic curve.
    const float r = rate > 0.f ? rate : 2.f;
    switch (type) {
        case Type::Linear:
            return t;
        // Stays at 0 until t reaches 1, so the value holds and then jumps at the next key.
        case Type::Instant:
            return 0.f;
        case Type::EaseIn:
            return std::pow(t, r);
        case Type::EaseOut:
            return 1.f - std::pow(1.f - t, r);
        // Two mirrored halves that meet at 0.5. With a rate of 2, t = 0.25 gives 0.125 and t =
        // 0.75 gives 0.875.
        case Type::EaseInOut:
            if (t < 0.5f) return 0.5f * std::pow(2.f * t, r);
            return 1.f - 0.5f * std::pow(2.f * (1.f - t), r);
        case Type::SineIn:
            return 1.f - std::cos(t * pi / 2.f);
        case Type::SineOut:
            return std::sin(t * pi / 2.f);
        case Type::SineInOut:
            return -0.5f * (std::cos(pi * t) - 1.f);
        // Dips below zero before rising: t = 0.5 gives about -0.088, so the animated value first
        // moves away from its target.
        case Type::BackIn: {
            constexpr float s = 1.70158f;
            return t * t * ((s + 1.f) * t - s);
        }
        // The mirror image of BackIn, passing the target and coming back: t = 0.5 gives about
        // 1.088.
        case Type::BackOut: {
            constexpr float s = 1.70158f;
            const float u = t - 1.f;
            return u * u * ((s + 1.f) * u + s) + 1.f;
        }
        case Type::BackInOut: {
            constexpr float s = 1.70158f * 1.525f;
            float u = t * 2.f;
            if (u < 1.f) return 0.5f * (u * u * ((s + 1.f) * u - s));
            u -= 2.f;
            return 0.5f * (u * u * ((s + 1.f) * u + s) + 2.f);
        }
        case Type::BounceOut:
            return bounceOut(t);
        // A sine around 1 whose swing shrinks by the power of two. At t = 1 the formula itself
        // would still give about 1.0005; the early return above is what makes it land exactly.
        case Type::ElasticOut: {
            constexpr float period = 0.3f;
            return std::pow(2.f, -10.f * t) * std::sin((t - period / 4.f) * 2.f * pi / period) + 1.f;
        }
    }
    return t;
}

// The match is exact and case-sensitive. On an unknown name type keeps its old value, so a caller
// can set a default beforehand.
bool LayoutEasing::fromName(const std::string& name, Type& type) {
    static const std::pair<const char*, Type> names[] = {
        {"linear", Type::Linear},         {"instant", Type::Instant},     {"easeIn", Type::EaseIn},
        {"easeOut", Type::EaseOut},       {"easeInOut", Type::EaseInOut}, {"sineIn", Type::SineIn},
        {"sineOut", Type::SineOut},       {"sineInOut", Type::SineInOut}, {"backIn", Type::BackIn},
        {"backOut", Type::BackOut},       {"backInOut", Type::BackInOut}, {"bounceOut", Type::BounceOut},
        {"elasticOut", Type::ElasticOut},
    };
    for (const auto& [n, t] : names)
        if (name == n) {
            type = t;
            return true;
        }
    return false;
}

bool layoutPropertyFromName(const std::string& name, LayoutProperty& property) {
    static const std::pair<const char*, LayoutProperty> names[] = {
        {"position", LayoutProperty::Position}, {"scale", LayoutProperty::Scale},
        {"rotation", LayoutProperty::Rotation}, {"opacity", LayoutProperty::Opacity},
        {"color", LayoutProperty::Color},       {"visible", LayoutProperty::Visible},
        {"frame", LayoutProperty::Frame},
    };
    for (const auto& [n, p] : names)
        if (name == n) {
            property = p;
            return true;
        }
    return false;
}

// --- timeline --------------------------------------------------------------------------------

const LayoutSequence* LayoutTimeline::find(const std::string& name) const {
    // With duplicate names the first sequence wins. The pointer leads into the sequences
    // container, so it is valid as long as that is left unchanged; the runner holds its timeline
    // as const.
    for (const auto& s : sequences)
        if (s.name == name) return &s;
    return nullptr;
}

const LayoutSequence* LayoutTimeline::find(int id) const {
    for (const auto& s : sequences)
        if (s.id == id) return &s;
    return nullptr;
}

// --- the clock: an action on the root node ---------------------------------------------------

// Holds the runner while a sequence plays, so a layout nobody keeps a runner of still finishes.
class LayoutRunnerTick : public Action {
public:
    explicit LayoutRunnerTick(std::shared_ptr<LayoutRunner> runner) : m_runner(std::move(runner)) {}

    void step(float dt) override {
        if (auto r = m_runner) r->update(dt);  // the copy keeps it alive through the call
    }
    // The tick never finishes by itself. It goes away when update() or stop() reaches stopTick(),
    // or when something else stops the root's actions.
    bool isDone() const override { return false; }
    void stop() override {
        // Moving the pointer out first leaves the tick empty, so a later step() or second stop()
        // does nothing. The local r may be the last owner, in which case the runner dies at the
        // end of this statement.
        Action::stop();
        // May run while the root is being destroyed: only let go and tell the runner.
        if (auto r = std::move(m_runner)) r->tickStopped(this);
    }

private:
    std::shared_ptr<LayoutRunner> m_runner;
};

// A sequence that chains back to itself, directly or through others, plays until stopped: its
// motion is a decoration (see Action::isDecoration).
static bool loopsForever(const LayoutTimeline& timeline, const LayoutSequence* sequence) {
    const LayoutSequence* at = sequence;
    // The step limit ends the walk when the chain enters a loop that leaves out the starting
    // sequence. For A to B to C to B the answer is false for A, but start() asks again when B
    // begins and then gets true.
    for (size_t steps = 0; at && !at->next.empty() && steps <= timeline.sequences.size(); ++steps) {
        at = timeline.find(at->next);
        if (at == sequence) return true;
    }
    return false;
}

// --- runner ----------------------------------------------------------------------------------

LayoutRunner::LayoutRunner(std::shared_ptr<const LayoutTimeline> timeline) : m_timeline(std::move(timeline)) {}

LayoutRunner::~LayoutRunner() = default;

LayoutRunner::Ptr LayoutRunner::create(std::shared_ptr<const LayoutTimeline> timeline, const Node::Ptr& root,
                                       std::vector<Node::Ptr> nodes) {
    // Guarantees m_timeline is never null, so the other methods use it unchecked.
    if (!timeline) timeline = std::make_shared<LayoutTimeline>();
    Ptr r(new LayoutRunner(std::move(timeline)));
    r->m_root = root;
    // m_nodes runs parallel to the timeline's nodes because tracks address nodes by index. Surplus
    // entries in the argument are ignored, and missing ones stay empty and are skipped during
    // playback.
    r->m_nodes.resize(r->m_timeline->nodes.size());
    for (size_t i = 0; i < nodes.size() && i < r->m_nodes.size(); ++i)
        r->m_nodes[i] = nodes[i];
    return r;
}

bool LayoutRunner::runSequence(const std::string& name, float tween) {
    const LayoutSequence* s = m_timeline->find(name);
    if (!s) {
        logWarning("layout runner: no sequence named \"", name, "\"");
        return false;
    }
    return start(s, tween);
}

bool LayoutRunner::runSequence(int id, float tween) {
    const LayoutSequence* s = m_timeline->find(id);
    if (!s) {
        logWarning("layout runner: no sequence with id ", id);
        return false;
    }
    return start(s, tween);
}

bool LayoutRunner::start(const LayoutSequence* sequence, float tween) {
    // Tells an update() further up the call stack that the sequence it was playing has been
    // replaced.
    ++m_generation;
    m_current = sequence;
    m_lastName = sequence->name;
    m_time = 0.0;
    m_nextCallback = 0;
    m_tweenFrom.clear();
    // A zero, negative, infinite or NaN tween means no blend: the first frame shows immediately.
    // Callbacks at time 0 still wait for the next update().
    if (std::isfinite(tween) && tween > 0.f) {
        m_tweenTotal = m_tweenLeft = tween;
        // Parallel to the sequence's tracks; applyTween() pairs the two by index.
        m_tweenFrom.resize(sequence->tracks.size());
        for (size_t i = 0; i < sequence->tracks.size(); ++i) {
            const LayoutTrack& track = sequence->tracks[i];
            if (auto n = m_nodes[static_cast<size_t>(track.node)].lock())
                readCurrent(*n, track.property, m_tweenFrom[i].value);
            else
                evaluate(track, 0.0, m_tweenFrom[i].value);
        }
    } else {
        m_tweenTotal = m_tweenLeft = 0.0;
        applyAt(0.0);
    }
    ensureTick();
    // The tick may be reused from the previous sequence, so its flag is set anew on every start.
    if (auto tick = m_tick.lock()) tick->setDecoration(loopsForever(*m_timeline, sequence));
    return true;
}

void LayoutRunner::stop() {
    ++m_generation;
    m_current = nullptr;
    // shared_from_this() throws when no shared_ptr owns the runner, hence the check first.
    if (!weak_from_this().expired()) {
        auto self = shared_from_this();  // letting go of the tick may drop the last other reference
        stopTick();
    }
}

void LayoutRunner::markDecoration() {
    if (!m_current) return;
    // Lasts until the next start(), which sets the flag from loopsForever() again, also when a
    // sequence chains.
    if (auto tick = m_tick.lock()) tick->setDecoration(true);
}

std::string LayoutRunner::runningSequenceName() const { return m_current ? m_current->name : std::string(); }

int LayoutRunner::runningSequenceId() const { return m_current ? m_current->id : -1; }

void LayoutRunner::setCallbackAction(const std::string& callbackString, std::function<void()> action) {
    // An empty function removes the entry, so update() never finds one it cannot call.
    if (action)
        m_actions[callbackString] = std::move(action);
    else
        m_actions.erase(callbackString);
}

bool LayoutRunner::hasCallbackAction(const std::string& callbackString) const {
    return m_actions.count(callbackString) != 0;
}

double LayoutRunner::sequenceDuration(const std::string& name) const {
    const LayoutSequence* s = m_timeline->find(name);
    // -1 sets an unknown name apart from a sequence of zero length.
    return s ? s->duration : -1.0;
}

Node::Ptr LayoutRunner::node(const std::string& id) const {
    // The first matching id decides. The result is null if no id matches or if that node no longer
    // exists.
    for (size_t i = 0; i < m_timeline->nodes.size(); ++i)
        if (m_timeline->nodes[i].id == id) return m_nodes[i].lock();
    return nullptr;
}

void LayoutRunner::applyAt(double t) {
    if (!m_current) return;
    for (const LayoutTrack& track : m_current->tracks) {
        auto n = m_nodes[static_cast<size_t>(track.node)].lock();
        // Nodes are held weakly; a track whose node is gone is skipped while the rest play on.
        if (!n) continue;
        if (track.property == LayoutProperty::Visible || track.property == LayoutProperty::Frame) {
            int i = keyAtOrBefore(track.keys, t);
            // Before the first key the index is -1, and the first key's state is used instead.
            const LayoutKey& k = track.keys[static_cast<size_t>(std::max(i, 0))];
            if (track.property == LayoutProperty::Visible) {
                n->setVisible(k.visible);
            } else {
                const auto& setter = m_timeline->nodes[static_cast<size_t>(track.node)].setFrame;
                if (setter) setter(*n, k.frame);
            }
            continue;
        }
        float v[3] = {0.f, 0.f, 0.f};
        evaluate(track, t, v);
        applyNumeric(*n, track.property, v);
    }
}

void LayoutRunner::applyTween(float u) {
    if (!m_current) return;
    for (size_t i = 0; i < m_current->tracks.size() && i < m_tweenFrom.size(); ++i) {
        const LayoutTrack& track = m_current->tracks[i];
        const int c = componentsOf(track.property);
        // Visibility and frames cannot be blended; they keep their state during the tween and
        // switch at the first applyAt() after it.
        if (c == 0) continue;
        auto n = m_nodes[static_cast<size_t>(track.node)].lock();
        if (!n) continue;
        float to[3] = {0.f, 0.f, 0.f};
        // The target is the sequence's state at time 0, and the blend is linear. An opacity of 200
        // going to 100 stands at 175 when u = 0.25.
        evaluate(track, 0.0, to);
        float v[3] = {0.f, 0.f, 0.f};
        for (int k = 0; k < c; ++k)
            v[k] = m_tweenFrom[i].value[k] + (to[k] - m_tweenFrom[i].value[k]) * u;
        applyNumeric(*n, track.property, v);
    }
}

void LayoutRunner::update(float dt) {
    if (!m_current) return;
    if (m_root.expired()) {
        m_current = nullptr;
        ++m_generation;
        return;
    }
    auto self = shared_from_this();  // a callback or the tick letting go may drop the last other reference
    // A negative, infinite or NaN frame time counts as zero, so the clock never runs backwards.
    double step = std::isfinite(dt) && dt > 0.f ? dt : 0.0;
    const uint64_t generation = m_generation;

    if (m_tweenLeft > 0.0) {
        // The sequence clock stands still during the tween. With 0.4 s in total and a first step
        // of 0.1 s, u is 0.25.
        if (step + kEpsilon < m_tweenLeft) {
            m_tweenLeft -= step;
            applyTween(static_cast<float>(1.0 - m_tweenLeft / m_tweenTotal));
            return;
        }
        // Time beyond the tween's end goes into the sequence: with 0.010 s left, a step of 0.016 s
        // moves it on by 0.006 s. The maximum covers a step that ended the tween through the slack
        // alone.
        step = std::max(0.0, step - m_tweenLeft);
        m_tweenLeft = 0.0;
    }

    const LayoutSequence* seq = m_current;
    m_time += step;
    const bool ended = m_time + kEpsilon >= seq->duration;
    if (ended) m_time = seq->duration;
    // Values are written before callbacks fire, so a callback sees the nodes as they are at this
    // time.
    applyAt(m_time);

    // Expects callbacks in ascending time. A long step fires several in order. Because m_time is
    // capped at the duration, a callback placed later than that, say at 1.2 s in a 1 s sequence,
    // does not fire.
    while (m_nextCallback < seq->callbacks.size() && seq->callbacks[m_nextCallback].time <= m_time + kEpsilon) {
        const LayoutCallbackKey& key = seq->callbacks[m_nextCallback++];
        auto it = m_actions.find(key.value);
        if (it != m_actions.end()) {
            auto action = it->second;  // a copy: the action may replace or clear itself
            action();
        }
        if (generation != m_generation) return;  // the callback started or stopped a sequence
    }
    if (!ended) return;

    // The old sequence is closed before the next begins. A chained one starts at time 0, without
    // the time by which this step overshot the end, and keeps the same tick; a next name that is
    // not found ends playback.
    ++m_generation;
    m_current = nullptr;
    if (!seq->next.empty()) {
        if (const LayoutSequence* next = m_timeline->find(seq->next)) {
            start(next, 0.f);
            return;
        }
    }
    stopTick();
}

void LayoutRunner::ensureTick() {
    // A tick that still has a target is attached and is reused, so a runner never drives itself
    // twice per frame.
    if (auto t = m_tick.lock(); t && t->getTarget()) return;
    m_tick.reset();
    m_tickAction = nullptr;
    if (!Director::current()) return;  // tools and tests step the runner themselves
    auto root = m_root.lock();
    if (!root) return;
    auto tick = std::make_shared<LayoutRunnerTick>(shared_from_this());
    m_tick = tick;
    // Kept for comparing identities in tickStopped(), never for access.
    m_tickAction = tick.get();
    if (!root->runAction(tick)) {
        m_tick.reset();
        m_tickAction = nullptr;
    }
}

void LayoutRunner::stopTick() {
    auto t = m_tick.lock();
    // Both fields are cleared before the action is stopped. The tick's stop() reports back through
    // tickStopped(), which then sees a stranger and leaves the runner's state alone.
    m_tick.reset();
    m_tickAction = nullptr;
    if (!t || !t->getTarget()) return;
    if (auto root = m_root.lock()) root->stopAction(t.get());
}

void LayoutRunner::tickStopped(const Action* tick) {
    if (tick != m_tickAction) return;  // an old tick letting go
    m_tick.reset();
    m_tickAction = nullptr;
    // Reached when the current tick was stopped from outside, for example with all the root's
    // actions: without a clock the sequence counts as stopped.
    m_current = nullptr;
    ++m_generation;
}

}  // namespace engine
