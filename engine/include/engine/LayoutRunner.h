// The animation runner of one loaded layout: plays its named sequences (keyframed tracks of node
// properties and a channel of callback strings) on that copy's nodes.
//
// Rules the game relies on:
//  - starting a sequence replaces the running one; the old one's pending callbacks never fire;
//  - each callback key fires exactly once per run, at its time, a key at the very end included;
//    keys due in one step fire by time, ties in file order;
//  - a sequence that ends and names a next one starts it (tween 0);
//  - the runner is driven by an action on its root node: it pauses while the root is off the running
//    scene, stops (dropping its pending callbacks) when the root is cleaned up, and dies with it;
//  - the same stepping gives the same values and the same callback order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"
#include "engine/Types.h"

namespace engine {

class Action;

/// How a key's value moves on to the next key's.
struct LayoutEasing {
    enum class Type {
        Linear,
        Instant,  ///< holds the value until the next key, then jumps
        EaseIn,
        EaseOut,
        EaseInOut,  ///< with a rate (power), 2 by default
        SineIn,
        SineOut,
        SineInOut,
        BackIn,
        BackOut,
        BackInOut,
        BounceOut,
        ElasticOut,
    };
    Type type = Type::Linear;
    float rate = 2.f;

    /// Reshaped progress for t in 0..1 (Instant answers 0 until t reaches 1).
    float apply(float t) const;
    /// The easing for a format name ("easeInOut"); false when the name is unknown.
    static bool fromName(const std::string& name, Type& type);
};

enum class LayoutProperty { Position, Scale, Rotation, Opacity, Color, Visible, Frame };

/// Property name as written in layout files ("position", ...); false when unknown.
bool layoutPropertyFromName(const std::string& name, LayoutProperty& property);

struct LayoutKey {
    double time = 0.0;
    float value[3] = {0.f, 0.f, 0.f};  ///< position x,y; scale x,y; rotation; opacity; colour r,g,b
    bool visible = true;
    std::string frame;
    LayoutEasing easing;  ///< towards the next key
};

struct LayoutTrack {
    int node = 0;  ///< index into LayoutTimeline::nodes
    LayoutProperty property = LayoutProperty::Position;
    std::vector<LayoutKey> keys;  ///< by time, not empty
};

struct LayoutCallbackKey {
    double time = 0.0;
    std::string value;  ///< "1:method" or "2:method"
};

struct LayoutSequence {
    int id = 0;
    std::string name;
    double duration = 0.0;
    std::string next;  ///< sequence to chain into, "" for none
    std::vector<LayoutTrack> tracks;
    std::vector<LayoutCallbackKey> callbacks;  ///< by time, ties in file order
};

/// A node the tracks of a file may animate.
struct LayoutNodeSlot {
    std::string id;
    std::function<void(Node&, const std::string&)> setFrame;  ///< null: the kind has no frames
};

/// Everything about animation a layout file declares; shared by every copy of the file.
struct LayoutTimeline {
    std::string documentController;
    std::vector<LayoutNodeSlot> nodes;
    std::vector<LayoutSequence> sequences;
    std::vector<std::string> timelineCallbacks;  ///< distinct callback strings, first use order
    int autoPlaySequenceId = -1;

    /// The sequence with the name or id, or null.
    const LayoutSequence* find(const std::string& name) const;
    const LayoutSequence* find(int id) const;
};

class LayoutRunner : public std::enable_shared_from_this<LayoutRunner> {
public:
    using Ptr = std::shared_ptr<LayoutRunner>;

    /// A runner for one copy: `nodes` are that copy's nodes, one per timeline slot (null allowed).
    static Ptr create(std::shared_ptr<const LayoutTimeline> timeline, const Node::Ptr& root,
                      std::vector<Node::Ptr> nodes);
    ~LayoutRunner();
    LayoutRunner(const LayoutRunner&) = delete;
    LayoutRunner& operator=(const LayoutRunner&) = delete;

    /// Starts a sequence; `tween` seconds first move the tracked properties from where they are to
    /// the sequence's first keys (0: they jump there now). False (logged) when there is none.
    bool runSequence(const std::string& name, float tween = 0.f);
    bool runSequence(int id, float tween = 0.f);
    /// Stops the running sequence where it is; its pending callbacks never fire.
    void stop();
    /// Marks the running sequence, though it ends, as motion nothing waits for to the frame (a
    /// hint's wiggle): while only decorations move a window steps at their rate, and its callbacks
    /// fire at one of those frames. Until the next sequence starts.
    void markDecoration();

    /// True while a sequence runs (its tween included).
    bool isRunning() const { return m_current != nullptr; }
    /// Name of the running sequence, "" when none.
    std::string runningSequenceName() const;
    /// Id of the running sequence, -1 when none.
    int runningSequenceId() const;
    /// Time into the running sequence (0 during its tween).
    double elapsed() const { return m_time; }
    /// Name of the last sequence started, "" before any.
    const std::string& lastSequenceName() const { return m_lastName; }

    /// What to call when the timeline reaches a callback string; null clears it. A reached string
    /// with no action does nothing.
    void setCallbackAction(const std::string& callbackString, std::function<void()> action);
    /// True when an action is set for the string.
    bool hasCallbackAction(const std::string& callbackString) const;

    /// What the file declares (shared by every copy of it).
    const LayoutTimeline& timeline() const { return *m_timeline; }
    /// The file's document-controller name ("" when it has none).
    const std::string& documentControllerName() const { return m_timeline->documentController; }
    /// The distinct callback strings of the file's sequences, in first use order.
    const std::vector<std::string>& timelineCallbacks() const { return m_timeline->timelineCallbacks; }
    /// Id of the sequence the loader starts, -1 for none.
    int autoPlaySequenceId() const { return m_timeline->autoPlaySequenceId; }
    /// Duration of a sequence, or -1 when there is none of that name.
    double sequenceDuration(const std::string& name) const;
    /// This copy's node with a layout id, or null.
    Node::Ptr node(const std::string& id) const;
    /// The root node (null once it is gone).
    Node::Ptr root() const { return m_root.lock(); }

    /// Advances the running sequence by dt seconds. The root's action calls it every frame; tools
    /// and tests without a director may call it themselves.
    void update(float dt);

private:
    friend class LayoutRunnerTick;
    explicit LayoutRunner(std::shared_ptr<const LayoutTimeline> timeline);
    bool start(const LayoutSequence* sequence, float tween);
    /// Sets every tracked property to its value at time t of the running sequence.
    void applyAt(double t);
    /// Blends every numeric track from its tween start value to its first key.
    void applyTween(float u);
    void ensureTick();
    void stopTick();
    /// The tick lets go (its node was cleaned up or is being destroyed): nothing more fires.
    void tickStopped(const Action* tick);

    std::shared_ptr<const LayoutTimeline> m_timeline;
    std::weak_ptr<Node> m_root;
    std::vector<std::weak_ptr<Node>> m_nodes;
    std::unordered_map<std::string, std::function<void()>> m_actions;

    const LayoutSequence* m_current = nullptr;
    std::string m_lastName;
    double m_time = 0.0;
    double m_tweenTotal = 0.0;
    double m_tweenLeft = 0.0;
    std::vector<LayoutKey> m_tweenFrom;  // per track of the running sequence
    size_t m_nextCallback = 0;
    uint64_t m_generation = 0;  // changes on every start and stop: callbacks compare it
    std::weak_ptr<Action> m_tick;
    const Action* m_tickAction = nullptr;  // identity of m_tick, also while it is being let go
};

}  // namespace engine
