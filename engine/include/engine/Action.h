// Base classes of actions: something that changes a node over time, stepped by the ActionManager.
//
// Timing rules every action follows:
//  - step(dt) advances by dt; an interval maps its elapsed time to t in 0..1 and calls update(t);
//  - the last update of a finished interval is exactly update(1), so end states are exact;
//  - a zero-duration interval (and every instant) completes on its first step;
//  - an action runs on one target at a time; startWithTarget restarts it from the target's state,
//    so a finished action can be run again.
#pragma once

#include <memory>

#include "engine/Node.h"

namespace engine {

class ActionManager;

class Action : public std::enable_shared_from_this<Action> {
public:
    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    /// Binds the action to a node and resets it to its beginning.
    virtual void startWithTarget(Node* target);
    /// Advances by dt seconds (already time-scaled).
    virtual void step(float dt) = 0;
    /// Applies progress t (0..1) to the target.
    virtual void update(float t) { (void)t; }
    /// Lets go of the target. It may run while the target is being destroyed, so overrides only
    /// drop references there and never touch the node.
    virtual void stop();
    /// True once the action has nothing left to do.
    virtual bool isDone() const { return true; }

    /// The node the action runs on; null when not running.
    Node* getTarget() const { return m_target; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    /// A decoration is motion nothing waits for (a bobbing fruit, a looping glow): while only
    /// decorations move, a window draws at the director's decoration rate, not the display's.
    /// RepeatForever is one unless told otherwise; every other action is not.
    bool isDecoration() const { return m_decoration; }
    void setDecoration(bool decoration) { m_decoration = decoration; }

protected:
    Node* m_target = nullptr;
    /// Changes on every start and stop: a composite compares it around a member's update to tell
    /// that a callback stopped or restarted it meanwhile.
    unsigned m_generation = 0;

private:
    friend class ActionManager;
    int m_tag = kInvalidTag;
    bool m_registered = false;  // held by an ActionManager right now
    bool m_decoration = false;
};

/// An action with a known length in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }

protected:
    explicit FiniteTimeAction(float duration);
    float m_duration = 0.f;
};

using FiniteTimeActionPtr = std::shared_ptr<FiniteTimeAction>;

/// An action spread over its duration; subclasses implement update(t).
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    /// Adds dt to the elapsed time and applies the matching t (exactly 1 at the end).
    void step(float dt) override;
    bool isDone() const override;
    /// Time stepped since the start, in seconds.
    double getElapsed() const { return m_elapsed; }

    /// Slack under which an elapsed time counts as having reached a boundary: far below a frame,
    /// far above what summing float frame times loses.
    static constexpr double kTimeEpsilon = 1e-5;

protected:
    explicit ActionInterval(float duration);
    double m_elapsed = 0.0;
    bool m_finished = false;
};

/// An action that happens at once: its whole effect is update(1) on its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }

protected:
    ActionInstant();
    bool m_done = false;
};

}  // namespace engine
