// The scene-graph node: tree, transform, z-order, tags, lifecycle, actions and timers of one object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Action;
class Renderer;
using ActionPtr = std::shared_ptr<Action>;
using TimerId = uint64_t;

/// Tag value of a node or action that has none.
inline constexpr int kInvalidTag = -1;

/// Notifications a node-event handler receives (see Node::setEventHandler).
enum class NodeEvent { Enter, Exit, Cleanup };

/// What a parent hands down while drawing: the displayed opacity and tint after cascading.
struct DrawState {
    float opacity = 1.f;             // 0..1
    Color3B color = Color3B::white();
    /// The tint that reached the node from above, without the node's own colour: what a part drawn
    /// in a colour of its own (a text's outline or shadow) is tinted by.
    Color3B inheritedColor = Color3B::white();
};

class Node : public std::enable_shared_from_this<Node> {
public:
    using Ptr = std::shared_ptr<Node>;

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    /// A new empty node.
    static Ptr create();

    // --- tree -------------------------------------------------------------------------------
    /// Adds a child at the given z (children of equal z keep their order of adding) and tag.
    /// A child that already has a parent is an error (logged, ignored).
    void addChild(const Ptr& child);
    void addChild(const Ptr& child, int z);
    void addChild(const Ptr& child, int z, int tag);
    /// Removes a direct child; with cleanup its subtree's actions and timers stop.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    /// Takes this node off its parent (no-op without one).
    void removeFromParent(bool cleanup = true);
    /// First direct child with the tag, or null.
    Ptr getChildByTag(int tag) const;
    /// First direct child with the name, or null.
    Ptr getChildByName(const std::string& name) const;
    /// Children sorted by z, then by order of adding.
    const std::vector<Ptr>& getChildren() const { return m_children; }
    size_t getChildrenCount() const { return m_children.size(); }
    /// The parent, or null. The parent owns this node, never the other way.
    Node* getParent() const { return m_parent; }
    /// Moves a child to a new z; it goes after the children already at that z.
    void reorderChild(Node* child, int z);
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return m_z; }

    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // --- geometry ---------------------------------------------------------------------------
    Vec2 getPosition() const { return m_position; }
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    /// Normalised anchor: (0,0) bottom-left, (0.5,0.5) centre.
    Vec2 getAnchorPoint() const { return m_anchor; }
    void setAnchorPoint(Vec2 a);
    Size getContentSize() const { return m_contentSize; }
    virtual void setContentSize(Size s);
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    /// The x scale; callers that set x and y apart should use getScaleX/Y.
    float getScale() const { return m_scaleX; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float sx);
    void setScaleY(float sy);
    /// Degrees, clockwise positive.
    float getRotation() const { return m_rotation; }
    void setRotation(float degrees);

    // --- look -------------------------------------------------------------------------------
    /// 0..255.
    uint8_t getOpacity() const { return m_opacity; }
    virtual void setOpacity(uint8_t o) { m_opacity = o; }
    Color3B getColor() const { return m_color; }
    virtual void setColor(Color3B c) { m_color = c; }
    /// Whether opacity and tint multiply into the children (on by default).
    void setCascadeOpacityEnabled(bool on) { m_cascadeOpacity = on; }
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    void setCascadeColorEnabled(bool on) { m_cascadeColor = on; }
    bool isCascadeColorEnabled() const { return m_cascadeColor; }
    bool isVisible() const { return m_visible; }
    virtual void setVisible(bool v) { m_visible = v; }

    // --- transforms -------------------------------------------------------------------------
    /// Local (content) space → parent space.
    Affine getNodeToParentTransform() const;
    /// Local space → world (design) space, through every ancestor.
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const;
    /// World point → this node's local space (origin at the content's bottom-left).
    Vec2 convertToNodeSpace(Vec2 world) const;
    /// Local point → world point.
    Vec2 convertToWorldSpace(Vec2 local) const;
    /// As above, with the local origin at the anchor point.
    Vec2 convertToNodeSpaceAR(Vec2 world) const;
    Vec2 convertToWorldSpaceAR(Vec2 local) const;
    /// The content rectangle mapped into the parent's space (axis-aligned bound).
    Rect getBoundingBox() const;

    // --- lifecycle --------------------------------------------------------------------------
    /// Called once each time the node joins the running scene; overrides must call the base.
    virtual void onEnter();
    /// Called once each time the node leaves the running scene; overrides must call the base.
    virtual void onExit();
    /// Stops this subtree's actions and timers; the node stays usable. Overrides call the base.
    virtual void cleanup();
    /// True while the node is part of the running scene.
    bool isRunning() const { return m_running; }
    /// One handler for enter/exit/cleanup notifications (used by screens built from layouts).
    void setEventHandler(std::function<void(NodeEvent)> handler) { m_eventHandler = std::move(handler); }
    /// The handler set above (empty when none).
    const std::function<void(NodeEvent)>& getEventHandler() const { return m_eventHandler; }

    // --- actions ----------------------------------------------------------------------------
    /// Starts an action on this node; it steps while the node is running. Returns the action.
    Action* runAction(const ActionPtr& action);
    void stopAllActions();
    void stopAction(const Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- timers owned by this node (paused while the node is off the scene) -------------------
    /// Calls fn(dt) every interval seconds (0: every frame).
    TimerId schedule(std::function<void(float)> fn, float interval);
    /// Calls fn once after delay seconds.
    TimerId scheduleOnce(std::function<void()> fn, float delay);
    void unschedule(TimerId id);
    void unscheduleAllCallbacks();

    /// Pauses / resumes this node's actions and timers (not its children's).
    void pause();
    void resume();

    // --- drawing ----------------------------------------------------------------------------
    /// Draws the subtree: children below z 0, this node, the rest. Skips invisible nodes.
    void visit(Renderer& renderer, const Affine& parentToWorld, const DrawState& parentState);
    /// Draws this node only, in world space given by `toWorld`. Plain nodes draw nothing.
    virtual void draw(Renderer& renderer, const Affine& toWorld, const DrawState& state);

protected:
    /// For kinds that draw differently around their children (clipping): hooks around visit.
    virtual void beforeVisitChildren(Renderer&, const Affine&) {}
    virtual void afterVisitChildren(Renderer&, const Affine&) {}

private:
    friend class ActionManager;  // marks the nodes it holds actions for (m_hadActions)
    void insertChild(const Ptr& child, int z);
    void detachChild(size_t index, bool cleanup);
    void sendEvent(NodeEvent e);

    Node* m_parent = nullptr;
    std::vector<Ptr> m_children;
    int m_z = 0;
    int m_tag = kInvalidTag;
    std::string m_name;

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    float m_rotation = 0.f;

    uint8_t m_opacity = 255;
    Color3B m_color = Color3B::white();
    bool m_cascadeOpacity = true;
    bool m_cascadeColor = true;
    bool m_visible = true;

    bool m_running = false;
    bool m_paused = false;       // pause() without a matching resume()
    bool m_hadActions = false;   // an action was ever started on it: pausing, stopping and destruction
                                 // must reach the action managers
    std::function<void(NodeEvent)> m_eventHandler;
};

/// A full-screen container: content size of the current director's design area (empty without a
/// director), anchor at the bottom-left.
class Layer : public Node {
public:
    Layer();
    static std::shared_ptr<Layer> create();
};

/// The root of what the director shows; sized as a layer.
class Scene : public Node {
public:
    Scene();
    static std::shared_ptr<Scene> create();
};

}  // namespace engine
