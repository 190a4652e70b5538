// Timers: repeating callbacks with ids and intervals, one-shots, pause, a global time scale.
//
// Ordering is deterministic:
//  - timers due in one frame fire by due time, then by creation order;
//  - a timer made during a tick first fires on a later frame;
//  - a delay (or interval) of 0 fires on the next frame, never re-entrantly;
//  - a repeating timer fires at most once per frame; when the frame was longer than its interval
//    it fires once and its next due time moves past "now" (no bursts of catch-up calls);
//  - time spent paused does not count: a resumed timer has as long left as when it was paused;
//  - a timer whose owner is gone never fires again and is dropped;
//  - an owner is kept alive while its own callback runs, whatever the callback removes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using TimerId = uint64_t;
inline constexpr TimerId kNoTimer = 0;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Calls fn(dt) every `interval` seconds (0: every frame) until unscheduled; dt is the
    /// scaled time since the previous call. Started paused when `paused` is true.
    TimerId schedule(std::function<void(float)> fn, float interval, bool paused = false);
    /// Calls fn once, `delay` seconds from now (0: next frame).
    TimerId scheduleOnce(std::function<void()> fn, float delay);
    /// As above, but owned: the timer does nothing and goes away once `owner` is destroyed,
    /// and pauseOwner/unscheduleAllForOwner reach it.
    TimerId schedule(std::function<void(float)> fn, float interval, bool paused, std::weak_ptr<const void> owner);
    TimerId scheduleOnce(std::function<void()> fn, float delay, std::weak_ptr<const void> owner);

    /// Stops a timer; unknown or finished ids are ignored. Safe inside any callback.
    void unschedule(TimerId id);
    /// Stops every timer scheduled for `owner` (nodes call it when they are cleaned up).
    void unscheduleAllForOwner(const void* owner);
    /// Stops every timer.
    void unscheduleAll();
    /// True while the timer exists (not yet fired for one-shots, not unscheduled).
    bool isScheduled(TimerId id) const;

    /// Holds a timer; the time it had left is kept for resume.
    void pause(TimerId id);
    /// Lets a paused timer run again with the time it had left.
    void resume(TimerId id);
    /// Pauses / resumes every timer of `owner` (a node leaving or joining the scene).
    void pauseOwner(const void* owner);
    void resumeOwner(const void* owner);

    /// Multiplies every dt handed to update (timers and, through the director, actions);
    /// negative values count as 0.
    void setTimeScale(float scale);
    /// The current time scale.
    float getTimeScale() const { return m_timeScale; }

    /// Advances the clock by rawDt times the time scale and fires what is due. A callback that
    /// throws goes to the callback-error handler and the update carries on; with no handler
    /// installed it ends the update (the exception goes on to the caller) and the next one carries on.
    void update(float rawDt);
    /// Scaled time since creation, in seconds.
    double now() const { return m_now; }
    /// Marks a timer as a decoration (see Action::isDecoration): one that only animates something
    /// nothing waits for, such as an endless particle emitter. Unknown ids are ignored.
    void setDecoration(TimerId id, bool decoration);
    /// Earliest due time of any active timer, in scaled seconds from now (0 for every-frame
    /// timers); a negative value when none is active. Paused timers do not count; neither do
    /// decorations when `withDecorations` is false.
    double secondsUntilNextDue(bool withDecorations = true) const;
    /// Number of live timers (paused ones included).
    size_t timerCount() const;

private:
    struct Timer;
    TimerId add(std::function<void(float)> repeatFn, std::function<void()> onceFn, float interval, bool paused,
                std::weak_ptr<const void> owner, bool owned);
    Timer* find(TimerId id) const;
    void kill(Timer& t);
    /// Drops dead timers; their callbacks are destroyed only once m_timers is consistent again.
    void compact();

    std::vector<std::unique_ptr<Timer>> m_timers;  // in creation order, so ids ascend
    std::vector<Timer*> m_due;                     // reused each update: no allocation per frame
    TimerId m_nextId = 1;
    double m_now = 0.0;
    float m_timeScale = 1.f;
    bool m_inUpdate = false;
    bool m_hasDead = false;
};

}  // namespace engine
