// A vertical scroll view: a window of `view size` onto a taller container node, clipped to the
// window. The finger drags the container; a fling decelerates to a stop; the ends bounce back (or
// clamp when bouncing is off). Code can set the content offset at once or with an ease-out move.
//
// Content offset = the container's position in the view (y up): 0 shows the container's bottom
// at the view's bottom, viewHeight − containerHeight shows its top at the view's top. Every offset
// set by code or reached at rest lies in that range.
//
// Notifications: "scrolling" each time the offset changes (drag, fling, bounce, animated or
// direct set); "stopped" once when the content comes to rest after it moved: when the finger lifts
// without a fling, when a fling or a bounce ends, when an animated move ends, right after a direct
// set that moved it. A finger that catches moving content holds it; "stopped" then comes when that
// finger lifts.
//
// Taps on buttons inside and drags, through the TouchDispatcher's rules:
//  - the scroll view has its own swallowing listener at its touch priority (0 by default) and
//    claims touches that begin inside its window;
//  - a PushButton inside a scroll view claims without swallowing, so the touch goes on to the
//    scroll view, which claims it too. The button must be asked first: at an equal priority it is,
//    because a listener registered later is served first and children register after their parent
//    (on entering the scene, or when added later). Give buttons a priority number at or below
//    their scroll view's;
//  - while the finger stays within kDragThreshold of where it began, the button alone acts (a
//    clean tap gives touch up inside); once it moves farther the touch becomes a drag, the scroll
//    view calls cancelTracking() on every button that claimed that touch (they report cancel, never
//    touch up inside) and only the content moves from then on;
//  - buttons ignore touches that begin outside the view's window (scrolled out of sight).
//
// The mouse wheel scrolls too: each notch over the window moves the content kWheelStep units with an
// ease-out of kWheelDuration seconds (turning up shows what lies higher in the container), notches
// in quick succession add up, and the move stays in range. It reports "scrolling" and "stopped" as
// any move by code does. A finger on the content, or a dialog over the view, takes the wheel away.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"

namespace engine {

class PushButton;

class ScrollView : public Node {
public:
    using Ptr = std::shared_ptr<ScrollView>;
    using Listener = std::function<void(ScrollView* sender)>;

    /// How far (design units) a finger moves before a touch is a drag rather than a tap.
    static constexpr float kDragThreshold = 10.f;
    /// The priority a scroll view has until setTouchPriority.
    static constexpr int kDefaultTouchPriority = 0;
    /// Length of setContentOffset(offset, true).
    static constexpr float kAnimatedDuration = 0.3f;
    /// Length of the move back from beyond an end.
    static constexpr float kBounceDuration = 0.2f;
    /// Speed left per 1/60 s of a fling (0.95: loses 5 % a frame).
    static constexpr float kDeceleration = 0.95f;
    /// A fling slower than this (units per second) ends.
    static constexpr float kStopSpeed = 15.f;
    /// How far one notch of the mouse wheel moves the content, and in how long.
    static constexpr float kWheelStep = 120.f;
    static constexpr float kWheelDuration = 0.15f;

    ScrollView();

    /// A scroll view of the given window size, with an empty container (or the one given).
    static Ptr create(Size viewSize, Node::Ptr container = nullptr);

    /// The window's size (also the node's content size).
    void setViewSize(Size size);
    Size getViewSize() const { return getContentSize(); }
    /// Same as setViewSize (the offset is clamped again).
    void setContentSize(Size s) override;
    /// Replaces the container (its anchor becomes the bottom-left); the offset is clamped again.
    void setContainer(Node::Ptr container);
    const Node::Ptr& getContainer() const { return m_container; }
    /// The container's size (its content size).
    void setContainerSize(Size size);
    Size getContainerSize() const;

