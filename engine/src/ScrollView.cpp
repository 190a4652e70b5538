/*
 * Scrolls a container node inside a fixed window, driven by a finger, the mouse wheel or code.
 * Touches and wheel turns arrive through a listener that lives from onEnter to onExit; they move
 * the content directly or set up an eased move or a fling, which tick() then advances. Scrolling
 * goes through applyOffset(), which marks the view as moving and reports it, and settle() later
 * reports the stop once. A held finger holds back that report. Changes of size or container only
 * clamp the position again, without a report.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Director.h"
#include "engine/Layout.h"
#include "LayoutWidgetKinds.h"
#include "engine/PushButton.h"
#include "engine/Renderer.h"

namespace engine {

namespace {
/// How far back in time the finger's last moves count for the speed of a fling.
constexpr double kVelocityWindow = 0.1;
/// Damping per 1/60 s beyond an end, and the farthest a fling may carry the content past it
/// (in view heights).
constexpr float kOverDamping = 0.6f;
constexpr float kMaxOvershoot = 0.3f;

// Null when there is no current Director, so callers test the result before use.
TouchDispatcher* dispatcher() {
    Director* d = Director::current();
    return d ? &d->touchDispatcher() : nullptr;
}

// All four corners are transformed because a turned view can have any of them outermost. The
// result is upright, so a turned view gets a box larger than itself.
Rect worldBounds(const Affine& toWorld, Size s) {
    const Vec2 p[4] = {toWorld.apply({0.f, 0.f}), toWorld.apply({s.width, 0.f}), toWorld.apply({s.width, s.height}),
                       toWorld.apply({0.f, s.height})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

// An empty layer is installed at once, and setContainer() refuses null, so the other methods can
// use m_container without a test.
ScrollView::ScrollView() {
    setAnchorPoint({0.f, 0.f});
    setContainer(Layer::create());
}

ScrollView::Ptr ScrollView::create(Size viewSize, Node::Ptr container) {
    auto sv = std::make_shared<ScrollView>();
    sv->setViewSize(viewSize);
    if (container) sv->setContainer(std::move(container));
    return sv;
}

void ScrollView::setViewSize(Size size) { setContentSize(size); }

// The allowed offsets depend on the window's size, so a resize can leave the container outside
// them until it is clamped again.
void ScrollView::setContentSize(Size s) {
    Node::setContentSize(s);
    if (m_container) m_container->setPosition(clamp(m_container->getPosition()));
}

void ScrollView::setContainer(Node::Ptr container) {
    if (!container || container == m_container) return;
    if (m_container && m_container->getParent() == this) removeChild(m_container.get(), true);
    m_container = std::move(container);
    // m_container already holds a reference here, so leaving the old parent cannot destroy the
    // node.
    if (m_container->getParent()) m_container->removeFromParent(false);
    // With the anchor at the corner, the container's position is its lower left corner, which the
    // offset limits below rely on.
    m_container->setAnchorPoint({0.f, 0.f});
    addChild(m_container);
    m_container->setPosition(clamp(m_container->getPosition()));
}

void ScrollView::setContainerSize(Size size) {
    m_container->setContentSize(size);
    m_container->setPosition(clamp(m_container->getPosition()));
}

Size ScrollView::getContainerSize() const { return m_container->getContentSize(); }

Vec2 ScrollView::getContentOffset() const { return m_container->getPosition(); }

// The lowest y shows the top of the content, since y grows upwards. For a window 300 high and a
// container 1000 high, y runs from -700 (top) to 0 (bottom). A container 200 high gets 100 for
// both limits, which pins it to the top.
Vec2 ScrollView::minContainerOffset() const {
    const Size v = getViewSize(), c = getContainerSize();
    // A container smaller than the window sits at its left and top.
    return {std::min(0.f, v.width - c.width), v.height - c.height};
}

Vec2 ScrollView::maxContainerOffset() const {
    const Size v = getViewSize(), c = getContainerSize();
    return {0.f, std::max(0.f, v.height - c.height)};
}

// std::clamp needs lo <= hi. That holds for any sizes: x has min(0, d) against 0, and y has d
// against max(0, d).
Vec2 ScrollView::clamp(Vec2 offset) const {
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

// Only y counts, as touch and wheel scroll vertically. The small slack keeps rounding at an end
// from being taken for overshoot and starting a bounce.
bool ScrollView::outOfRange(float y) const {
    return y < minContainerOffset().y - 1e-3f || y > maxContainerOffset().y + 1e-3f;
}

// The callback is free to drop the last outside reference to the view, so callers that go on using
// members afterwards hold a `keep` pointer.
void ScrollView::applyOffset(Vec2 offset) {
    if (offset == m_container->getPosition()) return;
    m_container->setPosition(offset);
    m_moving = true;
    if (m_onScrolling) m_onScrolling(this);
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedDuration);
        return;
    }
    // Keeps the view alive through both callbacks, as members are still used after them.
    auto keep = weak_from_this().lock();
    m_animating = false;
    m_decelerating = false;
    m_velocity = 0.f;
    applyOffset(clamp(offset));
    if (m_touchHeld) return;  // the finger's lift says "stopped"
    settle();
    stopTicking();
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    if (duration <= 0.f) {
        setContentOffset(offset, false);
        return;
    }
    m_decelerating = false;
    m_velocity = 0.f;
    m_animating = true;
    // Starting from the present position lets a new move replace a running one without a jump.
    m_animFrom = getContentOffset();
    // Clamping the target once is enough: the easing in tick() never goes past it.
    m_animTo = clamp(offset);
    m_animDuration = duration;
    m_animElapsed = 0.f;
    ensureTicking();
}

// m_moving drops before the callback, so one movement gives one report even if the callback leads
// back here.
void ScrollView::settle() {
    if (m_touchHeld || !m_moving) return;
    m_moving = false;
    if (m_onStopped) m_onStopped(this);
}

// Past an end the stop is not reported yet: the content first eases back, and tick() calls
// settle() when that is done. With limits -700 and 0, content left at 40 glides to 0.
void ScrollView::settleOrBounce() {
    m_decelerating = false;
    m_velocity = 0.f;
    const Vec2 here = getContentOffset();
    if (outOfRange(here.y)) {
        m_animating = true;
        m_animFrom = here;
        m_animTo = clamp(here);
        m_animDuration = kBounceDuration;
        m_animElapsed = 0.f;
        ensureTicking();
        return;
    }
    settle();
}

// --- motion ----------------------------------------------------------------------------------

void ScrollView::ensureTicking() {
    // Without a Director the motion flags stay set, and onEnter() tries again.
    Director* d = Director::current();
    if (!d) return;
    // A stored id is no proof of a live timer, so the scheduler is asked as well.
    if (m_tick != kNoTimer && d->scheduler().isScheduled(m_tick)) return;
    // The timer must not own the view, or a running timer would keep it alive. The pointer is
    // expired when no shared_ptr owns the view, and then nothing is scheduled.
    std::weak_ptr<Node> weak = weak_from_this();
    if (weak.expired()) return;
    m_tick = schedule(
        [weak](float dt) {
            if (auto self = weak.lock()) static_cast<ScrollView*>(self.get())->tick(dt);
        },
        0.f);
}

void ScrollView::stopTicking() {
    if (m_tick == kNoTimer) return;
    unschedule(m_tick);
    m_tick = kNoTimer;
}

// m_time advances only here, and finger samples are stamped with it, so the timer has to run while
// a finger is down even if nothing moves. An eased move takes precedence over a fling.
void ScrollView::tick(float dt) {
    auto keep = weak_from_this().lock();
    m_time += dt;
    if (m_animating) {
        m_animElapsed += dt;
        const float t = m_animDuration > 0.f ? std::min(1.f, m_animElapsed / m_animDuration) : 1.f;
        // Fast at first, slow at the end: halfway through the time, e is 1 - 0.125 = 0.875 of the
        // distance.
        const float e = 1.f - (1.f - t) * (1.f - t) * (1.f - t);  // ease out (cubic)
        applyOffset(t >= 1.f ? m_animTo : m_animFrom + (m_animTo - m_animFrom) * e);
        if (t >= 1.f) {
            // Cleared before settle(), so a new move started by the stop callback is not cancelled
            // here.
            m_animating = false;
            settle();
        }
    } else if (m_decelerating && !m_touchHeld) {
        Vec2 o = getContentOffset();
        o.y += m_velocity * dt;
        // Raising the damping to this power makes it independent of the frame rate: a step of 1/30
        // s past an end multiplies the speed by 0.6 squared, 0.36.
        const float frames = dt * 60.f;
        if (!m_bounceable) {
            const Vec2 c = clamp(o);
            if (c.y != o.y) m_velocity = 0.f;
            o = c;
            m_velocity *= std::pow(kDeceleration, frames);
        } else if (outOfRange(o.y)) {
            m_velocity *= std::pow(kOverDamping, frames);
            // For a window 400 high the content gets at most 120 past the end; there it is held
            // and the speed drops to zero.
            const float limit = getViewSize().height * kMaxOvershoot;
            const Vec2 c = clamp(o);
            if (std::fabs(o.y - c.y) > limit) {
                o.y = c.y + (o.y > c.y ? limit : -limit);
                m_velocity = 0.f;
            }
        } else {
            m_velocity *= std::pow(kDeceleration, frames);
        }
        applyOffset(o);
        // A fling that ends past the limits turns into the eased return here; otherwise the stop
        // is reported.
        if (std::fabs(m_velocity) < kStopSpeed) settleOrBounce();
    }
    if (!m_touchHeld && !m_animating && !m_decelerating) stopTicking();
}

// Average speed from the oldest sample within the window to the newest. With y 100 at 0.00 s, 120
// at 0.06 s and 160 at 0.14 s, the first is too old, giving 40 / 0.08 = 500 per second.
float ScrollView::releaseVelocity() const {
    if (m_samples.size() < 2) return 0.f;
    const Sample& last = m_samples.back();
    if (m_time - last.time > kVelocityWindow) return 0.f;  // the finger rested before lifting
    const Sample* first = &last;
    for (auto it = m_samples.rbegin(); it != m_samples.rend(); ++it) {
        if (last.time - it->time > kVelocityWindow) break;
        first = &*it;
    }
    const double span = last.time - first->time;
    // Moves that arrive between two ticks carry the same time, which would divide by zero.
    if (span < 1e-6) return 0.f;
    return static_cast<float>((last.y - first->y) / span);
}

// --- touch -----------------------------------------------------------------------------------

bool ScrollView::isWorldPointInView(Vec2 world) const {
    const Vec2 p = convertToNodeSpace(world);
    const Size s = getViewSize();
    return p.x >= 0.f && p.y >= 0.f && p.x <= s.width && p.y <= s.height;
}

bool ScrollView::visibleUpTheTree() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollView::wheelTurned(Vec2 world, float notches) {
    if (!m_touchEnabled || m_touchHeld || !isRunning() || !visibleUpTheTree() || !isWorldPointInView(world))
        return false;
    // Notches in quick succession count from where the running move goes.
    const Vec2 from = m_animating ? m_animTo : getContentOffset();
    const Vec2 to = clamp({from.x, from.y - notches * kWheelStep});
    if (to == getContentOffset()) return true;  // at an end: taken, nothing to move
    setContentOffsetInDuration(to, kWheelDuration);
    return true;
}

// Remembers a button that took the touch, so touchMoved() can make it let go once the finger
// scrolls. The weak pointer leaves the button's lifetime alone.
void ScrollView::childClaimedTouch(int touchId, std::weak_ptr<PushButton> button) {
    m_childClaims.push_back({touchId, std::move(button)});
}

void ScrollView::setTouchEnabled(bool on) {
    m_touchEnabled = on;
    // Acts like a lift without a fling. Later events of that touch are ignored because m_touchHeld
    // is false.
    if (!on && m_touchHeld) {
        m_touchHeld = false;
        m_dragging = false;
        settleOrBounce();
    }
}

void ScrollView::setTouchPriority(int priority) {
    // Stored even without a listener, since onEnter() passes it on when it makes one.
    m_priority = priority;
    if (m_listener)
        if (auto* d = dispatcher()) d->setPriority(m_listener.get(), priority);
}

bool ScrollView::touchBegan(const Touch& t) {
    if (!m_touchEnabled || m_touchHeld || !isRunning() || !visibleUpTheTree()) return false;
    if (!isWorldPointInView(t.location)) return false;
    // Buttons that took this touch were asked before us; older claims are stale.
    std::erase_if(m_childClaims, [&](const ChildClaim& c) { return c.touchId != t.id || c.button.expired(); });
    m_touchHeld = true;
    m_touchId = t.id;
    m_dragging = false;
    // The finger catches moving content.
    m_animating = false;
    // m_moving is left as it is: content caught in motion still owes its "stopped" report, which
    // comes after the finger lifts.
    m_decelerating = false;
    m_velocity = 0.f;
    m_lastY = t.location.y;
    m_samples.clear();
    m_samples.push_back({m_time, t.location.y});
    ensureTicking();
    return true;
}

void ScrollView::touchMoved(const Touch& t) {
    if (!m_touchHeld || t.id != m_touchId) return;
    auto keep = weak_from_this().lock();
    if (!m_dragging) {
        if (t.location.distance(t.start) <= kDragThreshold) return;
        m_dragging = true;
        // Restarting from here keeps the content from jumping by the threshold distance, and keeps
        // the wait before the drag out of the fling's speed.
        m_lastY = t.location.y;
        m_samples.clear();
        m_samples.push_back({m_time, t.location.y});
        // From now on this touch scrolls: the buttons under it let go.
        auto claims = std::move(m_childClaims);
        // A moved-from vector has no guaranteed content. Looping over the local copy also allows
        // cancelTracking() to cause changes to the member.
        m_childClaims.clear();
        for (auto& c : claims)
            if (c.touchId == t.id)
                if (auto b = c.button.lock()) b->cancelTracking();
        return;
    }
    const float dy = t.location.y - m_lastY;
    m_lastY = t.location.y;
    m_samples.push_back({m_time, t.location.y});
    // Bounds the list in a long drag: at 65 samples the oldest 32 go, leaving 33.
    if (m_samples.size() > 64) m_samples.erase(m_samples.begin(), m_samples.begin() + 32);
    m_animating = false;  // the finger takes over from a move started by code
    Vec2 o = getContentOffset();
    // A step that crosses an end is halved as a whole: with the upper limit 0, a step of 10 from
    // -4 ends at 1, not 6.
    if (m_bounceable) {
        // Beyond an end the content follows the finger at half speed: it feels held back.
        o.y += (outOfRange(o.y) || outOfRange(o.y + dy)) ? dy * 0.5f : dy;
    } else {
        o = clamp({o.x, o.y + dy});
    }
    applyOffset(o);
}

void ScrollView::touchEnded(const Touch& t, bool cancelled) {
    if (!m_touchHeld || t.id != m_touchId) return;
    auto keep = weak_from_this().lock();
    // Must come before settleOrBounce(), because settle() does nothing while a finger is held.
    m_touchHeld = false;
    m_childClaims.clear();
    const bool wasDragging = m_dragging;
    m_dragging = false;
    if (m_animating) {
        ensureTicking();
        return;  // a move started by code goes on; it says "stopped" when done
    }
    const float v = (wasDragging && !cancelled) ? releaseVelocity() : 0.f;
    if (std::fabs(v) >= kStopSpeed) {
        m_velocity = v;
        m_decelerating = true;
        ensureTicking();
        return;
    }
    settleOrBounce();
    // The stop callback may have started a new move, which still needs the timer.
    if (!m_animating && !m_decelerating) stopTicking();
}

void ScrollView::onEnter() {
    // Registered before the children enter, so the buttons inside (registered later) are asked first.
    auto* d = dispatcher();
    auto self = weak_from_this().lock();
    if (d && self) {
        // Entering again with a listener still registered would otherwise deliver each touch
        // twice.
        if (m_listener) d->removeListener(m_listener.get());
        m_listener = std::make_shared<TouchListener>();
        m_listener->swallow = true;
        // The view owns the listener and the listener owns these functions, so a strong pointer in
        // them would form a cycle and never be freed.
        std::weak_ptr<Node> weak = self;
        auto me = [weak]() -> ScrollView* {
            auto n = weak.lock();
            return n ? static_cast<ScrollView*>(n.get()) : nullptr;
        };
        m_listener->onBegan = [me](const Touch& t) {
            ScrollView* s = me();
            return s && s->touchBegan(t);
        };
        m_listener->onMoved = [me](const Touch& t) {
            if (ScrollView* s = me()) s->touchMoved(t);
        };
        m_listener->onEnded = [me](const Touch& t) {
            if (ScrollView* s = me()) s->touchEnded(t, false);
        };
        m_listener->onCancelled = [me](const Touch& t) {
            if (ScrollView* s = me()) s->touchEnded(t, true);
        };
        m_listener->onWheel = [me](Vec2 location, float notches) {
            ScrollView* s = me();
            return s && s->wheelTurned(location, notches);
        };
        d->addListener(m_listener, self, m_priority);
    }
    Node::onEnter();
    // Takes up a move that was set while no timer could run or that was cut short by leaving.
    if (m_animating || m_decelerating) ensureTicking();
}

void ScrollView::onExit() {
    if (m_listener) {
        if (auto* d = dispatcher()) d->removeListener(m_listener.get());
        m_listener.reset();
    }
    if (m_touchHeld) {
        // The finger's touch ends with the screen; the content settles when the view is back.
        m_touchHeld = false;
        m_dragging = false;
        m_childClaims.clear();
        if (!m_animating) {
            // A fling of zero speed is a note for later: after the next onEnter() the first tick
            // finds it too slow and calls settleOrBounce(), which brings back any overshoot and
            // reports the stop.
            m_decelerating = true;
            m_velocity = 0.f;
        }
    }
    Node::onExit();
}

// --- drawing ---------------------------------------------------------------------------------

void ScrollView::beforeVisitChildren(Renderer& renderer, const Affine& toWorld) {
    // m_clipping must not change while the children are drawn, or this push and the pop in
    // afterVisitChildren() no longer pair up.
    if (m_clipping) renderer.pushClip(worldBounds(toWorld, getViewSize()));
}

void ScrollView::afterVisitChildren(Renderer& renderer, const Affine& /*toWorld*/) {
    if (m_clipping) renderer.popClip();
}


// --- layouts ---------------------------------------------------------------------------------

namespace {
// The common "size" is the window. The scrolled content comes from code (setContainer); children
// a layout gives the node sit over the window and do not scroll.
bool registerScrollViewKind() {
    return registerLayoutKind(
    "scrollView",
    {[](LayoutProps&) -> Node::Ptr { return ScrollView::create(Size(100.f, 100.f)); },
     [](Node& n, LayoutProps& p) {
         auto* sv = dynamic_cast<ScrollView*>(&n);
         if (!sv) return;
         // The container keeps its size when the key is absent, whereas the settings below fall
         // back to their defaults.
         if (p.has("containerSize")) sv->setContainerSize(p.size("containerSize", {}));
         sv->setBounceable(p.boolean("bounce", true));
         sv->setClippingToBounds(p.boolean("clip", true));
         sv->setTouchEnabled(p.boolean("touchEnabled", true));
         sv->setTouchPriority(p.integer("priority", ScrollView::kDefaultTouchPriority));
     },
     nullptr});
}
}  // namespace

// Gives other source files a way to reach the helper above, which is local to this one.
void registerScrollViewLayoutKinds() {
    registerScrollViewKind();
}

}  // namespace engine
