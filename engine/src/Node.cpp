/*
 * Implements the scene tree: ownership and order of children, transforms, enter and exit events,
 * and drawing. A parent owns its children through shared pointers and each child points back with
 * a raw pointer, which has to be cleared whenever the two part. Children stay sorted by z, which
 * drawing relies on. Actions and timers are handed to the current director's managers with this
 * node as target or owner, and they are paused and resumed as the node leaves and enters the
 * scene. Handlers may change the tree at any moment, so the loops that call them walk copies and
 * check parentage again.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/Action.h"
#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"

namespace engine {

namespace {

uint8_t multiplyChannel(uint8_t a, uint8_t b) {
    // Adding 127 makes the integer division round to nearest. 255 is neutral: 200 × 255 gives 200
    // again, while 128 × 128 gives 64.
    return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127u) / 255u);
}

Color3B multiplyColor(Color3B a, Color3B b) {
    return {multiplyChannel(a.r, b.r), multiplyChannel(a.g, b.g), multiplyChannel(a.b, b.b)};
}

// Cosine and sine of a clockwise angle; quarter turns are exact so right angles stay pixel-true.
void cosSin(float degrees, float& c, float& s) {
    // Reducing to one turn first keeps the cast to int below in range for large angles.
    const double r = std::fmod(static_cast<double>(degrees), 360.0);
    const double turns = r / 90.0;
    if (turns == std::floor(turns)) {
        // Brings negative turns into 0 to 3: -90 degrees is -1 turn, which becomes 3, so c = 0 and
        // s = -1.
        switch ((static_cast<int>(turns) % 4 + 4) % 4) {
            case 0: c = 1.f; s = 0.f; return;
            case 1: c = 0.f; s = 1.f; return;
            case 2: c = -1.f; s = 0.f; return;
            default: c = 0.f; s = -1.f; return;
        }
    }
    const double rad = r * std::numbers::pi / 180.0;
    c = static_cast<float>(std::cos(rad));
    s = static_cast<float>(std::sin(rad));
}

}  // namespace

Node::Node() = default;

// Calls the action manager through its class, so this works even when no director is current.
Node::~Node() {
    // Children may outlive this node (held elsewhere); they must not point back at it.
    for (auto& c : m_children) c->m_parent = nullptr;
    // Timers need nothing: the scheduler holds this node weakly and drops them itself.
    if (m_hadActions) ActionManager::forgetTarget(this);
}

Node::Ptr Node::create() { return std::make_shared<Node>(); }

// --- tree ----------------------------------------------------------------------------------

void Node::addChild(const Ptr& child) {
    // Keeps the z and tag the child already carries. A null child is passed on so that the full
    // overload reports it.
    if (child) addChild(child, child->m_z, child->m_tag);
    else addChild(child, 0, kInvalidTag);
}

void Node::addChild(const Ptr& child, int z) {
    if (child) addChild(child, z, child->m_tag);
    else addChild(child, z, kInvalidTag);
}

void Node::addChild(const Ptr& child, int z, int tag) {
    if (!child) {
        logError("addChild: null child ignored");
        return;
    }
    if (child->m_parent) {
        logError("addChild: the child (tag ", child->m_tag, ", name '", child->m_name,
                 "') already has a parent; ignored");
        return;
    }
    // Walks from this node up to the root. Finding the child there would close a loop, and walks
    // along m_parent would never end.
    for (const Node* p = this; p; p = p->m_parent) {
        if (p == child.get()) {
            logError("addChild: a node cannot be added below itself; ignored");
            return;
        }
    }
    child->m_tag = tag;
    child->m_parent = this;
    insertChild(child, z);
    // Comes last, so the child's enter handler finds it already linked, tagged and in its place.
    if (m_running && !child->m_running) child->onEnter();
}

void Node::insertChild(const Ptr& child, int z) {
    // Expects m_children to be sorted already. Adding z = 0 to children at -1, 0, 0 and 5 puts the
    // new one at index 3, just before the 5.
    child->m_z = z;
    // After every child of the same z: equal z keeps the order of adding.
    auto it = std::upper_bound(m_children.begin(), m_children.end(), z,
                               [](int value, const Ptr& c) { return value < c->m_z; });
    m_children.insert(it, child);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const Ptr& c) { return c.get() == child; });
    // Covers direct children; a pointer to anything else, deeper descendants included, is ignored.
    if (it == m_children.end()) return;
    detachChild(static_cast<size_t>(it - m_children.begin()), cleanup);
}

void Node::detachChild(size_t index, bool cleanup) {
    const Ptr child = m_children[index];  // alive until the end, whatever the callbacks do
    // Exit and cleanup run while the child is still attached, so its handlers can still reach the
    // parent.
    if (child->m_running) child->onExit();
    if (cleanup) child->cleanup();
    // The callbacks may have reshaped the children: look the child up again.
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) m_children.erase(it);
    // If a callback has moved the child to another parent, that new link must survive.
    if (child->m_parent == this) child->m_parent = nullptr;
}

void Node::removeChildByTag(int tag, bool cleanup) {
    // Removes the first match; further children with the same tag stay.
    if (Ptr c = getChildByTag(tag)) removeChild(c.get(), cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    // The copy keeps the children alive and the loop valid while handlers add or remove nodes.
    const std::vector<Ptr> children = m_children;
    for (const auto& c : children) {
        // A child that an earlier callback has already taken away is no longer this node's to exit
        // or clean up.
        if (c->m_parent != this) continue;
        if (c->m_running) c->onExit();
        if (cleanup) c->cleanup();
    }
    // Children added by the callbacks above stay.
    std::erase_if(m_children, [&](const Ptr& c) {
        return std::find(children.begin(), children.end(), c) != children.end();
    });
    for (const auto& c : children) {
        if (c->m_parent == this) c->m_parent = nullptr;
    }
}

void Node::removeFromParent(bool cleanup) {
    // The parent may hold the last reference, so this node may no longer exist when the call
    // returns.
    if (m_parent) m_parent->removeChild(this, cleanup);
}

Node::Ptr Node::getChildByTag(int tag) const {
    // Searches direct children in z order and returns the first match, without descending.
    for (const auto& c : m_children) {
        if (c->m_tag == tag) return c;
    }
    return nullptr;
}

Node::Ptr Node::getChildByName(const std::string& name) const {
    for (const auto& c : m_children) {
        if (c->m_name == name) return c;
    }
    return nullptr;
}

void Node::reorderChild(Node* child, int z) {
    // Setting the z a child already has leaves its place among equals unchanged, whereas a real
    // change puts it after the others of its new z.
    if (!child || child->m_z == z) return;
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const Ptr& c) { return c.get() == child; });
    if (it == m_children.end()) return;
    // Holds the child while it is out of the list; the parent's entry may be the last reference.
    const Ptr keep = *it;
    m_children.erase(it);
    insertChild(keep, z);
}

void Node::setLocalZOrder(int z) {
    // A parent has to move the child to keep its list sorted. Without one the number is just
    // stored, and addChild(child) uses it later.
    if (m_parent) m_parent->reorderChild(this, z);
    else m_z = z;
}

// --- geometry ------------------------------------------------------------------------------

void Node::setPosition(Vec2 p) { m_position = p; }
void Node::setAnchorPoint(Vec2 a) { m_anchor = a; }
void Node::setContentSize(Size s) { m_contentSize = s; }

void Node::setScale(float s) {
    m_scaleX = s;
    m_scaleY = s;
}

void Node::setScale(float sx, float sy) {
    m_scaleX = sx;
    m_scaleY = sy;
}

void Node::setScaleX(float sx) { m_scaleX = sx; }
void Node::setScaleY(float sy) { m_scaleY = sy; }
void Node::setRotation(float degrees) { m_rotation = degrees; }

// --- transforms ----------------------------------------------------------------------------

Affine Node::getNodeToParentTransform() const {
    // translate(position) · rotate(clockwise) · scale · translate(−anchor × size)
    float c = 1.f, s = 0.f;
    if (m_rotation != 0.f) cosSin(m_rotation, c, s);
    Affine t;
    // The signs make positive angles turn clockwise with y pointing up: at 90 degrees, c = 0 and s
    // = 1, the point (1, 0) goes to (0, -1).
    t.a = c * m_scaleX;
    t.b = -s * m_scaleX;
    t.c = s * m_scaleY;
    t.d = c * m_scaleY;
    const float ax = m_anchor.x * m_contentSize.width;
    const float ay = m_anchor.y * m_contentSize.height;
    // Chosen so that the anchor point lands exactly on m_position. With size 100 × 50, anchor
    // (0.5, 0.5), scale 2 and position (10, 20), the translation is (-90, -30), and the anchor at
    // (50, 25) maps to (10, 20).
    t.tx = m_position.x - (t.a * ax + t.c * ay);
    t.ty = m_position.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so the node's own transform applies first and the
    // root's last. Nothing is cached; the cost grows with depth.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

Affine Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(Vec2 world) const { return getWorldToNodeTransform().apply(world); }

Vec2 Node::convertToWorldSpace(Vec2 local) const { return getNodeToWorldTransform().apply(local); }

Vec2 Node::convertToNodeSpaceAR(Vec2 world) const {
    // Measures from the anchor instead of the content's origin: the world point where the anchor
    // sits gives (0, 0).
    return convertToNodeSpace(world) - Vec2{m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
}

Vec2 Node::convertToWorldSpaceAR(Vec2 local) const {
    return convertToWorldSpace(local + Vec2{m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height});
}

Rect Node::getBoundingBox() const {
    const Affine t = getNodeToParentTransform();
    const float w = m_contentSize.width;
    const float h = m_contentSize.height;
    // Rotation or a negative scale can make any corner the extreme one, so all four are compared.
    // A 100 × 50 node turned by 90 degrees gives a box of 50 × 100. The box is in the parent's
    // space and ignores children.
    const Vec2 corners[4] = {t.apply({0.f, 0.f}), t.apply({w, 0.f}), t.apply({0.f, h}), t.apply({w, h})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

// --- lifecycle -----------------------------------------------------------------------------

void Node::sendEvent(NodeEvent e) {
    if (!m_eventHandler) return;
    // A copy: the handler may replace itself.
    const auto handler = m_eventHandler;
    handler(e);
}

void Node::onEnter() {
    // Set before the event, so a child added by the handler enters at once through addChild(); the
    // loop below then skips it.
    m_running = true;
    resume();
    sendEvent(NodeEvent::Enter);
    // A copy: callbacks may change the tree. A child already entered (added by a callback while
    // this node was running) or taken away meanwhile is skipped.
    const std::vector<Ptr> children = m_children;
    for (const auto& c : children) {
        if (!m_running) break;  // a callback took this node off the scene again
        if (c->m_parent == this && !c->m_running) c->onEnter();
    }
}

void Node::onExit() {
    // Mirrors onEnter(): flag, timers and actions, own event, then children. Work is paused here
    // rather than removed, so a node taken off without cleanup carries on when it enters again.
    m_running = false;
    pause();
    sendEvent(NodeEvent::Exit);
    const std::vector<Ptr> children = m_children;
    for (const auto& c : children) {
        if (m_running) break;  // a callback put this node back on the scene
        if (c->m_parent == this && c->m_running) c->onExit();
    }
}

void Node::cleanup() {
    // Actions and timers are gone before the handler hears of the cleanup. The tree itself stays
    // as it is; detaching is left to the callers.
    stopAllActions();
    unscheduleAllCallbacks();
    sendEvent(NodeEvent::Cleanup);
    const std::vector<Ptr> children = m_children;
    for (const auto& c : children) {
        if (c->m_parent == this) c->cleanup();
    }
}

// --- actions -------------------------------------------------------------------------------

Action* Node::runAction(const ActionPtr& action) {
    if (!action) {
        logError("runAction: null action ignored");
        return nullptr;
    }
    Director* d = Director::current();
    if (!d) {
        logError("runAction: no director; the action does not run");
        return nullptr;
    }
    // On a node that is off the scene or paused the action is added in a paused state, and
    // resume(), which onEnter() calls, sets it going. The pointer returned is for access and does
    // not own the action.
    if (!d->actionManager().addAction(action, this, !m_running || m_paused)) return nullptr;
    return action.get();
}

void Node::stopAllActions() {
    if (!m_hadActions) return;  // most nodes never run one: skip the scan
    if (Director* d = Director::current()) d->actionManager().removeAllActionsFromTarget(this);
}

void Node::stopAction(const Action* action) {
    // An action that targets another node is left alone.
    if (!action || action->getTarget() != this) return;
    if (Director* d = Director::current()) d->actionManager().removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (Director* d = Director::current()) d->actionManager().removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    Director* d = Director::current();
    return d ? d->actionManager().getActionByTag(tag, this) : nullptr;
}

size_t Node::getNumberOfRunningActions() const {
    Director* d = Director::current();
    return d ? d->actionManager().numberOfRunningActionsInTarget(this) : 0;
}

// --- timers --------------------------------------------------------------------------------

TimerId Node::schedule(std::function<void(float)> fn, float interval) {
    Director* d = Director::current();
    if (!d) {
        logError("schedule: no director; the timer does not run");
        return kNoTimer;
    }
    std::weak_ptr<const void> owner = weak_from_this();
    // Also true inside a constructor, where the shared_ptr does not own the object yet.
    if (owner.expired()) {
        logError("schedule: the node is not owned by a shared_ptr; the timer does not run");
        return kNoTimer;
    }
    // The scheduler gets a weak owner, so a timer does not keep its node alive. As with actions,
    // it starts paused while the node is off the scene or paused.
    return d->scheduler().schedule(std::move(fn), interval, !m_running || m_paused, std::move(owner));
}

TimerId Node::scheduleOnce(std::function<void()> fn, float delay) {
    Director* d = Director::current();
    if (!d) {
        logError("scheduleOnce: no director; the timer does not run");
        return kNoTimer;
    }
    std::weak_ptr<const void> owner = weak_from_this();
    if (owner.expired()) {
        logError("scheduleOnce: the node is not owned by a shared_ptr; the timer does not run");
        return kNoTimer;
    }
    const TimerId id = d->scheduler().scheduleOnce(std::move(fn), delay, std::move(owner));
    // scheduleOnce() is given no paused flag, so the timer is paused right after it is made.
    if (id != kNoTimer && (!m_running || m_paused)) d->scheduler().pause(id);
    return id;
}

void Node::unschedule(TimerId id) {
    if (Director* d = Director::current()) d->scheduler().unschedule(id);
}

void Node::unscheduleAllCallbacks() {
    if (Director* d = Director::current()) d->scheduler().unscheduleAllForOwner(this);
}

void Node::pause() {
    // Remembered so that actions and timers added from now on start paused too. Children are not
    // affected.
    m_paused = true;
    if (Director* d = Director::current()) {
        if (m_hadActions) d->actionManager().pauseTarget(this);
        d->scheduler().pauseOwner(this);
    }
}

void Node::resume() {
    // Since onEnter() calls this, entering the scene also lifts a pause() made beforehand.
    m_paused = false;
    if (Director* d = Director::current()) {
        if (m_hadActions) d->actionManager().resumeTarget(this);
        d->scheduler().resumeOwner(this);
    }
}

// --- drawing -------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const Affine& parentToWorld, const DrawState& parentState) {
    // Hides the whole subtree, since the children are drawn from here.
    if (!m_visible) return;
    const Affine world = parentToWorld * getNodeToParentTransform();
    DrawState mine;
    // Opacity multiplies down the tree: a parent at 0.5 and an own value of 128 give about 0.25.
    mine.opacity = parentState.opacity * (static_cast<float>(m_opacity) / 255.f);
    mine.color = multiplyColor(parentState.color, m_color);
    mine.inheritedColor = parentState.color;
    // Without cascading, this node's own opacity or tint stays out of its children; what it
    // received from above still goes down.
    const DrawState down{m_cascadeOpacity ? mine.opacity : parentState.opacity,
                         m_cascadeColor ? mine.color : parentState.color};

    beforeVisitChildren(renderer, world);
    size_t i = 0;
    // Relies on the z order: negative children are drawn behind this node's own content, and the
    // second loop goes on from the same index for those in front.
    for (; i < m_children.size() && m_children[i]->m_z < 0; ++i) m_children[i]->visit(renderer, world, down);
    draw(renderer, world, mine);
    for (; i < m_children.size(); ++i) m_children[i]->visit(renderer, world, down);
    afterVisitChildren(renderer, world);
}

// A plain node has no content of its own; derived types override this to draw between the two
// groups of children.
void Node::draw(Renderer&, const Affine&, const DrawState&) {}

// --- layer and scene -----------------------------------------------------------------------

namespace {

// Layers and scenes fill the design area of the director they are made under (none: empty).
Size designArea() {
    // Read once while the layer or scene is being constructed; its size does not follow later
    // changes of the visible area.
    const Director* director = Director::current();
    return director ? director->getVisibleSize() : Size{};
}

}  // namespace

Layer::Layer() {
    setContentSize(designArea());
    // With the anchor at the origin, position places the corner of the layer rather than its
    // middle, and an unmoved layer shares its parent's coordinates.
    setAnchorPoint({0.f, 0.f});
}

std::shared_ptr<Layer> Layer::create() { return std::make_shared<Layer>(); }

Scene::Scene() {
    setContentSize(designArea());
    setAnchorPoint({0.f, 0.f});
}

std::shared_ptr<Scene> Scene::create() { return std::make_shared<Scene>(); }

}  // namespace engine