    /// The container's position in the view.
    Vec2 getContentOffset() const;
    /// Moves the content at once, clamped to the range; with `animated`, over kAnimatedDuration.
    void setContentOffset(Vec2 offset, bool animated = false);
    /// Moves the content with an ease-out over `duration` seconds, ending exactly on the clamped offset.
    void setContentOffsetInDuration(Vec2 offset, float duration);
    /// The lowest and highest offsets at rest.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    /// Whether a drag or fling may go beyond an end and spring back (on by default).
    void setBounceable(bool on) { m_bounceable = on; }
    bool isBounceable() const { return m_bounceable; }
    /// Whether drawing is clipped to the window (on by default).
    void setClippingToBounds(bool on) { m_clipping = on; }
    bool isClippingToBounds() const { return m_clipping; }

    /// Whether the finger may scroll it (on by default).
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return m_touchEnabled; }
    /// Changes the touch priority (lower is served first); applies at once when running.
    void setTouchPriority(int priority);
    int getTouchPriority() const { return m_priority; }

    /// True while a finger drags the content (moved beyond the threshold).
    bool isDragging() const { return m_dragging; }
    /// True while the content moves by itself (fling, bounce, animated move).
    bool isAnimating() const { return m_animating || m_decelerating; }
    /// True between a "scrolling" and its "stopped".
    bool isScrolling() const { return m_moving; }

    /// Called whenever the offset changes.
    void setScrollingHandler(Listener fn) { m_onScrolling = std::move(fn); }
    /// Called once each time the content comes to rest after moving.
    void setStoppedHandler(Listener fn) { m_onStopped = std::move(fn); }

    /// True when a world point lies in the view's window.
    bool isWorldPointInView(Vec2 world) const;
    /// A wheel turn at a world point, `notches` up (positive) or down; true when the view took it
    /// (the point lies in its window and it takes touches now).
    bool wheelTurned(Vec2 world, float notches);
    /// A button inside took a touch (PushButton calls it); a drag of that touch cancels it.
    void childClaimedTouch(int touchId, std::weak_ptr<PushButton> button);

    void onEnter() override;
    void onExit() override;

protected:
    void beforeVisitChildren(Renderer& renderer, const Affine& toWorld) override;
    void afterVisitChildren(Renderer& renderer, const Affine& toWorld) override;

private:
    struct Sample {
        double time;
        float y;
    };

    bool touchBegan(const Touch& t);
    void touchMoved(const Touch& t);
    void touchEnded(const Touch& t, bool cancelled);
    /// One frame of motion (fling, bounce, animated move) and of the finger's clock.
    void tick(float dt);
    void ensureTicking();
    void stopTicking();
    /// Puts the container at `offset` (no clamping) and reports "scrolling" when it moved.
    void applyOffset(Vec2 offset);
    /// The content is at rest: "stopped" if it had moved, unless a finger still holds it.
    void settle();
    /// At rest inside the range, or a bounce back towards it.
    void settleOrBounce();
    Vec2 clamp(Vec2 offset) const;
    bool outOfRange(float y) const;
    bool visibleUpTheTree() const;
    float releaseVelocity() const;

    Node::Ptr m_container;
    bool m_bounceable = true;
    bool m_clipping = true;
    bool m_touchEnabled = true;
    int m_priority = kDefaultTouchPriority;
    TouchListenerPtr m_listener;

    // finger
    bool m_touchHeld = false;
    int m_touchId = 0;
    bool m_dragging = false;
    float m_lastY = 0.f;
    std::vector<Sample> m_samples;
    struct ChildClaim {
        int touchId;
        std::weak_ptr<PushButton> button;
    };
    std::vector<ChildClaim> m_childClaims;

    // motion
    TimerId m_tick = kNoTimer;
    double m_time = 0.0;  // scaled seconds ticked, the finger's clock
    bool m_moving = false;
    bool m_decelerating = false;
    float m_velocity = 0.f;
    bool m_animating = false;
    Vec2 m_animFrom, m_animTo;
    float m_animDuration = 0.f;
    float m_animElapsed = 0.f;

    Listener m_onScrolling;
    Listener m_onStopped;
};

}  // namespace engine
