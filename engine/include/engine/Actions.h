// The concrete actions: moves, bezier paths, scale, rotation, fades, tint, delays, calls, removal,
// visibility, and the composites (sequence, spawn, repeat, eases) built from them.
//
// Every kind is made with its static create(...). "To" actions end exactly on their target value;
// "By" actions end exactly on start + delta (or start × factor) as read when they start.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Action.h"
#include "engine/Types.h"

namespace engine {

// --- movement ------------------------------------------------------------------------------

class MoveTo : public ActionInterval {
public:
    MoveTo(float duration, Vec2 end);
    /// Moves the target to `end` (parent space) over `duration` seconds.
    static std::shared_ptr<MoveTo> create(float duration, Vec2 end);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 m_start;
    Vec2 m_end;
};

class MoveBy : public MoveTo {
public:
    MoveBy(float duration, Vec2 delta);
    /// Moves the target by `delta` from where it stands when the action starts.
    static std::shared_ptr<MoveBy> create(float duration, Vec2 delta);
    void startWithTarget(Node* target) override;

private:
    Vec2 m_delta;
};

/// A cubic bezier path from the target's position through two control points to an end point.
class BezierTo : public ActionInterval {
public:
    BezierTo(float duration, Vec2 control1, Vec2 control2, Vec2 end);
    /// Follows the curve start → control1, control2 → end (all in parent space).
    static std::shared_ptr<BezierTo> create(float duration, Vec2 control1, Vec2 control2, Vec2 end);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 m_start;
    Vec2 m_c1, m_c2, m_end;          // absolute, fixed at start
    Vec2 m_cfgC1, m_cfgC2, m_cfgEnd;  // as given to create
    bool m_relative = false;
};

class BezierBy : public BezierTo {
public:
    BezierBy(float duration, Vec2 control1, Vec2 control2, Vec2 end);
    /// As BezierTo, with the control points and end relative to the start position.
    static std::shared_ptr<BezierBy> create(float duration, Vec2 control1, Vec2 control2, Vec2 end);
};

// --- scale and rotation ----------------------------------------------------------------------

class ScaleTo : public ActionInterval {
public:
    ScaleTo(float duration, float sx, float sy);
    /// Scales uniformly to s.
    static std::shared_ptr<ScaleTo> create(float duration, float s);
    /// Scales to (sx, sy).
    static std::shared_ptr<ScaleTo> create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float m_startX = 1.f, m_startY = 1.f;
    float m_endX, m_endY;
};

class ScaleBy : public ScaleTo {
public:
    ScaleBy(float duration, float fx, float fy);
    /// Multiplies the scale by f.
    static std::shared_ptr<ScaleBy> create(float duration, float f);
    /// Multiplies the x and y scales by fx and fy.
    static std::shared_ptr<ScaleBy> create(float duration, float fx, float fy);
    void startWithTarget(Node* target) override;

private:
    float m_factorX, m_factorY;
};

class RotateTo : public ActionInterval {
public:
    RotateTo(float duration, float degrees);
    /// Turns to `degrees` (clockwise positive) the short way round; ends exactly on `degrees`.
    static std::shared_ptr<RotateTo> create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float m_start = 0.f;
    float m_diff = 0.f;
    float m_end;
};

class RotateBy : public ActionInterval {
public:
    RotateBy(float duration, float degrees);
    /// Turns by `degrees` (clockwise positive) from the rotation at start.
    static std::shared_ptr<RotateBy> create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float m_start = 0.f;
    float m_delta;
};

// --- look ------------------------------------------------------------------------------------

class FadeTo : public ActionInterval {
public:
    FadeTo(float duration, uint8_t opacity);
    /// Changes the opacity (0–255) to `opacity`.
    static std::shared_ptr<FadeTo> create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    uint8_t m_start = 255;
    uint8_t m_end;
};

class FadeIn : public FadeTo {
public:
    explicit FadeIn(float duration);
    /// Fades to full opacity from the current one.
    static std::shared_ptr<FadeIn> create(float duration);
};

class FadeOut : public FadeTo {
public:
    explicit FadeOut(float duration);
    /// Fades to transparent from the current opacity.
    static std::shared_ptr<FadeOut> create(float duration);
};

class TintTo : public ActionInterval {
public:
    TintTo(float duration, Color3B color);
    /// Changes the tint to `color`.
    static std::shared_ptr<TintTo> create(float duration, Color3B color);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B m_start;
    Color3B m_end;
};

/// Calls a function with t (0..1) over its duration: the base of progress bars, count-ups and
/// any other tween that is not a node property.
class ProgressFunc : public ActionInterval {
public:
    ProgressFunc(float duration, std::function<void(float)> fn);
    /// Calls fn(t) on every step, ending with fn(1).
    static std::shared_ptr<ProgressFunc> create(float duration, std::function<void(float)> fn);
    void update(float t) override;

private:
    std::function<void(float)> m_fn;
};

class DelayTime : public ActionInterval {
public:
    explicit DelayTime(float duration);
    /// Waits `duration` seconds.
    static std::shared_ptr<DelayTime> create(float duration);
    void update(float) override {}
};

// --- instants --------------------------------------------------------------------------------

class CallFunc : public ActionInstant {
public:
    explicit CallFunc(std::function<void()> fn);
    /// Calls fn once per run.
    static std::shared_ptr<CallFunc> create(std::function<void()> fn);
    void update(float t) override;

private:
    std::function<void()> m_fn;
};

class RemoveSelf : public ActionInstant {
public:
    RemoveSelf() = default;
    /// Takes the target off its parent with cleanup (its actions and timers stop).
    static std::shared_ptr<RemoveSelf> create();
    void update(float t) override;
};

class Show : public ActionInstant {
public:
    Show() = default;
    /// Makes the target visible.
    static std::shared_ptr<Show> create();
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    Hide() = default;
    /// Hides the target.
    static std::shared_ptr<Hide> create();
    void update(float t) override;
};

// --- composites ------------------------------------------------------------------------------

/// Runs its members one after the other. Members of zero duration that are due run in the same
/// step, in order; time a member did not need goes on to the next one.
class Sequence : public ActionInterval {
public:
    explicit Sequence(std::vector<FiniteTimeActionPtr> actions);
    /// A sequence of the given actions (null members are skipped with a log line).
    static std::shared_ptr<Sequence> create(std::vector<FiniteTimeActionPtr> actions);
    template <class... A>
        requires(sizeof...(A) > 0 && (std::convertible_to<A, FiniteTimeActionPtr> && ...))
    static std::shared_ptr<Sequence> create(A... actions) {
        return create(std::vector<FiniteTimeActionPtr>{FiniteTimeActionPtr(std::move(actions))...});
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    std::vector<FiniteTimeActionPtr> m_actions;
    std::vector<double> m_ends;  // end time of each member, from the sequence's start
    size_t m_current = 0;        // first member not yet finished
    bool m_currentStarted = false;
};

/// Runs its members at the same time; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    explicit Spawn(std::vector<FiniteTimeActionPtr> actions);
    /// A spawn of the given actions (null members are skipped with a log line).
    static std::shared_ptr<Spawn> create(std::vector<FiniteTimeActionPtr> actions);
    template <class... A>
        requires(sizeof...(A) > 0 && (std::convertible_to<A, FiniteTimeActionPtr> && ...))
    static std::shared_ptr<Spawn> create(A... actions) {
        return create(std::vector<FiniteTimeActionPtr>{FiniteTimeActionPtr(std::move(actions))...});
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    std::vector<FiniteTimeActionPtr> m_actions;
    std::vector<char> m_finished;  // per member
};

/// Runs an action `times` times in a row, restarting it from the target's state each time.
class Repeat : public ActionInterval {
public:
    Repeat(FiniteTimeActionPtr action, unsigned times);
    /// Runs `action` `times` times; lasts times × its duration.
    static std::shared_ptr<Repeat> create(FiniteTimeActionPtr action, unsigned times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    FiniteTimeActionPtr m_inner;
    unsigned m_times;
    unsigned m_done = 0;         // repetitions finished
    bool m_innerRunning = false;
};

/// Runs an action again and again until stopped. An inner action of zero duration runs once per step.
class RepeatForever : public Action {
public:
    explicit RepeatForever(FiniteTimeActionPtr action);
    /// Runs `action` until stopped; never done on its own. A decoration (see Action) unless
    /// setDecoration(false) says it is not.
    static std::shared_ptr<RepeatForever> create(FiniteTimeActionPtr action);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return false; }

private:
    FiniteTimeActionPtr m_inner;
    double m_elapsed = 0.0;  // within the current repetition
    bool m_innerRunning = false;
};

/// Base of the eases: runs the inner action with a reshaped t.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    /// The reshaped progress for t.
    virtual float ease(float t) const = 0;

protected:
    ActionEase(FiniteTimeActionPtr action, float rate);
    FiniteTimeActionPtr m_inner;
    float m_rate;
};

class EaseIn : public ActionEase {
public:
    EaseIn(FiniteTimeActionPtr action, float rate) : ActionEase(std::move(action), rate) {}
    /// t^rate: starts slow.
    static std::shared_ptr<EaseIn> create(FiniteTimeActionPtr action, float rate);
    float ease(float t) const override;
};

class EaseOut : public ActionEase {
public:
    EaseOut(FiniteTimeActionPtr action, float rate) : ActionEase(std::move(action), rate) {}
    /// 1 − (1 − t)^rate: ends slow.
    static std::shared_ptr<EaseOut> create(FiniteTimeActionPtr action, float rate);
    float ease(float t) const override;
};

class EaseInOut : public ActionEase {
public:
    EaseInOut(FiniteTimeActionPtr action, float rate) : ActionEase(std::move(action), rate) {}
    /// Ease-in for the first half, ease-out for the second.
    static std::shared_ptr<EaseInOut> create(FiniteTimeActionPtr action, float rate);
    float ease(float t) const override;
};

}  // namespace engine
